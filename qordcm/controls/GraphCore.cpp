/*
 * Samples an image along a line and turns an image area into a projected height surface, giving
 * the numbers and screen points that a graph needs. ProfileCore::Calc walks the line and Add
 * stores a value per channel for each point; the coordinate methods then map between sample, value
 * and pixel. SurfaceCore::Calc fixes the cell size, value range, rotation and origin in that
 * order, because GetGraphXyz reads them all when it projects a cell. CellOrder and CellPolygon
 * read the finished grid, so they depend on an earlier Calc. MakeGraphDocument turns a rendered
 * bitmap into a new image document.
 */
#include "qordcm/GraphCore.h"

#include "../dialog/DialogSupport.h"
#include "qordcm/DialogText.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorimg/Dib.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace lumivex {

namespace {

// "%f" without the locale.
std::string F6(double v) {
    // The longest finite double has 309 digits before the point; with sign, point and six decimals
    // that is 317 characters, so the conversion can't run out of room.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, res.ptr);
}

// The position of v in [lo, hi] as a fraction; the minimum for an empty
// range.
double Fraction(double v, double lo, double hi) noexcept { return hi == lo ? 0.0 : (v - lo) / (hi - lo); }

}  // namespace

// --- Profile ---

ProfileCore::ProfileCore() = default;
ProfileCore::~ProfileCore() = default;

// These limits take effect while levelMode_ is 2. They are kept apart from the measured ones, so a
// later Calc doesn't overwrite them.
void ProfileCore::VrtScaleRange(double minimum, double maximum, int channel) noexcept {
    if (channel < 0 || channel > 2) return;
    userMin_[channel] = float(minimum);
    userMax_[channel] = float(maximum);
}

// Starts with a horizontal line through the middle row. The end x equals the width, one past the
// last column; Calc clamps its working copy, while second_ keeps the unclamped value. A null image
// leaves the old samples in place, and GetPixelInfo then refuses because image_ is null.
void ProfileCore::SetImage(const std::shared_ptr<CZylImage>& image, double value) {
    image_ = image;
    spare_ = value;
    if (!image) return;
    first_ = CPoint{0, image->GetHeight() / 2};
    second_ = CPoint{image->GetWidth(), image->GetHeight() / 2};
    (void)Calc(image, first_, second_, false);
}

void ProfileCore::SetPoint(CPoint first, CPoint second, bool keepDirection) {
    first_ = first, second_ = second;
    if (image_) (void)Calc(image_, first, second, keepDirection);
}

// Having no image counts as grey, so callers may ask before SetImage.
bool ProfileCore::GreyCurve() const noexcept { return grey_ || !image_ || image_->GetDimension() == 2; }

// Walks the line with integer error steps, one sample per pixel along the longer axis, and returns
// the number of samples. An empty image returns 0 with count_ already cleared.
int ProfileCore::Calc(const std::shared_ptr<CZylImage>& image, CPoint first, CPoint second, bool keepDirection) {
    image_ = image;
    first_ = first, second_ = second;
    count_ = 0;
    if (!image || image->IsEmpty()) return 0;
    const int w = image->GetWidth(), h = image->GetHeight();
    int x1 = std::clamp(first.x, 0, w - 1), y1 = std::clamp(first.y, 0, h - 1);
    int x2 = std::clamp(second.x, 0, w - 1), y2 = std::clamp(second.y, 0, h - 1);
    const double len = std::sqrt(double(x1 - x2) * (x1 - x2) + double(y1 - y2) * (y1 - y2));
    // The walk takes max(dx, dy) + 1 samples, which is never more than the length plus one. From
    // (0,0) to (4,3) the length is 5, so there is room for 8 and 5 are used.
    const auto room = std::size_t(1 + std::floor(1.5 * len));
    positions_.assign(room, {0, 0});
    channels_ = grey_ ? 1 : std::min(image->GetPlanes(), 3);
    for (auto& v : values_) v.clear();
    for (int c = 0; c < channels_; ++c) {
        values_[c].resize(room);
        // The measured range starts inverted, minimum at the level maximum and the reverse, so
        // that the first sample within the levels pulls both ends to itself.
        ownMin_[c] = float(image->GetLevelMax(c));
        ownMax_[c] = float(image->GetLevelMin(c));
    }
    // Without keepDirection the graph reads left to right. Both coordinates swap together, so the
    // line itself stays the same; a vertical line keeps the order it was given.
    if (!keepDirection && x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int x = x1, y = y1;
    Add(*image, x, y);
    if (dy < dx) {
        // For dx 4 and dy 3, err starts at 2 and the walk visits (0,0), (1,1), (2,1), (3,2),
        // (4,3): y advances whenever err drops below zero.
        int err = dx >> 1;
        while (x != x2) {
            x += sx;
            err -= dy;
            if (err < 0) y += sy, err += dx;
            Add(*image, x, y);
        }
    } else {
        // Steep and diagonal lines step along y. A line of one point also lands here, and the loop
        // ends at once with the single sample already added.
        int err = dy >> 1;
        while (y != y2) {
            y += sy;
            err -= dx;
            if (err < 0) x += sx, err += dy;
            Add(*image, x, y);
        }
    }
    for (int c = 0; c < channels_; ++c) {
        dispMin_[c] = float(image->GetLevelMin(c));
        dispMax_[c] = float(image->GetLevelMax(c));
    }
    return count_;
}

// Needs positions_ and values_ sized by Calc; a sample beyond that room is dropped without being
// counted.
void ProfileCore::Add(const CZylImage& image, int x, int y) {
    if (std::size_t(count_) >= positions_.size()) return;
    positions_[std::size_t(count_)] = {x, y};
    if (grey_ && image.GetDimension() > 2) {
        // Brightness runs on a 0 to 255 scale and is stretched onto the levels of channel 0, so a
        // grey curve of a colour image shares the axis of the raw values.
        const float v = float(image.GetPixelBright256f(x, y) / 255.0 * image.GetLevelRange(0) + image.GetLevelMin(0));
        values_[0][std::size_t(count_)] = v;
        ownMin_[0] = std::min(ownMin_[0], v);
        ownMax_[0] = std::max(ownMax_[0], v);
    } else {
        for (int c = 0; c < channels_; ++c) {
            const float v = *image.GetImageAdr(x, y, c, CZylImage::ModeRead, nullptr);
            values_[c][std::size_t(count_)] = v;
            ownMin_[c] = std::min(ownMin_[c], v);
            ownMax_[c] = std::max(ownMax_[c], v);
        }
    }
    ++count_;
}

// Picks the vertical range: 0 is the level range of the image, 2 the range from VrtScaleRange,
// anything else the range measured on the line. A bad channel falls back to 0.
void ProfileCore::GetMinMax(double* minimum, double* maximum, int c) const noexcept {
    if (c < 0 || c > 2) c = 0;
    switch (levelMode_) {
        case 0: *minimum = dispMin_[c], *maximum = dispMax_[c]; break;
        case 2: *minimum = userMin_[c], *maximum = userMax_[c]; break;
        default: *minimum = ownMin_[c], *maximum = ownMax_[c]; break;
    }
}

// When fitted, count_ samples spread over right - 1 pixels: with right 101 and 50 samples, sample
// 49 lands at 98. Otherwise shift_ is in samples and is added before scaling; GetValX undoes both
// forms.
int ProfileCore::GetX(int j, const CRect& r) const noexcept {
    if (fit_) return count_ == 0 ? 0 : int(double(r.right - 1) * j / count_);
    return int((j + shift_) * hmag_);
}

double ProfileCore::GetValX(int x, const CRect& r) const noexcept {
    if (fit_) return r.right - 1 == 0 ? 0.0 : double(count_) * x / (r.right - 1);
    return x / hmag_ - shift_;
}

// Screen y grows downwards, so the minimum sits on the bottom row. With bottom 101 and range 0 to
// 200, a value of 50 gives 100 - 0.25 * 100 = 75, and GetValY(75) leads back to 50.
int ProfileCore::GetY(double v, int channel, const CRect& r) const noexcept {
    double lo, hi;
    GetMinMax(&lo, &hi, channel);
    const double h = r.bottom - 1;
    return int(h - Fraction(v, lo, hi) * h);
}

double ProfileCore::GetValY(int y, int channel, const CRect& r) const noexcept {
    double lo, hi;
    GetMinMax(&lo, &hi, channel);
    const double h = r.bottom - 1;
    return h == 0 ? lo : lo - (y - h) / h * (hi - lo);
}

bool ProfileCore::GetPixelInfo(CPoint p, const CRect& client, std::string& text) const {
    text.clear();
    if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom) return false;
    if (count_ <= 0 || !image_) return false;
    // In fitted mode the last pixel column maps to count_ itself, one past the last sample, hence
    // the clamp.
    const int j = std::clamp(int(GetValX(p.x, client)), 0, count_ - 1);
    const auto [x, y] = positions_[std::size_t(j)];
    // The figure in brackets is the value's place within the image levels on a 0 to 255 scale,
    // whatever range the graph currently shows.
    auto disp = [&](int c) {
        const double v = values_[c][std::size_t(j)];
        return std::to_string(int((v - image_->GetLevelMin(c)) / image_->GetLevelRange(c) * 255));
    };
    text = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    if (channels_ == 1) {
        text += " " + F6(values_[0][std::size_t(j)]) + "(" + disp(0) + ")";
    } else {
        const char* names[3] = {" R:", " G:", " B:"};
        for (int c = 0; c < std::min(channels_, 3); ++c)
            text += names[c] + F6(values_[c][std::size_t(j)]) + "(" + disp(c) + ")";
    }
    return true;
}

// --- Surface ---

SurfaceCore::SurfaceCore() = default;
SurfaceCore::~SurfaceCore() = default;

int SurfaceCore::StepFor(double mag) noexcept {
    if (mag == 0.0) return 1;
    if (mag <= 3.0) return std::max(int(6.0 / mag), 1);
    if (mag <= 5.0) return 2;
    return 1;
}

double SurfaceCore::PixelValue(int x, int y) const {
    if (image_->GetDimension() < 3) return *image_->GetImageAdr(x, y, plane_, CZylImage::ModeRead, nullptr);
    return image_->GetPixelBright256f(x, y) / 255.0 * image_->GetLevelRange(0) + image_->GetLevelMin(0);
}

// Reduces a cell to its maximum (valueMode_ 0), minimum (1) or average. Cells are cut at the image
// border: at width 10 and step 6, the cell from x 6 has 4 columns, and the average divides by that
// smaller count.
double SurfaceCore::CellValue(CPoint p) const {
    const int w = image_->GetWidth(), h = image_->GetHeight();
    const int nx = std::min(step_, w - p.x), ny = std::min(step_, h - p.y);
    double best = 0.0, sum = 0.0;
    bool firstValue = true;
    for (int y = p.y; y < p.y + ny; ++y)
        for (int x = p.x; x < p.x + nx; ++x) {
            const double v = PixelValue(x, y);
            sum += v;
            if (firstValue)
                best = v, firstValue = false;
            else if (valueMode_ == 0)
                best = std::max(best, v);
            else if (valueMode_ == 1)
                best = std::min(best, v);
        }
    if (valueMode_ == 0 || valueMode_ == 1) return best;
    return nx > 0 && ny > 0 ? sum / (double(nx) * ny) : 0.0;
}

// Coordinates are taken from the centre of the area, so the rotation turns about it. The height is
// added after rotating, straight up the screen: with client bottom 400, vmag_ 1 and a value
// halfway in its range, the surface point lies 100 pixels above the ground point.
void SurfaceCore::GetGraphXyz(CPoint p, CPoint& ground, CPoint& surface, tagXYZ& xyz) const {
    const double in[3] = {((first_.y + second_.y) / 2 - p.y) * mag_, (p.x - (first_.x + second_.x) / 2) * mag_, 0.0};
    double out[3];
    zylacl::RotateDc(in, rot_, out);
    xyz = tagXYZ{out[0], out[1], out[2]};
    ground = CPoint{origin_.x + int(out[1]), origin_.y - int(out[2])};
    double t = 0.0;
    if (image_ && !image_->IsEmpty()) {
        const double value = CellValue(p);
        double lo, hi;
        if (levelMode_ == 0)
            lo = image_->GetLevelMin(plane_), hi = image_->GetLevelMax(plane_);
        else if (levelMode_ == 2)
            lo = userMin_, hi = userMax_;
        else
            lo = ownMin_, hi = ownMax_;
        t = std::clamp(Fraction(value, lo, hi), 0.0, 1.0);
    }
    surface = CPoint{ground.x, int(ground.y - (client_.bottom / 2) * t * vmag_)};
}

// The image is held as a plain pointer, so the caller has to keep it alive while this object uses
// it. For a null or empty image the grid is cleared, but bounds is left unwritten.
void SurfaceCore::Calc(CZylImage* image, CPoint first, CPoint second, CRect* bounds) {
    image_ = image;
    first_ = first, second_ = second;
    plane_ = 0;
    if (!image || image->IsEmpty()) {
        grid_.clear();
        columns_ = rows_ = 0;
        return;
    }
    const int w = image->GetWidth(), h = image->GetHeight();
    step_ = StepFor(mag_);
    // The measured range comes from single pixels, not cells, and must be ready before any
    // projection, since GetGraphXyz scales heights by it.
    if (levelMode_ == 1 && first.y <= second.y) {
        bool firstValue = true;
        const int keep = step_;
        step_ = 1;
        for (int y = first.y; y <= second.y; ++y)
            for (int x = first.x; x <= second.x; ++x) {
                const double v = PixelValue(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
                if (firstValue)
                    ownMin_ = ownMax_ = v, firstValue = false;
                else
                    ownMin_ = std::min(ownMin_, v), ownMax_ = std::max(ownMax_, v);
            }
        step_ = keep;
    }
    zylacl::RotatePrm1(roll_, pitch_, rot_);
    // The origin is provisional: y stays 0 while the four corners are projected, as just their
    // vertical spread is needed. With client height 400 and spread 100 the final y is 340, leaving
    // about 10 pixels below the base.
    origin_ = CPoint{client_.Width() / 2, 0};
    int maxY = 0, minY = 0;
    const CPoint corners[4] = {{first.x, first.y}, {first.x, second.y}, {second.x, first.y}, {second.x, second.y}};
    for (int k = 0; k < 4; ++k) {
        CPoint g, s;
        tagXYZ xyz;
        GetGraphXyz(corners[k], g, s, xyz);
        if (k == 0) maxY = minY = g.y;
        maxY = std::max(maxY, g.y), minY = std::min(minY, g.y);
    }
    origin_.y = client_.bottom - client_.top - (maxY - minY) / 2 - 10;
    // Rounding up keeps a partial cell at the end: 100 pixels at step 6 give 17 columns. A
    // reversed area gives zero or less and ends as an empty grid.
    columns_ = int(std::ceil(double(second.x - first.x + 1) / step_));
    rows_ = int(std::ceil(double(second.y - first.y + 1) / step_));
    columns_ = std::max(columns_, 0), rows_ = std::max(rows_, 0);
    grid_.assign(std::size_t(columns_) * std::size_t(rows_), CPoint{});
    // Seeded with the origin, so the bounds include the centre of the base even for an empty grid.
    // shiftX_ and shiftY_ are not part of them.
    CRect b{origin_.x, origin_.y, origin_.x, origin_.y};
    for (int i = 0; i < rows_; ++i) {
        const int y = first.y + i * step_;
        if (y > second.y) break;
        for (int j = 0; j < columns_; ++j) {
            const int x = first.x + j * step_;
            if (x > second.x) break;
            CPoint g, s;
            tagXYZ xyz;
            GetGraphXyz(CPoint{std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)}, g, s, xyz);
            grid_[std::size_t(i) * columns_ + j] = s;
            b.left = std::min(b.left, s.x), b.top = std::min(b.top, s.y);
            b.right = std::max(b.right, s.x), b.bottom = std::max(b.bottom, s.y);
        }
    }
    bounds_ = b;
    if (bounds) *bounds = b;
}

// Lists cells as (row, column), one fewer than the grid points each way. For a roll from 90 up to
// 270 both directions reverse, so a 3 by 3 grid starts at (1,1) instead of (0,0); painting in this
// order decides which cells cover others.
std::vector<std::pair<int, int>> SurfaceCore::CellOrder() const {
    std::vector<std::pair<int, int>> order;
    if (rows_ < 2 || columns_ < 2) return order;
    const bool reverse = roll_ >= 90.0 && roll_ < 270.0;
    for (int a = 0; a < rows_ - 1; ++a)
        for (int b = 0; b < columns_ - 1; ++b)
            order.emplace_back(reverse ? rows_ - 2 - a : a, reverse ? columns_ - 2 - b : b);
    return order;
}

// Corners run around the cell, so the outline doesn't cross itself. There is no range check: i and
// j must come from CellOrder or stay below rows_ - 1 and columns_ - 1.
std::array<CPoint, 4> SurfaceCore::CellPolygon(int i, int j) const noexcept {
    auto at = [&](int r, int c) {
        const CPoint p = grid_[std::size_t(r) * columns_ + c];
        return CPoint{p.x + shiftX_, p.y + shiftY_};
    };
    return {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
}

// --- Graph to image ---

int MakeGraphDocument(const CZylImage& source, const std::string& title, int width, int height, int planes,
                      int formatId, const std::function<bool(CMemoryDIB&)>& render) {
    if (width <= 0 || height <= 0) return 0;
    // The bitmap is allocated before the document, so a failure here leaves no document to close.
    CMemoryDIB dib;
    if (!dib.CreateBits(width, height, 32)) return 0;
    CLumivexDocInterface* doc = nullptr;
    std::shared_ptr<CZylImage> image;
    if (!CQorDoc::MakeNewDocument(source.VmManager(), source.GetBitsPixel(), width, height, planes,
                                  QORDOC_IMAGEREAD_NORMAL, title, &doc, image, 0) ||
        !doc || !image)
        return 0;
    image->SetOrgFileName(title);
    image->SetOrgFileFormat(dcm::LoadString(formatId));
    bool attached = false;
    // A render that returns false ends the same way as a failed conversion: message, closed
    // document and result 0.
    if (render(dib)) {
        try {
            const auto packed = dib.CreateHDIB();
            attached = packed && image->AttachDIB(source.VmManager(), packed);
        } catch (const std::bad_alloc&) {
            attached = false;
        }
    }
    if (!attached) {
        dcm::ShowOutOfMemory();
        // A blank document that never got its picture would look like a
        // result; it is closed.
        doc->OnCloseDocument();
        return 0;
    }
    // Both are read from the image after the bitmap is attached, so they describe what it holds
    // now rather than what was requested.
    image->SetSourceType(ImageSourceType(int(image->GetBitsPixel())));
    image->SetOrgPlanes(image->GetPlanes());
    doc->UpdateAllViews();
    return 1;
}

}  // namespace lumivex
