// The rules of the profile and surface graphs without drawing: the
// profile's samples along a line and its scales, the surface's grid, node
// projection, cell values and drawing order. The Qt controls
// (qt/CtrlGraph.h) paint what these compute.
//
// An empty vertical range (maximum equal to minimum) puts every value at
// the range's minimum instead of dividing by zero. User-interface thread
// only; the image is the caller's.
#pragma once

#include "qordcm_core/Export.h"

#include "qorimg/ZylColor.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMemoryDIB;
class CZylImage;

namespace lumivex {

class QORDCM_CORE_EXPORT ProfileCore {
public:
    ProfileCore();
    ~ProfileCore();

    void SetImage(const std::shared_ptr<CZylImage>& image, double value);
    void SetPoint(CPoint first, CPoint second, bool keepDirection);
    int Calc(const std::shared_ptr<CZylImage>& image, CPoint first, CPoint second, bool keepDirection);

    void VrtScale(int mode) noexcept { levelMode_ = mode; }
    void VrtScaleRange(double minimum, double maximum, int channel) noexcept;
    void Gray(bool grey) noexcept { grey_ = grey; }
    void FitRectH(bool fit) noexcept { fit_ = fit; }
    void HrzMag(double mag) noexcept { hmag_ = mag; }
    void ShiftX(int shift) noexcept { shift_ = shift; }
    void Centering(bool centre) noexcept { centring_ = centre; }

    void GetMinMax(double* minimum, double* maximum, int channel) const noexcept;
    // The conversions over a rectangle starting at (0, 0).
    int GetX(int j, const CRect& r) const noexcept;
    double GetValX(int x, const CRect& r) const noexcept;
    int GetY(double v, int channel, const CRect& r) const noexcept;
    double GetValY(int y, int channel, const CRect& r) const noexcept;
    // The text of the sample under the client point; false (and an empty
    // text) outside the client rectangle or without samples.
    bool GetPixelInfo(CPoint point, const CRect& client, std::string& text) const;

    int Count() const noexcept { return count_; }
    int Channels() const noexcept { return channels_; }
    float Value(int channel, int j) const noexcept { return values_[std::size_t(channel)][std::size_t(j)]; }
    std::pair<int, int> Position(int j) const noexcept { return positions_[std::size_t(j)]; }
    float DisplayMin(int c) const noexcept { return dispMin_[c]; }
    float DisplayMax(int c) const noexcept { return dispMax_[c]; }
    float OwnMin(int c) const noexcept { return ownMin_[c]; }
    float OwnMax(int c) const noexcept { return ownMax_[c]; }
    int LevelMode() const noexcept { return levelMode_; }
    double HrzMagValue() const noexcept { return hmag_; }
    // One grey curve (grey mode or a one-plane image).
    bool GreyCurve() const noexcept;
    const std::shared_ptr<CZylImage>& Image() const noexcept { return image_; }

private:
    void Add(const CZylImage& image, int x, int y);

    std::shared_ptr<CZylImage> image_;
    double spare_ = 0.0;
    CPoint first_{}, second_{};
    double hmag_ = 1.0;
    int levelMode_ = 1;
    int channels_ = 0;
    std::vector<float> values_[3];
    std::vector<std::pair<int, int>> positions_;
    int count_ = 0;
    float ownMin_[3] = {}, ownMax_[3] = {};
    float dispMin_[3] = {}, dispMax_[3] = {};
    float userMin_[3] = {}, userMax_[3] = {};
    bool centring_ = false;
    bool fit_ = false;
    int shift_ = 0;
    bool grey_ = false;
};

// The rotated ground-plane position of a surface node.
struct tagXYZ {
    double x = 0.0, y = 0.0, z = 0.0;
};

class QORDCM_CORE_EXPORT SurfaceCore {
public:
    SurfaceCore();
    ~SurfaceCore();

    void SetLevel(int mode) noexcept { levelMode_ = mode; }
    void SetLevelMinMax(double minimum, double maximum) noexcept { userMin_ = minimum, userMax_ = maximum; }
    void SetValue(int mode) noexcept { valueMode_ = mode; }
    void SetMag(double m) noexcept { mag_ = m; }
    void SetVmag(double m) noexcept { vmag_ = m; }
    void SetRoll(double r) noexcept { roll_ = r; }
    void SetPitch(double p) noexcept { pitch_ = p; }
    void SetShiftX(int x) noexcept { shiftX_ = x; }
    void SetShiftY(int y) noexcept { shiftY_ = y; }
    // The control's client rectangle, which places the origin and scales
    // the heights.
    void SetClientRect(const CRect& r) noexcept { client_ = r; }

    void Calc(CZylImage* image, CPoint first, CPoint second, CRect* bounds);
    void GetGraphXyz(CPoint node, CPoint& ground, CPoint& surface, tagXYZ& xyz) const;

    // The grid spacing for a magnification.
    [[nodiscard]] static int StepFor(double mag) noexcept;
    // The cells (row, column) in drawing order, far ones first.
    std::vector<std::pair<int, int>> CellOrder() const;
    // The four corners of a cell, shift applied.
    std::array<CPoint, 4> CellPolygon(int i, int j) const noexcept;

    int Step() const noexcept { return step_; }
    int Columns() const noexcept { return columns_; }
    int Rows() const noexcept { return rows_; }
    const std::vector<CPoint>& Grid() const noexcept { return grid_; }
    const CRect& Bounds() const noexcept { return bounds_; }
    CPoint Origin() const noexcept { return origin_; }
    double OwnMin() const noexcept { return ownMin_; }
    double OwnMax() const noexcept { return ownMax_; }
    double Mag() const noexcept { return mag_; }
    double Vmag() const noexcept { return vmag_; }
    CPoint Shift() const noexcept { return CPoint{shiftX_, shiftY_}; }
    CZylImage* Image() const noexcept { return image_; }
    CPoint First() const noexcept { return first_; }
    CPoint Second() const noexcept { return second_; }
    // The value of the cell at p as the value mode takes it.
    double CellValue(CPoint p) const;

private:
    double PixelValue(int x, int y) const;

    CZylImage* image_ = nullptr;
    CPoint origin_{};
    CPoint first_{}, second_{};
    double ownMin_ = 0.0, ownMax_ = 0.0;
    int levelMode_ = 0;
    double userMin_ = 0.0, userMax_ = 0.0;
    int valueMode_ = 0;
    int plane_ = 0;
    double rot_[3][3] = {};
    double vmag_ = 1.0;
    double mag_ = 1.0;
    double pitch_ = 0.0;
    double roll_ = 0.0;
    std::vector<CPoint> grid_;
    int step_ = 0;
    int columns_ = 0, rows_ = 0;
    int shiftX_ = 0, shiftY_ = 0;
    CRect bounds_{};
    CRect client_{};
};

// A graph turned into a new image document: a blank document of the
// source's manager and data type, the size and planes given and the title;
// `render` draws the graph into a bitmap of that size, which is attached to
// the new image (converted to float). The image's original name becomes the
// title and its original format the text `formatId`. When the attachment
// fails, message 7106 is shown, the blank document is closed and the result
// is FALSE; FALSE too when the document cannot be made or nothing renders.
[[nodiscard]] QORDCM_CORE_EXPORT int MakeGraphDocument(const CZylImage& source, const std::string& title, int width,
                                                       int height, int planes, int formatId,
                                                       const std::function<bool(CMemoryDIB&)>& render);

}  // namespace lumivex
