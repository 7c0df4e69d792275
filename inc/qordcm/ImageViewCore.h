// The rules of the zoomable preview window without drawing: magnification
// and its fit minimum, the centre and the pan limits, the coordinate
// conversions, drag and wheel arithmetic, scroll steps, linked views
// (gears), circle stepping, and the places of the navigator, the texts and
// the roll gauge. The Qt window (qt/QorImageView.h) derives from it and
// answers the hooks by painting.
//
// Linked views are borrowed: their owner keeps them alive while linked and
// calls RemoveAllGear before destroying one. A change travels outwards from
// its origin and reaches every linked view at most once, so views linked in
// a ring cannot pass it round without end. User-interface thread only.
#pragma once

#include "qordcm_core/Export.h"

#include "qorimg/ZylColor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// An image position in image pixels.
class QORDCM_CORE_EXPORT CPointF {
public:
    CPointF() = default;
    CPointF(double px, double py) noexcept : x(px), y(py) {}
    CPointF(const CPointF&) = default;
    CPointF& operator=(const CPointF&) = default;
    virtual ~CPointF();
    friend bool operator==(const CPointF& a, const CPointF& b) noexcept { return a.x == b.x && a.y == b.y; }
    double x = 0.0;
    double y = 0.0;
};

namespace lumivex {

inline constexpr double kViewMagMax = 30.0;
inline constexpr unsigned kNavigatorTimer = 753;
inline constexpr int kNavigatorTimeMs = 1500;
inline constexpr unsigned kNoNotify = 0xFFFFFFFFu;

// A text overlay; position types 0 top left, 1 top right, 2 bottom left,
// 3 bottom right (others as 0).
struct ViewText {
    bool show = false;
    CPoint offset{};
    int posType = 0;
    Colour colour = 0x4040D8;
    Colour outline = 0;
    bool openFace = true;
    std::string text;
};

struct ViewCircle {
    bool show = false;
    CPointF centre;
    double radius = 0.0;
    Colour colour = 0;
};

struct ViewLine {
    bool show = false;
    CPointF start;
    CPointF end;
    Colour colour = 0;
};

// The navigator's thumbnail T and the visible part V, in client pixels.
struct NavigatorRects {
    CRect thumb;
    CRect visible;
};

// Source and destination of a full composition.
struct ViewBlit {
    int sx = 0, sy = 0, sw = 0, sh = 0;  // sw, sh include the extra pixel
    int dx = 0, dy = 0, dw = 0, dh = 0;
};

class QORDCM_CORE_EXPORT ImageViewCore {
public:
    ImageViewCore();
    virtual ~ImageViewCore();
    ImageViewCore(const ImageViewCore&) = delete;
    ImageViewCore& operator=(const ImageViewCore&) = delete;

    // --- What the window supplies ---
    // The client rectangle; the inner drawing rectangle follows from it and
    // the frame flag.
    void SetClientRect(const CRect& client) noexcept { client_ = client; }
    const CRect& ClientRect() const noexcept { return client_; }
    CRect GetDrawRect(bool inner) const noexcept;
    // A new client size: refits when the fit minimum passed the
    // magnification, then recomposes.
    void OnSize(const CRect& client);

    // --- The picture's size ---
    int ImageWidth() const noexcept { return w_; }
    int ImageHeight() const noexcept { return h_; }
    bool IsEmptyImage() const noexcept { return w_ <= 0 || h_ <= 0; }
    // A new picture of this size (0 x 0: emptied). A changed size refits and
    // centres and ends a drag; emptying keeps magnification and centre.
    void SetImageSize(int width, int height);

    // --- Magnification and position ---
    void SetImageMag(ImageViewCore* origin, double mag, bool redraw, bool showNavigator);
    void ImageMagUp() { SetImageMag(this, mag_ * 1.2, true, true); }
    void ImageMagDown() { SetImageMag(this, mag_ / 1.2, true, true); }
    void ImageMagAll();
    void ImageMagSame() { SetImageMag(this, 1.0, true, true); }
    bool IsImageMagSame() const noexcept { return magMin_ > 1.0 || mag_ == 1.0; }
    bool IsImageMagMin() const noexcept { return magMin_ >= mag_; }
    bool IsImageMagMax() const noexcept { return mag_ >= kViewMagMax; }
    void ImagePosCenter(bool showNavigator);
    bool IsImagePosCenter() const noexcept { return centre_ == CPointF(w_ * 0.5, h_ * 0.5); }
    void ImageScrollUp() { ScrollBy(0, -1); }
    void ImageScrollDown() { ScrollBy(0, 1); }
    void ImageScrollLeft() { ScrollBy(-1, 0); }
    void ImageScrollRight() { ScrollBy(1, 0); }
    void SetImageCenterPos(ImageViewCore* origin, CPointF fraction, bool redraw, bool endDrag, bool showNavigator);
    CPointF LimitSrcArea(CPointF p);
    void GetMagMin() noexcept;

    CPointF ToSrcImagePos(CPoint client) const noexcept;
    CPoint ToControlPos(CPointF image) const noexcept;

    double Mag() const noexcept { return mag_; }
    double MagMin() const noexcept { return magMin_; }
    const CPointF& Centre() const noexcept { return centre_; }

    // --- Links ---
    void AddGear(ImageViewCore* view, bool follow);
    void RemoveAllGear();
    ImageViewCore* ParentImageView() const noexcept { return parent_; }
    const std::vector<ImageViewCore*>& Gears() const noexcept { return gears_; }

    // --- Mouse (client coordinates) ---
    void OnLButtonDown(CPoint p);
    // True when the window should take the keyboard focus.
    bool OnMouseMove(CPoint p);
    void OnLButtonUp(CPoint p);
    void OnMouseWheel(int delta, CPoint client);
    void OnTimer(unsigned id);
    bool Dragging() const noexcept { return dragging_; }

    // --- Behaviour ---
    void SetNotifyMessageID(unsigned id) noexcept { notify_ = id; }
    unsigned NotifyMessageID() const noexcept { return notify_; }
    void SetLimitAreaType(unsigned type) noexcept { limitType_ = int(type); }
    void EnableMouse(bool enable) noexcept { mouse_ = enable; }
    void SetImageMagType(unsigned type) noexcept { magType_ = type; }
    void ShowImageMag(bool show) noexcept { label_.show = show; }
    void ShowDrawFrame(bool show) noexcept { frameShown_ = show; }
    void SetDrawFrameColor(Colour c) noexcept { frameColour_ = c; }
    bool FrameShown() const noexcept { return frameShown_; }
    Colour FrameColour() const noexcept { return frameColour_; }
    void ShowDrawGauge(bool show) noexcept { gaugeShown_ = show; }
    void SetGaugeRoll(double roll) noexcept { roll_ = roll; }
    bool GaugeShown() const noexcept { return gaugeShown_; }
    bool NavigatorShown() const noexcept { return navigator_; }

    // --- Texts ---
    void ShowDrawString(int i, bool show);
    void SetDrawStringOpenFace(int i, bool open);
    void SetDrawStringPos(int i, CPoint offset, int posType);
    void SetDrawStringColor(int i, Colour text, Colour outline);
    void SetDrawStringString(int i, const std::string& text);
    const std::array<ViewText, 10>& Texts() const noexcept { return texts_; }
    // The magnification label with its text built for the magnification.
    const ViewText& MagLabel();
    // Where a text of this measured size goes.
    CRect TextRect(const ViewText& t, int width, int height) const noexcept;

    // --- Circles and lines ---
    void SetDrawCircleCount(std::ptrdiff_t n);
    std::ptrdiff_t GetDrawCircleCount(bool shownOnly) const noexcept;
    void AddDrawCircle(std::ptrdiff_t index, CPointF centre, double radius, Colour colour, bool show);
    void ClearDrawCircle() noexcept;
    void SetDrawCircleCenter(bool next);
    std::ptrdiff_t CurrentCircle() const noexcept { return currentCircle_; }
    const std::vector<ViewCircle>& Circles() const noexcept { return circles_; }
    std::ptrdiff_t AddDrawLine(CPointF start, CPointF end, Colour colour, bool show);
    void RemoveAllDrawLine() noexcept { lines_.clear(); }
    const std::vector<ViewLine>& Lines() const noexcept { return lines_; }

    // --- Drawing geometry ---
    ViewBlit FullBlit() const noexcept;
    // The drawn radius of a circle and whether it is drawn at all.
    bool CircleGeometry(const ViewCircle& c, CPoint& centre, int& radius) const noexcept;
    NavigatorRects Navigator() const noexcept;
    // The gauge's eleven points, turned by the roll and moved to R's centre.
    std::array<CPoint, 11> GaugePoints() const noexcept;
    // Whether the navigator is drawn now.
    bool NavigatorVisible() const noexcept { return dragging_ || navigator_; }

protected:
    void SetParentImageView(ImageViewCore* view) noexcept { parent_ = view; }

    // --- Hooks ---
    virtual bool HasWindow() const { return true; }
    // Recomposes the back buffer (Draw(FALSE, null)).
    virtual void Compose() {}
    // Composes and shows at once (Draw(TRUE, null)).
    virtual void ComposeAndShow() { Compose(); }
    virtual void RepaintNow() {}
    virtual void StartTimer(unsigned /*id*/, int /*ms*/) {}
    virtual void StopTimer(unsigned /*id*/) {}
    virtual void CaptureMouse() {}
    virtual void ReleaseMouse() {}
    // The notification `code` as the notify message (only when one is set).
    virtual void Notify(unsigned /*message*/, int /*code*/) {}

private:
    void SetMagImpl(ImageViewCore* origin, double mag, bool redraw, bool showNavigator,
                    std::vector<ImageViewCore*>& reached);
    void SetCentreImpl(ImageViewCore* origin, CPointF f, bool redraw, bool endDrag, bool showNavigator,
                       std::vector<ImageViewCore*>& reached);
    template <class F>
    void Propagate(ImageViewCore* origin, std::vector<ImageViewCore*>& reached, F&& f);
    void RepaintLinked(ImageViewCore* origin);
    void EndDrag();
    void ScrollBy(int dx, int dy);
    CPointF DragPoint(CPoint p) const noexcept;
    void SendNotify(int code);

    CRect client_{};
    int w_ = 0, h_ = 0;
    unsigned notify_ = kNoNotify;
    ImageViewCore* parent_ = nullptr;
    std::vector<ImageViewCore*> gears_;
    std::array<ViewText, 10> texts_{};
    double mag_ = 1.0;
    double magMin_ = 1.0;
    unsigned magType_ = 0;
    CPointF centre_;
    int limitType_ = 2;
    bool mouse_ = true;
    bool dragging_ = false;
    CPoint dragStart_{};
    CPointF dragCentre_;
    double corrX_ = 0.0, corrY_ = 0.0;
    ViewText label_{false, CPoint{-3, -3}, 3, 0x4040D8, 0, true, {}};
    std::vector<ViewCircle> circles_;
    std::ptrdiff_t currentCircle_ = -1;
    std::vector<ViewLine> lines_;
    bool frameShown_ = false;
    Colour frameColour_ = 0x404040;
    bool gaugeShown_ = false;
    double roll_ = 0.0;
    bool navigator_ = false;
};

// The label texts: "【x%.2f】" (type 0) or "【%.1f%%】" of mag x 100 (type 1).
[[nodiscard]] QORDCM_CORE_EXPORT std::string MagLabelText(unsigned type, double mag);

}  // namespace lumivex
