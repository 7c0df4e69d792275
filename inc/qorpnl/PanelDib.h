// The panels' display bitmaps with what the panels print about the
// photograph (header, source attributes, mid-exposure time, guiding quality
// and its star positions), and the most-recently-used cache of the file
// lists' bitmaps keyed by path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qorcim/Header.h"
#include "qorimg/Dib.h"
#include "qorimg/ImgEvaluateGuideError.h"
#include "qorpnl_core/Export.h"

class CImage;
class CZylImage;
class CVmManager;

namespace lumivex::pnl {

class QORPNL_CORE_EXPORT CPanelBaseDIB : public CHeader {
public:
    CPanelBaseDIB() = default;
    virtual ~CPanelBaseDIB();

    virtual CBaseDIB* GetBaseDIB() = 0;

    // Header, source name, size, type, planes and mid-exposure time of the
    // image; the guide value and the star positions stay.
    void SetImageInfo(const CImage* image);
    // The long (several lines, CR LF) and the short photo information;
    // false only when both are null.
    bool GetPhotoInfo(std::string* longText, std::string* shortText) const;

    std::string strOrgFileName;
    int nOrgWidth = 0;
    int nOrgHeight = 0;
    int nSourceType = 0;
    int nOrgPlanes = 0;
    double dMidDateTime = 0.0;
    double dGuideValue = -1.0;
    CStarPosEx starPos;
    double dBrightness = 0.0;
};

// The photo-information texts' parts, each as printed.
QORPNL_CORE_EXPORT std::string ExposureText(tagFRational speed);
// The observation start (Julian day, UT) shown at UT + 9 hours; "-" for a
// year before 1800.
QORPNL_CORE_EXPORT std::string StartTimeText(double jd);

class QORPNL_CORE_EXPORT CPanelMemoryDIB : public CMemoryDIB, public CPanelBaseDIB {
public:
    ~CPanelMemoryDIB() override;
    CBaseDIB* GetBaseDIB() override { return this; }
    // Every header card removed, then a bitmap of the size at the bit count
    // (32 unless told).
    bool Create(int width, int height, int bitCount = 32);
    using CMemoryDIB::Create;
};

class QORPNL_CORE_EXPORT CPanelVmDIB : public CVmDIB, public CPanelBaseDIB {
public:
    explicit CPanelVmDIB(const std::shared_ptr<CVmManager>& manager) : CVmDIB(manager) {}
    ~CPanelVmDIB() override;
    CBaseDIB* GetBaseDIB() override { return this; }
};

// A cache of rendered bitmaps by file path, most recently used first. Each
// bitmap is a shared owner: one that a view still shows stays valid when
// the cache drops or replaces its entry (the entry then gets a new bitmap).
class QORPNL_CORE_EXPORT MruBitmapCache {
public:
    using Bitmap = std::shared_ptr<CVmDIB>;
    // Reads a file for a miss: the quick view image when `view` is set,
    // else the whole file; false when it cannot be read.
    using Reader = std::function<bool(const std::string& path, bool view, CZylImage& out)>;

    explicit MruBitmapCache(std::shared_ptr<CVmManager> manager);
    ~MruBitmapCache();
    MruBitmapCache(const MruBitmapCache&) = delete;
    MruBitmapCache& operator=(const MruBitmapCache&) = delete;

    bool Create(std::int64_t capacity);
    void Empty();
    // 0 (the entry's place) on success, -1 on failure.
    std::int64_t Add(const std::string& path, const CZylImage* image);
    // The cached bitmap (moved to the front), or on a miss with `load` the
    // file read through the reader and added; null otherwise.
    Bitmap Find(const std::string& path, bool load, bool viewImage);

    void SetReader(Reader reader) { reader_ = std::move(reader); }
    std::int64_t GetCapacity() const noexcept { return capacity_; }
    // The paths in use, most recent first.
    std::vector<std::string> Order() const;

private:
    struct Entry {
        std::string path;
        Bitmap dib;
    };
    bool Make(Entry* entry, const std::string& path, const CZylImage* image);
    std::ptrdiff_t IndexOf(const std::string& path) const;

    std::shared_ptr<CVmManager> manager_;
    std::vector<std::unique_ptr<Entry>> pool_;
    std::int64_t capacity_ = 0;
    std::vector<Entry*> order_;
    Reader reader_;
};

// The display bitmap of an image fitted into a view of the size: the image
// reduced by area averaging to the largest size inside the view that keeps
// its aspect, never enlarged, then rendered at its levels; the photo
// information copied from the image. False for an empty image or view.
QORPNL_CORE_EXPORT bool MakeViewBitmap(const CZylImage& image, int viewWidth, int viewHeight, CPanelMemoryDIB& out);

// Case-insensitive (ASCII) equality of two paths.
QORPNL_CORE_EXPORT bool SamePathNoCase(const std::string& a, const std::string& b);

}  // namespace lumivex::pnl
