// The dark-frame library: the user's dark frames with the camera, size,
// exposure and temperature of each, kept in "darklib.txt" in the user-data
// folder, and the search for the dark that fits a frame, exact within the
// tolerances or interpolated between the nearest darks below and above.
//
// A value within the double epsilon of -9999.99 is unknown. A frame without
// EXPTIME or a temperature counts as 0 s and 0 degrees. The list file is
// written atomically; entries whose path or model would break a line are
// refused. Settings live in "Prc\DarkLibrary". One thread at a time.
#pragma once

#include "qorthm/Export.h"

#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QORTHM_EXPORT CDarkItem {
public:
    CDarkItem() = default;
    CDarkItem(const CDarkItem&) = default;
    CDarkItem& operator=(const CDarkItem&) = default;
    virtual ~CDarkItem() = default;

    std::string strFilePath;
    std::string strModel;
    std::int32_t nPlanes = 0;  // 0: any size
    std::int32_t nWidth = 0;
    std::int32_t nHeight = 0;
    double fExpTime = 0.0;   // seconds; -9999.99 unknown
    double fCoolTemp = 0.0;  // degrees Celsius; -9999.99 unknown
    double fScore = 0.0;     // working value of a search, never stored
};

class QORTHM_EXPORT CPrcDarkLibrary {
public:
    static constexpr double kUnknown = -9999.99;
    static bool IsUnknown(double v) noexcept;

    explicit CPrcDarkLibrary(std::shared_ptr<CVmManager> manager);
    // The entries only: no memory manager, no path, empty slots; the
    // settings are read from the store.
    CPrcDarkLibrary(const CPrcDarkLibrary& other);
    // The entries only; this library's settings and path stay.
    CPrcDarkLibrary& operator=(const CPrcDarkLibrary& other);
    virtual ~CPrcDarkLibrary();

    void UpdateReg(std::int32_t save);
    void SetAppDataPath(const std::string& path) { strAppDataPath = path; }
    const std::string& GetAppDataPath() const noexcept { return strAppDataPath; }
    std::string ListPath() const { return strAppDataPath + "darklib.txt"; }

    // Loads the list; entries whose file is missing are dropped, the file is
    // rewritten and the user told once. FALSE when the file cannot be opened.
    [[nodiscard]] std::int32_t Read();
    [[nodiscard]] std::int32_t Write() const;
    // The box's text after a Write that failed: the list file, the system's
    // cause where one is known, and the library's line.
    std::string WriteFailureText() const;

    void RemoveAll() { aItems.clear(); }
    void Init() { aItems.clear(); }
    // The index of the appended copy; -1 (nothing added) for a null entry or
    // one whose path or model holds a comma or a line break.
    std::int64_t Add(const CDarkItem* item);
    CDarkItem GetAt(std::int64_t index) const;
    CDarkItem* GetPtr(std::int64_t index);
    // Negative: std::invalid_argument. At or past the end, or an entry that
    // would break its line: no change.
    void UpdateAt(std::int64_t index, const CDarkItem* item);
    std::int64_t GetSize() const noexcept { return static_cast<std::int64_t>(aItems.size()); }
    [[nodiscard]] std::int32_t RemoveAt(std::int64_t index);
    std::int32_t Forward(std::int64_t index);  // always TRUE
    [[nodiscard]] std::int32_t Backward(std::int64_t index);
    std::string GetLineString(std::int64_t index) const;

    // The search of GetImage without reading a frame.
    [[nodiscard]] std::int32_t GetFileName(const CZylImage* frame, std::string& just, std::string& under,
                                           std::string& over);
    // The dark for the frame in slot 0 or 1, or null. The result is the
    // slot's own image: the next call on that slot reads into it.
    std::shared_ptr<CZylImage> GetImage(const std::shared_ptr<CZylImage>& frame, std::int32_t slot);

    double fExpTimeRange = 5.0;      // percent of the entry's exposure
    double fCoolingTempRange = 1.0;  // degrees
    std::int32_t bInterpolate = 0;
    double fNoiseTwiceTemp = 7.0;
    std::int32_t bSaveDark = 0;

    // The frame facts the search uses.
    struct FrameFacts {
        std::string model;
        int width = 0, height = 0, planes = 0;
        double exposure = 0.0, temperature = 0.0;
    };
    static FrameFacts GetFrameFacts(const CZylImage* frame);

    // The search steps, public for the tests of their rules.
    [[nodiscard]] std::int32_t ParseLine(const std::string& line, CDarkItem* item) const;
    void ClearSearchScore();
    void SetSearchScore(std::int64_t index, double exposure, double temperature);
    [[nodiscard]] std::int32_t SetSearchScore(const std::string& model, int width, int height, int planes);
    std::int64_t GetMaxSearchScoreIdx() const;
    [[nodiscard]] std::int32_t GetJustFileName(const std::string& model, int width, int height, int planes,
                                               double exposure, double temperature, std::string& path,
                                               std::int32_t checkExists);
    std::int64_t GetUnderSearchScoreIdx(double exposure, double temperature) const;
    std::int64_t GetOverSearchScoreIdx(double exposure, double temperature) const;
    [[nodiscard]] std::int32_t GetFileName(std::int64_t index, std::string& path, std::int32_t checkExists) const;
    double CalcScore(double exposure, double temperature) const;

private:
    bool Fits(const CDarkItem& item, const std::string& model, int width, int height, int planes) const;

    std::shared_ptr<CVmManager> pVmManager;
    std::shared_ptr<CZylImage> pDarkImage[2];
    std::string strAppDataPath;
    std::vector<CDarkItem> aItems;
    mutable int writeError_ = 0;  // the cause of the last failed Write
};
