/*
 * Measures the brightness of stars through circular apertures and draws their outlines. AddStar
 * places a star disc and a sky ring on a picked pixel as two neighbouring marks with one number.
 * Each mark turns its radii into row and column extents, and the pixel test, the statistics and
 * the drawing all go by these. Calc then walks the marks in order and builds the item list, taking
 * the sky's mean level off the star's total. The item functions read that list, so Calc has to run
 * again after marks are added or removed or the selection changes.
 */
#include "lumivex/Aperture.h"

#include "lumivex/ViewInfo.h"
#include "platform/CLocaleText.h"
#include "qorimg/Psf.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivex {

namespace {

// The radius limit of a mark on the image: half its smaller side.
double HalfSide(const CZylImage* image) {
    if (image == nullptr) return 302;
    // The division is in integers: a smaller side of 75 gives 37, not 37.5.
    return std::min(image->GetWidth(), image->GetHeight()) / 2;
}

// Midpoint circle of radius r into the row and column extents.
void Circle(int r, std::vector<int>& row, std::vector<int>& column) {
    // Several steps can hit the same entry, so the largest reach is kept. Indices beyond the
    // vector are dropped, which lets an inner circle be larger than the extents.
    auto store = [](std::vector<int>& v, int i, int value) {
        if (i >= 0 && i < int(v.size())) v[std::size_t(i)] = std::max(v[std::size_t(i)], value);
    };
    int x = r, err = r, j = 0;
    while (x >= j) {
        store(row, j, x);
        store(column, x, j);
        store(row, x, j);
        store(column, j, x);
        // The error falls by 2j + 1, the growth of j squared. Once it is negative the column moves
        // one pixel inwards and part of the error is given back.
        err -= 2 * j + 1;
        if (err < 0) {
            err += 2 * x - 2;
            --x;
        }
        ++j;
    }
}

}  // namespace

void CApertureMark::Create(CZylImage* image, int number, int method, int centroid, double cx, double cy, double rx,
                           double ry, double irx, double iry) {
    SetGeometry(image, number, cx, cy, rx, ry, irx, iry);
    // Method 1 is stored as 0; the other methods are stored as 2 with a centroid and 1 without.
    // SetGeometry leaves this value alone, so a mark can be moved without losing it.
    m_nMethod = method == 1 ? 0 : centroid != 0 ? 2 : 1;
}

// Limits the radii first, then builds the extents, then measures. The order matters, because the
// measurement asks Contains, which reads the extents.
void CApertureMark::SetGeometry(CZylImage* image, int number, double cx, double cy, double rx, double ry, double irx,
                                double iry) {
    m_nNumber = number;
    m_dCenterX = cx;
    m_dCenterY = cy;
    const double g = HalfSide(image);
    auto clamp = [g](double& outer, double& inner) {
        // A ring keeps its width when it is shrunk: with limit 50, radii 60 and 55 become 50 and
        // 45. If the width exceeds the limit, the inner radius would turn negative and is set to
        // -1, meaning no hole.
        if (inner >= 0) {
            if (outer > g) {
                const double width = outer - inner;
                outer = g;
                inner = g - width;
            }
            if (inner < 0) inner = -1;
        } else if (outer > g) {
            outer = g;
        }
    };
    clamp(rx, irx);
    clamp(ry, iry);
    m_dRadiusX = rx;
    m_dRadiusY = ry;
    m_dInnerRadiusX = irx;
    m_dInnerRadiusY = iry;
    MakeExtents();
    Measure(image);
}

// Fractions of the radii are cut off, and one entry more than the radius is needed for the centre
// line. Unfilled entries stay at -1, so a disc without a hole still contains its own centre
// column.
void CApertureMark::MakeExtents() {
    const std::size_t ny = std::size_t(std::max(0, int(m_dRadiusY)) + 1);
    const std::size_t nx = std::size_t(std::max(0, int(m_dRadiusX)) + 1);
    m_OuterRow.assign(ny, -1);
    m_InnerRow.assign(ny, -1);
    m_OuterColumn.assign(nx, -1);
    m_InnerColumn.assign(nx, -1);
    Circle(int(m_dRadiusX), m_OuterRow, m_OuterColumn);
    // Both tests are needed: -0.5 truncates to 0 and would pass the first one.
    if (int(m_dInnerRadiusX) >= 0 && m_dInnerRadiusX >= 0) Circle(int(m_dInnerRadiusX), m_InnerRow, m_InnerColumn);
}

bool CApertureMark::Contains(int px, int py) const {
    const int cx = CentreX(), cy = CentreY(), r = int(m_dRadiusX);
    if (px < cx - r || px > cx + r || py < cy - r || py > cy + r) return false;
    const int dx = std::abs(px - cx), dy = std::abs(py - cy);
    if (dy >= int(m_OuterRow.size())) return false;
    // The outer reach belongs to the mark and the inner one does not. With reaches 5 and 3, the
    // distances 4 and 5 count.
    return dx <= m_OuterRow[std::size_t(dy)] && dx > m_InnerRow[std::size_t(dy)];
}

// Takes only plane 0 and only the part of the mark inside the image. When no pixel is left, the
// count and total are 0 and the variance and deviation are NaN.
void CApertureMark::Measure(const CZylImage* image) {
    m_nPixels = 0;
    m_dTotal = 0;
    m_dVariance = m_dDeviation = std::numeric_limits<double>::quiet_NaN();
    if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) return;
    const int cx = CentreX(), cy = CentreY(), r = int(m_dRadiusX);
    const int x0 = std::max(0, cx - r), x1 = std::min(image->GetWidth() - 1, cx + r);
    const int y0 = std::max(0, cy - r), y1 = std::min(image->GetHeight() - 1, cy + r);
    std::vector<double> values;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (Contains(x, y)) values.push_back(image->GetPixel(x, y, 0));
    if (values.empty()) return;
    m_nPixels = int(values.size());
    for (const double v : values) m_dTotal += v;
    const double mean = m_dTotal / m_nPixels;
    double sum = 0;
    for (const double v : values) sum += (v - mean) * (v - mean);
    // Divides by the count, not by one less: the values 1 and 3 have the variance 1.
    m_dVariance = sum / m_nPixels;
    m_dDeviation = std::sqrt(m_dVariance);
}

// Removes the pixels shared with the star from the sums Measure has stored, so it needs the same
// image. A ring of 100 pixels totalling 1000, with 10 shared pixels totalling 400, leaves 90 and
// 600.
void CApertureMark::MeasureOutside(const CZylImage* image, const CApertureMark& star, int* count, double* total) const {
    int n = 0;
    double s = 0;
    if (image != nullptr) {
        const int cx = CentreX(), cy = CentreY(), r = int(m_dRadiusX);
        const int x0 = std::max(0, cx - r), x1 = std::min(image->GetWidth() - 1, cx + r);
        const int y0 = std::max(0, cy - r), y1 = std::min(image->GetHeight() - 1, cy + r);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (Contains(x, y) && star.Contains(x, y)) {
                    ++n;
                    s += image->GetPixel(x, y, 0);
                }
    }
    *count = m_nPixels - n;
    *total = m_dTotal - s;
}

// side: 0 left, 1 right, 2 top, 3 bottom edge of the pixel.
void CApertureMark::Edge(const CViewInfo& view, Point pixel, int side, Colour colour,
                         std::vector<MarkPrimitive>& out) const {
    Rect rc{};
    // A pixel the view cannot place gets no line, so an outline may come out in parts.
    if (!view.ImageToClient(pixel, rc)) return;
    MarkPrimitive line;
    line.colour = colour;
    switch (side) {
        case 0: line.points = {{rc.left, rc.top}, {rc.left, rc.bottom + 1}}; break;
        case 1: line.points = {{rc.right, rc.top}, {rc.right, rc.bottom + 1}}; break;
        case 2: line.points = {{rc.left, rc.top}, {rc.right + 1, rc.top}}; break;
        default: line.points = {{rc.left, rc.bottom}, {rc.right + 1, rc.bottom}}; break;
    }
    out.push_back(std::move(line));
}

// The outline is made of pixel edges, not of a smooth circle, so it encloses exactly the pixels
// that are counted. The row extents supply the left and right edges, the column extents the top
// and bottom ones.
void CApertureMark::Draw(const CViewInfo& view, Colour colour, bool selected, std::vector<MarkPrimitive>& out) const {
    const int cx = CentreX(), cy = CentreY();
    for (int i = 0; i <= int(m_dRadiusY) && i < int(m_OuterRow.size()); ++i) {
        const int e = m_OuterRow[std::size_t(i)];
        for (const int row : {cy - i, cy + i}) {
            Edge(view, {cx - e, row}, 0, colour, out);
            Edge(view, {cx + e, row}, 1, colour, out);
        }
    }
    for (int i = 0; i <= int(m_dRadiusX) && i < int(m_OuterColumn.size()); ++i) {
        const int e = m_OuterColumn[std::size_t(i)];
        for (const int col : {cx - i, cx + i}) {
            Edge(view, {col, cy - e}, 2, colour, out);
            Edge(view, {col, cy + e}, 3, colour, out);
        }
    }
    if (m_dInnerRadiusX >= 0 && m_dInnerRadiusY >= 0) {
        for (int i = 0; i <= int(m_dInnerRadiusY) && i < int(m_InnerRow.size()); ++i) {
            const int e = m_InnerRow[std::size_t(i)];
            for (const int row : {cy - i, cy + i}) {
                // The border of the hole is drawn on the first pixel that counts. With centre 20
                // and inner reach 3, that is the right edge of pixel 16 and the left edge of pixel
                // 24.
                Edge(view, {cx - e - 1, row}, 1, colour, out);
                Edge(view, {cx + e + 1, row}, 0, colour, out);
            }
        }
        for (int i = 0; i <= int(m_dInnerRadiusX) && i < int(m_InnerColumn.size()); ++i) {
            const int e = m_InnerColumn[std::size_t(i)];
            for (const int col : {cx - i, cx + i}) {
                Edge(view, {col, cy - e - 1}, 3, colour, out);
                Edge(view, {col, cy + e + 1}, 2, colour, out);
            }
        }
    }
    auto stroke = [&](Point a, Point b) {
        MarkPrimitive line;
        line.colour = colour;
        line.points = {a, b};
        out.push_back(std::move(line));
    };
    auto middle = [&](Point pixel, Point& m) {
        Rect rc{};
        if (!view.ImageToClient(pixel, rc)) return false;
        m = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        return true;
    };
    Point c{};
    if (middle({cx, cy}, c)) {
        const int h = c.x, v = c.y;
        // The four diagonal strokes start three units from the centre, so the middle of the star
        // stays uncovered.
        stroke({h - 3, v - 3}, {h - 6, v - 6});
        stroke({h + 3, v - 3}, {h + 6, v - 6});
        stroke({h - 3, v + 3}, {h - 6, v + 6});
        stroke({h + 3, v + 3}, {h + 6, v + 6});
    }
    if (!selected) return;
    const int l = cx - int(m_dRadiusX), r = cx + int(m_dRadiusX);
    const int t = cy - int(m_dRadiusY), b = cy + int(m_dRadiusY);
    Point m{}, p0{}, p1{};
    // The handles need the middle and both corners; if the view cannot place one of them, none is
    // drawn.
    if (middle({(l + r) / 2, (t + b) / 2}, m) && middle({l, t}, p0) && middle({r, b}, p1)) {
        stroke({m.x, p0.y - 7}, {m.x, p0.y});
        stroke({m.x, p1.y + 7}, {m.x, p1.y});
        stroke({p0.x - 7, m.y}, {p0.x, m.y});
        stroke({p1.x + 7, m.y}, {p1.x, m.y});
    }
}

// Adds the star and its sky together or nothing at all. It returns 0 when the profile fit fails,
// though the view and image are already remembered by then.
int CAperture::AddStar(const CDocView* view, Point pixel, CZylImage* image) {
    view_ = view;
    image_ = image;
    const int s = settings_.searchRadius;
    double cx = pixel.x, cy = pixel.y;
    CPoint measure{pixel.x, pixel.y};
    // Method 1 looks for the centroid even when that setting is off, because its fit has to start
    // on the star.
    if ((settings_.centroid != 0 || settings_.method == 1) && s > 0 && image != nullptr) {
        // The right and bottom sides are exclusive, hence the + 1: a search radius of 5 covers 11
        // x 11 pixels.
        CRect box{pixel.x - s, pixel.y - s, pixel.x + s + 1, pixel.y + s + 1};
        image->GetCentroid(cx, cy, &box);
        measure = CPoint{int(cx + 0.5), int(cy + 0.5)};
    }
    double r = 0, inner = 0, width = 0;
    if (settings_.method == 1) {
        if (image == nullptr) return 0;
        PSF psf(image);
        double fwhm = 0;
        if (psf.Add(measure) == 0 || psf.GetMeanFWHM(&fwhm) == 0) return 0;
        // A mean width of 4 gives a star radius of 6.5 and a sky ring from 11.5 to 13.5.
        r = 1.5 * fwhm + 0.5;
        inner = 3 * fwhm - 0.5;
        width = 2;
    } else {
        r = settings_.starRadius;
        inner = settings_.skyInner;
        // A ring of width 0 would contain no pixels, so at least 1 is used.
        width = settings_.skyWidth > 0 ? settings_.skyWidth : 1;
    }
    CApertureMark star;
    star.m_nRole = 0;
    // The inner radii of -1 make this mark a full disc.
    star.Create(image, next_, settings_.method, settings_.centroid, cx, cy, r, r, -1, -1);
    marks_.push_back(star);
    CApertureMark sky;
    sky.m_nRole = 1;
    sky.Create(image, next_, settings_.method, settings_.centroid, cx, cy, inner + width, inner + width, inner, inner);
    marks_.push_back(sky);
    selected_ = int(marks_.size()) - 1;
    ++next_;
    return 1;
}

// Any item of a star removes both of its marks. The result is 0 for an unknown item and also when
// the last star has gone, so it tells whether stars remain after a removal.
int CAperture::RemoveStar(int item) {
    const int number = GetItemNumber(item);
    if (number <= 0) return 0;
    for (;;) {
        auto it = std::find_if(marks_.begin(), marks_.end(), [number](const auto& m) { return m.m_nNumber == number; });
        if (it == marks_.end()) break;
        marks_.erase(it);
    }
    if (marks_.empty()) {
        next_ = 1;
        return 0;
    }
    // Relies on two marks per star: indices 0 and 1 become number 1, indices 2 and 3 number 2. The
    // numbers stay without gaps and the next star continues from there.
    for (std::size_t j = 0; j < marks_.size(); ++j) marks_[j].m_nNumber = int(j / 2) + 1;
    next_ = marks_.back().m_nNumber + 1;
    return 1;
}

void CAperture::RemoveAll() {
    marks_.clear();
    next_ = 1;
}

int CAperture::SelectItem(int item) {
    const CApertureItem* it = Item(item);
    if (it == nullptr) return 0;
    // A result line (kind 2) has no outline of its own, so choosing it leaves no mark selected.
    selected_ = it->kind == 2 ? -1 : it->mark;
    return 1;
}

// Rebuilds the list from the marks, giving each star, each sky and then one result line per star.
// The first sums collect the star, the second its sky, and both restart after the result.
void CAperture::Calc() {
    items_.clear();
    if (marks_.empty()) return;
    int np = 0, ns = 0, lastStar = -1, number = 0, starMark = 0;
    double tp = 0, ts = 0;
    for (int k = 0; k < int(marks_.size()); ++k) {
        const CApertureMark& m = marks_[std::size_t(k)];
        if (m.m_nRole == 0) {
            lastStar = k;
            np += m.m_nPixels;
            tp += m.m_dTotal;
            items_.push_back({0, m.m_nNumber, k, k == selected_ ? 1 : 0, 0});
            number = m.m_nNumber;
            starMark = k;
            continue;
        }
        int n = m.m_nPixels;
        double t = m.m_dTotal;
        // Star light inside the ring would raise the sky level, so the pixels shared with the star
        // are left out.
        if (lastStar >= 0) m.MeasureOutside(image_, marks_[std::size_t(lastStar)], &n, &t);
        ns += n;
        ts += t;
        items_.push_back({1, number, k, k == selected_ ? 1 : 0, 0});
        // A group ends where the next mark is a star or the list stops, so several sky marks after
        // one star would be pooled.
        if (k + 1 == int(marks_.size()) || marks_[std::size_t(k + 1)].m_nRole == 0) {
            // The sky's mean per pixel is taken off every star pixel. A star of 50 pixels
            // totalling 6000 and a sky of 90 pixels totalling 9000 give 6000 - 100 * 50 = 1000.
            const double flux = ns == 0 ? 0 : tp - (ts / ns) * np;
            // The result refers to the star's mark, so its geometry and magnitude are the star's.
            items_.push_back({2, number, starMark, 0, flux});
            np = ns = 0;
            tp = ts = 0;
        }
    }
}

std::vector<MarkPrimitive> CAperture::Draw(const CDocView* view, const CViewInfo& geometry, Colour star, Colour sky,
                                           Colour selected) const {
    std::vector<MarkPrimitive> out;
    // The marks appear only in the view where the last star was placed; other views get an empty
    // list.
    if (view == nullptr || view != view_) return out;
    for (int k = 0; k < int(marks_.size()); ++k) {
        const CApertureMark& m = marks_[std::size_t(k)];
        const bool sel = k == selected_;
        m.Draw(geometry, sel ? selected : m.m_nRole == 0 ? star : sky, sel, out);
    }
    return out;
}

// The pointer refers into the list and is valid only until Calc builds it anew.
const CApertureItem* CAperture::Item(int item) const {
    if (item < 0 || item >= int(items_.size())) return nullptr;
    return &items_[std::size_t(item)];
}

const CApertureMark* CAperture::ItemMark(int item) const {
    const CApertureItem* it = Item(item);
    return it == nullptr ? nullptr : GetMark(it->mark);
}

const CApertureMark* CAperture::GetMark(int mark) const {
    if (mark < 0 || mark >= int(marks_.size())) return nullptr;
    return &marks_[std::size_t(mark)];
}

int CAperture::GetItemKind(int item) const {
    const CApertureItem* it = Item(item);
    return it == nullptr ? -1 : it->kind;
}

int CAperture::GetItemNumber(int item) const {
    const CApertureItem* it = Item(item);
    // The -1 for an unknown item is what makes RemoveStar refuse it.
    return it == nullptr ? -1 : it->number;
}

int CAperture::IsItemSelected(int item) const {
    const CApertureItem* it = Item(item);
    return it == nullptr ? 0 : it->selected;
}

// The inner radii may be left out with null pointers; the other four outputs are required. For an
// unknown item nothing is written.
int CAperture::GetItemGeometry(int item, double* cx, double* cy, double* rx, double* ry, double* irx,
                               double* iry) const {
    const CApertureMark* m = ItemMark(item);
    if (m == nullptr) return 0;
    *cx = m->m_dCenterX;
    *cy = m->m_dCenterY;
    *rx = m->m_dRadiusX;
    *ry = m->m_dRadiusY;
    if (irx != nullptr) *irx = m->m_dInnerRadiusX;
    if (iry != nullptr) *iry = m->m_dInnerRadiusY;
    return 1;
}

// These are the mark's own figures. A sky item still includes the pixels it shares with the star,
// unlike the sky level used by Calc. An empty mark has the mean 0 but the deviation NaN.
int CAperture::GetItemStatistics(int item, int* count, double* total, double* mean, double* deviation) const {
    const CApertureMark* m = ItemMark(item);
    if (m == nullptr) return 0;
    *count = m->m_nPixels;
    *total = m->m_dTotal;
    if (mean != nullptr) *mean = m->m_nPixels == 0 ? 0 : m->m_dTotal / m->m_nPixels;
    if (deviation != nullptr) *deviation = m->m_dDeviation;
    return 1;
}

// An unknown item leaves both outputs as they were. The flux is 0 for star and sky lines, since
// only the result line carries one.
void CAperture::GetItemResult(int item, int* count, double* flux) const {
    const CApertureItem* it = Item(item);
    const CApertureMark* m = ItemMark(item);
    if (it == nullptr || m == nullptr) return;
    *count = m->m_nPixels;
    *flux = it->flux;
}

double CAperture::GetItemFlux(int item) const {
    const CApertureItem* it = Item(item);
    return it == nullptr ? 0 : it->flux;
}

double CAperture::GetStdMagnitude(int item) const {
    const CApertureMark* m = ItemMark(item);
    return m == nullptr ? kNoMagnitude : m->m_dMagnitude;
}

// The value is kept on the mark and not in the list, so it survives a new Calc, and a star's own
// line and its result line share it.
void CAperture::SetStdMagnitude(int item, double value) {
    const CApertureItem* it = Item(item);
    if (it == nullptr || it->mark < 0 || it->mark >= int(marks_.size())) return;
    marks_[std::size_t(it->mark)].m_dMagnitude = value;
}

// Takes an index into the marks, not an item number as the functions above do.
int CAperture::GetMarkMethod(int mark) const {
    const CApertureMark* m = GetMark(mark);
    return m == nullptr ? -1 : m->m_nMethod;
}

int CAperture::IsStarMark(int mark) const {
    const CApertureMark* m = GetMark(mark);
    return m != nullptr && m->m_nRole == 0 ? 1 : 0;
}

}  // namespace lumivex
