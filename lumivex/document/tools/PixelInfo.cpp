/*
 * Keeps the state of the pixel information window: layout, clipped area, statistics and field
 * texts. ShowPixel and ShowRect both end in ShowStatistics, which recomputes everything and then
 * sends one Notify with flags for what changed. The document, image and rectangle are remembered
 * so that switching a column on or off can recompute them, until Close drops the pointers.
 * FieldText and FieldColour then read the stored results through Value.
 */
#include "lumivex/PixelInfo.h"

#include "lumivex/LumivexDoc.h"
#include "platform/CLocaleText.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cstdio>

namespace lumivex {

namespace {

// The template's grid in dialog units: the columns start 32 apart (the
// total's field is wider and starts earlier), the rows 16 apart, with a
// gap of 3 after the last column and the last row.
constexpr int kColumnX[6] = {12, 57, 89, 121, 153, 185};
constexpr int kColumnWidth[6] = {42, 29, 29, 29, 29, 29};
constexpr int kColumnPitch = 32;
constexpr int kGap = 3;
constexpr int kRowY[3] = {35, 51, 68};
constexpr int kFieldHeight = 14;
constexpr int kLabelY[3] = {39, 55, 71};

Rect Box(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// printf into a string in the "C" locale forms the window uses.
std::string Format(const char* format, double v) { return text::format_c(format, v); }

}  // namespace

// Computes the boxes in dialog units, with three rows for colour and one otherwise. The height
// follows the last row: 35 + 14 + 3 = 52 for one row and 68 + 14 + 3 = 85 for three.
PixelInfoLayout PixelInfoLayout::Make(bool colour, bool median, bool deviation) {
    PixelInfoLayout l;
    l.colour = colour;
    l.median = median;
    l.deviation = deviation;
    const int rows = colour ? 3 : 1;
    l.status = Box(11, 3, 135, 12);
    l.heading[kInfoTotal] = Box(26, 20, 16, 8);
    for (int c = kInfoMaximum; c <= kInfoMedian; ++c) l.heading[c] = Box(kColumnX[c], 17, 29, 14);
    int last = kInfoMean;
    // The heading loop above has already placed the median, so a hidden median has to be reset to
    // an empty box.
    if (!median)
        l.heading[kInfoMedian] = {};
    else
        last = kInfoMedian;
    int devX = 0;
    if (deviation) {
        // After the mean column, or after the median when that is shown.
        devX = kColumnX[kInfoMean] + (median ? 2 : 1) * kColumnPitch;
        l.heading[kInfoDeviation] = Box(devX, 18, 31, 14);
    }
    for (int r = 0; r < rows; ++r) {
        if (colour) l.label[r] = Box(3, kLabelY[r], 8, 8);
        for (int c = kInfoTotal; c <= kInfoMean; ++c)
            l.field[c][r] = Box(kColumnX[c], kRowY[r], kColumnWidth[c], kFieldHeight);
        if (median) l.field[kInfoMedian][r] = Box(kColumnX[kInfoMedian], kRowY[r], 29, kFieldHeight);
        if (deviation) l.field[kInfoDeviation][r] = Box(devX, kRowY[r], 29, kFieldHeight);
    }
    // The window ends after the rightmost visible column, which is the deviation whenever it is
    // shown.
    const int right = deviation ? devX + 29 : kColumnX[last] + 29;
    l.width = right + kGap;
    l.height = kRowY[rows - 1] + kFieldHeight + kGap;
    return l;
}

CPixelInfoWindow::CPixelInfoWindow() = default;
CPixelInfoWindow::~CPixelInfoWindow() = default;

void CPixelInfoWindow::ShowPixel(const CLumivexDoc* doc, CZylImage* image, Point pixel, int size, bool median,
                                 bool deviation) {
    // The square is centred on the pixel, and its right and bottom edges are exclusive. Size 5
    // around x = 10 gives 8 to 13, five pixels; since the division drops the remainder, size 4
    // gives the same.
    const int h = size / 2;
    showMedian_ = median;
    showDeviation_ = deviation;
    ShowStatistics(doc, image, {pixel.x - h, pixel.y - h, pixel.x + h + 1, pixel.y + h + 1});
}

void CPixelInfoWindow::ShowRect(const CLumivexDoc* doc, CZylImage* image, const Rect& rect, bool median,
                                bool deviation) {
    showMedian_ = median;
    showDeviation_ = deviation;
    ShowStatistics(doc, image, rect);
}

void CPixelInfoWindow::ShowStatistics(const CLumivexDoc* doc, CZylImage* image, const Rect& rect) {
    doc_ = doc;
    image_ = image;
    caption_ = "ピクセル情報 [" + (doc != nullptr ? doc->GetTitle() : std::string()) + "]";
    int change = kValues;
    const bool colour = image != nullptr && image->IsColor();
    // The layout is rebuilt only if a column or the colour state differs, so moving within one
    // image reports kValues without kLayout.
    if (colour != layout_.colour || showMedian_ != layout_.median || showDeviation_ != layout_.deviation) {
        layout_ = PixelInfoLayout::Make(colour, showMedian_, showDeviation_);
        change |= kLayout;
    }
    if (!visible_) change |= kShow;
    visible_ = true;

    // Clipping lets the area hang over the image edge: -2 to 3 becomes 0 to 3. Without an image
    // both sizes are 0, so the area is empty.
    Rect r = rect;
    const int w = image != nullptr ? image->GetWidth() : 0, ht = image != nullptr ? image->GetHeight() : 0;
    r.left = std::clamp(r.left, 0, w);
    r.right = std::clamp(r.right, 0, w);
    r.top = std::clamp(r.top, 0, ht);
    r.bottom = std::clamp(r.bottom, 0, ht);
    rect_ = r;
    // Each side is limited to 0 on its own, because two negative sides of a reversed rectangle
    // would multiply to a positive count.
    count_ = std::max(0, r.bottom - r.top) * std::max(0, r.right - r.left);

    char buf[160];
    if (count_ == 1)
        std::snprintf(buf, sizeof buf, " (%d, %d)", r.left, r.top);
    else
        std::snprintf(buf, sizeof buf, " (%d, %d)-(%d, %d) %d %s", r.left, r.top, r.right - 1, r.bottom - 1, count_,
                      "ピクセル");
    status_ = buf;

    // Clearing first keeps values of an earlier image from showing when there is no image or the
    // area is empty. It also leaves a hidden median at 0, since Calc then gets a null pointer for
    // it.
    for (double* a : {maximum_, minimum_, mean_, deviation_, median_, total_}) std::fill(a, a + 3, 0.0);
    if (image != nullptr && count_ > 0) {
        CImgPixelInfo::Calc(*image, CRect(r), maximum_, minimum_, mean_, deviation_, showMedian_ ? median_ : nullptr);
        // The total is derived from the mean: 12.5 over 25 pixels gives 312.5.
        for (int p = 0; p < 3; ++p) total_[p] = mean_[p] * count_;
    }
    Notify(change);
}

bool CPixelInfoWindow::CloseIfShowing(const CLumivexDoc* doc) {
    // The null test matters because doc_ is null after Close, and two null pointers would
    // otherwise match.
    if (doc == nullptr || doc != doc_) return false;
    Close();
    return true;
}

void CPixelInfoWindow::Close() {
    const bool was = visible_;
    visible_ = false;
    doc_ = nullptr;
    image_ = nullptr;
    // Sent last, when the pointers are already cleared, and only if the window was visible, so
    // closing twice notifies once.
    if (was) Notify(kHide);
}

void CPixelInfoWindow::SetShowMedian(const CLumivexDoc* doc, bool on) {
    // The flag is stored even if another document is showing; only the statistics on display are
    // recomputed, over the already clipped rectangle.
    showMedian_ = on;
    if (IsShowing(doc) && image_ != nullptr) ShowStatistics(doc_, image_, rect_);
}

void CPixelInfoWindow::SetShowDeviation(const CLumivexDoc* doc, bool on) {
    showDeviation_ = on;
    if (IsShowing(doc) && image_ != nullptr) ShowStatistics(doc_, image_, rect_);
}

void CPixelInfoWindow::SetOverCount(double threshold, Colour colour) {
    overCount_ = threshold;
    overColour_ = colour;
    Notify(kValues);
}

void CPixelInfoWindow::SetUnderCount(double threshold, Colour colour) {
    underCount_ = threshold;
    underColour_ = colour;
    Notify(kValues);
}

void CPixelInfoWindow::PressStatistic(int mode) {
    valueMode_ = mode;
    // The target is optional; when set, it receives the chosen mode as well.
    if (valueModeTarget_ != nullptr) *valueModeTarget_ = mode;
}

double CPixelInfoWindow::Value(int column, int plane) const {
    if (plane < 0 || plane > 2) return 0.0;
    switch (column) {
        case kInfoTotal: return total_[plane];
        case kInfoMaximum: return maximum_[plane];
        case kInfoMinimum: return minimum_[plane];
        case kInfoMean: return mean_[plane];
        case kInfoMedian: return median_[plane];
        case kInfoDeviation: return deviation_[plane];
        default: return 0.0;
    }
}

std::string CPixelInfoWindow::FieldText(int column, int plane) const {
    std::string s = Format(column == kInfoMean ? meanFormat_.c_str() : "%.1f", Value(column, plane));
    // Cuts extra characters without rounding: 1234567890.5 is shown as 1234567890.
    if (s.size() > 10) s.resize(10);
    return s;
}

// Only the maximum and minimum can be coloured, and a value equal to its threshold counts. The
// output is left untouched when the result is false.
bool CPixelInfoWindow::FieldColour(int column, int plane, Colour* colour) const {
    Colour c = 0;
    bool on = false;
    if (column == kInfoMaximum && Value(column, plane) >= overCount_) {
        c = overColour_;
        on = true;
    } else if (column == kInfoMinimum && Value(column, plane) <= underCount_) {
        c = underColour_;
        on = true;
    }
    if (on && colour != nullptr) *colour = c;
    return on;
}

Point PlacePixelInfoWindow(const std::string& saved, int index, const Rect& screen, Size window, int captionHeight) {
    const int sw = screen.right - screen.left, sh = screen.bottom - screen.top;
    const Point centre{screen.left + (sw - window.cx) / 2, screen.top + (sh - window.cy) / 2};
    // With nothing saved, each further window is shifted by 10: a 200 wide window on a 1000 wide
    // screen starts at x = 400, and index 2 at 420.
    if (saved.empty()) return {centre.x + 10 * index, centre.y + 10 * index};
    int x = 0, y = 0;
    if (std::sscanf(saved.c_str(), "%d,%d", &x, &y) != 2) return centre;
    // The saved position may lie partly off the screen, by up to the window's width on the left
    // and the caption's height at the top. Beyond that, or if the text doesn't hold two numbers,
    // the window is centred without the shift.
    if (x >= screen.left - window.cx && x < screen.right && y >= screen.top - captionHeight && y < screen.bottom)
        return {x, y};
    return centre;
}

}  // namespace lumivex
