// The cursor modes of the view: their commands, cursors and status texts,
// the twenty mouse procedures, the messages of the dialogs and tool panels,
// the markers' commands and the eyedropper's.
//
// The cursors are pictures among the library's resources. Qt asks no
// window which cursor to show: the view sets the mode's cursor
// on its viewport when the pointer enters or moves without a button held
// and whenever the mode or SPACE changes; a procedure's own cursor at a
// button event stays until the next such move.
#include "lumivex/ContextMenus.h"
#include "lumivex/CursorModes.h"
#include "lumivex/DialogRegistry.h"
#include "lumivex/DocumentCommands.h"
#include "lumivex/DocumentList.h"
#include "lumivex/FrameRules.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/ModeTools.h"
#include "lumivex/ToolCommands.h"
#include "lumivex/qt/ImageView.h"
#include "lumivex/qt/MainFrame.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/PrcDrawing.h"
#include "qordcm/PrcSpuit.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"
#include "qorios/ZylImageIO.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>

namespace lumivex {

namespace {

// Switches the view between cursor modes and carries out what the mouse does in each. Commands and
// messages meet in EnterCursorMode, mouse events reach the procedure installed for the mode, and
// the results land in the document's image, selections, lines and marker points. Those document
// objects hold the state between press, move and release. The eyedropper takes two steps: a mouse
// procedure or menu stores a point or rectangle in the document, and a later command reads it into
// a numbered slot. A running preview dialog hears of changes at once through SendToPreview or
// later through PostToPreview.
constexpr unsigned kIconInformation = 0x40;
constexpr const char* kPreviewOnRefusesPoints =
    "プレビューがオンになっています。\nプレビューをオフにしてから基準点を設定し、オンに戻してください。";
constexpr const char* kFileNotFound = "ファイルが見つかりません。\r\n%s";
constexpr const char* kCloseAllPixelInfo = "ピクセル情報をすべて閉じます。";
constexpr std::uint32_t WM_UPDATE_RIBBON_STATE = 1215;
constexpr std::uint32_t WM_REDRAW_BEGIN_MSG = 1030;
constexpr std::uint32_t WM_UPDATE_PREVIEW_MSG = 1029;

// The marker and eyedropper commands.
enum ModeCommand : int {
    ID_POSITION_CLEAR = 22953,
    ID_POSITION_COLOUR = 22944,
    ID_POSITION_EDIT = 22954,
    ID_BKG_CLEAR = 23081,
    ID_BKG_COLOUR = 23082,
    ID_STAR_CLEAR = 23103,
    ID_STAR_COLOUR = 23104,
    ID_SKY_CLEAR = 23106,
    ID_SKY_COLOUR = 23107,
    ID_PSF_CLEAR_ALL = 22950,
    ID_PSF_CLEAR_ONE = 22937,
    ID_PSF_COLOUR = 22945,
    ID_SHAPE_FILL = 22921,
    ID_SPUIT_LEVEL_MIN = 23021,
    ID_SPUIT_LEVEL_MAX = 23022,
    ID_SPUIT_HANDLE = 23023,
    ID_SPUIT_STRETCH = 24014,
    ID_SPUIT_HUE = 24033,
    // The marks from here to ID_SPUIT_MARK5 must stay consecutive. They are listed and tested as a
    // range, and the slot is the distance from this first id: 22852 - 22850 gives slot 2.
    ID_SPUIT_MARK1 = 22850,
    ID_SPUIT_MARK5 = 22854,
    ID_SPUIT_MARK_CLEAR = 22855,
    ID_SPUIT_SIZE1 = 22890,
    ID_SPUIT_SIZE3 = 22891,
    ID_SPUIT_SIZE5 = 22892,
    ID_SPUIT_DRAW_COLOUR = 22924,
    ID_SPUIT_BACK_COLOUR = 22925,
    // This range follows the same rule as the marks above and leads to the same slots 0 to 4. It
    // differs only in taking the value mode from the pixel information tool instead of a fixed
    // one.
    ID_SPUIT_MODE_MARK1 = 22901,
    ID_SPUIT_MODE_MARK5 = 22905,
    ID_SPUIT_MODE_DRAW_COLOUR = 22926,
    ID_SPUIT_MODE_BACK_COLOUR = 22927,
    ID_PIXELINFO_SETTINGS = 22996,
    ID_PIXELINFO_CLOSE_ALL = 23008,
};

constexpr const char* kPositionEditDialog = "CDlgPositionEdit";

// CursorLine and CursorMeasure pass the state of a CDrawLine here, so the pressed and dragging
// values of CDrawLine and CSelection have to agree.
bool IsPressedOrDragging(int state) {
    return state == CSelection::kStatePressed || state == CSelection::kStateDragging;
}

}  // namespace

// Builds a cursor on first request and keeps it by id. QPixmap belongs to the GUI thread and the
// map has no lock, so call this from that thread only.
QCursor ModeCursor(int id) {
    static std::map<int, QCursor> cache;
    const auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    const CursorPictureInfo* info = CursorPictureOf(id);
    const QPixmap picture(QString(":/lumivex/cursors/%1.png").arg(id));
    // Both the table entry, which gives the hot spot, and the picture are needed; if either is
    // absent the arrow is used. The arrow is cached under the id as well, so a failed load is not
    // tried again.
    QCursor c = info && !picture.isNull() ? QCursor(picture, info->hotX, info->hotY) : QCursor(Qt::ArrowCursor);
    cache.emplace(id, c);
    return c;
}

// Builds the list once, on the first call, from the mode table and the ids below.
// IsModeViewCommand searches this list, and IsModeCommandEnabled falls back on it, so a new
// command that is left out here stays disabled.
const std::vector<int>& ModeViewCommands() {
    static const std::vector<int> ids = [] {
        std::vector<int> v;
        for (const CursorModeInfo& m : CursorModeTable())
            if (m.command != 0) v.push_back(m.command);
        for (int id : {ID_POSITION_CLEAR,
                       ID_POSITION_COLOUR,
                       ID_POSITION_EDIT,
                       ID_BKG_CLEAR,
                       ID_BKG_COLOUR,
                       ID_STAR_CLEAR,
                       ID_STAR_COLOUR,
                       ID_SKY_CLEAR,
                       ID_SKY_COLOUR,
                       ID_PSF_CLEAR_ALL,
                       ID_PSF_CLEAR_ONE,
                       ID_PSF_COLOUR,
                       ID_SHAPE_FILL,
                       ID_SPUIT_LEVEL_MIN,
                       ID_SPUIT_LEVEL_MAX,
                       ID_SPUIT_HANDLE,
                       ID_SPUIT_STRETCH,
                       ID_SPUIT_HUE,
                       ID_SPUIT_MARK_CLEAR,
                       ID_SPUIT_SIZE1,
                       ID_SPUIT_SIZE3,
                       ID_SPUIT_SIZE5,
                       ID_SPUIT_DRAW_COLOUR,
                       ID_SPUIT_BACK_COLOUR,
                       ID_SPUIT_MODE_DRAW_COLOUR,
                       ID_SPUIT_MODE_BACK_COLOUR,
                       ID_PIXELINFO_SETTINGS,
                       ID_PIXELINFO_CLOSE_ALL})
            v.push_back(id);
        for (int id = ID_SPUIT_MARK1; id <= ID_SPUIT_MARK5; ++id) v.push_back(id);
        for (int id = ID_SPUIT_MODE_MARK1; id <= ID_SPUIT_MODE_MARK5; ++id) v.push_back(id);
        return v;
    }();
    return ids;
}

// Each text is a full sentence, a newline and a short name, in that order. An id without an entry,
// such as 22901, gives an empty string rather than an error.
std::string SpuitCommandPrompt(int id) {
    static const std::map<int, std::string> prompts = {
        {23021, "ピクセル値をレベル最小値に設定します。\nレベル最小値"},
        {23022, "ピクセル値をレベル最大値に設定します。\nレベル最大値"},
        {24014, "ピクセル値をストレッチポイントに設定します。\nストレッチポイント"},
        {23023, "ピクセル値をトーンカーブのハンドルに設定します。\nハンドル設定"},
        {22850, "ピクセル値をヒストグラム・マーク1に設定します。\nヒストグラム・マーク1"},
        {22851, "ピクセル値をヒストグラム・マーク2に設定します。\nヒストグラム・マーク2"},
        {22852, "ピクセル値をヒストグラム・マーク3に設定します。\nヒストグラム・マーク3"},
        {22853, "ピクセル値をヒストグラム・マーク4に設定します。\nヒストグラム・マーク4"},
        {22854, "ピクセル値をヒストグラム・マーク5に設定します。\nヒストグラム・マーク5"},
        {22855, "ヒストグラム・マークの設定をクリアします。\nヒストグラム・マーククリア"},
        {22890, "1ピクセル分の情報を計算します。\n1x1ピクセル"},
        {22891, "9ピクセル分の情報を計算します。\n3x3ピクセル"},
        {22892, "25ピクセル分の情報を計算します。\n5x5ピクセル"},
        {22924, "ピクセル値を前景色に設定します。\n前景色に設定"},
        {22925, "ピクセル値を背景色に設定します。\n背景色に設定"},
        {22996, "ピクセル情報表示の詳細を設定します。\n設定"},
        {23008, "すべてのピクセル情報を閉じます。\nすべて閉じる"},
    };
    const auto it = prompts.find(id);
    return it == prompts.end() ? std::string() : it->second;
}

// Fills only the empty places of the shared table, so a procedure that was installed earlier wins
// over the one listed here, and a second call changes nothing.
void InstallCursorProcedures() {
    using V = ImageView;
    using P = std::uint32_t;
    // The position in this list is the mode number, so entries must not be reordered. Counting
    // from 0, entry 15 is the pixel information procedure that SpuitMenu tests for, and entry 17
    // is the photometry one that EnterCursorMode starts.
    const std::array<CursorProcedure, kCursorModeCount> own = {
        [](V& v, P m, Point p, int k) { v.CursorSelection(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorSelection(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorZoom(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorHand(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorText(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorLine(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorShape(m, p, k, true); },
        [](V& v, P m, Point p, int k) { v.CursorShape(m, p, k, false); },
        [](V& v, P m, Point p, int k) { v.CursorGraph2D(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorGraph3D(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorPosition(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorBkg(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorStarSky(m, p, k, false); },
        [](V& v, P m, Point p, int k) { v.CursorStarSky(m, p, k, true); },
        [](V& v, P m, Point p, int k) { v.CursorPickupCenter(m, p, k, false); },
        [](V& v, P m, Point p, int k) { v.CursorPixelInfo(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorMeasure(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorPhotometry(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorPen(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorPSF(m, p, k); },
        [](V& v, P m, Point p, int k) { v.CursorPickupCenter(m, p, k, true); },
    };
    auto& table = CursorProcedures();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!table[i]) table[i] = own[i];
}

// --- Small helpers ---

ImageDialogCore* ImageView::PreviewDialog() const {
    const DocTools* tools = doc_->Services().tools;
    return tools ? tools->RunningPreviewDialog() : nullptr;
}

// Calls the dialog directly and returns after it has dealt with the message. An address in w or l
// therefore has to be valid only for the length of the call. Without a dialog the message is
// dropped.
void ImageView::SendToPreview(std::uint32_t message, msg::WPARAM w, msg::LPARAM l) {
    if (ImageDialogCore* dlg = PreviewDialog()) (void)dlg->OnViewMessage(message, w, l);
}

// Queues the message on the view's event loop, so the caller finishes its own work before the
// dialog reacts. The values w and l are kept as plain numbers: an address passed here would have
// to outlive the wait.
void ImageView::PostToPreview(std::uint32_t message, msg::WPARAM w, msg::LPARAM l) {
    ImageDialogCore* dlg = PreviewDialog();
    if (!dlg || !dlg->HasWindow()) return;
    // Delivered later, and only to the dialog that still runs then.
    QPointer<ImageView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, dlg, message, w, l] {
            // The dialog's address is compared before it is used, since the dialog may have ended
            // while the call was queued. The view is tested first because PreviewDialog is called
            // through it.
            if (self && self->PreviewDialog() == dlg) (void)dlg->OnViewMessage(message, w, l);
        },
        Qt::QueuedConnection);
}

// Callers read the pixel only when this returns true; a false result means that the client point
// has no pixel of the image.
bool ImageView::OnImage(Point client, Point& pixel) const { return m_ViewInfo.ClientToImagePoint(client, pixel); }

// The right and bottom edges are outside: with left 10 and right 20, x from 10 to 19 passes. The
// point must also map to an image pixel, so lying in the target rectangle alone is not enough.
bool ImageView::InImageArea(Point client) const {
    const Rect& d = m_ViewInfo.m_rcDest;
    Rect r;
    return client.x >= d.left && client.x < d.right && client.y >= d.top && client.y < d.bottom &&
           m_ViewInfo.ClientToImage(client, r);
}

// Gives the side of the square that is sampled around a point: 1, 3 or 5 after the size commands.
// The fallback to a temporary CPrcPixelInfo mirrors the one in RunModeCommand that sets the size,
// so the two have to change together.
int ImageView::SampleSize() const {
    DocTools* tools = doc_->Services().tools;
    if (CPrcPixelInfo* info = tools ? tools->PixelInfo() : nullptr) return info->GetSampleSize();
    return CPrcPixelInfo().GetSampleSize();
}

void ImageView::SetViewCursor(int id) {
    // The id is kept beside the Qt cursor because a QCursor does not tell which id it was made
    // from.
    cursorId_ = id;
    viewport()->setCursor(ModeCursor(id));
}

// Chooses the cursor and the text of pane 0 from the present state, SPACE first, then the mode. It
// changes no mode, so it may be called as often as the pointer moves.
void ImageView::ApplyModeCursor() {
    // SPACE outranks the mode and must be tested first; otherwise the mode's own cursor would hide
    // that a drag now scrolls.
    if (spaceHeld_) {
        SetViewCursor(kCursorSpaceDrag);
        Status(0, CursorStatusText(kStatusSpaceDrag));
        return;
    }
    const CursorModeInfo* m = CursorModeOf(CursorMode());
    if (!m) return;
    // Modes 0 and 1 share one selection, and their cursor depends on its state rather than on the
    // table: pressed or dragging shows one picture, anything else the idle one.
    if (m->mode <= 1) {
        const int state = doc_->m_Selection.GetState();
        SetViewCursor(IsPressedOrDragging(state) ? kCursorSelectDragging : kCursorSelectIdle);
        Status(0, CursorStatusText(kStatusSelection));
        return;
    }
    SetViewCursor(m->cursor);
    Status(0, CursorStatusText(m->statusId));
}

// --- Entering a mode ---

void ImageView::EnterCursorMode(int mode) {
    const CursorModeInfo* m = CursorModeOf(mode);
    if (!m) return;
    DocTools* tools = doc_->Services().tools;
    CPrcPhotometry* photometry = tools ? tools->Photometry() : nullptr;
    // Photometry is started before the frame learns of the new mode, and only if it is not already
    // running, so that entering the mode again does not start it twice.
    if (mode == 17 && photometry && !photometry->IsStarted()) photometry->Start();
    // The view's own frame has priority; the frame from the document's services serves only when
    // the view has none. The idle update further down makes the same choice.
    if (frame_) {
        frame_->SetCursorMode(mode);
    } else if (IDocFrame* f = doc_->Services().frame) {
        f->SetCursorMode(mode);
    }
    // The cursor follows at once; pane 0 keeps the command's own text until
    // the pointer moves.
    if (underMouse() || viewport()->underMouse()) ApplyModeCursor();
    // This has to follow ApplyModeCursor, which writes pane 0 itself. With SPACE held that call
    // leaves the scrolling text there, and this line replaces it with the text of the mode just
    // entered.
    Status(0, CursorStatusText(m->statusId));
    if (frame_) {
        (void)frame_->OnIdle(0);
    } else if (IDocFrame* f = doc_->Services().frame) {
        f->RunIdleUpdate();
    }
    // The photometry window is shown last, after the frame has the new mode and the idle update
    // has run.
    if (mode == 17 && photometry) photometry->Show(doc_.get());
}

// --- Commands ---

bool ImageView::IsModeViewCommand(int id) const {
    const auto& ids = ModeViewCommands();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Mode commands are judged by the shared rule from a snapshot of the program's state. The other
// commands are judged by whether there is something for them to act on, such as a point to clear.
bool ImageView::IsModeCommandEnabled(int id) const {
    if (CursorModeOfCommand(id)) {
        const DocTools* tools = doc_->Services().tools;
        CursorModeState s;
        s.recording = tools && tools->IsWorkFlowRecording();
        s.previewing = tools && tools->IsWorkFlowPreviewing();
        s.running = tools && tools->IsWorkFlowRunning();
        if (const ImageDialogCore* dlg = PreviewDialog()) {
            s.previewDialog = true;
            s.previewDialogTitle = dlg->GetWindowText();
        }
        // One scroll bar is enough to set the flag, so an image that is too large in a single
        // direction counts too.
        s.scrollBar = m_ViewInfo.m_bHScroll || m_ViewInfo.m_bVScroll;
        return IsCursorModeCommandEnabled(id, s);
    }
    const auto& image = doc_->m_pImage;
    DocTools* tools = doc_->Services().tools;
    switch (id) {
        case ID_POSITION_CLEAR: return image && image->GetStdPtNum() > 0;
        case ID_POSITION_EDIT: return DialogRegistry::Has(kPositionEditDialog);
        case ID_BKG_CLEAR: return image && image->GetBkgRectNum() > 0;
        case ID_SKY_CLEAR: return image && image->IsValidSkyPt();
        case ID_PSF_CLEAR_ALL:
        case ID_PSF_CLEAR_ONE: return doc_->m_PSF.GetCount() > 0;
        case ID_SPUIT_MARK_CLEAR:
            // A single filled slot is enough to allow clearing, and the search covers each slot,
            // not only the five marks.
            for (int i = 0; i < CPrcSpuit::GetNum(); ++i)
                if (doc_->m_Spuit.Exist(i)) return true;
            return false;
        case ID_PIXELINFO_CLOSE_ALL: {
            CPrcPixelInfo* info = tools ? tools->PixelInfo() : nullptr;
            return info && info->IsAnyVisible();
        }
        // A command of the list without a case above is always enabled, and an id that is not in
        // the list is disabled. Commands such as ID_STAR_CLEAR therefore test their own conditions
        // when they run.
        default: return IsModeViewCommand(id);
    }
}

// A mode command is checked while its mode is active. A mark is checked while its slot holds a
// value, so 22852 and 22903 show the same state: both stand for slot 2.
bool ImageView::IsModeCommandChecked(int id) const {
    if (const CursorModeInfo* m = CursorModeOfCommand(id)) return CursorMode() == m->mode;
    if (id >= ID_SPUIT_MARK1 && id <= ID_SPUIT_MARK5) return doc_->m_Spuit.Exist(id - ID_SPUIT_MARK1) != 0;
    if (id >= ID_SPUIT_MODE_MARK1 && id <= ID_SPUIT_MODE_MARK5)
        return doc_->m_Spuit.Exist(id - ID_SPUIT_MODE_MARK1) != 0;
    switch (id) {
        case ID_SPUIT_SIZE1: return SampleSize() == 1;
        case ID_SPUIT_SIZE3: return SampleSize() == 3;
        case ID_SPUIT_SIZE5: return SampleSize() == 5;
        case ID_SHAPE_FILL: {
            const IDocFrame* f = doc_->Services().frame;
            // GetShapeTool is not a const method, so the const is cast away here merely to read
            // the fill flag.
            CPrcShape* shape = f ? const_cast<IDocFrame*>(f)->GetShapeTool() : nullptr;
            return shape && shape->GetFill();
        }
        default: return false;
    }
}

// Not a pure query: before it answers, it removes lines and boxes whose tool window is no longer
// shown for this document. It runs during command updates, so its work has to stay light.
bool ImageView::UpdateModeCommand(int id) {
    // The update handlers tidy up after a tool window that was closed.
    DocTools* tools = doc_->Services().tools;
    CLumivexDoc& d = *doc_;
    switch (id) {
        case 22962:
            if ((!tools || !tools->Graph2D() || !tools->Graph2D()->IsShow(&d)) &&
                d.m_LineGraph2D.GetState() == CDrawLine::kStateFinished) {
                d.m_LineGraph2D.Clear();
                InvalidateAll();
            }
            break;
        case 22963:
            // The finished box was kept by CursorGraph3D for as long as its graph is shown, and
            // this is where it goes away.
            if ((!tools || !tools->Graph3D() || !tools->Graph3D()->IsShow(&d)) &&
                d.m_SelGraph3D.GetState() == CSelection::kStateFinished)
                d.m_SelGraph3D.Cancel();
            break;
        case 22961:
            if ((!tools || !tools->MeasureDialog() || !tools->MeasureDialog()->IsShownFor(&d)) &&
                d.m_LineMeasure.GetState() == CDrawLine::kStateFinished)
                d.m_LineMeasure.Clear();
            break;
        case 22968:
            if (CPrcPixelInfo* info = tools ? tools->PixelInfo() : nullptr) info->ClearOtherSelections(&d);
            break;
        default: break;
    }
    return IsModeCommandEnabled(id);
}

// Asks for a colour and stores it under the marker's name. If there is no frame or the user
// cancels, nothing changes and nothing is redrawn.
void ImageView::ChooseMarkerColour(const char* name, int titleId) {
    static const std::map<int, const char*> titles = {
        {1307, "基準点表示色の設定"},     {1368, "バックグラウンド範囲表示色の設定"},
        {1369, "恒星指定の表示色の設定"}, {1370, "スカイ指定の表示色の設定"},
        {1308, "選択マーク表示色の設定"},
    };
    if (!frame_) return;
    const std::optional<Colour> chosen =
        frame_->PickColour(frame_->MarkerColour(name), QString::fromUtf8(titles.at(titleId)));
    if (!chosen) return;
    frame_->SetMarkerColour(name, *chosen);
    // The PSF object holds a colour of its own, which has to be set as well. The name is turned
    // into a std::string so that its text is compared and not its address.
    if (std::string(name) == "PSF") doc_->m_PSF.SetColor(*chosen);
    InvalidateAll();
}

// Posts the notice, so the target window reads the slots after the present command is done.
// Without a target nothing is sent.
void ImageView::NotifySpuitTarget() {
    const DocTools* tools = doc_->Services().tools;
    const msg::WindowHandle target = tools ? tools->SpuitTarget() : msg::WindowHandle{};
    if (target) (void)msg::post_message(target, WM_SPUIT_NOTIFY, 0, 0);
}

// Copies a slot's value into the image's level minimum or maximum. The slot must have been filled
// before, as SetSpuitValueByMode does in the callers. An absent image or one without width ends it
// early.
void ImageView::ApplySlotAsLevel(int slot, bool minimum) {
    const auto& image = doc_->m_pImage;
    if (!image || image->GetWidth() <= 0) return;
    float grey = 0, red = 0, green = 0, blue = 0;
    doc_->m_Spuit.Get(&grey, &red, &green, &blue, slot);
    const auto set = [&](int plane, double v) {
        if (minimum)
            (void)image->SetLevelMin(plane, v);
        else
            (void)image->SetLevelMax(plane, v);
    };
    // With fewer than three planes only plane 0 is set, from the grey value. Otherwise red, green
    // and blue go to planes 0, 1 and 2, so each channel gets its own level.
    if (image->GetPlanes() < 3) {
        set(0, grey);
    } else {
        set(0, red);
        set(1, green);
        set(2, blue);
    }
    (void)on_message(WM_REDRAW_BEGIN_MSG, 40, 0);
    (void)on_message(WM_UPDATE_PREVIEW_MSG, 0, 0);
}

// Reads the point or rectangle that a mouse procedure left in the document and stores its value in
// the slot. Slots 5 and 6 also become the frame's drawing and background colours.
void ImageView::SetSpuitValue(int slot, int valueMode) {
    // The undo image is used only if the document asks for it and the image has a width. An empty
    // undo image falls back to the current one.
    const bool fromUndo = doc_->m_bSpuitFromUndo && doc_->m_pUndoImage && doc_->m_pUndoImage->GetWidth() > 0;
    const std::shared_ptr<CZylImage> image = fromUndo ? doc_->m_pUndoImage : doc_->m_pImage;
    if (!image) return;
    // Kind 1 is a point, measured over a square of the sample size. Kind 2 is a rectangle, which
    // brings its own size. With another kind the slot is left as it was.
    if (doc_->m_nSpuitKind == 1)
        doc_->m_Spuit.Set(*image, doc_->m_ptSpuit, SampleSize(), valueMode, slot);
    else if (doc_->m_nSpuitKind == 2)
        doc_->m_Spuit.Set(*image, doc_->m_rcSpuit, valueMode, slot);
    if (slot != 5 && slot != 6) return;
    float grey = 0, rgb[3] = {0, 0, 0};
    doc_->m_Spuit.Get(&grey, &rgb[0], &rgb[1], &rgb[2], slot);
    int c[3];
    for (int i = 0; i < 3; ++i) {
        // An image with fewer than three planes gives its grey value to all three channels, scaled
        // by plane 0, so the resulting colour is a neutral grey.
        const int plane = image->GetPlanes() >= 3 ? i : 0;
        const double v = image->To256(double(image->GetPlanes() >= 3 ? rgb[i] : grey), plane);
        // Truncated first, then held to the byte range.
        const double t = std::trunc(v);
        c[i] = t < 0 ? 0 : t > 255 ? 255 : static_cast<int>(t);
    }
    // Red takes the lowest byte, then green, then blue. The channels 255, 128 and 0 give 255 + 128
    // * 256 + 0 = 33023. This works only because each channel was held to 0 to 255 above.
    const Colour packed = static_cast<Colour>(c[0] + c[1] * 256 + c[2] * 65536);
    if (frame_) {
        if (slot == 5)
            frame_->SetDrawColor(packed);
        else
            frame_->SetBackColor(packed);
    }
}

// Takes the value mode from the pixel information tool, or 1 if there is no tool. A mode outside 0
// to 3 leaves the slot untouched.
void ImageView::SetSpuitValueByMode(int slot) {
    DocTools* tools = doc_->Services().tools;
    CPrcPixelInfo* info = tools ? tools->PixelInfo() : nullptr;
    const int mode = info ? info->GetValueMode() : 1;
    if (mode >= 0 && mode <= 3) SetSpuitValue(slot, mode);
}

// The guarded way in for commands: a disabled command does nothing, whether it would enter a mode
// or act on the image.
void ImageView::OnModeCommand(int id) {
    if (const CursorModeInfo* m = CursorModeOfCommand(id)) {
        if (IsModeCommandEnabled(id)) EnterCursorMode(m->mode);
        return;
    }
    if (IsModeCommandEnabled(id)) RunModeCommand(id);
}

// Carries out a command without asking whether it is enabled. OnModeMessage calls it directly to
// clear the background rectangles, so the cases test for an absent image themselves where they use
// one.
void ImageView::RunModeCommand(int id) {
    CLumivexDoc& d = *doc_;
    const auto& image = d.m_pImage;
    // A target is a window that waits for eyedropper values. With one, values are taken in mode 2
    // and the window is notified; without one, the level commands change the image itself.
    const bool target = doc_->Services().tools && doc_->Services().tools->SpuitTarget();
    if (id >= ID_SPUIT_MARK1 && id <= ID_SPUIT_MARK5) {
        SetSpuitValue(id - ID_SPUIT_MARK1, 2);
        if (target) NotifySpuitTarget();
        return;
    }
    if (id >= ID_SPUIT_MODE_MARK1 && id <= ID_SPUIT_MODE_MARK5) {
        SetSpuitValueByMode(id - ID_SPUIT_MODE_MARK1);
        return;
    }
    switch (id) {
        case ID_POSITION_CLEAR:
            if (!image) return;
            image->InitStdPtCtr();
            InvalidateAll();
            // Sent after the points are reset, so the dialog finds the new state when it looks at
            // the document whose address it gets.
            SendToPreview(WM_UPDATE_REF_PT, reinterpret_cast<msg::WPARAM>(&d), 0);
            break;
        case ID_POSITION_COLOUR: ChooseMarkerColour("Position", 1307); break;
        case ID_POSITION_EDIT: {
            auto dlg = DialogRegistry::Make<IPositionEditDialog>(kPositionEditDialog);
            // The dialog comes from a registry and may not exist. It is given the image itself,
            // and the view is redrawn only after OK.
            if (!dlg || !image) break;
            dlg->Setup(image);
            if (dlg->DoModal() == IDocumentDialog::kOk) InvalidateAll();
            break;
        }
        case ID_BKG_CLEAR:
            if (!image) return;
            // Two rectangles can exist, the ones that CursorBkg stores as index 0 and, with SHIFT,
            // index 1. Each is cleared only if it is valid.
            for (int i = 0; i < 2; ++i)
                if (image->IsValidBkgRect(i)) image->ClearBkgRect(i);
            InvalidateAll();
            SendToPreview(WM_CLEAR_BKG_RECT, 0, 0);
            break;
        case ID_BKG_COLOUR: ChooseMarkerColour("Bkg", 1368); break;
        case ID_STAR_CLEAR:
            // The command is always enabled, so the test for a valid star point belongs here.
            // Without one there is no redraw and no message to the dialog.
            if (image && image->IsValidStarPt()) {
                image->ClearStarPt();
                InvalidateAll();
                PostToPreview(WM_LBUTTONUP_STAR_CURSOR);
            }
            break;
        case ID_STAR_COLOUR: ChooseMarkerColour("Star", 1369); break;
        case ID_SKY_CLEAR:
            if (!image) return;
            image->ClearSkyPt();
            InvalidateAll();
            PostToPreview(WM_LBUTTONUP_SKY_CURSOR);
            break;
        case ID_SKY_COLOUR: ChooseMarkerColour("Sky", 1370); break;
        case ID_PSF_CLEAR_ALL:
        case ID_PSF_CLEAR_ONE:
            if (id == ID_PSF_CLEAR_ALL)
                d.m_PSF.RemoveAll();
            else
                d.m_PSF.RemoveNearest(d.m_PSF.GetClickPoint());
            InvalidateAll();
            // Sent and not posted, so the ribbon is brought up to date before the command returns.
            if (const IDocFrame* f = d.Services().frame)
                (void)msg::send_message(f->MainWindow(), WM_UPDATE_RIBBON_STATE, 0, 0);
            break;
        case ID_PSF_COLOUR: ChooseMarkerColour("PSF", 1308); break;
        case ID_SHAPE_FILL:
            if (IDocFrame* f = d.Services().frame) {
                if (CPrcShape* shape = f->GetShapeTool()) shape->SetFill(!shape->GetFill());
            }
            break;
        case ID_SPUIT_LEVEL_MIN:
        case ID_SPUIT_LEVEL_MAX:
            if (target) {
                // Slot 7 stands for the minimum and slot 8 for the maximum. The other of the two
                // is cleared next, so the target finds only the end that was just picked.
                SetSpuitValue(id == ID_SPUIT_LEVEL_MIN ? 7 : 8, 2);
                d.m_Spuit.Clear(id == ID_SPUIT_LEVEL_MIN ? 8 : 7);
                NotifySpuitTarget();
            } else {
                // The slot must be filled first, because ApplySlotAsLevel reads its value back
                // from there.
                SetSpuitValueByMode(id == ID_SPUIT_LEVEL_MIN ? 7 : 8);
                ApplySlotAsLevel(id == ID_SPUIT_LEVEL_MIN ? 7 : 8, id == ID_SPUIT_LEVEL_MIN);
            }
            break;
        case ID_SPUIT_STRETCH:
        case ID_SPUIT_HUE: {
            const int slot = id == ID_SPUIT_STRETCH ? 9 : 10;
            if (target) {
                SetSpuitValue(slot, 2);
                NotifySpuitTarget();
            } else {
                SetSpuitValueByMode(slot);
                ApplySlotAsLevel(slot, false);
            }
            break;
        }
        case ID_SPUIT_HANDLE:
            if (target) {
                // Uses the same slots as the level maximum: 8 is filled and 7 is cleared. The
                // difference lies in the missing else branch, since a handle has no meaning
                // without a target and the command then does nothing.
                SetSpuitValue(8, 2);
                d.m_Spuit.Clear(7);
                NotifySpuitTarget();
            }
            break;
        case ID_SPUIT_MARK_CLEAR:
            d.m_Spuit.Clear();
            if (target) NotifySpuitTarget();
            break;
        case ID_SPUIT_SIZE1:
        case ID_SPUIT_SIZE3:
        case ID_SPUIT_SIZE5: {
            const int size = id == ID_SPUIT_SIZE1 ? 1 : id == ID_SPUIT_SIZE3 ? 3 : 5;
            DocTools* tools = d.Services().tools;
            // If the shared tool exists it must get the size, because SampleSize asks it first.
            // The temporary object takes the call only when there is no tool, just as in
            // SampleSize.
            if (CPrcPixelInfo* info = tools ? tools->PixelInfo() : nullptr)
                info->SetSampleSize(size);
            else
                CPrcPixelInfo().SetSampleSize(size);
            break;
        }
        case ID_SPUIT_DRAW_COLOUR: SetSpuitValue(5, 2); break;
        case ID_SPUIT_BACK_COLOUR: SetSpuitValue(6, 2); break;
        case ID_SPUIT_MODE_DRAW_COLOUR: SetSpuitValueByMode(5); break;
        case ID_SPUIT_MODE_BACK_COLOUR: SetSpuitValueByMode(6); break;
        case ID_PIXELINFO_SETTINGS:
            if (CPrcPixelInfo* info = d.Services().tools ? d.Services().tools->PixelInfo() : nullptr)
                info->OnSettings(this);
            break;
        case ID_PIXELINFO_CLOSE_ALL: {
            IDocPrompter* p = d.Services().prompter;
            // OK and Cancel; only OK closes.
            if (p && p->MessageBox(kCloseAllPixelInfo, 0x1, 0) == 1) {
                if (CPrcPixelInfo* info = d.Services().tools ? d.Services().tools->PixelInfo() : nullptr)
                    info->CloseAll();
            }
            break;
        }
        default: break;
    }
}

// --- Messages ---

msg::LRESULT ImageView::SpuitPick(CPrcSpuit* spuit, Point client, bool onlyUndo) {
    if (!spuit) return 0;
    if (!InImageArea(client)) return 0;
    SetViewCursor(1062);
    const bool undoFilled = doc_->m_pUndoImage && doc_->m_pUndoImage->GetWidth() > 0;
    std::shared_ptr<CZylImage> image;
    if (onlyUndo) {
        // A caller that wants the undo image only gets no substitute: without a filled one the
        // pick fails. The other request falls back to the current image.
        if (!undoFilled) return 0;
        image = doc_->m_pUndoImage;
    } else {
        image = doc_->m_bSpuitFromUndo && undoFilled ? doc_->m_pUndoImage : doc_->m_pImage;
    }
    Point pixel;
    if (!image || !OnImage(client, pixel)) return 0;
    spuit->Set(*image, pixel, SampleSize(), 2, 0);
    return 1;
}

// Opens an eyedropper menu for a tool panel and returns 1 if it did so. The pixel under the
// pointer is stored first, as the commands of the menu work on it.
msg::LRESULT ImageView::SpuitMenu(int menu, Point client) {
    // The pointer must be over one of the main window's own windows.
    QWidget* main = frame_ ? static_cast<QWidget*>(frame_) : window();
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    while (under && under != main) under = under->parentWidget();
    if (!under) return 0;
    // In a mode other than pixel information the click is passed on as an ordinary right click, so
    // the user gets the menu of the active mode. The result 0 says that the eyedropper's menu was
    // not shown.
    if (CursorMode() != 15) {
        Route(WM_RBUTTONUP, client, KeyFlags());
        return 0;
    }
    Point pixel;
    if (!InImageArea(client) || !OnImage(client, pixel)) return 0;
    // Must be set before the menu opens: the chosen command reads the kind and the point through
    // SetSpuitValue.
    doc_->m_nSpuitKind = 1;
    doc_->m_ptSpuit = pixel;
    (void)ShowContextMenu(menu, client);
    return 1;
}

// Accepts either the name of an open document's image or a path to a file. Returns 0 on success
// and -1, after a message box, if nothing was found.
msg::LRESULT ImageView::SetMaskByName(const std::string& text, int use, int reverse) {
    CLumivexDoc& d = *doc_;
    // The finished selection and the old mask are removed before the search, so after a failed
    // search the document has neither.
    if (d.m_Selection.GetState() == CSelection::kStateFinished) d.m_Selection.Clear();
    d.m_Mask.DeleteMask();
    const auto notFound = [&] {
        std::string box = kFileNotFound;
        box.replace(box.find("%s"), 2, text);
        Prompt(box, 0);
        return msg::LRESULT(-1);
    };
    // A text without a directory part is taken for an open image, otherwise for a file. So
    // "dark.fit" is looked up among the documents and "C:\work\dark.fit" on the disk.
    if (CZylImageIO::GetPathName(text).empty()) {
        std::shared_ptr<CZylImage> found;
        const auto lower = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        if (CDocumentList* list = d.Services().documents) {
            for (const std::shared_ptr<CLumivexDoc>& other : list->Documents()) {
                // Upper and lower case are treated alike. The loop runs on after a match, so if
                // two documents have the same file name, the later one in the list is used.
                if (other && other->m_pImage && lower(other->m_pImage->GetOrgFileName()) == lower(text))
                    found = other->m_pImage;
            }
        }
        if (!found) return notFound();
        d.m_Mask.SetMask(d.m_pImage, found);
    } else {
        if (!CZylImageIO::IsFileExist(text)) return notFound();
        (void)d.m_Mask.SetMask(d.m_pImage.get(), text);
    }
    // Set after the mask itself, because DeleteMask and SetMask have both run by then and the two
    // flags apply to the new mask.
    d.m_Mask.SetUseMask(use);
    d.m_Mask.SetReverse(reverse);
    return 0;
}

// Answers the messages of dialogs and tool panels. The flag handled starts as true and is reset
// only for an unknown message, so the caller can tell an answer of 0 from a message that is not
// dealt with here.
msg::LRESULT ImageView::OnModeMessage(std::uint32_t message, msg::WPARAM w, msg::LPARAM l, bool& handled) {
    handled = true;
    CLumivexDoc& d = *doc_;
    // Tested before the switch, so each message of the mode table enters its mode without a case
    // of its own. It does so without the enabled test that commands go through.
    if (const CursorModeInfo* m = CursorModeOfMessage(message)) {
        EnterCursorMode(m->mode);
        return 0;
    }
    switch (message) {
        // The value w is the address of the caller's eyedropper and must stay valid during the
        // call; l holds the client point packed into one number.
        case WM_SPUIT_PICK: return SpuitPick(reinterpret_cast<CPrcSpuit*>(w), UnpackPoint(l), false);
        case WM_SPUIT_PICK_UNDO: return SpuitPick(reinterpret_cast<CPrcSpuit*>(w), UnpackPoint(l), true);
        case WM_SPUIT_MENU_LEVEL: return SpuitMenu(1164, UnpackPoint(l));
        case WM_SPUIT_MENU_BKG_SMOOTH: return SpuitMenu(1165, UnpackPoint(l));
        case WM_SPUIT_MENU_TONE_CURVE: return SpuitMenu(1166, UnpackPoint(l));
        case WM_SPUIT_MENU_SELF_FLAT: return SpuitMenu(1171, UnpackPoint(l));
        case WM_SET_SELECTION_PARAM: {
            d.m_ImageSelection.SetReverse(static_cast<int>(w));
            // A null l counts as -1 and asks for no selection mask. A radius of 0 asks for a mask
            // with the previous radius, and 2.5 for a mask with 2.5.
            const double r = l ? *reinterpret_cast<const double*>(l) : -1.0;
            if (r < 0) {
                // Only a mask made from the selection is removed here; one taken from a window or
                // a file stays.
                if (d.m_Mask.HaveSelectionMask()) d.m_Mask.DeleteMask();
            } else {
                // The mask's last radius serves when none is given; removing
                // the mask forgets it.
                const double last = d.m_Mask.GetBlurSize();
                d.m_Mask.DeleteMask();
                (void)d.m_Mask.MakeSelectionMask(d.m_pImage.get(), &d.m_ImageSelection, r > 0 ? r : last);
            }
            InvalidateAll();
            return 0;
        }
        case WM_SET_SELECTION: {
            if (d.m_Mask.HaveWindowMask() || d.m_Mask.HaveFileMask() || d.m_Mask.HaveSelectionMask())
                d.m_Mask.DeleteMask();
            // A null w selects the whole image. Otherwise w is the address of a rectangle in image
            // pixels whose right and bottom edges are exclusive: on an image of 100 x 80, a right
            // edge of 100 is accepted and 101 gives the result 1.
            if (w) {
                const Rect& r = *reinterpret_cast<const Rect*>(w);
                const int iw = d.m_pImage ? d.m_pImage->GetWidth() : 0;
                const int ih = d.m_pImage ? d.m_pImage->GetHeight() : 0;
                // A rectangle without area is refused as one off the image.
                if (r.left < 0 || r.top < 0 || r.right > iw || r.bottom > ih || r.right <= r.left || r.bottom <= r.top)
                    return 1;
                (void)d.m_Selection.SetFromRect(this, static_cast<int>(l), r);
            } else {
                d.m_Selection.SelectAll(this);
                d.m_Selection.SetShapeFlag(static_cast<int>(l));
                // The shape flag is set after SelectAll, so the image selection has to be brought
                // in line once more at the end.
                d.m_Selection.SyncImageSelection();
            }
            InvalidateAll();
            return 0;
        }
        case WM_CLEAR_SELECTION: d.m_Selection.Clear(); return 0;
        case WM_SET_MASK: {
            const auto* text = reinterpret_cast<const std::string*>(w);
            // The low 16 bits say whether to use the mask and the next 16 whether to reverse it:
            // 0x00010001 means both. WM_CHANGE_MASK packs them alike but keeps the present mask.
            return SetMaskByName(text ? *text : std::string(), static_cast<int>(l & 0xFFFF),
                                 static_cast<int>((l >> 16) & 0xFFFF));
        }
        case WM_CHANGE_MASK:
            d.m_Mask.SetUseMask(static_cast<int>(l & 0xFFFF));
            d.m_Mask.SetReverse(static_cast<int>((l >> 16) & 0xFFFF));
            return 0;
        case WM_CLEAR_MASK: d.m_Mask.DeleteMask(); return 0;
        case WM_CLEAR_BKG_RECTS: RunModeCommand(ID_BKG_CLEAR); return 0;
        case WM_GET_CURSOR_MODE: return static_cast<msg::LRESULT>(CursorMode());
        default: handled = false; return 0;
    }
}

// --- Mouse procedures ---

void ImageView::CursorSelection(std::uint32_t m, Point p, int) {
    CSelectionEx& sel = doc_->m_Selection;
    const msg::WPARAM doc = reinterpret_cast<msg::WPARAM>(doc_.get());
    switch (m) {
        case WM_LBUTTONDOWN:
            SendToPreview(WM_PRE_MOUSE_SELECTION, doc, 0);
            // The shape must be set before the press is handed on, so that the drag is drawn in
            // the right form from its first move.
            sel.SetShapeFlag(CursorMode() == 1 ? CSelection::kShapeEllipse : CSelection::kShapeBox);
            sel.OnLButtonDown(this, p, 1);
            SetViewCursor(kCursorSelectDragging);
            break;
        case WM_MOUSEMOVE:
            if (IsPressedOrDragging(sel.GetState())) sel.OnMouseMove(p);
            break;
        case WM_LBUTTONUP:
            // Still being pressed means that the pointer never began a drag: a plain click removes
            // the selection. Both outcomes are recorded, false for the removal and true for a new
            // selection.
            if (sel.GetState() == CSelection::kStatePressed) {
                sel.Cancel();
                RecordSelection(false, 0);
            } else if (sel.GetState() == CSelection::kStateDragging) {
                (void)sel.OnLButtonUp(p);
                RecordSelection(true, 0);
            }
            SendToPreview(WM_SET_MOUSE_SELECTION, doc, 0);
            SetViewCursor(kCursorSelectIdle);
            break;
        case WM_RBUTTONUP: {
            Rect r;
            // The menu depends on the place of the click: 1163 inside the selection's rectangle
            // and 1120 elsewhere. For an ellipse too, it is the surrounding rectangle that counts.
            const bool inside = sel.GetState() != CSelection::kStateNone && sel.GetViewRect(this, &r) &&
                                p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            (void)ShowContextMenu(inside ? 1163 : 1120, p);
            break;
        }
        default: break;
    }
}

// The left button acts on the press and the right one on the release. SHIFT swaps the two
// directions, so SHIFT with the right button zooms in.
void ImageView::CursorZoom(std::uint32_t m, Point p, int keys) {
    const bool shift = keys & kKeyShift;
    if (m == WM_LBUTTONDOWN) {
        if (shift)
            ZoomOut(p.x, p.y, 0);
        else
            ZoomIn(p.x, p.y, 0);
    } else if (m == WM_RBUTTONUP) {
        if (shift)
            ZoomIn(p.x, p.y, 0);
        else
            ZoomOut(p.x, p.y, 0);
    }
}

// Scrolls the image with the pointer. The start point and the centre at the press are kept in the
// document together with the view that began the drag.
void ImageView::CursorHand(std::uint32_t m, Point p, int) {
    auto& drag = doc_->m_DragScroll;
    switch (m) {
        case WM_LBUTTONDOWN:
            SetCapture();
            m_bDragging = true;
            m_ptDragLast = p;
            drag.start = p;
            drag.view = this;
            drag.centre = m_ViewInfo.m_ptCenter;
            break;
        case WM_MOUSEMOVE: {
            // A move to the same point would only cost a redraw. The test on the view keeps a
            // second view of the document from scrolling by a drag that began in another one.
            if (!m_bDragging || p == m_ptDragLast || drag.view != this) break;
            const double s = GetZoomScale(m_ViewInfo.m_nZoom);
            const auto axis = [s](int centre, int start, int now) {
                // The pointer moves in screen pixels and the centre is in image pixels, hence the
                // division by the scale. With centre 500, a start at 200, the pointer at 180 and a
                // scale of 2, the new centre is 500 + 20 / 2 = 510.
                const double v = std::trunc(centre + (start - now) / s);
                return v < 0 ? 0 : static_cast<int>(v);
            };
            // Computed from the start of the drag and not from the last move, so the fractions
            // that are cut off do not add up over many small moves.
            m_ViewInfo.SetCenter({axis(drag.centre.x, drag.start.x, p.x), axis(drag.centre.y, drag.start.y, p.y)});
            SyncScrollBars();
            viewport()->update();
            RedrawIfStale();
            RestartPreview();
            m_ptDragLast = p;
            break;
        }
        case WM_LBUTTONUP:
            ReleaseCapture();
            m_bDragging = false;
            // Resetting the record also drops the pointer to this view, so it does not outlast the
            // drag.
            drag = CLumivexDoc::DragScroll{};
            break;
        case WM_RBUTTONUP: (void)ShowContextMenu(1168, p); break;
        default: break;
    }
}

void ImageView::CursorText(std::uint32_t m, Point p, int) {
    if (m == WM_LBUTTONDOWN) {
        m_bTextDown = true;
    } else if (m == WM_LBUTTONUP && m_bTextDown) {
        // The flag ensures that a release counts only after a press in this mode. It is reset
        // before the text is drawn, so a release that arrives in the meantime does not draw again.
        m_bTextDown = false;
        Rect r;
        if (m_ViewInfo.ClientToImage(p, r)) (void)doc_->DrawText({r.left, r.top});
    } else if (m == WM_RBUTTONUP) {
        (void)ShowContextMenu(1123, p);
    }
}

// A press that never became a drag is cancelled on release and leaves no line; a real drag is
// handed to the line object to finish.
void ImageView::CursorLine(std::uint32_t m, Point p, int) {
    CDrawLine& line = doc_->m_LineDraw;
    switch (m) {
        case WM_LBUTTONDOWN: (void)line.OnLButtonDown(this, p); break;
        case WM_MOUSEMOVE:
            if (IsPressedOrDragging(line.GetState())) line.OnMouseMove(p);
            break;
        case WM_LBUTTONUP:
            if (line.GetState() == CDrawLine::kStatePressed)
                line.CancelDrag();
            else if (line.GetState() == CDrawLine::kStateDragging)
                line.OnLButtonUp(p);
            break;
        case WM_RBUTTONUP: (void)ShowContextMenu(1124, p); break;
        default: break;
    }
}

// Ellipse and rectangle share the steps but have separate selections. Only a release that reports
// a finished drag, the value 2, draws into the image.
void ImageView::CursorShape(std::uint32_t m, Point p, int, bool ellipse) {
    CSelection& sel = ellipse ? doc_->m_SelEllipse : doc_->m_SelRectangle;
    switch (m) {
        case WM_LBUTTONDOWN: sel.OnLButtonDown(this, p, 1); break;
        case WM_MOUSEMOVE: sel.OnMouseMove(p); break;
        case WM_LBUTTONUP:
            if (sel.OnLButtonUp(p) == 2) {
                if (ellipse)
                    doc_->DrawEllipse();
                else
                    doc_->DrawRectangle();
            }
            // Runs after a click and after a drag alike. It has to follow the drawing, because the
            // selection holds the shape until then.
            sel.Cancel();
            break;
        case WM_RBUTTONUP: (void)ShowContextMenu(1118, p); break;
        default: break;
    }
}

void ImageView::CursorGraph2D(std::uint32_t m, Point p, int) {
    CDrawLine& line = doc_->m_LineGraph2D;
    switch (m) {
        case WM_LBUTTONDOWN:
            // The line of the last graph stays on the image after its drag, so it is removed
            // before a new one starts.
            if (line.GetState() == CDrawLine::kStateFinished) line.Clear();
            (void)line.OnLButtonDown(this, p);
            break;
        case WM_MOUSEMOVE: line.OnMouseMove(p); break;
        case WM_LBUTTONUP:
            if (line.GetState() == CDrawLine::kStatePressed) {
                line.CancelDrag();
            } else if (line.GetState() == CDrawLine::kStateDragging) {
                Point a, b;
                line.GetPoints(a, b);
                // The ends are stored in the document first, because the command below is given
                // the document and not the points.
                doc_->m_ptGraph2DStart = a;
                doc_->m_ptGraph2DEnd = b;
                line.CancelDrag();
                line.Draw();
                // The document's command shows the profile of the line.
                (void)ExecuteDocumentCommand(*doc_, kGraph2DCommand, doc_->CommandHost());
            }
            break;
        case WM_RBUTTONUP: (void)ShowContextMenu(1126, p); break;
        default: break;
    }
}

// Unlike the shapes, the box is kept after a successful drag, so it stays visible with its graph.
// UpdateModeCommand cancels it once the graph is no longer shown for the document.
void ImageView::CursorGraph3D(std::uint32_t m, Point p, int) {
    CSelection& sel = doc_->m_SelGraph3D;
    switch (m) {
        case WM_LBUTTONDOWN:
            sel.OnLButtonDown(this, p, 0);
            SetViewCursor(kCursorSelectDragging);
            break;
        case WM_MOUSEMOVE: sel.OnMouseMove(p); break;
        case WM_LBUTTONUP: {
            const int r = sel.OnLButtonUp(p);
            Rect box;
            // The value 1 is a click without a drag and removes the box; 2 is a finished drag,
            // which also needs a valid rectangle before the graph is opened.
            if (r == 1) {
                sel.Cancel();
            } else if (r == 2 && sel.GetRect(&box)) {
                // The document's command shows the box in the 3D graph.
                (void)ExecuteDocumentCommand(*doc_, kGraph3DCommand, doc_->CommandHost());
            }
            break;
        }
        case WM_RBUTTONUP: (void)ShowContextMenu(1126, p); break;
        default: break;
    }
}

// Sets a reference point to the centroid of a dragged box. CTRL with a click replaces the drag by
// a small box around the pointer, and SHIFT selects the second point instead of the first.
void ImageView::CursorPosition(std::uint32_t m, Point p, int keys) {
    CSelection& sel = doc_->m_SelStdPt;
    switch (m) {
        case WM_LBUTTONDOWN: {
            // No dialog refuses points on its own target document; one that
            // previews it refuses them while its preview is on.
            ImageDialogCore* dlg = PreviewDialog();
            const DocTools* tools = doc_->Services().tools;
            if (dlg && dlg->GetDoc() == doc_.get() && tools && tools->RunningPreviewRefusesRefPoints()) {
                Prompt(kPreviewOnRefusesPoints, kIconInformation);
                return;
            }
            // Each new press raises the number, and a release that is still queued from an earlier
            // CTRL click then no longer matches and is ignored.
            ++positionDrag_;
            sel.OnLButtonDown(this, p, 0);
            break;
        }
        case WM_MOUSEMOVE: sel.OnMouseMove(p); break;
        case WM_LBUTTONUP: {
            if (sel.GetState() == CSelection::kStatePressed) {
                // The keys of the press and of the release are joined, so CTRL counts if it was
                // down at either moment. They must be read before Cancel ends the selection.
                const int clickKeys = sel.GetKeyFlags() | keys;
                sel.Cancel();
                if (clickKeys & kKeyCtrl) {
                    // The click becomes a 20 x 20 box about it, whose release
                    // arrives later with the click's keys.
                    ++positionDrag_;
                    // A click at (100, 50) gives a box from (90, 40) to (110, 60). The move right
                    // after the press puts the selection into the dragging state, which the queued
                    // release requires.
                    sel.OnLButtonDown(this, {p.x - 10, p.y - 10}, 0);
                    sel.OnMouseMove({p.x + 10, p.y + 10});
                    const int serial = positionDrag_;
                    const Point end{p.x + 10, p.y + 10};
                    QPointer<ImageView> self(this);
                    // The document is held weakly, so a waiting release does not keep a closed
                    // document alive; the QPointer does the same service for the view.
                    const std::weak_ptr<CLumivexDoc> weak = doc_;
                    QMetaObject::invokeMethod(
                        this,
                        [self, weak, serial, end, clickKeys] {
                            const std::shared_ptr<CLumivexDoc> doc = weak.lock();
                            if (!self || !doc || self->positionDrag_ != serial) return;
                            // The drag may have been cancelled or taken over by another view in
                            // the meantime, in which case the release must not set a point.
                            if (doc->m_SelStdPt.GetState() != CSelection::kStateDragging ||
                                doc->m_SelStdPt.GetView() != self.data())
                                return;
                            // Calls this procedure again, which now finds a drag and takes the
                            // branch below. The click's keys go along, so CTRL and SHIFT together
                            // set the second point.
                            self->CursorPosition(WM_LBUTTONUP, end, clickKeys);
                        },
                        Qt::QueuedConnection);
                }
            } else if (sel.GetState() == CSelection::kStateDragging) {
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                // Read before OnLButtonUp and again after it, since the release may change the
                // stored keys. SHIFT at the press, at the release or in the event itself leads to
                // index 1.
                const int pressKeys = sel.GetKeyFlags();
                (void)sel.OnLButtonUp(p);
                const int index = ((pressKeys | sel.GetKeyFlags() | keys) & kKeyShift) ? 1 : 0;
                InvalidateAll();
                Rect r;
                if (sel.GetRect(&r) && doc_->m_pImage) {
                    double cx = 0, cy = 0;
                    CRect box = r;
                    // The point is not the middle of the box but the centroid of what the box
                    // contains, and it keeps its fraction. A rough box around a star is therefore
                    // enough.
                    doc_->m_pImage->GetCentroid(cx, cy, &box);
                    doc_->m_pImage->SetStdPt(index, CfPoint(cx, cy));
                    InvalidateAll();
                    SendToPreview(WM_UPDATE_REF_PT, reinterpret_cast<msg::WPARAM>(doc_.get()), 0);
                }
                QGuiApplication::restoreOverrideCursor();
            }
            SetViewCursor(kCursorSelectIdle);
            break;
        }
        case WM_RBUTTONUP: (void)ShowContextMenu(1121, p); break;
        default: break;
    }
}

// Stores a dragged rectangle as background area 0, or as 1 with SHIFT. A click without a drag
// changes neither area. The box is kept as it was drawn, with no centroid taken.
void ImageView::CursorBkg(std::uint32_t m, Point p, int keys) {
    CSelection& sel = doc_->m_SelBkg;
    switch (m) {
        case WM_LBUTTONDOWN: sel.OnLButtonDown(this, p, 0); break;
        case WM_MOUSEMOVE: sel.OnMouseMove(p); break;
        case WM_LBUTTONUP:
            if (sel.GetState() == CSelection::kStatePressed) {
                sel.Cancel();
            } else if (sel.GetState() == CSelection::kStateDragging) {
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                // The keys of the press are taken before the release is handled, for the same
                // reason as in CursorPosition.
                const int pressKeys = sel.GetKeyFlags();
                (void)sel.OnLButtonUp(p);
                const int index = ((pressKeys | sel.GetKeyFlags() | keys) & kKeyShift) ? 1 : 0;
                InvalidateAll();
                Rect r;
                if (sel.GetRect(&r) && doc_->m_pImage) {
                    doc_->m_pImage->SetBkgRect(index, r);
                    SendToPreview(WM_SET_BKG_RECT, 0, 0);
                }
                QGuiApplication::restoreOverrideCursor();
            }
            SetViewCursor(kCursorSelectIdle);
            break;
        case WM_RBUTTONUP: (void)ShowContextMenu(1167, p); break;
        default: break;
    }
}

// Sets the star or the sky point from a dragged box, each with a selection of its own. Without a
// running dialog the points are accepted on any document.
void ImageView::CursorStarSky(std::uint32_t m, Point p, int, bool sky) {
    // Only the running dialog's target document takes these points.
    if (ImageDialogCore* dlg = PreviewDialog(); dlg && dlg->GetDoc() != doc_.get()) return;
    CSelection& sel = sky ? doc_->m_SelSky : doc_->m_SelStar;
    switch (m) {
        case WM_LBUTTONDOWN: sel.OnLButtonDown(this, p, 0); break;
        case WM_MOUSEMOVE: sel.OnMouseMove(p); break;
        case WM_LBUTTONUP:
            if (sel.GetState() == CSelection::kStatePressed) {
                sel.Cancel();
            } else if (sel.GetState() == CSelection::kStateDragging) {
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
                (void)sel.OnLButtonUp(p);
                InvalidateAll();
                Rect r;
                if (sel.GetRect(&r) && doc_->m_pImage) {
                    if (sky) {
                        // Half of the shorter side, at most 20: a box of 50 x 30 gives 15, and one
                        // of 60 x 80 gives 30, which is cut to 20. The circle thus never reaches
                        // beyond the box.
                        const int radius = static_cast<int>(std::min(r.Height() / 2.0, r.Width() / 2.0));
                        doc_->m_pImage->SetSkyPt({(r.left + r.right) / 2, (r.top + r.bottom) / 2},
                                                 std::min(radius, 20));
                    } else {
                        double cx = 0, cy = 0;
                        CRect box = r;
                        doc_->m_pImage->GetCentroid(cx, cy, &box);
                        // The star point is the centroid cut to whole pixels, so 12.8 becomes 12,
                        // while a reference point keeps its fraction.
                        doc_->m_pImage->SetStarPt({static_cast<int>(cx), static_cast<int>(cy)});
                        InvalidateAll();
                    }
                }
                // Posted, so the dialog starts its work after the point is stored and this
                // procedure has restored the normal cursor.
                PostToPreview(sky ? WM_LBUTTONUP_SKY_CURSOR : WM_LBUTTONUP_STAR_CURSOR);
                QGuiApplication::restoreOverrideCursor();
            }
            SetViewCursor(kCursorSelectIdle);
            break;
        case WM_RBUTTONUP: (void)ShowContextMenu(sky ? 1170 : 1169, p); break;
        default: break;
    }
}

// Acts on the release of the left button only; there is no drag and no menu.
void ImageView::CursorPickupCenter(std::uint32_t m, Point p, int, bool center) {
    if (m != WM_LBUTTONUP) return;
    CPoint& kept = center ? doc_->m_ptCenter : doc_->m_ptPickup;
    Point pixel;
    // A release off the image keeps the former point, which is then handed to the image again.
    if (OnImage(p, pixel)) kept = pixel;
    if (doc_->m_pImage) {
        if (center)
            doc_->m_pImage->SetCenterPt(kept);
        else
            doc_->m_pImage->SetPickupPt(kept);
    }
    SetViewCursor(kCursorSelectIdle);
}

// Shows the values of a clicked pixel or of a dragged rectangle and remembers which of the two it
// was, so that the eyedropper's commands can use it afterwards.
void ImageView::CursorPixelInfo(std::uint32_t m, Point p, int keys) {
    DocTools* tools = doc_->Services().tools;
    CPrcPixelInfo* info = tools ? tools->PixelInfo() : nullptr;
    Point pixel;
    switch (m) {
        case WM_MOUSEMOVE:
            if (info) info->OnMouseMove(p);
            break;
        case WM_LBUTTONDOWN:
            if (info) info->BeginPick(this, p, (keys & kKeyShift) != 0);
            SetViewCursor(kCursorSelectDragging);
            break;
        case WM_LBUTTONUP: {
            // Without the tool the result is 0, so neither of the branches below is taken and both
            // can use the tool without another test.
            const int r = info ? info->OnLButtonUp(p) : 0;
            if (r == 1) {
                info->ClearSelection();
                if (OnImage(p, pixel)) {
                    // Kept for SetSpuitValue, together with the kind: 1 says that the point is
                    // valid, 2 in the other branch that the rectangle is.
                    doc_->m_ptSpuit = pixel;
                    doc_->m_nSpuitKind = 1;
                    info->ShowPixel(doc_.get(), doc_->m_pImage.get(), pixel, info->GetSampleSize());
                }
            } else if (r == 2) {
                Rect box;
                if (info->GetSelectionRect(&box)) {
                    doc_->m_rcSpuit = box;
                    doc_->m_nSpuitKind = 2;
                    info->ShowRect(doc_.get(), doc_->m_pImage.get(), box);
                }
            }
            SetViewCursor(1062);
            break;
        }
        case WM_RBUTTONUP: {
            if (!OnImage(p, pixel)) return;
            // A right click replaces an earlier rectangle by the point under the pointer, so the
            // commands of the menu act on the place where it was opened.
            doc_->m_nSpuitKind = 1;
            doc_->m_ptSpuit = pixel;
            static const int menus[] = {1104, 1164, 1165, 1166, 1173, 1175, 1171};
            // A tool panel can ask for a menu of its own by a number from 1 to 6, which is the
            // index into the list: 3 opens 1166. Any other number opens the general menu 1104.
            const int kind = tools ? tools->SpuitMenuType() : 0;
            (void)ShowContextMenu(kind >= 1 && kind <= 6 ? menus[kind] : 1104, p);
            break;
        }
        default: break;
    }
}

// Measures along a dragged line. The line stays after the release and is removed by the next
// press, or by UpdateModeCommand when the window is no longer shown for this document.
void ImageView::CursorMeasure(std::uint32_t m, Point p, int) {
    CDrawLine& line = doc_->m_LineMeasure;
    DocTools* tools = doc_->Services().tools;
    CDlgMeasure* measure = tools ? tools->MeasureDialog() : nullptr;
    Point a, b;
    switch (m) {
        case WM_LBUTTONDOWN:
            if (line.GetState() == CDrawLine::kStateFinished) line.Clear();
            (void)line.OnLButtonDown(this, p);
            break;
        case WM_MOUSEMOVE:
            if (!IsPressedOrDragging(line.GetState())) break;
            line.OnMouseMove(p);
            // During the drag only a window that is already showing this document is updated;
            // opening it is left to the release.
            if (measure && measure->IsShownFor(doc_.get())) {
                line.GetPoints(a, b);
                measure->SetPoints(a, b);
            }
            break;
        case WM_LBUTTONUP:
            if (line.GetState() == CDrawLine::kStatePressed) {
                line.CancelDrag();
            } else if (line.GetState() == CDrawLine::kStateDragging) {
                // The line is drawn again after the drag has ended, so that it stays on the image
                // as a finished line. Its end points can still be read after that.
                line.CancelDrag();
                line.Draw();
                line.GetPoints(a, b);
                if (measure) measure->ShowFor(doc_.get(), a, b);
            }
            break;
        case WM_RBUTTONUP: (void)ShowContextMenu(1126, p); break;
        default: break;
    }
}

// Measures on the release over a pixel of the image; clicks beside the image are ignored. The
// window is shown after the click is processed, so it can include the new result.
void ImageView::CursorPhotometry(std::uint32_t m, Point p, int) {
    if (m == WM_RBUTTONUP) {
        (void)ShowContextMenu(1126, p);
        return;
    }
    if (m != WM_LBUTTONUP) return;
    Point pixel;
    if (!OnImage(p, pixel)) return;
    DocTools* tools = doc_->Services().tools;
    if (CPrcPhotometry* ph = tools ? tools->Photometry() : nullptr) {
        ph->OnClick(this, pixel, doc_->m_pImage.get());
        ph->Show(doc_.get());
        viewport()->update();
    }
}

// Keeps no pressed flag of its own: points and moves over the image go to the document, which
// holds the stroke.
void ImageView::CursorPen(std::uint32_t m, Point p, int) {
    Point pixel;
    switch (m) {
        case WM_LBUTTONDOWN:
            if (OnImage(p, pixel)) doc_->PenPoint(pixel);
            break;
        case WM_MOUSEMOVE:
            if (OnImage(p, pixel)) doc_->PenMove(pixel);
            break;
        // Not tied to a pixel, so a stroke also ends when the button is released beside the image.
        case WM_LBUTTONUP: doc_->EndPenStroke(); break;
        case WM_RBUTTONUP: (void)ShowContextMenu(1115, p); break;
        default: break;
    }
}

void ImageView::CursorPSF(std::uint32_t m, Point p, int) {
    CItfPSF& psf = doc_->m_PSF;
    Point pixel;
    switch (m) {
        case WM_MOUSEMOVE: psf.OnMouseMove(p); break;
        case WM_LBUTTONDOWN: psf.OnLButtonDown(this, p); break;
        case WM_LBUTTONUP: {
            // Read before OnLButtonUp, which may change the state. The wait cursor is set and
            // restored by this one value, so the two calls stay paired.
            const int state = psf.GetSelectionState();
            const bool drag = state == CSelection::kStateDragging;
            if (drag) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            if (state == CSelection::kStatePressed || drag) {
                (void)psf.OnLButtonUp(doc_->m_pImage.get(), p);
                if (const IDocFrame* f = doc_->Services().frame)
                    (void)msg::send_message(f->MainWindow(), WM_UPDATE_RIBBON_STATE, 0, 0);
            }
            if (drag) QGuiApplication::restoreOverrideCursor();
            SetViewCursor(1060);
            break;
        }
        case WM_RBUTTONUP:
            // ID_PSF_CLEAR_ONE looks for the entry nearest to this point, so it has to be set
            // before the menu opens. A click beside the image leaves the former point in place.
            if (OnImage(p, pixel)) psf.SetClickPoint(pixel);
            (void)ShowContextMenu(1122, p);
            break;
        default: break;
    }
}

}  // namespace lumivex
