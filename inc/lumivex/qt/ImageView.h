// ImageView: the image view of a document, the widget a child frame of the
// main window holds (CMainFrame::AddChildFrame(view, ...)).
//
// It shows the document's display image through its display bitmap
// (CImageBuffer) at the zoom and scroll position of its CViewInfo, paints
// only in paintEvent, and draws the image's marks on top. It is a message
// target: the view messages arrive at on_message by their numbers (the
// handlers answer synchronously; pointers in WPARAM stay the sender's). A
// posted repaint becomes update(); the idle band step of a progressive
// redraw runs from a zero-interval timer.
//
// The scroll bars are the widget's own; their extent is the style's scroll
// bar extent, given to the geometry as numbers. Everything runs on the
// user-interface thread.
#pragma once

#include "lumivex_view/Export.h"
#include "lumivex/DocumentServices.h"
#include "lumivex/FrameRules.h"
#include "lumivex/ImageBuffer.h"
#include "lumivex/PreviewBands.h"
#include "lumivex/ViewInfo.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace lumivex {

class CMainFrame;

// View messages, by their numbers.
inline constexpr std::uint32_t WM_VIEW_PALETTE = 1024;
inline constexpr std::uint32_t WM_GET_DOC_IMAGE = 1032;
inline constexpr std::uint32_t WM_VIEW_ZOOM = 1035;
inline constexpr std::uint32_t WM_VIEW_SCROLL = 1036;
inline constexpr std::uint32_t WM_LEVEL_PERCENT = 1037;
inline constexpr std::uint32_t WM_IDLE_REDRAW = 1038;
inline constexpr std::uint32_t WM_BLINK_BUFFER = 1039;
inline constexpr std::uint32_t WM_GET_READ_PARAM = 1042;
inline constexpr std::uint32_t WM_SET_DOC_IMAGE = 1043;
inline constexpr std::uint32_t WM_SET_READ_PARAM = 1044;
inline constexpr std::uint32_t WM_RENDER_DISPLAY = 1045;
inline constexpr std::uint32_t WM_GET_VISIBLE_RECT = 1049;
inline constexpr std::uint32_t WM_GET_DOC_IMAGE_SHARED = 1051;
inline constexpr std::uint32_t WM_RENDER_QUIET = 1199;
inline constexpr std::uint32_t WM_GET_ALLOCATION_POLICY = 1209;
inline constexpr std::uint32_t WM_IMAGE_SIZE_CHANGED = 1211;
inline constexpr std::uint32_t WM_PAINT = 0x000F;

// The view's commands.
enum ViewCommand : int {
    ID_ZOOM_IN = 22772,
    ID_ZOOM_OUT = 22773,
    ID_ZOOM_100 = 22938,
    ID_ZOOM_200 = 22939,
    ID_ZOOM_300 = 22940,
    ID_ZOOM_400 = 23046,
    ID_ZOOM_66 = 22941,
    ID_ZOOM_50 = 22942,
    ID_ZOOM_33 = 23047,
    ID_ZOOM_25 = 23048,
    ID_SCROLL_UP = 22964,
    ID_SCROLL_DOWN = 22965,
    ID_SCROLL_LEFT = 22966,
    ID_SCROLL_RIGHT = 22967,
    ID_SCROLL_CENTER = 23009,
    ID_SCROLL_TOP_LEFT = 23094,
    ID_SCROLL_TOP_RIGHT = 23095,
    ID_SCROLL_BOTTOM_LEFT = 23096,
    ID_SCROLL_BOTTOM_RIGHT = 23097,
};

// The zoom code of a view command that sets none.
inline constexpr int kNoZoomCode = 99;

struct ViewCommandInfo {
    int id;
    int zoomCode;      // the code a zoom-level command sets; kNoZoomCode for none
    const char* menu;  // the menu text with its accelerator text; "" for none
    const char* prompt;
};
// Every command of the view, zoom commands first.
LUMIVEX_VIEW_EXPORT const std::vector<ViewCommandInfo>& ViewCommands();

// The child frame's caption data for a document shown at a zoom.
LUMIVEX_VIEW_EXPORT ChildCaptionInfo CaptionInfoOf(const CLumivexDoc& doc, int zoomCode);

class ImageView;

// The program's way to show a document: a view in a new child frame of the
// main window, titled, rendered and fitted to the image. The child frame
// owns the view.
LUMIVEX_VIEW_EXPORT ImageView* OpenImageView(CMainFrame& frame, const std::shared_ptr<CLumivexDoc>& doc);

class LUMIVEX_VIEW_EXPORT ImageView : public QAbstractScrollArea, public CDocView {
    Q_OBJECT
public:
    // frame may be null (the view then takes colours and metrics from the
    // document's services and defaults). The view adds itself to the
    // document and removes itself at destruction.
    ImageView(std::shared_ptr<CLumivexDoc> doc, CMainFrame* frame, QWidget* parent = nullptr);
    ~ImageView() override;

    CLumivexDoc& GetDocument() const noexcept { return *doc_; }
    CViewInfo& ViewInfo() noexcept { return m_ViewInfo; }
    CImageBuffer& Display() noexcept { return m_Display; }
    bool IsDisplayValid() const noexcept { return m_bDisplayValid != 0; }
    CPreviewBands& Bands() noexcept { return bands_; }
    std::size_t BlinkCount() const noexcept { return m_arrBlink.size(); }

    // The bit count of the display bitmap: the screen's unless set.
    void SetScreenBits(int bits) noexcept { screenBits_ = bits; }
    int ScreenBits() const;
    void SetStandardScroll(int mode) noexcept { m_nStandardScroll = mode; }
    // The message box of the view's failures (strings 1314 and 1362); the
    // default shows nothing.
    void SetMessageHandler(std::function<void(const std::string&)> handler) { messages_ = std::move(handler); }

    // --- CDocView ---
    void OnUpdate(CLumivexDoc& doc, msg::LPARAM hint) override;
    void SetFitFrame() override { m_ViewInfo.SetFitFrame(1); }
    void CreateViewDib() override { m_bDisplayValid = 0; }
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM lparam) override;
    const CViewInfo* GetViewInfo() const override { return &m_ViewInfo; }
    Rect GetClientRect() const override;
    void InvalidateClientRect(const Rect& rect) override;
    void InvalidateAll() override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override { return captured_; }
    bool AnyCapture() const override;
    bool ShowsSelectionOutline() const override { return m_bShowSelBorder; }
    CLumivexDoc* GetDoc() const override { return doc_.get(); }
    int KeyFlags() const override;
    int SizingFrameWidth() const override;

    // --- Zoom and scroll ---
    void ZoomIn(int x, int y, int bFit);
    void ZoomOut(int x, int y, int bFit);
    void SetZoom(int code);
    void RedrawIfStale() override;
    void RestartPreview() override;
    void OnInitialUpdate();

    // The commands: run, enabled, checked.
    void OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;

    // The client rectangles a mark change repaints are invalidated through
    // these.
    void InvalidateImageRect(const Rect& clientRect);

signals:
    void zoomChanged(int code);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateGeometry();
    void SyncScrollBars();
    void OnScrollBar(int bar, int value);
    void ScrollStep(int direction);
    void AfterZoom(bool changed, bool fit);
    void FitFrameNow();
    void RefreshTitle();
    void Draw(QPainter& p);
    void UpdateRegion(const Rect* region);
    Rect ProcessingRect() const;
    msg::LRESULT IdleStep();
    msg::LRESULT Blink(int code, msg::LPARAM l);
    void Message(const std::string& text) const;
    int ColourSchemeBackground() const;

    std::shared_ptr<CLumivexDoc> doc_;
    CMainFrame* frame_;
    CViewInfo m_ViewInfo;
    CImageBuffer m_Display;
    std::vector<std::unique_ptr<CImageBuffer>> m_arrBlink;
    CPreviewBands bands_;
    Rect m_rcPending{};
    int m_bQuietRender = 0;
    int m_bDisplayValid = 0;
    int m_nStandardScroll = 0;
    bool m_bShowSelBorder = true;
    bool captured_ = false;
    bool spaceHeld_ = false;
    int wheelSum_ = 0;
    int hwheelSum_ = 0;
    int screenBits_ = 0;
    bool syncing_ = false;
    bool lastFitted_ = false;
    QTimer* idle_ = nullptr;
    std::function<void(const std::string&)> messages_;
};

}  // namespace lumivex
