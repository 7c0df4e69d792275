// The processing image: the image every operation of the processing library
// works on and derives from (each operation is its own destination), handed
// around by dialogs, batch runs, readers and scripts.
//
// It extends CImage by what processing and display need: the display gamma
// and the monitor gamma, per-plane statistics, marker points and gauges, the
// convolution objects of filter code, a cache of the dark-flat calibration,
// an uncompressed copy of the pixels for fast reads, a settings key, and the
// window (message target) to which the image reports progress.
//
// Pixels are 32-bit floats in normal use; the single-pixel accessors assume
// float pixels. Block addresses: an address that is used while another fetch
// can happen (a second address, a parallel loop) is locked; the accessors
// that read one value fetch, read and forget the address.
//
// Progress (ShowProgress*): texts are sent, percentages posted as WM_PROGRESS
// to the progress window (the thread's main window by default). The step
// counter is safe from worker threads; the cancel poll runs only on the
// thread that started the report.
#pragma once

#include "qorimg/Export.h"
#include "qorcim/Image.h"
#include "qorimg/FilterProc.h"
#include "qorimg/ZylColor.h"

#include "qorcim/ImageProcessingContext.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumivex {
class GlobalBlock;
class ImageProcExecuteContext;
}  // namespace lumivex
class CBaseDIB;
struct BITMAPINFOHEADER;

class CImageSelection;
class CImageMask;

class QORIMG_EXPORT CZylImage : public CImage {
public:
    // The access mode of GetImageAdr: bit 0 read-only, bit 1 lock.
    enum Mode : int { ModeWrite = 0, ModeRead = 1, ModeLock = 2, ModeReadLock = 3 };

    // --- Construction, copies, clones ---

    CZylImage();
    CZylImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width, int height, int planes,
              double bscale, double bzero, int bSigned, const ProgressPtr& progress = {});
    // A sending progress sink on the window (none for a null window).
    CZylImage(const std::shared_ptr<CVmManager>& manager, ImageDataType type, int width, int height, int planes,
              double bscale, double bzero, int bSigned, ProgressTarget window, const char* caption);
    // Pixels, levels, properties, header and a copy of the history; of this
    // class's members the gamma switch, display and monitor gamma, minimum,
    // maximum and mean statistics, standard points and centre and the
    // progress window; all else as reset.
    CZylImage(const CZylImage& src, const ProgressPtr& progress = {},
              CVmImage::Residence residence = CVmImage::Residence::Memory);
    CZylImage(const CZylImage& src, ProgressTarget window, const char* caption);
    ~CZylImage() override;

    // Empties this image and copies the source as CopyImage does, with no
    // sink. Throws std::bad_alloc when the pixels cannot be copied (this
    // image then stays emptied).
    CZylImage& operator=(const CZylImage& src);
    // TRUE (1), or FALSE (0) when memory ran out. Keeps this image's own
    // monitor-gamma on-flag, dark-flat cache, background rectangles,
    // markers, gauges, convolution objects, settings key and progress state.
    int CopyImage(const CZylImage& src, ProgressTarget window, const char* caption);
    // The gamma switch and the display gamma.
    void CopyGamma(const CZylImage& src);
    // Resets every member of this class (not pixels, levels or history); the
    // thread's main window becomes the progress window.
    void Init();

    // Makes this image like `shape` with every pixel 0 and a new history.
    int Create(const CZylImage& shape, ProgressTarget window, const char* caption);
    bool Create(const CZylImage& shape, const ProgressPtr& progress = {});
    // A deep copy (copy constructor); empty when the store cannot be had.
    // A copy kept only to be read back later (a replay base, a history
    // backup) is best made with its pixels in the swap file.
    std::unique_ptr<CZylImage> Clone(const ProgressPtr& progress = {},
                                     CVmImage::Residence residence = CVmImage::Residence::Memory) const;
    // Shaped like this image, pixels 0, history cleared; empty on failure.
    std::unique_ptr<CZylImage> CloneWithoutImage(const ProgressPtr& progress = {}) const;
    // Exchanges the progress windows, standard points and centre, minimum,
    // maximum and mean statistics, gamma switches, display gammas and the
    // base contents; every other member stays with its object.
    void Swap(CZylImage* other);

    // Copies the source's pixels inside the rectangle (null: the whole
    // image), clipped to this image, to the same place. Does nothing for a
    // null source, one with fewer planes, another pixel type, or one not
    // covering the clipped rectangle.
    void Paste(CZylImage* src, const CRect* rect);
    // A new image holding the rectangle, levels as this image's; null for an
    // empty rectangle, one not inside this image, an image without pixels or
    // a standard allocation failure. A failure of the pixel store passes as
    // lumivex::CVmMemoryAllocationError.
    std::unique_ptr<CZylImage> Crop(const CRect& rect, const ProgressPtr& progress = {});
    // The image of the packed bitmap converted to float pixels; FALSE on
    // failure.
    int AttachDIB(const std::shared_ptr<CVmManager>& manager, const lumivex::GlobalBlock& dib);

    void SetRegKey(const std::string& key) { m_RegKey = key; }
    const std::string& GetRegKey() const noexcept { return m_RegKey; }
    void SetProgressHandle(ProgressTarget window) noexcept { m_hProgress = window; }
    ProgressTarget GetProgressHandle() const noexcept { return m_hProgress; }

    // Clips each edge of the rectangle (null: the whole image) into
    // 0..width or 0..height on its own; edges are not reordered.
    void NormalizeRect(const CRect* rect, int& left, int& top, int& right, int& bottom) const;
    // The same for the context's partial rectangle (null context, or none:
    // the whole image).
    void NormalizeRect(lumivex::ImageProcExecuteContext* context, int& left, int& top, int& right, int& bottom) const;
    // The whole image; keeps a literal null unambiguous between the forms.
    void NormalizeRect(std::nullptr_t, int& left, int& top, int& right, int& bottom) const;

    // --- Addressing and value scales ---

    // Address of the pixel; null without a pixel store.
    float* GetImageAdr(int x, int y, int plane, Mode mode, CVmImage::AddressHandle* handle) const;

    float To256(float v, int plane) const { return float(To256(double(v), plane)); }
    double To256(double v, int plane) const { return (v - GetLevelMin(plane)) / GetLevelRange(plane) * 255.0; }
    float To01(float v, int plane) const { return float((double(v) - GetLevelMin(plane)) / GetLevelRange(plane)); }
    double To01(double v, int plane) const { return float((v - GetLevelMin(plane)) / GetLevelRange(plane)); }
    float ToRaw(float v, int plane) const { return float(ToRaw(double(v), plane)); }
    double ToRaw(double v, int plane) const { return v / 255.0 * GetLevelRange(plane) + GetLevelMin(plane); }
    float ToRawFrom01(float v, int plane) const { return float(ToRawFrom01(double(v), plane)); }
    double ToRawFrom01(double v, int plane) const { return v * GetLevelRange(plane) + GetLevelMin(plane); }

    // --- Single pixels ---

    static float GetPixelGrayRaw(const float* p) noexcept { return *p; }
    float GetPixelGrayRaw(int x, int y, int plane) const { return *GetImageAdr(x, y, plane, ModeRead, nullptr); }
    // Bilinear: positions at or beyond the last column (row) take it with
    // full weight.
    float GetPixelGrayRaw(double x, double y, int plane) const;

    float GetPixelGray(const float* p, int plane) const { return *p - float(GetLevelMin(plane)); }
    float GetPixelGray(int x, int y, int plane) const { return GetPixelGray(Adr(x, y, plane), plane); }
    float GetPixelGray(double x, double y, int plane) const {
        return float(double(GetPixelGrayRaw(x, y, plane)) - GetLevelMin(plane));
    }

    std::uint8_t GetPixelGray256(const float* p, int plane) const;
    std::uint8_t GetPixelGray256(int x, int y, int plane) const { return GetPixelGray256(Adr(x, y, plane), plane); }
    static std::uint8_t GetPixelGray256(const float* p, float lo, float hi, float scale) noexcept {
        const float v = *p;
        if (v <= lo) return 0;
        if (v >= hi) return 255;
        return static_cast<std::uint8_t>((v - lo) * scale);
    }
    float GetPixelGray256f(const float* p, int plane) const { return To256(*p, plane); }
    float GetPixelGray256f(int x, int y, int plane) const { return To256(*Adr(x, y, plane), plane); }
    float GetPixelGray256f(double x, double y, int plane) const { return To256(GetPixelGrayRaw(x, y, plane), plane); }
    static float GetPixelGray256f(const float* p, float lo, float scale) noexcept { return (*p - lo) * scale; }

    // Monochrome: plane 0 on its 0..255 scale; colour: 0.587 G + 0.299 R +
    // 0.114 B of the planes each on its own 0..255 scale, summed in double.
    float GetPixelBright256f(int x, int y) const;
    float GetPixelBright256f(const float* r, const float* g, const float* b) const;
    // The brightness mapped back through plane 0.
    float GetPixelBrightRaw(int x, int y) const;
    float GetPixelBrightRaw(const float* r, const float* g, const float* b) const;
    static float CalcBright(float r, float g, float b) noexcept {
        return float(0.299 * double(r) + 0.587 * double(g) + 0.114 * double(b));
    }
    static double CalcBright(double r, double g, double b) noexcept { return 0.299 * r + 0.587 * g + 0.114 * b; }

    static void SetPixelGrayRaw(float* p, float value) noexcept { *p = value; }
    void SetPixelGrayRaw(int x, int y, float value, int plane) {
        *GetImageAdr(x, y, plane, ModeWrite, nullptr) = value;
    }
    void SetPixelGray(float* p, float value, int plane) const { *p = float(GetLevelMin(plane)) + value; }
    void SetPixelGray(int x, int y, float value, int plane) {
        SetPixelGray(GetImageAdr(x, y, plane, ModeWrite, nullptr), value, plane);
    }
    void SetPixelGray256f(float* p, float value, int plane) const { *p = ToRaw(value, plane); }
    void SetPixelGray256f(int x, int y, float value, int plane) {
        SetPixelGray256f(GetImageAdr(x, y, plane, ModeWrite, nullptr), value, plane);
    }

    // --- Buffered and direct reads ---

    // Forgets (and unpins) the two cached rows.
    void GetPixelGrayRawBufInit();
    // The bilinear read through the two cached, pinned rows. One thread at a
    // time; re-initialise before each pass over a plane.
    float GetPixelGrayRawBuf(double x, double y, int plane);
    // An in-memory copy of up to three planes; FALSE when an allocation
    // fails (the arrays made stay until DeleteDirectImage).
    int MakeDirectImage();
    // Frees the copy and the cached dark and flat images.
    void DeleteDirectImage();
    // 0 without a copy or outside the image (a neighbour outside reads 0).
    float GetPixelDirectRaw(int x, int y, int plane) const;
    float GetPixelDirectRaw(double x, double y, int plane) const;

    // --- Reads under shift, rotation and scale ---
    // Source position of destination (x, y) about the centre (the standard
    // centre when centre_mode is not 0, else the middle). With nearest the
    // position is rounded (sx + 0.5 truncated toward zero). Plane -1 on a
    // colour image reads the brightness; on a monochrome image every plane
    // reads plane 0. Outside: the outside value and *is_outside = 1.

    float GetPixelGray256f(int x, int y, double dx, double dy, double sinR, double cosR, int centre_mode, double scale,
                           int plane, double outside, int nearest, int* is_outside, double* src_x, double* src_y) const;
    float GetPixelGrayRaw(int x, int y, double dx, double dy, double sinR, double cosR, int centre_mode, double scale,
                          int plane, double outside, int nearest, int* is_outside, double* src_x, double* src_y) const;
    float GetPixelGray256f(int x, int y, double dx, double dy, double sinR, double cosR, double scale, int plane,
                           double outside, int nearest, int* is_outside, double* src_x, double* src_y) const {
        return GetPixelGray256f(x, y, dx, dy, sinR, cosR, 1, scale, plane, outside, nearest, is_outside, src_x, src_y);
    }
    float GetPixelGrayRaw(int x, int y, double dx, double dy, double sinR, double cosR, double scale, int plane,
                          double outside, int nearest, int* is_outside, double* src_x, double* src_y) const {
        return GetPixelGrayRaw(x, y, dx, dy, sinR, cosR, 1, scale, plane, outside, nearest, is_outside, src_x, src_y);
    }
    float GetPixelGray256f(int x, int y, int dx, int dy, double sinR, double cosR, double scale, int plane,
                           double outside, int nearest, int* is_outside, double* src_x, double* src_y) const {
        return GetPixelGray256f(x, y, double(dx), double(dy), sinR, cosR, 1, scale, plane, outside, nearest, is_outside,
                                src_x, src_y);
    }
    // Always bilinear; a monochrome image gives r = g = b.
    void GetPixelRgb256f(int x, int y, double dx, double dy, double sinR, double cosR, int centre_mode, double scale,
                         double* r, double* g, double* b, double outside, int* is_outside, double* src_x,
                         double* src_y) const;
    void GetPixelRgbRaw(int x, int y, double dx, double dy, double sinR, double cosR, int centre_mode, double scale,
                        double* r, double* g, double* b, double outside, int* is_outside, double* src_x,
                        double* src_y) const;
    void GetPixelRgb256f(int x, int y, int dx, int dy, double sinR, double cosR, int centre_mode, double scale,
                         double* r, double* g, double* b, double outside, int* is_outside, double* src_x,
                         double* src_y) const {
        GetPixelRgb256f(x, y, double(dx), double(dy), sinR, cosR, centre_mode, scale, r, g, b, outside, is_outside,
                        src_x, src_y);
    }
    void GetPixelRgbRaw(int x, int y, int dx, int dy, double sinR, double cosR, int centre_mode, double scale,
                        double* r, double* g, double* b, double outside, int* is_outside, double* src_x,
                        double* src_y) const {
        GetPixelRgbRaw(x, y, double(dx), double(dy), sinR, cosR, centre_mode, scale, r, g, b, outside, is_outside,
                       src_x, src_y);
    }

    // --- Levels and display gamma ---

    // Plane -1: all planes; on a colour image planes 1 and 2 move by the
    // same fraction of their own range as plane 0's ends moved of plane 0's.
    bool SetLevel(int plane, double min, double max);
    // The same, every plane set receiving the gamma; rebuilds the display
    // gamma when a gamma changed.
    bool SetLevel(int plane, double min, double max, double gamma);
    void MakeGamma();
    // Takes the set's on-flag and ten values, then MakeGamma; null: nothing.
    void SetMonitorGamma(const CGamma* gamma);
    int GetGammaEnable() const noexcept { return m_bGammaEnable; }
    void SetGammaEnable(int enable) noexcept { m_bGammaEnable = enable; }
    CGamma* GetGammaPtr() noexcept { return &m_Gamma; }
    const CGamma* GetGammaPtr() const noexcept { return &m_Gamma; }
    int GetMonitorGammaState() const noexcept { return m_bMonitorGammaOn; }
    // Gray, red, green, blue gamma, red, green, blue white, red, green, blue
    // black.
    const double* GetMonitorGammaValues() const noexcept { return m_fMonitorGamma; }

    // --- Plane statistics (computed by the statistics members) ---

    float GetMinPixel(int plane) const noexcept { return m_fMinPixel[plane]; }
    float GetMaxPixel(int plane) const noexcept { return m_fMaxPixel[plane]; }
    float GetAvrPixel(int plane) const noexcept { return m_fAvrPixel[plane]; }
    float GetStdPixel(int plane) const noexcept { return m_fStdPixel[plane]; }

    // --- Progress ---

    // Percent mode, reporting on; sends the caption (code 0).
    void ShowProgressInit(const char* caption);
    void ShowProgressInit(int id);
    // Step mode over `total` steps (one percentage each fiftieth); the
    // caption goes out only when enable is not 0.
    void ShowProgressInit(int enable, const char* caption, int total);
    void ShowProgressInit(int enable, int id, int total);
    // TRUE at once when not reporting; else reports n (a percentage or a
    // step count) and returns the cancel poll: FALSE when the user asked to
    // cancel. Safe from worker threads, where the poll is always TRUE.
    int ShowProgress(int n);
    void ShowProgressMsg(const char* text);
    void ShowProgressMsg(int id);
    // Sends the end (code 2) only while reporting; then stops reporting.
    void ShowProgressEnd(const char* text = nullptr);
    void ShowProgressEnd(int id);
    void ShowProgressSetHeader(const char* text);
    void ShowProgressClearHeader();

    // --- Marker points and fit parameters ---

    void InitStdPtCtr();
    // Point 0 also moves the standard centre.
    void SetStdPt(int index, CfPoint point);
    void ClearStdPt(int index) { SetStdPt(index, CfPoint(-1, -1)); }
    CfPoint GetStdPt(int index) const { return m_StdPt[index]; }
    int IsValidStdPt(int index) const { return m_StdPt[index].x != -1 && m_StdPt[index].y != -1; }
    int GetStdPtNum() const { return IsValidStdPt(0) + IsValidStdPt(1); }
    CfPoint GetStdCtr() const { return m_StdCtr; }
    void SetStdCtr(CfPoint point) { m_StdCtr = point; }
    void SetStdCtr(int x, int y) { m_StdCtr.Set(x, y); }
    void SetStdCtr(double x, double y) { m_StdCtr.Set(x, y); }
    int IsValidStdCtr() const { return m_StdCtr.x != -1 && m_StdCtr.y != -1; }
    void SetDefaultCenter() { m_StdCtr.Set(GetWidth() / 2, GetHeight() / 2); }
    void CopyStdPtCtr(const CZylImage* other);

    void SetBkgRect(int index, CRect rect);
    void ClearBkgRect(int index);
    CRect GetBkgRect(int index) const { return m_BkgRect[index]; }
    int IsValidBkgRect(int index) const;
    // Counts slots 0 and 1 only.
    int GetBkgRectNum() const { return IsValidBkgRect(0) + IsValidBkgRect(1); }

    void SetStarPt(CPoint point) { m_StarPt = point; }
    CPoint GetStarPt() const { return m_StarPt; }
    void ClearStarPt() { m_StarPt = CPoint{-1, -1}; }
    int IsValidStarPt() const { return m_StarPt.x >= 0 || m_StarPt.y >= 0; }
    void SetSkyPt(CPoint point, int radius) { m_SkyPt = point, m_nSkyR = radius; }
    void GetSkyPt(CPoint& point, int& radius) const { point = m_SkyPt, radius = m_nSkyR; }
    void ClearSkyPt() { m_SkyPt = CPoint{-1, -1}, m_nSkyR = 0; }
    int IsValidSkyPt() const { return (m_SkyPt.x >= 0 || m_SkyPt.y >= 0) && m_nSkyR >= 1; }
    void SetPickupPt(CPoint point) { m_PickupPt = point; }
    CPoint GetPickupPt() const { return m_PickupPt; }
    int IsValidPickupPt() const { return m_PickupPt.x >= 0 && m_PickupPt.y >= 0; }
    void SetCenterPt(CPoint point) { m_CenterPt = point; }
    CPoint GetCenterPt() const { return m_CenterPt; }
    int IsValidCenterPt() const { return m_CenterPt.x >= 0 && m_CenterPt.y >= 0; }

    CfPoint GetCrossGaugePt() const { return m_CrossGaugePt; }
    void SetCrossGaugePt(double x, double y) { m_CrossGaugePt.Set(x, y); }
    int IsShowCrossGauge() const { return m_bShowCrossGauge; }
    void ShowCrossGauge(int show) { m_bShowCrossGauge = show; }
    double GetCrossGaugeCircleR() const { return m_fCrossGaugeCircleR; }
    void SetCrossGaugeCircleR(double r) { m_fCrossGaugeCircleR = r; }
    int IsShowCrossGaugeCircle() const { return m_bShowCrossGaugeCircle; }
    void ShowCrossGaugeCircle(int show) { m_bShowCrossGaugeCircle = show; }
    double GetColorScrollGaugePA() const { return m_fColorScrollPA; }
    CfPoint GetColorScrollGaugePt(int colour) const { return m_ColorScrollPt[colour]; }
    void SetColorScrollGauge(double angle, const double x[3], const double y[3]);
    int IsShowColorScrollGauge() const { return m_bShowColorScroll; }
    void ShowColorScrollGauge(int show) { m_bShowColorScroll = show; }

    // 0 no fit, 1 shift, 2 shift and rotation (degrees); sets the other
    // image's missing standard centre to its middle in every case.
    int GetFitPrm(CZylImage* other, double& dx, double& dy, double& angle);
    int GetFitPrm(CZylImage* other, double& dx, double& dy, double& angle, double addX, double addY, double addAngle);

    // Shift between the brightness centroids of the two whole images
    // (this minus other); always 1.
    int GetFitPrmFromCentroid(CZylImage* other, double& dx, double& dy);

    // --- Histograms ---
    // Bins are zeroed first. Plane -1: brightness of a colour image. A count
    // below 1 writes nothing and gives 0; limits with maximum <= minimum
    // count nothing; NaN pixels are never counted by the line paths.
    int GetHistogram(int* bins, int count, double min, double max, int plane, int logarithmic, int heightFromData,
                     int thinning, CRect* rect, int progress, int caption);
    // -1 for an image that is not colour (the arrays stay untouched).
    int GetHistogramRGB(int* red, int* green, int* blue, int count, double min, double max, double* unused1,
                        double* unused2, int logarithmic, int heightFromData, int thinning, CRect* rect, int progress,
                        int caption);
    // Planes 1 and 2 by magnitude: arrays 0/1 (a > 0 / a <= 0), 2/3 for b.
    bool MakeAnHistGram(int** bins, int count);

    // --- Level cut and plane means ---
    void CutOutOfLevel();
    int CutOutOfZeroLevel();
    float GetAvrGrayRaw(int plane);
    float GetAvrGray(int plane);
    float GetAvrGray256f(int plane);

    // --- Dark and flat calibration ---
    // Frames of another width or height, or colour frames with fewer planes
    // than this image, are refused (nothing happens / DarkFlat returns 0).
    void FlatClbrtn(CZylImage* flat, float* means, CRect* rect, int progress);
    void FlatClbrtn(CZylImage* flat, float offset, double gamma, int progress);
    void DarkClbrtn(CZylImage* dark, int protect, int progress);
    void DarkClbrtn(CZylImage* dark, double scale, int progress);
    double CalcOptimaDarkMag(CZylImage* dark, double last, double first, int count, int progress);
    // 1 success, -1 a constant flat plane stopped the flat division, 0 refused.
    int DarkFlat(CZylImage* src, CZylImage* dark, int protect, CZylImage* flat, float* flatMin, float* flatMax,
                 float* flatMean, float offset, double gamma, lumivex::ImageProcExecuteContext* context, int progress);
    int DarkFlat(CZylImage* src, const std::string& name, int nameFlag, int protect, const std::string& unused1,
                 const std::string& unused2, int unused3, int unused4, float offset, double gamma,
                 lumivex::ImageProcExecuteContext* context, int progress);

    // --- Thresholds and colour/gray conversion ---
    // Plane < 0: every plane.
    void ThresholdLessThan(int plane, float threshold, float value);
    void ThresholdLessThanEqual(int plane, float threshold, float value);
    void ThresholdGreaterThan(int plane, float threshold, float value);
    void ThresholdGreaterThanEqual(int plane, float threshold, float value);
    void ThresholdEqual(int plane, float threshold, float value);
    void ThresholdNotEqual(int plane, float threshold, float value);
    int ToColor();
    // 0 (no record) for a null source or one of another size.
    int ToColor(CZylImage* src, int progress);
    // 0 (no record) for a null source, one of another size or not colour.
    int ToGray(CZylImage* src, int progress);

    // --- Centroid, trimmed range and plane statistics ---
    void CalcMinMax();
    void CalcMinMax(int border);
    void CalcStd();
    // An empty rectangle gives 0 with (-1, -1).
    float GetMaxPixel(int plane, CRect* rect, int& x, int& y);
    float Get1stBrighterPixel(int plane, CRect* rect, double threshold, int& x, int& y);
    void GetCentroid(double& x, double& y, CRect* rect);
    void GetCentroid(int& x, int& y, CRect* rect);
    void GetCentroidRaw(double& x, double& y, CRect* rect);
    void GetCentroidRaw(int& x, int& y, CRect* rect);
    bool CalcMinMaxTrimmed(double& min, double& max, double trim, int plane);
    bool CalcLMinMaxTrimmed(double& min, double& max, double trim);

    // --- Lab planes ---
    // New float images of this size in this image's memory manager, with the
    // standard centre and a clone of the history; empty without a manager,
    // pixels or memory. Plane values are level-scaled to 0..255, clamped to
    // 0..5000 (0..255 for MakeAbPlane with limit set) and divided by 255.
    std::shared_ptr<CZylImage> MakeLPlane();
    std::shared_ptr<CZylImage> MakeAbPlane(int limit);
    std::shared_ptr<CZylImage> MakeLabPlane();
    std::unique_ptr<CZylImage> MakeLPlane2();
    std::unique_ptr<CZylImage> MakeLabPlane2();
    // Plane 0 (and 1) at (x, y) mapped by shift, rotation and scale about the
    // standard centre; the outside value beyond the image.
    float GetPixelL(int x, int y, double dx, double dy, double sinR, double cosR, double scale, double outside) const;
    void GetPixelAb(int x, int y, double dx, double dy, double sinR, double cosR, double scale, double* a, double* b,
                    double outside) const;
    // The gray level (0..255) of the lightness of the colour (0..255 each).
    static double CalcBrightL(double red, double green, double blue);

    // --- Pixel transfer ---

    // Copies a block of every plane from the source at (sx, sy) to (dx, dy),
    // clipped to both images; with convert the source's level window of each
    // plane maps onto this image's. Nothing for different plane counts or
    // pixels other than float.
    void PixelBlt(int dx, int dy, int width, int height, CZylImage* src, int sx, int sy, int convert);
    // Moves every plane's content up by count lines; lines count..height - 1
    // go to 0..height - count - 1 and the last count lines keep their values.
    void LiftUp(int count);
    std::vector<float> CopyPlaneToVector(int plane) const;

    // --- Convolution hooks ---

    // The row-ring convolutions (qorimg/FilterProc.h): one per plane 0..2
    // and six extended ones (slots 0..5). Calc runs from the threads of a
    // static OpenMP loop of the team size at build time.

    // Rebuilds the plane's convolution over the source plane; 0 for a plane
    // outside 0..2 or a source it cannot read.
    [[nodiscard]] int MakeFilterProc(CZylImage* src, CFilterMatrix* kernel, int plane, int normalize);
    void SetFilterProcPln(int plane) noexcept { m_nFilterProcSel = plane >= 0 && plane <= 2 ? plane : 0; }
    // 0 until an object was selected.
    float CalcFilterProc(int x, int y) {
        return m_nFilterProcSel < 0 ? 0.0f : m_FilterProc[m_nFilterProcSel].Calc(x, y);
    }
    // 0 for a plane outside 0..2.
    float CalcFilterProc(int x, int y, int plane) {
        return plane >= 0 && plane <= 2 ? m_FilterProc[plane].Calc(x, y) : 0.0f;
    }
    // Builds the plane's convolution of the slot only while it is empty; 1
    // when it exists afterwards, 0 for a slot outside 0..5 or a plane
    // outside 0..2.
    [[nodiscard]] int MakeFilterProcEx(int slot, CZylImage* src, CFilterMatrix* kernel, int plane, int normalize) {
        return slot >= 0 && slot < 6 ? m_FilterProcEx[slot].Make(src, kernel, plane, normalize) : 0;
    }
    void SetFilterProcPlnEx(int slot, int plane) {
        if (slot >= 0 && slot < 6) m_FilterProcEx[slot].SetPln(plane);
    }
    float CalcFilterProcEx(int slot, int x, int y) {
        return slot >= 0 && slot < 6 ? m_FilterProcEx[slot].Calc(x, y) : 0.0f;
    }
    float CalcFilterProcEx(int slot, int x, int y, int plane) {
        return slot >= 0 && slot < 6 ? m_FilterProcEx[slot].Calc(x, y, plane) : 0.0f;
    }
    void ClearFilterProc();
    // The objects themselves (plane and slot taken into range: 0 outside).
    CFilterProc& GetFilterProc(int plane) noexcept { return m_FilterProc[plane >= 0 && plane <= 2 ? plane : 0]; }
    CFilterProcEx& GetFilterProcEx(int slot) noexcept { return m_FilterProcEx[slot >= 0 && slot < 6 ? slot : 0]; }

    // --- Display bitmaps (qorimg/Dib.h) ---

    // A new packed bitmap of the whole image with 8 or 24 bits per pixel:
    // the 40-byte header, for 8 bits a 256-entry colour table (grey, or the
    // quantised palette of a colour image), then the rows bottom-up, each
    // padded with zeros to a multiple of 4 bytes, bytes blue, green, red.
    // Bytes come through the level windows in double, NaN giving 255, and
    // through the planes' level gamma when any differs from 1. The 8-bit
    // colour forms take every plane through plane 0's window, the 24-bit
    // ones each through its own. The null block for another bit count, an
    // image without pixels, a stride x height beyond 32 bits or when memory
    // cannot be had.
    lumivex::GlobalBlock GetDib(int bits) const;
    // Paints the rectangle (null: the whole bitmap), clipped to the bitmap
    // and to this image, into the same pixels of the bitmap in its format,
    // without gamma; bytes through the windows in float, NaN giving 255.
    void ToDIB(CBaseDIB* dib, const CRect* rect) const;

    // --- Blending a processed result with its source (mask, selection) ---

    // This (processed) image inside the rectangle becomes the blend with
    // `source` through the mask image and the selection. 0 for a null
    // source, a source smaller than this image, a mask image of another size
    // or a failed work image; 1 otherwise, also with nothing to do.
    int ApplyMask(const CRect* rect, CImageSelection* selection, CZylImage* source, CImageMask* mask, int selectionOff,
                  int showProgress);
    // This (destination) image inside the rectangle receives second +
    // w (first - second) (reversed: first + w (second - first)). Nothing is
    // written when a source or the mask is smaller than this image.
    int ApplyMask(CZylImage* first, CZylImage* second, CZylImage* mask, int reverse, CRect* rect);
    // The post-processing of a run: the mask and selection settings of a
    // processing context made into a mask and selection, then ApplyMask.
    bool ApplyMaskSelection(CZylImage* source, const std::shared_ptr<CZylImage>& mask, bool maskReversed,
                            lumivex::SelectionType type, const CRect& rect, bool selectionReversed, double blur);

protected:
    static float FlatGamma(float value, float maximum, float base, double exponent);
    static double HstAntialias(double value, double d);
    static void HstAntialias(double r, double g, double b, double& ro, double& go, double& bo, double d);
    static int GetHeightOfHistogram(const int* bins, int count);
    int ToGray();
    // The per-line mask blends over [left, right) x [top, bottom): serial,
    // and parallel over lines with four-lane float arithmetic.
    void ApplyMask_Do0(CZylImage* source, CZylImage* mask, int left, int right, int top, int bottom, int reverse);
    void ApplyMask_Do0_x(CZylImage* source, CZylImage* mask, int left, int right, int top, int bottom, int reverse);

private:
    lumivex::GlobalBlock GetDib8Mono(const BITMAPINFOHEADER& header) const;
    lumivex::GlobalBlock GetDib8Color(const BITMAPINFOHEADER& header) const;
    lumivex::GlobalBlock GetDib24Mono(const BITMAPINFOHEADER& header) const;
    lumivex::GlobalBlock GetDib24Color(const BITMAPINFOHEADER& header) const;
    lumivex::GlobalBlock GetDib8MonoGamma(const BITMAPINFOHEADER& header) const;
    lumivex::GlobalBlock GetDib8ColorGamma(const BITMAPINFOHEADER& header) const;
    lumivex::GlobalBlock GetDib24MonoGamma(const BITMAPINFOHEADER& header) const;
    lumivex::GlobalBlock GetDib24ColorGamma(const BITMAPINFOHEADER& header) const;
    lumivex::GlobalBlock GetDibRows(const BITMAPINFOHEADER& header, bool colour, bool gamma) const;
    bool GetDib24ColorKernel(std::uint8_t* bits, int stride) const;
    bool ToDIBKernel(CBaseDIB* dib, int x0, int y0, int x1, int y1) const;

    // One pixel's address for an immediate read.
    const float* Adr(int x, int y, int plane) const { return GetImageAdr(x, y, plane, ModeRead, nullptr); }
    CZylImage& CopyImageInternal(const CZylImage& src, ProgressTarget window, const char* caption);
    void ResetMembers();
    void CopyCarriedMembers(const CZylImage& src);
    void ReleaseRowCache() noexcept;
    // Value of (x, y) on plane's raw or 0..255 scale, bilinear or nearest.
    float SampleAt(double sx, double sy, int ix, int iy, int plane, bool nearest, bool scaled) const;
    void SendProgress(std::uintptr_t code, const char* text);
    int ShowProgressContinue();

    // 1: row cache of the buffered read (rows pinned while cached).
    float* m_pBufRow[2] = {nullptr, nullptr};
    int m_nBufRowY[2] = {-1, -1};
    CVmImage::AddressHandle m_BufPin[2];
    std::weak_ptr<CVmHandle> m_BufStore;
    // 2-4: gamma switch, display gamma, monitor gamma.
    int m_bGammaEnable = 0;
    CGamma m_Gamma;
    int m_bMonitorGammaOn = 0;
    double m_fMonitorGamma[10] = {1, 1, 1, 1, 255, 255, 255, 0, 0, 0};
    // 5: plane statistics.
    float m_fMinPixel[3] = {0, 0, 0};
    float m_fMaxPixel[3] = {0, 0, 0};
    float m_fAvrPixel[3] = {0, 0, 0};
    float m_fStdPixel[3] = {0, 0, 0};

protected:
    // 6: dark-flat cache (its values are the calibration's).
    std::string m_DarkFlatName;
    std::unique_ptr<CZylImage> m_pDarkCache;
    std::unique_ptr<CZylImage> m_pFlatCache;
    float m_fDarkFlat[3][3] = {};

private:
    // 7-15: markers.
    CfPoint m_StdPt[2] = {CfPoint(-1, -1), CfPoint(-1, -1)};
    CfPoint m_StdCtr{-1, -1};
    CRect m_BkgRect[32] = {};
    CPoint m_StarPt{-100, -100};
    CPoint m_SkyPt{-100, -100};
    int m_nSkyR = 0;
    CPoint m_PickupPt{-100, -100};
    CPoint m_CenterPt{-100, -100};
    CfPoint m_CrossGaugePt{-100, -100};
    int m_bShowCrossGauge = 0;
    double m_fCrossGaugeCircleR = 100.0;
    int m_bShowCrossGaugeCircle = 0;
    double m_fColorScrollPA = 0.0;
    CfPoint m_ColorScrollPt[3];
    int m_bShowColorScroll = 0;
    // 16-17: progress window and state; counter (high half) and next
    // threshold (low half) move as one atomic value.
    ProgressTarget m_hProgress;
    int m_bProgress = 0;
    int m_bProgressPercent = 0;
    int m_nProgressTotal = 0;
    int m_nProgressStep = 0;
    std::atomic<std::uint64_t> m_ProgressCount{0};
    std::thread::id m_ProgressOwner;
    // 18: convolution objects.
    CFilterProc m_FilterProc[3];
    int m_nFilterProcSel = -1;
    CFilterProcEx m_FilterProcEx[6];
    // 19: settings key.
    std::string m_RegKey;
    // 20: direct copy.
    std::unique_ptr<float[]> m_pDirect[3];
};
