// The camera database: the camera sensors by maker from the program's
// camera list "QORCCD.TXT" (beside the executable, else in its
// ../share/lumivex/). Each line not starting with "#" is one camera of 11
// comma-separated fields: maker, model, binning, chip width and height
// (mm), pixel width and height (µm), bits, full well (electrons), AD gain
// and read-out noise. A blank or incomplete line ends the list.
#pragma once

#include "qordcm_core/Export.h"
#include "qorios/ZylFile.h"

#include <string>
#include <vector>

struct _CAM_VENDOR {
    std::string name;
    int count = -1;
};

struct _CAM_CAMERA {
    std::string maker;
    std::string model;
    int binning = -1;
    std::string display;  // the model, with " <NxN>" from binning 2
    double chip_w = -1.0, chip_h = -1.0;
    double pixel_w = -1.0, pixel_h = -1.0;
    int bits = -1;
    int max_elec = -1;
    double adu = -1.0;
    double noise = -1.0;
};

// Reads the list record by record.
class QORDCM_CORE_EXPORT CCcdlist : public CZylFile {
public:
    // The list file of the running program (empty when none is found).
    static std::string DefaultPath();

    explicit CCcdlist(std::string path = DefaultPath());
    ~CCcdlist() override;
    CCcdlist& operator=(const CCcdlist& other);

    int Open();
    // The next record: 1, or 0 at the end or at a line that is not a
    // complete record.
    int ReadNext();
    virtual void Close();

    const std::string& GetMaker() const noexcept { return m_maker; }
    const std::string& GetModel() const noexcept { return m_model; }
    int GetBinning() const noexcept { return m_binning; }
    double GetChipW() const noexcept { return m_chipW; }
    double GetChipH() const noexcept { return m_chipH; }
    double GetPixelW() const noexcept { return m_pixelW; }
    double GetPixelH() const noexcept { return m_pixelH; }
    int GetBits() const noexcept { return m_bits; }
    int GetMaxElec() const noexcept { return m_maxElec; }
    double GetAdu() const noexcept { return m_adu; }
    double GetNoise() const noexcept { return m_noise; }

private:
    int ParseLine();

    std::string m_path;
    std::string m_line;
    bool m_firstLine = true;
    std::string m_maker, m_model;
    int m_binning = 0;
    double m_chipW = 0, m_chipH = 0, m_pixelW = 0, m_pixelH = 0;
    int m_bits = 0, m_maxElec = 0;
    double m_adu = 0, m_noise = 0;
};

// The whole list in memory.
class QORDCM_CORE_EXPORT CCcdlistDB {
public:
    CCcdlistDB();
    virtual ~CCcdlistDB();

    // Appends the records of the list file (`path` empty: the program's);
    // 1 when the file opened, 0 when not.
    int Init(const std::string& path = {});
    int GetVendorNum() const noexcept { return static_cast<int>(m_vendors.size()); }
    int GetCameraNum() const noexcept { return static_cast<int>(m_cameras.size()); }
    _CAM_VENDOR GetVendor(int vendor) const;
    _CAM_CAMERA GetCamera(int index) const;
    _CAM_CAMERA GetCamera(const std::string& maker, const std::string& model) const;
    // The flat index of a maker's camera; -1 for a maker outside the list
    // or a flat index outside the cameras (the camera index is not held to
    // the maker's own count).
    int GetCameraIndex(int vendor, int camera) const;
    // The positions of a camera, searched in the first maker of that name
    // only; 0 leaves the outputs as they were.
    int GetListIndex(const std::string& maker, const std::string& model, int* vendor, int* camera) const;

private:
    std::vector<_CAM_VENDOR> m_vendors;
    std::vector<_CAM_CAMERA> m_cameras;
};
