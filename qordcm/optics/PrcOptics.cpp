/*
 * Keeps a focal length and a camera's pixel size and converts between them and angles. The
 * settings are read from the registry on construction, edited through the dialog host and written
 * back when the dialog is accepted. A camera is held both as list positions and as texts and pixel
 * sizes; the two SetVendorCamera forms refresh these together from a newly read camera list. The
 * path of that list is shared by the instances and guarded by a mutex. Focal lengths are in
 * millimetres and pixel sizes in micrometres.
 */
#include "qordcm/PrcOptics.h"

#include "qordcm/Ccdlist.h"
#include "qordcm/ShiftDialogs.h"
#include "qorreg/Registry.h"

#include <cmath>
#include <mutex>

using lumivex::CRegistry;

namespace {

constexpr double kPi = 3.141592653589793;

std::mutex g_pathMutex;
std::string g_cameraListPath;

}  // namespace

// Returns a copy made under the lock, so a later change of the path doesn't touch a string already
// in use.
std::string CPrcOptics::CameraListPath() {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    return g_cameraListPath;
}

void CPrcOptics::SetCameraListPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_cameraListPath = path;
}

CPrcOptics::CPrcOptics() { Load(); }

void CPrcOptics::Load() {
    (void)CRegistry::Read(kSection, "FocLen", 1000.0, &m_focLen);
    (void)CRegistry::Read(kSection, "Vendor", std::string(), m_vendor);
    (void)CRegistry::Read(kSection, "Camera", std::string(), m_camera);
    (void)CRegistry::Read(kSection, "DispCamera", std::string(), m_dispCamera);
    (void)CRegistry::Read(kSection, "PixelW", 9.0, &m_pixelW);
    (void)CRegistry::Read(kSection, "PixelH", 9.0, &m_pixelH);
    (void)CRegistry::Read(kSection, "VendorList", 0, &m_vendorList, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "CameraList", 0, &m_cameraList, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "CameraPixel", 0, &m_cameraPixel, CRegistry::TYPE_INT);
    // If the camera list can't be read or has no entry at these positions, this call changes
    // nothing and the values just read from the registry stay in force.
    SetVendorCamera(m_vendorList, m_cameraList);
}

void CPrcOptics::Save() const {
    (void)CRegistry::Write(kSection, "FocLen", m_focLen);
    (void)CRegistry::Write(kSection, "Vendor", m_vendor);
    (void)CRegistry::Write(kSection, "Camera", m_camera);
    (void)CRegistry::Write(kSection, "DispCamera", m_dispCamera);
    (void)CRegistry::Write(kSection, "PixelW", m_pixelW);
    (void)CRegistry::Write(kSection, "PixelH", m_pixelH);
    (void)CRegistry::Write(kSection, "VendorList", m_vendorList, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "CameraList", m_cameraList, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kSection, "CameraPixel", m_cameraPixel, CRegistry::TYPE_INT);
}

// The host edits a copy of the values, so a result other than 1 leaves the members and the
// registry as they were. Without a host the result is 0.
std::int64_t CPrcOptics::Dialog() {
    lumivex::ShiftDialogHost* host = lumivex::GetShiftDialogHost();
    if (!host) return 0;
    lumivex::CalcAngleValues v;
    v.focalLength = m_focLen;
    v.pixelW = m_pixelW;
    v.pixelH = m_pixelH;
    v.vendor = m_vendorList;
    v.camera = m_cameraList;
    v.pixelMode = m_cameraPixel;
    const std::int64_t result = host->CalcAngle(v);
    if (result == 1) {
        // The camera comes first because it sets the pixel sizes from the list. In pixel mode 1
        // the typed sizes then replace them; in the other order the list would overwrite what was
        // typed.
        SetVendorCamera(v.vendor, v.camera);
        m_focLen = v.focalLength;
        m_cameraPixel = v.pixelMode;
        if (m_cameraPixel == 1) {
            m_pixelW = v.pixelW;
            m_pixelH = v.pixelH;
        }
        Save();
    }
    return result;
}

void CPrcOptics::GetPixelArcSec(double* horizontal, double* vertical) const {
    // Twice the angle of half a pixel, with the pixel divided by 1000 to get millimetres. 9
    // micrometres at 1000 mm give about 1.856 arc seconds. For a positive pixel size, atan2 turns
    // a zero focal length into 180 degrees where a division would fail.
    if (horizontal) *horizontal = 2.0 * std::atan2(m_pixelW * 0.5 / 1000.0, m_focLen) * 180.0 / kPi * 3600.0;
    if (vertical) *vertical = 2.0 * std::atan2(m_pixelH * 0.5 / 1000.0, m_focLen) * 180.0 / kPi * 3600.0;
}

void CPrcOptics::GetFov(int width, int height, double* horizontal, double* vertical) const {
    // The same formula over the whole chip, in degrees: 1000 pixels of 9 micrometres are 9 mm,
    // which at 1000 mm is about 0.516 degrees.
    if (horizontal) *horizontal = 2.0 * std::atan2(width * m_pixelW / 1000.0 * 0.5, m_focLen) * 180.0 / kPi;
    if (vertical) *vertical = 2.0 * std::atan2(height * m_pixelH / 1000.0 * 0.5, m_focLen) * 180.0 / kPi;
}

void CPrcOptics::SetPixelArcSec(double horizontal, double vertical) {
    const auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
    // A zero angle or pixel would store an infinite or empty focal length.
    if (!usable(horizontal) || !usable(vertical) || !usable(m_pixelW) || !usable(m_pixelH)) return;
    // Solves the formula of GetPixelArcSec for the focal length, once per axis, and takes the
    // mean. A 9 micrometre pixel at 1.856 arc seconds leads back to about 1000 mm.
    const double fw = (m_pixelW * 0.5 / 1000.0) / std::tan(horizontal * 0.5 / 3600.0 * kPi / 180.0);
    const double fh = (m_pixelH * 0.5 / 1000.0) / std::tan(vertical * 0.5 / 3600.0 * kPi / 180.0);
    const double f = (fw + fh) * 0.5;
    // Tested again because an angle above 180 degrees makes its tangent negative; the old focal
    // length then stays.
    if (std::isfinite(f) && f > 0.0) m_focLen = f;
}

// The list is read anew on each call. The result of Init needs no test, since an empty database
// gives index -1, and then no member is changed.
int CPrcOptics::SetVendorCamera(int vendor, int camera) {
    CCcdlistDB db;
    db.Init(CameraListPath());
    const int index = db.GetCameraIndex(vendor, camera);
    if (index < 0) return 0;
    const _CAM_CAMERA cam = db.GetCamera(index);
    m_vendor = cam.maker;
    m_camera = cam.model;
    m_dispCamera = cam.display;
    m_pixelW = cam.pixel_w;
    m_pixelH = cam.pixel_h;
    m_vendorList = vendor;
    m_cameraList = camera;
    return 1;
}

int CPrcOptics::SetVendorCamera(const std::string& maker, const std::string& model) {
    CCcdlistDB db;
    db.Init(CameraListPath());
    const _CAM_CAMERA cam = db.GetCamera(maker, model);
    int vendor = -1, camera = -1;
    // A failed lookup shows as a record with both texts empty. The list positions must be found as
    // well before a member is written, so that texts and positions change together.
    if ((cam.maker.empty() && cam.model.empty()) || !db.GetListIndex(cam.maker, cam.model, &vendor, &camera)) return 0;
    m_vendor = cam.maker;
    m_camera = cam.model;
    m_dispCamera = cam.display;
    m_pixelW = cam.pixel_w;
    m_pixelH = cam.pixel_h;
    m_vendorList = vendor;
    m_cameraList = camera;
    return 1;
}
