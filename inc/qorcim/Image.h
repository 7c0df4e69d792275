// The image object: pixels, their description, display levels, FITS header,
// camera facts and processing history of one image.
//
// Pixels live in one CVmImage of the block memory, owned by the image alone;
// plane after plane, each plane line after line, no gaps (VmImage.h). The
// header (CHeader) is owned by the image alone too, and the history is a
// ZylImageProcHistory object of the image's own: copies duplicate pixels and
// header and clone the history, moves take all three over. Nothing is shared
// between two images.
//
// The description (type, signed flag, size, BSCALE and BZERO) is plain data:
// the setters only store, and the pixel store matches the description again
// after the next allocation (AllocImage, Create, ChangePlanes, ChangeSize).
// An image without a pixel store is "empty"; its description, levels, header
// and history stay usable.
//
// A physical value is stored x BSCALE + BZERO, in double.
//
// Progress: every operation that may touch pixel memory takes a progress sink
// (possibly empty) or, in a second form, a progress-channel target and a
// caption (UTF-8) from which it makes a ProgressWin sink (none for a null
// target). Operations that report success with a bool return false on an
// allocation failure (std::bad_alloc, lumivex::CVmMemoryAllocationError) and
// keep the previous pixels unless they say otherwise;
// lumivex::CVmManagerHandleDeletedError (the memory manager is gone) passes.
//
// Sizes, pixel counts and byte counts are 64-bit. Texts are UTF-8.
//
// No locks: one thread at a time changes an image; parallel pixel loops reach
// the store directly (its address requests are serialised by the manager).
#pragma once

#include "qorcim/Export.h"

#include "qorcim/Header.h"
#include "qorcim/ImageParameters.h"
#include "qorcim/Progress.h"
#include "qorcim/VmImage.h"
#include "qorcim/VmManager.h"
#include "qorcim/WindowMessage.h"
#include "qorcim/ZylImageProcHistory.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace lumivex {
class GlobalBlock;  // a packed bitmap (HDIB, DibTypes.h)
class ImageHistoryCommitter;
class StackHistoryCommitter;
class ImageHistoryNode;
class ImageProcessingContext;
}  // namespace lumivex

// Pixel type, numbered like the FITS BITPIX value (registered as "DataType"
// with the value names INT8, INT16, INT32, REAL32, REAL64). Any other value
// (0 in a new image) means "no type": no bytes per pixel.
enum ImageDataType : std::int32_t {
    DataTypeNone = 0,
    DataTypeInt8 = 8,      // unsigned 8-bit, whatever the signed flag
    DataTypeInt16 = 16,    // 16-bit, signed or unsigned by the signed flag
    DataTypeInt32 = 32,    // 32-bit, signed or unsigned by the signed flag
    DataTypeReal32 = -32,  // IEEE single
    DataTypeReal64 = -64,  // IEEE double
};

// Kind and bit depth of the data in the file an image came from (registered
// as "SourceType"); 0 when not known.
enum ImageSourceType : std::int32_t {
    SourceTypeNone = 0,
    SourceTypeBinary = 1,
    SourceTypeInt2 = 2,
    SourceTypeInt4 = 4,
    SourceTypeInt8 = 8,
    SourceTypeInt12 = 12,
    SourceTypeInt14 = 14,
    SourceTypeInt16 = 16,
    SourceTypeInt24 = 24,
    SourceTypeInt32 = 32,
    SourceTypeInt64 = 64,
    SourceTypeReal32 = -32,
    SourceTypeReal64 = -64,
};

// How values are mapped onto an integer pixel type by ChangeBits (registered
// as "ImageChangeBitsLevel" with the value names Raw, Auto, Cooked, CookedGmm,
// MinMax); any other value behaves as Auto.
enum class ImageChangeBitsLevel : std::int32_t {
    Raw = 0,        // the values plus one shift for the whole image, clamped
    Auto = 1,       // Raw when the display window fits the type, else Cooked
    Cooked = 2,     // each plane's display window onto the type's range
    CookedGmm = 3,  // the same with the plane's display gamma
    MinMax = 4,     // the data's minimum and maximum onto the type's range
};

class QORCIM_EXPORT CImage {
public:
    using ProgressPtr = std::shared_ptr<lumivex::Progress>;
    using ProgressTarget = lumivex::msg::WindowHandle;
    using HistoryPtr = std::shared_ptr<lumivex::ZylImageProcHistory>;
    using ContextPtr = std::shared_ptr<lumivex::ImageProcessingContext>;
    using Axes = std::array<int, 3>;  // width, height, planes

    // --- Construction, copies and release ---

    // An empty image: no type, no size, no pixels, an empty header, and a
    // history whose head is a generate node "Image" without parameters.
    CImage();
    // An image of this description with new (uninitialised) pixel memory;
    // levels 0 (minimum, maximum, range) and 1 (gamma) per plane. Throws what
    // the pixel store throws (lumivex::CVmMemoryAllocationError,
    // std::bad_alloc); a negative plane count throws std::length_error.
    CImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width, int height, int planes,
           double bscale, double bzero, bool bSigned, const ProgressPtr& progress = {});
    CImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width, int height, int planes,
           double bscale, double bzero, bool bSigned, ProgressTarget target, const char* caption);
    // A deep copy: pixels copied into a new store under the source's manager,
    // header copied, history cloned; sampling settings read anew.
    CImage(const CImage& src, const ProgressPtr& progress = {},
           CVmImage::Residence residence = CVmImage::Residence::Memory);
    CImage(const CImage& src, ProgressTarget target, const char* caption);
    // Takes pixels, levels, header, history, sampling grid and the two file
    // texts; the source is left without pixels, header and history, fit only
    // to be destroyed or assigned to.
    CImage(CImage&& src) noexcept;
    CImage& operator=(const CImage& src);
    CImage& operator=(CImage&& src) noexcept;
    virtual ~CImage();

    // Copy into this image (see the copy assignment); false after an
    // allocation failure, which may leave this image emptied and partly copied.
    [[nodiscard]] bool CopyImage(const CImage& src, const ProgressPtr& progress = {});
    [[nodiscard]] bool CopyImage(const CImage& src, ProgressTarget target, const char* caption);
    // The description that does not depend on the pixels: signed flag, scale,
    // flags, source facts, camera flags, header, sampling settings and grid.
    void CopyProperties(const CImage& src);

    // New pixel memory for the current type and size under `manager`; the
    // previous store is released only once the new one exists, and stays on
    // failure. Levels are not touched.
    [[nodiscard]] bool AllocImage(const std::shared_ptr<CVmManager>& manager, const ProgressPtr& progress = {});
    [[nodiscard]] bool AllocImage(const std::shared_ptr<CVmManager>& manager, ProgressTarget target,
                                  const char* caption);
    // The same under the current store's manager; false without a store or
    // when its manager is gone.
    [[nodiscard]] bool AllocImage(const ProgressPtr& progress = {});
    [[nodiscard]] bool AllocImage(ProgressTarget target, const char* caption);

    // Releases the pixels and clears levels, header cards (camera metadata
    // stay), sampling grid and history head; the description stays, so the
    // image can be allocated again.
    void Empty();
    // Releases the pixel store only.
    void EmptyImage();
    // Gives everything a read of a file describes the values of a new image:
    // type, signed flag, size, BSCALE and BZERO, the own-level and saveable
    // flags, the file texts and source facts, the camera flags, and the
    // whole header (cards, camera metadata, row order, read rounding). A
    // reader sets some of these only when its file says so, so an image
    // that held another file would lend them to the next one. Pixels,
    // levels, history and the sampling settings are not touched.
    void ResetReadFacts();
    bool IsEmpty() const noexcept { return !m_pVmImage; }

    // Makes this image like `src` with new pixel memory of the same shape
    // (contents not copied) and a new history "Image" with the size and the
    // levels. False when `src` has no pixels or the memory cannot be had;
    // this image is then emptied with the source's description and scale.
    [[nodiscard]] bool Create(const CImage& src, const ProgressPtr& progress = {});
    [[nodiscard]] bool Create(const CImage& src, ProgressTarget target, const char* caption);
    std::unique_ptr<CImage> Clone(const ProgressPtr& progress = {}) const;
    std::unique_ptr<CImage> Clone(ProgressTarget target, const char* caption) const;
    // A new image made by Create from this one; null when that fails.
    std::unique_ptr<CImage> CloneWithoutImage(const ProgressPtr& progress = {}) const;
    std::unique_ptr<CImage> CloneWithoutImage(ProgressTarget target, const char* caption) const;
    // A new image with this description but `type`, new pixel memory of that
    // type and a clone of this history; null when this image has no pixels
    // or the memory cannot be had.
    std::unique_ptr<CImage> CloneWithoutImage(ImageDataType type, const ProgressPtr& progress = {}) const;
    std::unique_ptr<CImage> CloneWithoutImage(ImageDataType type, ProgressTarget target, const char* caption) const;
    // Exchanges everything, histories included.
    void Swap(CImage& other) noexcept;
    // Exchanges the pixel stores alone of two images of the same data type,
    // signedness and shape; false, with nothing exchanged, when they differ
    // or either holds no pixels.
    bool SwapPixels(CImage& other) noexcept;

    // --- Plane-count and size changes ---
    // New pixel memory of the new shape under the current store's manager;
    // the pixels are not carried over. True also when nothing had to change.
    // Both require an image that holds pixels.

    // New levels: minimum 0, maximum, range and gamma 1 per plane. On an
    // allocation failure the old shape, levels and pixels stay.
    [[nodiscard]] bool ChangePlanes(int planes, const ProgressPtr& progress = {});
    [[nodiscard]] bool ChangePlanes(int planes, ProgressTarget target, const char* caption);
    // Levels stay; the sampling grid is rebuilt. On an allocation failure the
    // old size and pixels stay.
    [[nodiscard]] bool ChangeSize(int width, int height, const ProgressPtr& progress = {});
    [[nodiscard]] bool ChangeSize(int width, int height, ProgressTarget target, const char* caption);

    // --- Image from a device-independent bitmap ---

    // Replaces pixels and description by those of the packed bitmap `dib`
    // (1, 4, 8, 16, 24 or 32 bits, run-length encoded ones included): an
    // 8-bit image of one grey plane when every colour of the bitmap is grey,
    // else of three planes red, green, blue, top line first. The caller keeps
    // its bitmap. An empty `manager` means the current store's manager.
    // False, with the image unchanged, for a bitmap that cannot be read or
    // does not fit its block, or when memory runs out (a block that cannot be
    // brought into memory while the rows are written leaves the new pixels
    // incomplete). Throws lumivex::CVmManagerHandleDeletedError when the
    // current store's manager is gone. Progress goes to `target` (two sinks:
    // the new store's and the row loop's).
    [[nodiscard]] bool AttachDIB(const std::shared_ptr<CVmManager>& manager, const lumivex::GlobalBlock& dib,
                                 ProgressTarget target = {}, const char* caption = nullptr);

    // --- Pixel-type conversion ---

    // Converts the pixels in place (or makes this image the converted copy of
    // `src`; null means in place) to `type`: 8, 16 or 32 by the mapping
    // `level`, -32 or -64 by a plain conversion of the stored values (BSCALE,
    // BZERO and levels kept). A request for the current type and signed flag,
    // or a new signed flag on an 8-bit or real image, only stores the flag.
    // Each conversion is recorded as "change_type" (a unary step whose source
    // is `src`, or this image itself in place).
    //
    // Integer mappings: Raw and MinMax map the stored values, Cooked and
    // CookedGmm the physical values against each plane's display window.
    // Afterwards BSCALE and BZERO make the physical values those of the
    // source (Raw: BZERO - shift x BSCALE; MinMax: the destination's range
    // stands for the data's minimum to maximum); after Cooked and CookedGmm
    // the destination's range stands for the window every plane shares (a
    // value inside it comes back within one step, through the gamma for
    // CookedGmm, one outside it as the window's end), or, where the planes
    // have windows of their own or the window has no width, for the data's
    // physical minimum to maximum; every window becomes the physical values
    // of the destination's range, so that the picture stays as it was. A
    // data range of zero gives BSCALE 1. Values are clamped to the
    // destination and truncated toward zero; NaN becomes the destination's
    // highest value.
    // Raw of an image whose steps are finer than one unit and whose stored
    // values span more than the destination's range maps the physical values
    // in whole units instead (each rounded to the nearest; BSCALE 1, BZERO
    // minus the shift): see qorcim/RawConversion.h.
    // Planes in memory whole (allocation policy 1 or 2) go to the typed
    // kernels, others line by line; both give the same values.
    //
    // False for another type, an image or source without pixels, or when
    // memory runs out: this image then keeps its pixels, type and signed
    // flag, and nothing is recorded. lumivex::CVmManagerHandleDeletedError
    // passes.
    [[nodiscard]] bool ChangeBits(ImageDataType type, bool bSigned, ImageChangeBitsLevel level,
                                  const ProgressPtr& progress = {});
    [[nodiscard]] bool ChangeBits(ImageDataType type, bool bSigned, ImageChangeBitsLevel level, ProgressTarget target,
                                  const char* caption);
    [[nodiscard]] bool ChangeBits(CImage* src, ImageDataType type, bool bSigned, ImageChangeBitsLevel level,
                                  const ProgressPtr& progress = {});
    [[nodiscard]] bool ChangeBits(CImage* src, ImageDataType type, bool bSigned, ImageChangeBitsLevel level,
                                  ProgressTarget target, const char* caption);
    // Whether the display window (the smallest level minimum to the largest
    // level maximum over the planes) is at most 2^8, 2^16 or 2^32 wide for
    // type 8, 16 or 32; always true for -32 and -64. The signed flag does not
    // matter: the test is on the width, not the position.
    bool IsBitsChangeable(ImageDataType type, bool bSigned) const;
    // The same test on per-plane minima and maxima (this image's number of
    // planes of them; the pointer form reads three of each).
    bool IsBitsChangeableRaw(ImageDataType type, const std::vector<double>& mins, const std::vector<double>& maxs,
                             bool bSigned) const;
    bool IsBitsChangeableRaw(ImageDataType type, const double* mins, const double* maxs, bool bSigned) const;
    // A new double-precision copy whose stored values are this image's
    // physical values (BSCALE 1, BZERO 0; levels, header and a clone of the
    // history kept); null without pixels or when memory runs out.
    std::unique_ptr<CImage> ScalingAppliedImage() const;

    // --- Description ---

    ImageDataType GetBitsPixel() const noexcept { return m_BitsPixel; }
    void SetBitsPixel(ImageDataType type) noexcept { m_BitsPixel = type; }
    bool IsSigned() const noexcept { return m_bSigned; }
    void SetSigned(bool bSigned) noexcept { m_bSigned = bSigned; }
    // 2 for one plane, 3 for several, -1 before any size was given.
    int GetDimension() const noexcept { return m_nDimension; }
    bool IsColor() const noexcept { return m_nDimension > 2; }
    const Axes& GetAxes() const noexcept { return m_Axes; }
    Axes& GetAxes() noexcept { return m_Axes; }
    int GetWidth() const noexcept { return m_Axes[0]; }
    int GetHeight() const noexcept { return m_Axes[1]; }
    int GetPlanes() const noexcept { return m_Axes[2]; }
    void SetWidth(int width) noexcept { m_Axes[0] = width; }
    void SetHeight(int height) noexcept { m_Axes[1] = height; }
    void SetPlanes(int planes) noexcept {
        m_Axes[2] = planes;
        m_nDimension = planes > 1 ? 3 : 2;
    }
    // planes x height x width.
    std::int64_t GetPixelCount() const noexcept {
        return std::int64_t{m_Axes[2]} * std::int64_t{m_Axes[1]} * std::int64_t{m_Axes[0]};
    }
    // The byte size of the pixels.
    std::int64_t GetImageSize() const noexcept { return GetPixelCount() * GetBytesPixel(); }
    // 1, 2, 4, 4, 8 for 8, 16, 32, -32, -64; 0 for any other type value.
    int GetBytesPixel() const noexcept { return BytesPerPixel(m_BitsPixel); }
    static constexpr int BytesPerPixel(ImageDataType type) noexcept {
        switch (type) {
            case DataTypeInt8: return 1;
            case DataTypeInt16: return 2;
            case DataTypeInt32:
            case DataTypeReal32: return 4;
            case DataTypeReal64: return 8;
            default: return 0;
        }
    }
    // The bit width given to a new pixel store: 8, 16, 32, 32, 64; else 0.
    static constexpr int StoreBits(ImageDataType type) noexcept { return BytesPerPixel(type) * 8; }

    double GetBscale() const noexcept { return m_fBscale; }
    void SetBscale(double bscale) noexcept { m_fBscale = bscale; }
    double GetBzero() const noexcept { return m_fBzero; }
    void SetBzero(double bzero) noexcept { m_fBzero = bzero; }
    double ApplyBaseScaleOffset(double v) const noexcept { return v * m_fBscale + m_fBzero; }
    // A zero BSCALE gives the IEEE result of the division.
    double UnapplyBaseScaleOffset(double v) const noexcept { return (v - m_fBzero) / m_fBscale; }

    // --- Display levels (one element per plane after a full construction) ---

    const std::vector<double>& GetLevelMin() const noexcept { return m_LevelMin; }
    const std::vector<double>& GetLevelMax() const noexcept { return m_LevelMax; }
    const std::vector<double>& GetLevelRange() const noexcept { return m_LevelRange; }
    const std::vector<double>& GetLevelGamma() const noexcept { return m_LevelGamma; }
    std::vector<double>& LevelMinRef() noexcept { return m_LevelMin; }
    std::vector<double>& LevelMaxRef() noexcept { return m_LevelMax; }
    std::vector<double>& LevelRangeRef() noexcept { return m_LevelRange; }
    std::vector<double>& LevelGammaRef() noexcept { return m_LevelGamma; }
    // The plane's element; the index is not range-tested.
    double GetLevelMin(int plane) const { return m_LevelMin[static_cast<std::size_t>(plane)]; }
    double GetLevelMax(int plane) const { return m_LevelMax[static_cast<std::size_t>(plane)]; }
    double GetLevelRange(int plane) const { return m_LevelRange[static_cast<std::size_t>(plane)]; }
    double GetLevelGamma(int plane) const { return m_LevelGamma[static_cast<std::size_t>(plane)]; }
    bool HasOwnLevel() const noexcept { return m_bOwnLevel; }
    void SetOwnLevel(bool own) noexcept { m_bOwnLevel = own; }

    // Level operations. Every setter first allocates the levels when any of
    // the four vectors is empty (all planes then get the defaults), stores
    // the plane's values and keeps its range = maximum - minimum, raising a
    // maximum that is not above the minimum to minimum + 1. A plane the levels
    // do not hold changes nothing and gives false; the callers that send every
    // plane leave that unchecked, so their result is not marked to be checked.

    // One element per plane: minimum 0, maximum 1, range 1, gamma 1.
    bool AllocLevel();
    // Levels from each plane's physical minimum and maximum, gamma 1.
    bool SetDefaultLevel();
    bool SetLevel(int plane, double min, double max);
    bool SetLevel(int plane, double min, double max, double gamma);
    bool SetLevelMin(int plane, double min);
    bool SetLevelMax(int plane, double max);
    // The gamma only; minimum, maximum and range stay.
    bool SetLevelGmm(int plane, double gamma);

    // --- Source file and camera facts ---

    bool IsSaveableFormat() const noexcept { return m_bSaveableFormat; }
    void SetSaveableFormat(bool saveable) noexcept { m_bSaveableFormat = saveable; }
    bool IsSaveableFile() const noexcept { return m_bSaveableFile; }
    void SetSaveableFile(bool saveable) noexcept { m_bSaveableFile = saveable; }
    const std::string& GetOrgFileName() const noexcept { return m_OrgFileName; }
    // The org name's file, by the full name the file system resolved when it
    // was set: a relative name stays the same file after the working folder
    // changes (a script's os.chdir), a name through a link stays the file
    // read when the link is renamed (platform/FileSystemName.h); empty unset.
    const std::string& GetOrgFilePath() const noexcept { return m_OrgFilePath; }
    const std::string& GetOrgFileFormat() const noexcept { return m_OrgFileFormat; }
    // A null text stores the empty text.
    void SetOrgFileName(const char* name) { SetOrgFileName(std::string(name ? name : "")); }
    void SetOrgFileName(const std::string& name);
    void SetOrgFileName(const std::filesystem::path& name) { SetOrgFileName(name.string()); }
    void SetOrgFileFormat(const char* format) { m_OrgFileFormat = format ? format : ""; }
    void SetOrgFileFormat(const std::string& format) { m_OrgFileFormat = format; }
    ImageSourceType GetSourceType() const noexcept { return m_SourceType; }
    void SetSourceType(ImageSourceType type) noexcept { m_SourceType = type; }
    int GetOrgPlanes() const noexcept { return m_nOrgPlanes; }
    void SetOrgPlanes(int planes) noexcept { m_nOrgPlanes = planes; }
    int GetOrgWidth() const noexcept { return m_nOrgWidth; }
    void SetOrgWidth(int width) noexcept { m_nOrgWidth = width; }
    int GetOrgHeight() const noexcept { return m_nOrgHeight; }
    void SetOrgHeight(int height) noexcept { m_nOrgHeight = height; }
    bool IsOrgBayerImage() const noexcept { return m_bOrgBayerImage; }
    void SetOrgBayerImage(bool b) noexcept { m_bOrgBayerImage = b; }
    bool IsOrgHoneyCombImage() const noexcept { return m_bOrgHoneyCombImage; }
    void SetOrgHoneyCombImage(bool b) noexcept { m_bOrgHoneyCombImage = b; }
    bool IsOrgDevelopmentImage() const noexcept { return m_bOrgDevelopmentImage; }
    void SetOrgDevelopmentImage(bool b) noexcept { m_bOrgDevelopmentImage = b; }
    bool IsBayerImage() const noexcept { return m_bBayerImage; }
    void SetBayerImage(bool b) noexcept { m_bBayerImage = b; }
    bool IsHoneyCombImage() const noexcept { return m_bHoneyCombImage; }
    void SetHoneyCombImage(bool b) noexcept { m_bHoneyCombImage = b; }
    bool IsDevelopmentImage() const noexcept { return m_bDevelopmentImage; }
    void SetDevelopmentImage(bool b) noexcept { m_bDevelopmentImage = b; }

    // False for a camera of a consumer camera maker (Canon, Nikon, Sony, ...)
    // by the header's camera maker text; true otherwise, also for no text.
    bool IsCcd() const;

    // The FITS header; null only in an image whose contents were moved away.
    CHeader* GetHeader() noexcept { return m_pHeader.get(); }
    const CHeader* GetHeader() const noexcept { return m_pHeader.get(); }
    // The pixel store; null when the image is empty.
    CVmImage* GetVmImage() const noexcept { return m_pVmImage.get(); }

    // --- Pixels ---

    // The physical value of the stored sample at `p`, read by the pixel type
    // and the signed flag; BZERO for an image without a type.
    double GetPixel(const std::uint8_t* p) const noexcept {
        double v = 0.0;
        switch (m_BitsPixel) {
            case DataTypeInt8: v = *p; break;
            case DataTypeInt16: v = m_bSigned ? double(Load<std::int16_t>(p)) : double(Load<std::uint16_t>(p)); break;
            case DataTypeInt32: v = m_bSigned ? double(Load<std::int32_t>(p)) : double(Load<std::uint32_t>(p)); break;
            case DataTypeReal32: v = double(Load<float>(p)); break;
            case DataTypeReal64: v = Load<double>(p); break;
            default: break;
        }
        return v * m_fBscale + m_fBzero;
    }
    // One pixel through the block memory (which may fetch its block): for
    // single pixels, not for loops. The image must hold pixels; coordinates
    // are not range-tested.
    double GetPixel(int x, int y, int plane) const {
        return GetPixel(m_pVmImage->GetImageAdr(x, y, plane, true, false, nullptr));
    }

    // --- Statistics ---
    // `Raw` forms work on stored values, the others on physical values. A
    // plane index >= 0 selects that plane, a negative one all planes (indices
    // are not range-tested). Tuples hold the minimum first. Planes that lie
    // whole in memory (allocation policy 1 or 2) go to the typed kernels, the
    // others line by line through the block memory; both give the same
    // answers. A minimum or maximum never takes a NaN pixel (a selection of
    // NaN only gives the type's highest and lowest finite values); NaN
    // pixels do make sums, means and deviations NaN. A plane that cannot be
    // brought into memory raises lumivex::CVmMemoryAllocationError; a store
    // whose manager is gone raises lumivex::CVmManagerHandleDeletedError.

    std::tuple<double, double> GetMinMaxRaw(int plane) const;
    // The smaller of the two mapped stored extremes first, also under a
    // negative BSCALE.
    std::tuple<double, double> GetMinMax(int plane) const;
    std::tuple<double, double, double> GetMinMaxAvrRaw(int plane) const;
    std::tuple<double, double, double> GetMinMaxAvr(int plane) const;
    // Physical minimum, maximum and mode: the centre of the fullest of
    // `fineBins` bins inside the fullest of `coarseBins` bins over the range
    // (ties to the lowest bin; counts below 1 are taken as 1).
    std::tuple<double, double, double> GetMinMaxMode(int plane, int coarseBins, int fineBins) const;
    double GetAverageRaw(int plane) const;
    double GetAverage(int plane) const;
    // Population deviation sqrt(mean of squares - mean^2), about the plane's
    // own mean or about `mean`; a negative difference gives NaN. For all
    // planes: the mean of the planes' deviations about the same mean. The
    // physical forms take the stored deviation about the mean in stored units
    // times |BSCALE|.
    double GetStdDevRaw(int plane) const;
    double GetStdDevRaw(int plane, double mean) const;
    double GetStdDev(int plane) const;
    double GetStdDev(int plane, double mean) const;
    // Counts of `bins` bins of width (upper - lower) / bins between the
    // selection's minimum and maximum or the given bounds (physical or
    // stored); values below the range and NaN count in bin 0, values at or
    // above the upper bound in the last bin; bin 0 always holds the lowest
    // physical values. For all planes: the planes' histograms added. Counts
    // stop at the largest int. A negative bin count throws std::length_error.
    std::vector<int> Histogram(int plane, int bins) const;
    std::vector<int> Histogram(int plane, double lower, double upper, int bins) const;
    std::vector<int> HistogramRaw(int plane, int bins) const;
    std::vector<int> HistogramRaw(int plane, double lower, double upper, int bins) const;
    // Sets every pixel of the selection to `value` (stored units; truncated
    // toward zero and wrapped into integer types, never clamped: 300.7 gives
    // 44 in 8-bit, -1 gives 65535 in unsigned 16-bit; NaN and values beyond
    // the 32-bit (unsigned 32-bit: 64-bit) integer range give the low bits of
    // its lowest value). False when a plane cannot be brought into memory
    // (planes filled before stay filled).
    [[nodiscard]] bool Fill(int plane, double value);

    void GetMinMax(int plane, double* min, double* max) const { std::tie(*min, *max) = GetMinMax(plane); }
    void GetMinMaxAvr(int plane, double* min, double* max, double* average) const {
        std::tie(*min, *max, *average) = GetMinMaxAvr(plane);
    }
    void GetMinMaxMode(int plane, double* min, double* max, double* mode, int coarseBins, int fineBins) const {
        std::tie(*min, *max, *mode) = GetMinMaxMode(plane, coarseBins, fineBins);
    }

    // --- Block memory pass-throughs (fixed answers without pixels) ---

    std::shared_ptr<CVmManager> VmManager() const { return m_pVmImage ? m_pVmImage->VmManager() : nullptr; }
    CVmImage::AutoReleaseHandle ScopedHandle() const noexcept { return CVmImage::AutoReleaseHandle(m_pVmImage.get()); }
    std::shared_ptr<CVmImage::AutoReleaseHandle> SharedHandle() const {
        return m_pVmImage ? m_pVmImage->SharedHandle() : nullptr;
    }
    [[nodiscard]] bool Unlock(const CVmImage::AddressHandle& handle) const {
        return m_pVmImage ? m_pVmImage->Unlock(handle) : false;
    }
    void UnlockAll() const {
        if (m_pVmImage) m_pVmImage->UnlockAll();
    }
    // True unless a block is swapped out to the swap file.
    bool IsOnMemory() const { return m_pVmImage ? m_pVmImage->IsOnMemory() : true; }
    // See CVmImage::TakeIntoUse.
    void TakeIntoUse() {
        if (m_pVmImage) m_pVmImage->TakeIntoUse();
    }
    CVmManager::AllocationPolicy GetAllocationPolicy() const {
        return m_pVmImage ? m_pVmImage->GetAllocationPolicy() : CVmManager::AllocationPolicy::FixedSize;
    }
    std::int64_t GetBlockCount() const noexcept { return m_pVmImage ? m_pVmImage->GetBlockCount() : 0; }
    std::int64_t GetLinesPerBlock() const noexcept { return m_pVmImage ? m_pVmImage->GetLinesPerBlock() : 0; }
    // (width, lines of a full block: the smaller of lines per block and
    // planes x height); (0, 0) without pixels.
    std::tuple<std::int64_t, std::int64_t> GetBlockShape() const noexcept {
        if (!m_pVmImage) return {0, 0};
        const CVmImage::BlockShape shape = m_pVmImage->GetBlockShape();
        return {shape.width, shape.lines};
    }

    // --- History ---

    // The member stays at one place for the image's life: history
    // transactions keep its address.
    HistoryPtr& History() noexcept { return m_History; }
    const HistoryPtr& History() const noexcept { return m_History; }
    // The head node; empty without a history or head.
    std::shared_ptr<lumivex::ImageHistoryNode> HistoryNode() const;
    // Rebuilds the processing flow from the head (nothing without one).
    void RefreshHistoryFlow();

    // Scopes: one committer per kind of record, with this image as target.
    // Build it before the pixels change, then commit (or abort) it.
    lumivex::ImageHistoryCommitter OpenImageScope(const std::string& name, const std::filesystem::path& path,
                                                  const lumivex::ImageParameters& params,
                                                  const ContextPtr& context = {});
    lumivex::ImageHistoryCommitter GenerateImageScope(const std::string& name, const lumivex::ImageParameters& params,
                                                      const ContextPtr& context = {});
    lumivex::ImageHistoryCommitter OnMemoryDataScope(const std::string& name, const lumivex::ImageParameters& params,
                                                     const ContextPtr& context = {});
    // The image itself is the source.
    lumivex::ImageHistoryCommitter InplaceProcessingScope(const std::string& name,
                                                          const lumivex::ImageParameters& params,
                                                          const ContextPtr& context = {});
    lumivex::ImageHistoryCommitter UnaryProcessingScope(const std::string& name, CImage* source,
                                                        const lumivex::ImageParameters& params,
                                                        const ContextPtr& context = {});
    lumivex::ImageHistoryCommitter BinaryProcessingScope(const std::string& name, CImage* source1, CImage* source2,
                                                         const lumivex::ImageParameters& params,
                                                         const ContextPtr& context = {});
    lumivex::ImageHistoryCommitter TernaryProcessingScope(const std::string& name, CImage* source1, CImage* source2,
                                                          CImage* source3, const lumivex::ImageParameters& params,
                                                          const ContextPtr& context = {});
    // The stacked sources are added to the committer one by one.
    lumivex::StackHistoryCommitter StackProcessingScope(const std::string& name, const lumivex::ImageParameters& params,
                                                        const ContextPtr& context = {});

    // "sha1:" and the SHA-1 of the pixel bytes (plane by plane, line by line,
    // in stored byte order) as 40 lower-case hex digits; empty when no digest
    // generator can be made.
    std::string ComputePayloadDigest() const;

    // --- Histogram sampling of large images ---

    // Reads ratio and minimum from the settings; empties the index orders.
    void InitHistogramCull();
    // Ratio at least 1, minimum at least 786432.
    void SetHistogramCullParam(double ratio, unsigned int minimum);
    // (columns, lines) of the sampling grid, or no value.
    std::optional<std::tuple<int, int>> GetHistogramCull() const;
    [[nodiscard]] bool GetHistogramCull(int* columns, int* lines) const {
        if (!columns || !lines) return false;
        const auto grid = GetHistogramCull();
        if (!grid) return false;
        std::tie(*columns, *lines) = *grid;
        return true;
    }
    bool IsHistogramCullParam() const noexcept { return !m_HistogramCullXRef.empty() && !m_HistogramCullYRef.empty(); }
    std::vector<int>& GetHistogramCullXRef() noexcept { return m_HistogramCullXRef; }
    std::vector<int>& GetHistogramCullYRef() noexcept { return m_HistogramCullYRef; }

protected:
    // Rebuilds both index orders (shuffled 0..columns-1 and 0..lines-1).
    bool CreateHistogramCull(int columns, int lines);
    void DeleteHistogramCull();
    // A random index below n.
    int GetHistogramCullRAND(int n);

    // A progress sink for the target-and-caption forms; empty for a null
    // target.
    static ProgressPtr MakeProgress(ProgressTarget target, const char* caption);

    ImageDataType m_BitsPixel = DataTypeNone;
    bool m_bSigned = true;
    int m_nDimension = -1;
    Axes m_Axes{0, 0, 0};
    double m_fBscale = 1.0;
    double m_fBzero = 0.0;
    std::unique_ptr<CVmImage> m_pVmImage;
    std::vector<double> m_LevelMin;
    std::vector<double> m_LevelMax;
    std::vector<double> m_LevelRange;
    std::vector<double> m_LevelGamma{1.0};
    bool m_bOwnLevel = false;
    bool m_bSaveableFormat = false;
    bool m_bSaveableFile = false;
    std::string m_OrgFileName;
    std::string m_OrgFilePath;
    std::string m_OrgFileFormat;
    ImageSourceType m_SourceType = SourceTypeNone;
    int m_nOrgPlanes = 0;
    bool m_bOrgBayerImage = false;
    bool m_bOrgHoneyCombImage = false;
    bool m_bOrgDevelopmentImage = false;
    int m_nOrgWidth = 0;
    int m_nOrgHeight = 0;
    bool m_bBayerImage = false;
    bool m_bHoneyCombImage = false;
    bool m_bDevelopmentImage = false;
    std::unique_ptr<CHeader> m_pHeader;
    std::mt19937 m_HistogramCullRand;  // default seed 5489
    double m_fHistogramCullRatio = 4.0;
    std::uint64_t m_nHistogramCullMin = 786432;
    std::vector<int> m_HistogramCullXRef;
    std::vector<int> m_HistogramCullYRef;
    HistoryPtr m_History;

private:
    template <class T>
    static T Load(const std::uint8_t* p) noexcept {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    CImage& CopyImageInternal(const CImage& src, const ProgressPtr& progress);
    // Levels, flags, file texts, source facts, header cards, camera flags,
    // random state, ratio and minimum of `src`; the grid rebuilt for a
    // positive size.
    void CopyDetails(const CImage& src);
};

// The current local date and time to the millisecond,
// "YYYY-MM-DDTHH:MM:SS.mmm".
QORCIM_EXPORT std::string MakeTimestampText();

namespace lumivex {

// Enters DataType, SourceType and ImageChangeBitsLevel in the enum registry
// (names already there keep their definitions). The library does this while
// it loads, since the history records these values by name; whoever drops
// the registry calls it again.
QORCIM_EXPORT void RegisterImageEnums();

}  // namespace lumivex
