// The optics of the user's telescope and camera (focal length, camera and
// pixel size) and the angles on the sky they give: the angle of one pixel
// and an image's field of view. Settings section "PrcOptics".
#pragma once

#include "qordcm_core/Export.h"

#include <cstdint>
#include <string>

class QORDCM_CORE_EXPORT CPrcOptics {
public:
    static constexpr const char* kSection = "PrcOptics";

    // The defaults, then Load.
    CPrcOptics();

    // The saved values; a camera the database has at the saved list
    // positions replaces the saved maker, model and pixel size.
    void Load();
    void Save() const;
    // The field-of-view calculator; on OK the values are taken and saved.
    std::int64_t Dialog();

    // Arc seconds of one pixel, horizontally and vertically.
    void GetPixelArcSec(double* horizontal, double* vertical) const;
    // Degrees of an image of width x height pixels.
    void GetFov(int width, int height, double* horizontal, double* vertical) const;
    // The focal length that gives these pixel angles (the mean of the two);
    // angles or pixel sizes that are not positive and finite leave it.
    void SetPixelArcSec(double horizontal, double vertical);
    // The camera at these list positions of the camera database: 1 taken,
    // 0 when the database has none there (nothing changes).
    int SetVendorCamera(int vendor, int camera);
    int SetVendorCamera(const std::string& maker, const std::string& model);

    double GetFocLen() const noexcept { return m_focLen; }
    void SetFocLen(double mm) noexcept { m_focLen = mm; }
    const std::string& GetVendor() const noexcept { return m_vendor; }
    const std::string& GetCamera() const noexcept { return m_camera; }
    const std::string& GetDispCamera() const noexcept { return m_dispCamera; }
    double GetPixelW() const noexcept { return m_pixelW; }
    double GetPixelH() const noexcept { return m_pixelH; }
    void SetPixelSize(double w, double h) noexcept {
        m_pixelW = w;
        m_pixelH = h;
    }
    int GetVendorList() const noexcept { return m_vendorList; }
    int GetCameraList() const noexcept { return m_cameraList; }
    int GetCameraPixel() const noexcept { return m_cameraPixel; }
    bool GetMirrored() const noexcept { return m_mirrored; }
    void SetMirrored(bool mirrored) noexcept { m_mirrored = mirrored; }

    // The camera list the database reads (empty: the program's); for tests
    // and for installs that keep it elsewhere.
    static void SetCameraListPath(const std::string& path);
    static std::string CameraListPath();

private:
    double m_focLen = 1000.0;
    std::string m_vendor, m_camera, m_dispCamera;
    double m_pixelW = 9.0, m_pixelH = 9.0;
    int m_vendorList = 0, m_cameraList = 0;
    int m_cameraPixel = 0;
    bool m_mirrored = false;
};
