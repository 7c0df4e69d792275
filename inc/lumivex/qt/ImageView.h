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

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSelectionEx;
class CPrcSpuit;
class QCursor;
class QMenu;
class QTimer;

namespace lumivex {

class CMainFrame;
class ImageDialogCore;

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

// The selection commands of the view.
enum SelectionCommand : int {
    ID_SELECT_ALL = 22839,
    ID_SELECT_NONE = 22840,
    ID_SELECT_EDIT = 23037,
    ID_SELECT_COPY = 23038,
    ID_SELECT_PASTE = 23039,
    ID_SELECT_BLUR = 23040,
    ID_SELECT_INVERT = 23041,
    ID_SELECT_BORDER = 23042,
};

struct SelectionCommandInfo {
    int id;
    const char* menu;  // with its accelerator text
    const char* key;   // the accelerator ("Ctrl+A"); "" for none
    const char* prompt;
    bool checkable;
};
LUMIVEX_VIEW_EXPORT const std::vector<SelectionCommandInfo>& SelectionCommands();

// The mouse messages the cursor modes' procedures get, by their numbers.
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;

class ImageView;

// The mouse procedure of a cursor mode: the view, the message, the client
// point and the key flags (1 SHIFT, 2 CTRL, 4 ALT) of the event.
using CursorProcedure = std::function<void(ImageView& view, std::uint32_t message, Point client, int keyFlags)>;
inline constexpr int kCursorModeCount = 21;
// The procedures of modes 0 to 20, indexed by the main window's cursor mode;
// an empty entry, and a mode outside the table, route nothing.
LUMIVEX_VIEW_EXPORT std::array<CursorProcedure, kCursorModeCount>& CursorProcedures();

// Fills the empty entries of the procedure table with the view's own
// procedures of the twenty modes (an entry a caller set stays).
LUMIVEX_VIEW_EXPORT void InstallCursorProcedures();

// The picture of a cursor of the modes (CursorModes.h) at its hot spot; the
// arrow for an id without a picture.
LUMIVEX_VIEW_EXPORT QCursor ModeCursor(int id);

// The messages of the dialogs and tool panels to the view.
inline constexpr std::uint32_t WM_SPUIT_PICK = 1144;             // wParam CPrcSpuit*, lParam client point
inline constexpr std::uint32_t WM_SPUIT_MENU_LEVEL = 1145;       // lParam client point
inline constexpr std::uint32_t WM_SPUIT_MENU_BKG_SMOOTH = 1146;  // lParam client point
inline constexpr std::uint32_t WM_SPUIT_MENU_TONE_CURVE = 1147;  // lParam client point
inline constexpr std::uint32_t WM_SPUIT_NOTIFY = 1148;           // to the eyedropper target: a new pick
inline constexpr std::uint32_t WM_SET_SELECTION_PARAM = 1149;    // wParam reverse, lParam const double* radius
inline constexpr std::uint32_t WM_SET_SELECTION = 1150;          // wParam const Rect* or 0, lParam shape
inline constexpr std::uint32_t WM_CLEAR_SELECTION = 1151;
// wParam const std::string* (UTF-8 window name or file path), lParam use
// (low word) and reverse (high word).
inline constexpr std::uint32_t WM_SET_MASK = 1160;
inline constexpr std::uint32_t WM_CLEAR_MASK = 1161;
inline constexpr std::uint32_t WM_CHANGE_MASK = 1179;  // lParam use (low word), reverse (high word)
inline constexpr std::uint32_t WM_CLEAR_BKG_RECTS = 1201;
inline constexpr std::uint32_t WM_SPUIT_MENU_SELF_FLAT = 1208;  // lParam client point
inline constexpr std::uint32_t WM_SPUIT_PICK_UNDO = 1212;       // as 1144, from the undo image
inline constexpr std::uint32_t WM_GET_CURSOR_MODE = 1240;
// From the view to the running preview dialog (ImageDialogCore::OnViewMessage).
inline constexpr std::uint32_t WM_LBUTTONUP_STAR_CURSOR = 1189;
inline constexpr std::uint32_t WM_LBUTTONUP_SKY_CURSOR = 1190;
inline constexpr std::uint32_t WM_CLEAR_BKG_RECT = 1192;
inline constexpr std::uint32_t WM_SET_BKG_RECT = 1193;
inline constexpr std::uint32_t WM_UPDATE_REF_PT = 1194;
inline constexpr std::uint32_t WM_SET_MOUSE_SELECTION = 1218;
inline constexpr std::uint32_t WM_PRE_MOUSE_SELECTION = 1219;

// Client points travel in an LPARAM as two signed 16-bit words, x low.
inline msg::LPARAM PackPoint(Point p) {
    return static_cast<msg::LPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16) |
                                    static_cast<std::uint16_t>(p.x));
}
inline Point UnpackPoint(msg::LPARAM l) {
    return {static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
}

// The view's commands of the modes' menus: the mode commands, the markers'
// commands and the eyedropper's.
LUMIVEX_VIEW_EXPORT const std::vector<int>& ModeViewCommands();
// The status prompt of an eyedropper command; "" for none.
LUMIVEX_VIEW_EXPORT std::string SpuitCommandPrompt(int id);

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
    const CImageBuffer* BlinkBuffer(std::size_t i) const noexcept {
        return i < m_arrBlink.size() ? m_arrBlink[i].get() : nullptr;
    }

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
    // Scrolls so that the image point lies at the middle of the client
    // area (as near as the scroll range allows).
    void CentreOn(Point image);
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

    // --- Mouse entry and the selection ---

    // The cursor mode the mouse follows (the main window's).
    int CursorMode() const;
    // SPACE as the key events left it, and whether a hand drag runs.
    bool IsSpaceHeld() const noexcept { return spaceHeld_; }
    bool IsSpaceDrag() const noexcept { return m_bSpaceDrag; }
    // The selection being moved or resized by its outline, or null.
    CSelectionEx* ModifyingSelection() const noexcept { return m_pModifySel; }
    // The view becomes active or inactive among the main window's children;
    // deactivation ends the current tool's drag in this view's document.
    void OnActivateView(bool activate);
    // Follows the activation of its child frame among the main window's
    // children (once the frame holds the view).
    void FollowActivation();
    // Pane 1 of the status bar: the pixel under the client point, or the
    // pointer and a selection being dragged.
    void ShowPixelStatus(Point client);
    void ShowSelectionStatus(Point client, const Rect& rect);
    // The status bar's panes; the default is the main window's.
    void SetStatusHandler(std::function<void(int pane, const std::string& text)> handler) {
        status_ = std::move(handler);
    }
    // The menu resource's popup at the client point; its commands go through
    // the main window's command routing. The menu deletes itself once
    // closed; null for a resource without entries.
    QMenu* ShowContextMenu(int resource, Point client);
    // Records the document selection into a recording workflow.
    void RecordSelection(bool selected, int kind);

    // --- Cursor modes ---

    // The mode's command without its enable rule: the mode, its status
    // text, the idle update (and the photometry tool for mode 17).
    void EnterCursorMode(int mode);
    void SetCursorModeCenter() { EnterCursorMode(20); }
    // The cursor and status text of the mode under the pointer (what
    // WM_SETCURSOR did): SPACE's hand, the mode's cursor, nothing outside
    // the modes.
    void ApplyModeCursor();
    // A cursor a procedure sets at a button event.
    void SetViewCursor(int id);
    int ViewCursorId() const noexcept { return cursorId_; }
    // The mode, marker and eyedropper commands: run, enabled (with the
    // update handlers' tidying after a closed tool window), checked.
    bool IsModeViewCommand(int id) const;
    void OnModeCommand(int id);
    bool UpdateModeCommand(int id);
    bool IsModeCommandEnabled(int id) const;
    bool IsModeCommandChecked(int id) const;
    // The eyedropper's store from the document's last pick.
    void SetSpuitValue(int slot, int valueMode);
    void SetSpuitValueByMode(int slot);
    bool IsHandDragging() const noexcept { return m_bDragging; }

    // The mouse procedures of the modes.
    void CursorSelection(std::uint32_t m, Point p, int keys);
    void CursorZoom(std::uint32_t m, Point p, int keys);
    void CursorHand(std::uint32_t m, Point p, int keys);
    void CursorText(std::uint32_t m, Point p, int keys);
    void CursorLine(std::uint32_t m, Point p, int keys);
    void CursorShape(std::uint32_t m, Point p, int keys, bool ellipse);
    void CursorGraph2D(std::uint32_t m, Point p, int keys);
    void CursorGraph3D(std::uint32_t m, Point p, int keys);
    void CursorPosition(std::uint32_t m, Point p, int keys);
    void CursorBkg(std::uint32_t m, Point p, int keys);
    void CursorStarSky(std::uint32_t m, Point p, int keys, bool sky);
    void CursorPickupCenter(std::uint32_t m, Point p, int keys, bool center);
    void CursorPixelInfo(std::uint32_t m, Point p, int keys);
    void CursorMeasure(std::uint32_t m, Point p, int keys);
    void CursorPhotometry(std::uint32_t m, Point p, int keys);
    void CursorPen(std::uint32_t m, Point p, int keys);
    void CursorPSF(std::uint32_t m, Point p, int keys);
    // SHIFT or CTRL went down or up: the rectangles being dragged in this
    // view follow the pointer with the new keys.
    void UpdateModifierState();

signals:
    void zoomChanged(int code);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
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
    // Renders a buffer anew from its own image and settings when its bitmap
    // no longer holds what the view shows: 1 when it already did, 2 when it
    // was rendered anew, 0 when no bitmap could be had for it.
    int Cover(CImageBuffer& b);
    // CImageBuffer::Render, with the view marked as rendering meanwhile.
    int RenderInto(CImageBuffer& b, const std::shared_ptr<CZylImage>& image, int channel, int invert,
                   const Rect* region, int progress);
    // A failure message shown once the current event is done (a paint must
    // not open a message box).
    void MessageLater(const std::string& text);
    void Message(const std::string& text) const;
    int ColourSchemeBackground() const;
    void PaintOverlay(QPainter& p);
    void Route(std::uint32_t message, Point client, int keyFlags);
    void SetHitCursor(Point client);
    void AdoptFinishedSelection();
    void OnSelectionCommand(int id);
    bool IsSelectionCommandEnabled(int id) const;
    bool IsSelectionCommandChecked(int id) const;
    bool MaskRefuses();
    void CopySelectionSettings();
    void PasteSelectionSettings();
    void SelectEdit();
    void SelectBlur();
    void Prompt(const std::string& text, unsigned type) const;
    void Status(int pane, const std::string& text) const;
    // A marker or eyedropper command without its enable rule.
    void RunModeCommand(int id);
    msg::LRESULT OnModeMessage(std::uint32_t message, msg::WPARAM w, msg::LPARAM l, bool& handled);
    msg::LRESULT SpuitPick(CPrcSpuit* spuit, Point client, bool fromUndo);
    msg::LRESULT SpuitMenu(int menu, Point client);
    msg::LRESULT SetMaskByName(const std::string& text, int use, int reverse);
    ImageDialogCore* PreviewDialog() const;
    void SendToPreview(std::uint32_t message, msg::WPARAM w, msg::LPARAM l);
    void PostToPreview(std::uint32_t message, msg::WPARAM w = 0, msg::LPARAM l = 0);
    bool OnImage(Point client, Point& pixel) const;
    bool InImageArea(Point client) const;
    void ChooseMarkerColour(const char* name, int titleId);
    void ApplySlotAsLevel(int slot, bool minimum);
    void NotifySpuitTarget();
    int SampleSize() const;

    std::shared_ptr<CLumivexDoc> doc_;
    CMainFrame* frame_;
    CViewInfo m_ViewInfo;
    CImageBuffer m_Display;
    std::vector<std::unique_ptr<CImageBuffer>> m_arrBlink;
    CPreviewBands bands_;
    Rect m_rcPending{};
    int rendering_ = 0;
    bool paintedDuringRender_ = false;
    int m_bQuietRender = 0;
    int m_bDisplayValid = 0;
    int m_nStandardScroll = 0;
    bool m_bShowSelBorder = true;
    bool captured_ = false;
    bool m_bSpaceDrag = false;
    bool m_bDragging = false;
    Point m_ptDragLast{};
    bool m_bTextDown = false;
    int cursorId_ = 0;
    int positionDrag_ = 0;
    CSelectionEx* m_pModifySel = nullptr;
    int m_nModifyHit = 1;
    int m_nModifyCorner = 0;
    bool hitCursor_ = false;
    bool active_ = false;
    std::function<void(int, const std::string&)> status_;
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
