// A pixel-information window without its toolkit: the statistics of a
// rectangle of one document's image (total, maximum, minimum, mean, median
// and population standard deviation per plane), the texts and colours of
// its fields and the layout of its columns in dialog units. The toolkit
// face paints what this holds and is told of every change.
//
// Also the placement of the windows on the screen from their saved
// top-left corners.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"

#include <functional>
#include <string>

class CLumivexDoc;
class CZylImage;

namespace lumivex {

// The columns of the window, in the order of the template.
enum PixelInfoColumn : int {
    kInfoTotal = 0,
    kInfoMaximum = 1,
    kInfoMinimum = 2,
    kInfoMean = 3,
    kInfoMedian = 4,
    kInfoDeviation = 5,
};

// The places of the controls in dialog units (x, y, width, height) for the
// layout of the moment: the columns shown, the rows shown and the client
// size of the window.
struct LUMIVEX_DOCUMENT_CORE_EXPORT PixelInfoLayout {
    bool colour = true;
    bool median = false;
    bool deviation = false;
    // The heading control of a column (the total's static, the four
    // buttons, the deviation's static) and its field in row 0..2; empty
    // rectangles for what is hidden.
    Rect heading[6]{};
    Rect field[6][3]{};
    // The row labels "R", "G", "B" (hidden for a grey image) and the
    // status text.
    Rect label[3]{};
    Rect status{};
    int width = 0, height = 0;  // the client area

    static PixelInfoLayout Make(bool colour, bool median, bool deviation);
};

class LUMIVEX_DOCUMENT_CORE_EXPORT CPixelInfoWindow {
public:
    // What a change asks of the face: repaint the values, lay the controls
    // out again (and repaint), show the window, hide it.
    enum Change : int { kValues = 1, kLayout = 2, kShow = 4, kHide = 8 };

    CPixelInfoWindow();
    virtual ~CPixelInfoWindow();
    CPixelInfoWindow(const CPixelInfoWindow&) = delete;
    CPixelInfoWindow& operator=(const CPixelInfoWindow&) = delete;

    // The face's handler of changes (a combination of Change bits).
    void SetChangeHandler(std::function<void(int)> handler) { changed_ = std::move(handler); }
    // The mean with six decimals in place of one ("PixelInfo"/"HighPrecision").
    void SetHighPrecision(bool on) { meanFormat_ = on ? "%.6f" : "%.1f"; }

    // The square of side `size` about the pixel (size / 2 on each side).
    void ShowPixel(const CLumivexDoc* doc, CZylImage* image, Point pixel, int size, bool median, bool deviation);
    void ShowRect(const CLumivexDoc* doc, CZylImage* image, const Rect& rect, bool median, bool deviation);
    // Measures the rectangle cut to the image and shows the window.
    void ShowStatistics(const CLumivexDoc* doc, CZylImage* image, const Rect& rect);

    // Hides the window and forgets its document when it shows `doc`.
    bool CloseIfShowing(const CLumivexDoc* doc);
    void Close();
    bool IsShowing(const CLumivexDoc* doc) const { return visible_ && doc != nullptr && doc == doc_; }
    bool IsVisible() const noexcept { return visible_; }
    // Visible with a document that is still open (a closing document is
    // forgotten by CloseIfShowing).
    bool IsInUse() const noexcept { return visible_ && doc_ != nullptr; }

    void SetShowMedian(const CLumivexDoc* doc, bool on);
    void SetShowDeviation(const CLumivexDoc* doc, bool on);
    void SetOverCount(double threshold, Colour colour);
    void SetUnderCount(double threshold, Colour colour);

    // The statistic buttons: mode 0 maximum, 1 minimum, 2 mean, 3 median,
    // stored here and in the tool's value mode.
    void SetValueModeTarget(int* target) noexcept { valueModeTarget_ = target; }
    void PressStatistic(int mode);
    int GetValueMode() const noexcept { return valueMode_; }

    // --- What the face shows ---
    const CLumivexDoc* Document() const noexcept { return doc_; }
    CZylImage* Image() const noexcept { return image_; }
    // The rectangle measured, cut to the image.
    Rect ShownRect() const noexcept { return rect_; }
    int PixelCount() const noexcept { return count_; }
    const std::string& Caption() const noexcept { return caption_; }
    const std::string& StatusText() const noexcept { return status_; }
    const PixelInfoLayout& Layout() const noexcept { return layout_; }
    double Value(int column, int plane) const;
    // The field's text, at most 10 characters.
    std::string FieldText(int column, int plane) const;
    // The colour of a maximum at or above the over-count threshold or a
    // minimum at or below the under-count threshold; false for the normal
    // text colour.
    bool FieldColour(int column, int plane, Colour* colour) const;

private:
    void Notify(int change) const {
        if (changed_) changed_(change);
    }

    std::function<void(int)> changed_;
    const CLumivexDoc* doc_ = nullptr;
    CZylImage* image_ = nullptr;
    Rect rect_{};
    int count_ = 0;
    bool visible_ = false;
    double maximum_[3]{}, minimum_[3]{}, mean_[3]{}, deviation_[3]{}, median_[3]{}, total_[3]{};
    std::string caption_ = "ピクセル情報";
    std::string status_;
    int valueMode_ = 0;
    int* valueModeTarget_ = nullptr;
    bool showMedian_ = false, showDeviation_ = false;
    PixelInfoLayout layout_ = PixelInfoLayout::Make(true, true, true);
    std::string meanFormat_ = "%.1f";
    double overCount_ = 65535.0, underCount_ = 0.0;
    Colour overColour_ = 0x3D31E9, underColour_ = 0xF86A49;
};

// The top-left corner of window `index` from its saved text ("%d,%d"):
// the saved corner when it lies in the screen widened by the window's
// width to the left and by the caption's height upward; the screen's
// centre when it does not or does not parse; the centre moved by 10
// pixels a window down and right when nothing was saved.
LUMIVEX_DOCUMENT_CORE_EXPORT Point PlacePixelInfoWindow(const std::string& saved, int index, const Rect& screen,
                                                        Size window, int captionHeight);

}  // namespace lumivex
