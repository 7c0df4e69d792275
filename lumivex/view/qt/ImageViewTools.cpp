// The view's mouse entry and what the tools show: the routing of the mouse
// to the cursor modes' procedures, the hand drag while SPACE is held, the
// move and resize of the document selection by its outline (the cursors
// show the outline's hit codes, since Qt has no non-client hit test), the
// status readout, deactivation, the tools' overlay, the context menus and
// the selection commands with the clipboard record.
#include "lumivex/ContextMenus.h"
#include "lumivex/DialogRegistry.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/MainWindowMessages.h"
#include "lumivex/ModeTools.h"
#include "lumivex/WorkFlowSteps.h"
#include "qordcm/DialogMessages.h"
#include "lumivex/PixelReadout.h"
#include "lumivex/SelectionEx.h"
#include "lumivex/qt/ImageView.h"
#include "lumivex/qt/MainFrame.h"
#include "qorcim/LumivexException.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <new>

namespace lumivex {

namespace {

// The user-visible texts are UTF-8 literals. They reach the user through Prompt, which hands them
// on as std::string without conversion.
constexpr const char* kMaskForbidsSelection = "範囲選択を行うには、選択マスクを解除してください。";
constexpr const char* kNoClipboardData = "クリップボードに有効なデータがありません。";
constexpr const char* kClipboardBeyondImage = "クリップボードにある選択範囲が、画像の範囲を越えています。";
// These type flags go through Prompt to the prompter's MessageBox. The out-of-memory prompts pass
// 0 instead and so carry neither flag.
constexpr unsigned kIconInformation = 0x40;
constexpr unsigned kIconWarning = 0x30;
// An index into CursorProcedures. The SPACE drag calls this entry directly, so the frame's cursor
// mode stays as it is during the drag and needs no restoring afterwards.
constexpr int kHandMode = 3;

// Folds Qt's modifiers into the flag bits that the cursor procedures take. The bits combine, so
// SHIFT with CTRL gives kKeyShift | kKeyCtrl, and modifiers other than these three are dropped.
int KeyFlagsOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? kKeyShift : 0) | (m & Qt::ControlModifier ? kKeyCtrl : 0) |
           (m & Qt::AltModifier ? kKeyAlt : 0);
}

// The lowest byte of a Colour is red, then green, then blue: 0xFF8040 becomes red 64, green 128,
// blue 255. Bits above the lowest 24 are ignored.
QColor ColourOf(Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Builds the pen for one primitive. The pen is cosmetic, so it stays one device pixel wide under
// any painter transform, and its flat caps are what DrawOverlayLine counts on when it works out
// which end pixel is left out.
QPen PenOf(const OverlayPrimitive& p) {
    QPen pen(ColourOf(p.colour));
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // A focus frame is dotted whatever pen its primitive names.
    switch (p.kind == OverlayPrimitive::Kind::FocusFrame ? OverlayPrimitive::Pen::Dot : p.pen) {
        case OverlayPrimitive::Pen::Solid: break;
        // Dash lengths count in pen widths, which here means pixels: one on, one off. The pattern
        // below repeats after 6+2+1+2+1+2 = 14 pixels.
        case OverlayPrimitive::Pen::Dot: pen.setDashPattern({1, 1}); break;
        case OverlayPrimitive::Pen::DashDotDot: pen.setDashPattern({6, 2, 1, 2, 1, 2}); break;
    }
    return pen;
}

// A line from a toward b without b. A cosmetic flat-capped pen leaves out
// the end that lies further along the longer axis, whichever end the line
// starts at; a line toward the nearer end is drawn one step back, so that
// the left-out end is b (exactly so for straight and diagonal lines).
void DrawOverlayLine(QPainter& p, Point a, Point b) {
    // A line with equal ends has no pixel left once b is excluded, so nothing is drawn.
    const int dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    // Here b is the end further along the longer axis, so the pen leaves it out by itself and the
    // line needs no shift.
    if (alongX ? dx > 0 : dy > 0) {
        p.drawLine(a.x, a.y, b.x, b.y);
        return;
    }
    // The step back runs against the direction of travel. From (10,5) to (4,5), sx is -1 and sy is
    // 0, so the call draws (11,5) to (5,5). The pen drops the pixel at 11, and columns 10 down to
    // 5 remain: a is drawn, b is not.
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const bool straight = dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy);
    // Stepping on both axes keeps a horizontal, vertical or diagonal line on its own pixels. At
    // other slopes only the longer axis is stepped.
    const int bx = straight || alongX ? sx : 0, by = straight || !alongX ? sy : 0;
    p.drawLine(a.x - bx, a.y - by, b.x - bx, b.y - by);
}

// The range test relies on the edge and corner codes lying together between kHitLeft and
// kHitBottomRight. A code added or renumbered inside that range would start a resize in
// mousePressEvent.
bool IsMovingHit(int hit) { return hit == kHitMove || (hit >= kHitLeft && hit <= kHitBottomRight); }

}  // namespace

// One row for each selection command. In the menu text a tab sets off the shortcut, and in the
// longer text a line break separates the full sentence from the short name. The last value is true
// for exactly the ids to which IsSelectionCommandChecked can answer true, so a new checkable
// command needs both places changed. The table is built on the first call and lives until the
// program ends, so references to it stay valid.
const std::vector<SelectionCommandInfo>& SelectionCommands() {
    static const std::vector<SelectionCommandInfo> table = {
        {ID_SELECT_ALL, "すべて選択(&A)\tCtrl+A", "Ctrl+A", "画像全体を選択します。\nすべて選択", false},
        {ID_SELECT_NONE, "選択解除(&D)\tCtrl+D", "Ctrl+D", "範囲選択を解除します。\n選択解除", false},
        {ID_SELECT_EDIT, "選択範囲設定(&S)...", "", "選択範囲を設定します。\n選択範囲設定", false},
        {ID_SELECT_BORDER, "境界線表示(&H)", "",
         "選択範囲の境界線表示のオン／オフを切り替えます。\n選択範囲の境界線表示のオン/オフ", true},
        {ID_SELECT_COPY, "選択設定をコピー(&C)", "", "選択設定をクリップボードにコピーします。\n選択設定コピー", false},
        {ID_SELECT_PASTE, "選択設定を貼り付け(&V)", "",
         "クリップボードにコピーした選択設定を貼り付けます。\n選択設定貼り付け", false},
        {ID_SELECT_BLUR, "選択範囲をぼかす(&B)...", "", "選択範囲をぼかします。\n選択範囲ぼかし", true},
        {ID_SELECT_INVERT, "選択範囲を反転(&R)", "", "選択範囲を反転します。\n選択範囲反転", true},
    };
    return table;
}

// The one table shared by all views, indexed by cursor mode. It starts with empty entries and is
// returned by mutable reference so that procedures can be put in. Callers test an entry before
// calling it, since a mode may have none.
std::array<CursorProcedure, kCursorModeCount>& CursorProcedures() {
    static std::array<CursorProcedure, kCursorModeCount> table;
    return table;
}

// --- Small helpers ---

int ImageView::CursorMode() const {
    if (frame_) return frame_->GetCursorMode();
    const IDocFrame* f = doc_->Services().frame;
    return f ? f->GetCursorMode() : kCursorModeDrag;
}

// Without a prompter the message is dropped, so callers must not rely on the user having seen it.
// The answer is discarded too, which makes this fit for notices but not for questions.
void ImageView::Prompt(const std::string& text, unsigned type) const {
    if (IDocPrompter* p = doc_->Services().prompter) (void)p->MessageBox(text, type, 0);
}

// A status_ callback, when set, takes the text instead of the frame, not in addition to it. With
// neither set the text is lost silently.
void ImageView::Status(int pane, const std::string& text) const {
    if (status_) {
        status_(pane, text);
    } else if (frame_) {
        frame_->SetStatusPaneText(pane, QString::fromStdString(text));
    }
}

void ImageView::Route(std::uint32_t message, Point client, int keyFlags) {
    const int mode = CursorMode();
    // The mode comes from the frame and is checked here before it becomes an array index. An
    // unknown mode makes the mouse do nothing.
    if (mode < 0 || mode >= kCursorModeCount) return;
    // A copy: a procedure may change the table (a mode switch) while it runs.
    const CursorProcedure procedure = CursorProcedures()[std::size_t(mode)];
    if (procedure) procedure(*this, message, client, keyFlags);
}

// --- Mouse entry ---

void ImageView::mousePressEvent(QMouseEvent* e) {
    const QPoint q = e->position().toPoint();
    const Point p{q.x(), q.y()};
    const int keys = KeyFlagsOf(e->modifiers());
    // Other buttons start nothing on the press. The right button acts on its release, which
    // mouseReleaseEvent routes.
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    // Only a SPACE already held makes the press a hand drag.
    if (spaceHeld_) {
        m_bSpaceDrag = true;
        if (const CursorProcedure& hand = CursorProcedures()[kHandMode]) hand(*this, WM_LBUTTONDOWN, p, keys);
        e->accept();
        return;
    }
    // In modes 0 and 1 a press on the selection's outline moves or resizes it and never reaches
    // the mode's procedure. A press elsewhere falls through to Route.
    const int mode = CursorMode();
    if (mode == 0 || mode == 1) {
        // This must come before the hit test, which would otherwise ask a selection still bound to
        // another view.
        AdoptFinishedSelection();
        CSelection* hit = nullptr;
        int code = kHitNowhere;
        int corner = 0;
        if (doc_->HitTestSelection(p, &hit, &code, &corner) && IsMovingHit(code)) {
            // m_pModifySel points at a member of the document and owns nothing. While it is set,
            // the moves and the release belong to this change. The hit code and corner are kept
            // from the press because the later moves pass them on unchanged.
            m_pModifySel = &doc_->m_Selection;
            m_nModifyHit = code;
            m_nModifyCorner = corner;
            // If the change cannot start, the state is reset so that no later move is applied to
            // it. The press still counts as handled.
            if (!m_pModifySel->ModifyStart(p)) {
                m_pModifySel = nullptr;
                m_nModifyHit = kHitNowhere;
            }
            e->accept();
            return;
        }
    }
    Route(WM_LBUTTONDOWN, p, keys);
    QAbstractScrollArea::mousePressEvent(e);
    // The view takes every press: the drag's moves and release come back.
    e->accept();
}

void ImageView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint q = e->position().toPoint();
    const Point p{q.x(), q.y()};
    const int keys = KeyFlagsOf(e->modifiers());
    // Both flags are needed to pan. If SPACE goes up in mid-drag, further moves go to the current
    // mode, while m_bSpaceDrag stays set so that the release still reaches the hand procedure.
    if (m_bSpaceDrag && spaceHeld_) {
        if (const CursorProcedure& hand = CursorProcedures()[kHandMode]) hand(*this, WM_MOUSEMOVE, p, keys);
        return;
    }
    if (spaceHeld_) ApplyModeCursor();
    const int mode = CursorMode();
    if (mode == 0 || mode == 1) {
        Rect r;
        if (m_pModifySel) {
            // The hit code and corner from the press tell which edge or corner follows the
            // pointer. If no rectangle results, control falls through to the pixel readout below.
            m_pModifySel->ModifyMove(m_nModifyHit, p, m_nModifyCorner);
            if (m_nModifyHit != kHitNowhere && m_pModifySel->GetRect(&r)) {
                ShowSelectionStatus(p, r);
                return;
            }
        } else {
            Route(WM_MOUSEMOVE, p, keys);
            // The state is read after Route, because the procedure has just handled this move.
            // During a rubber-band drag the selection readout replaces the pixel readout; both
            // write pane 1, so only one may run for a move.
            if (doc_->m_Selection.GetState() == CSelection::kStateDragging && doc_->m_Selection.GetRect(&r)) {
                ShowSelectionStatus(p, r);
                return;
            }
            // The outline cursors are offered only while no button is down, so the shape does not
            // change in the middle of a drag.
            if (e->buttons() == Qt::NoButton) SetHitCursor(p);
        }
    } else {
        hitCursor_ = false;
        if (e->buttons() == Qt::NoButton) ApplyModeCursor();
        Route(WM_MOUSEMOVE, p, keys);
    }
    ShowPixelStatus(p);
    // The pixel-information mode shows the value under the pointer in the
    // running dialog too.
    if (mode == 15) {
        // The dialog gets screen coordinates packed into one value, while the palette's marker
        // below gets the point in client coordinates.
        const QPoint g = viewport()->mapToGlobal(q);
        PostToPreview(dcm::WM_VIEW_NCMOUSEMOVE, 1, PackPoint({g.x(), g.y()}));
        DocTools* tools = doc_->Services().tools;
        if (CBarChannelPalette* palette = tools ? tools->ChannelPalette() : nullptr)
            palette->ShowHistogramMarker(handle(), true, p);
    }
}

void ImageView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint q = e->position().toPoint();
    const Point p{q.x(), q.y()};
    const int keys = KeyFlagsOf(e->modifiers());
    // The right button is routed in every mode and before the left-button handling, so it neither
    // ends a hand drag nor a change of the outline.
    if (e->button() == Qt::RightButton) {
        Route(WM_RBUTTONUP, p, keys);
        QAbstractScrollArea::mouseReleaseEvent(e);
        e->accept();
        return;
    }
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(e);
        return;
    }
    // The hand drag ends at the release even when SPACE went up before.
    if (m_bSpaceDrag) {
        m_bSpaceDrag = false;
        if (const CursorProcedure& hand = CursorProcedures()[kHandMode]) hand(*this, WM_LBUTTONUP, p, keys);
        e->accept();
        return;
    }
    const int mode = CursorMode();
    // The press that began this change was never routed, so its release is not routed either. The
    // pointer is cleared before the step is recorded, leaving no change pending, and the return
    // keeps the release from the mode's procedure.
    if ((mode == 0 || mode == 1) && m_pModifySel) {
        m_pModifySel->ModifyEnd();
        m_pModifySel = nullptr;
        m_nModifyHit = kHitNowhere;
        RecordSelection(true, 0);
        e->accept();
        return;
    }
    Route(WM_LBUTTONUP, p, keys);
    // The running dialog reacts to the marks the release may have changed.
    if (doc_->IsPreviewDialogOpen()) SendToPreview(dcm::WM_VIEW_STATE_CHANGED, 0, 0);
    QAbstractScrollArea::mouseReleaseEvent(e);
    e->accept();
}

void ImageView::enterEvent(QEnterEvent* e) {
    ApplyModeCursor();
    QAbstractScrollArea::enterEvent(e);
}

void ImageView::leaveEvent(QEvent* e) {
    // The pointer left the view: nothing is under it any more.
    Status(1, "");
    if (CursorMode() == 15) {
        DocTools* tools = doc_->Services().tools;
        if (CBarChannelPalette* palette = tools ? tools->ChannelPalette() : nullptr)
            palette->ShowHistogramMarker(handle(), false, {});
    }
    QAbstractScrollArea::leaveEvent(e);
}

void ImageView::AdoptFinishedSelection() {
    // The outline answers in the view under the pointer: a finished
    // selection made in another view of the document works on in this one.
    CSelectionEx& sel = doc_->m_Selection;
    // Only a finished selection changes view. One still being dragged stays with the view where
    // the drag began, since its points are in that view's coordinates.
    if (sel.GetState() == CSelection::kStateFinished && sel.GetView() != this) sel.SetView(this);
}

void ImageView::SetHitCursor(Point client) {
    AdoptFinishedSelection();
    CSelection* sel = nullptr;
    int code = kHitNowhere;
    int corner = 0;
    if (!doc_->HitTestSelection(client, &sel, &code, &corner)) {
        hitCursor_ = false;
        ApplyModeCursor();
        return;
    }
    // The four-way arrow stands for a hit that is neither an edge nor a corner, such as kHitMove.
    // Opposite corners share a diagonal shape.
    Qt::CursorShape shape = Qt::SizeAllCursor;
    switch (code) {
        case kHitTop:
        case kHitBottom: shape = Qt::SizeVerCursor; break;
        case kHitLeft:
        case kHitRight: shape = Qt::SizeHorCursor; break;
        case kHitTopLeft:
        case kHitBottomRight: shape = Qt::SizeFDiagCursor; break;
        case kHitTopRight:
        case kHitBottomLeft: shape = Qt::SizeBDiagCursor; break;
        default: break;
    }
    viewport()->setCursor(shape);
    hitCursor_ = true;
}

void ImageView::FollowActivation() {
    // The view must already sit directly in a subwindow that belongs to an MDI area. Called
    // earlier, this returns without connecting, and activation is not followed.
    auto* child = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = child ? child->mdiArea() : nullptr;
    if (!area) return;
    // The signal carries null when no subwindow is active, which counts as deactivation here. With
    // this view as the connection's context, the connection ends when the view is destroyed.
    connect(area, &QMdiArea::subWindowActivated, this,
            [this, child](QMdiSubWindow* active) { OnActivateView(active != nullptr && active == child); });
    // The signal reports later changes only, so the present state is taken over once by hand.
    OnActivateView(area->activeSubWindow() == child);
}

void ImageView::OnActivateView(bool activate) {
    // Only the change from active to inactive cleans up. Repeated notices of the same state do
    // nothing beyond storing it, which matters because the signal is also sent when other
    // subwindows change places.
    const bool deactivated = active_ && !activate;
    active_ = activate;
    if (!deactivated) return;
    // A key released while another window had the focus never arrives.
    spaceHeld_ = false;
    m_bSpaceDrag = false;
    // A finished selection survives the switch to another window; only one in the middle of a drag
    // or change is cancelled.
    const auto cancel = [](CSelection& s) {
        if (s.GetState() != CSelection::kStateNone && s.GetState() != CSelection::kStateFinished) s.Cancel();
    };
    switch (CursorMode()) {
        case 0:
        case 1:
            cancel(doc_->m_Selection);
            // Without this reset, moves after the view is active again would go on changing the
            // selection although its button has long been released.
            m_pModifySel = nullptr;
            m_nModifyHit = kHitNowhere;
            break;
        case 10: cancel(doc_->m_SelStdPt); break;
        case 11: cancel(doc_->m_SelBkg); break;
        case 12: cancel(doc_->m_SelStar); break;
        case 13: cancel(doc_->m_SelSky); break;
        case 5:
            if (doc_->m_LineDraw.GetState() != CDrawLine::kStateNone) doc_->m_LineDraw.CancelDrag();
            break;
        case 8:
            if (doc_->m_LineGraph2D.GetState() != CDrawLine::kStateNone) doc_->m_LineGraph2D.CancelDrag();
            break;
        case 16:
            if (doc_->m_LineMeasure.GetState() != CDrawLine::kStateNone) doc_->m_LineMeasure.CancelDrag();
            break;
        default: break;
    }

    // The line tools end their drags in every mode, keeping the line.
    doc_->CancelLineDrags();
}

void ImageView::UpdateModifierState() {
    // A SHIFT or CTRL change reshapes a dragged rectangle at once, without
    // waiting for the next mouse move.
    const QPoint q = viewport()->mapFromGlobal(QCursor::pos());
    const Point p{q.x(), q.y()};
    Rect r;
    CSelectionEx& sel = doc_->m_Selection;
    // The last position is replayed as a move. Only the view that owns the drag does so, because p
    // is meaningful in its coordinates alone.
    if (sel.GetState() == CSelection::kStateDragging && sel.GetView() == this) {
        sel.OnMouseMove(p);
        if (sel.GetRect(&r)) ShowSelectionStatus(p, r);
    }
    for (CSelection* tool : {&doc_->m_SelRectangle, &doc_->m_SelEllipse}) {
        if (tool->GetState() == CSelection::kStateDragging && tool->GetView() == this) tool->OnMouseMove(p);
    }
}

// --- Readout ---

void ImageView::ShowPixelStatus(Point client) {
    // With no image to read, pane 1 keeps its present text.
    const std::shared_ptr<CZylImage> image = ReadoutImage(*doc_);
    if (!image) return;
    PixelReadout out;
    try {
        out = ReadPixel(*image, m_ViewInfo, client);
    } catch (const CVmMemoryAllocationError&) {
        Prompt(lumivex::NoMemoryText(), 0);
        return;
    } catch (const std::bad_alloc&) {
        Prompt(lumivex::NoMemoryText(), 0);
        return;
    }
    // The palette is updated only for a point on the image and otherwise keeps its last values.
    // The status text is written in both cases.
    if (out.onImage) {
        DocTools* tools = doc_->Services().tools;
        if (CBarChannelPalette* palette = tools ? tools->ChannelPalette() : nullptr) {
            palette->ShowPixelInfo(out.pixel, out.colour ? 1 : 0, out.step, out.raw, out.display, out.luminance,
                                   out.displayLuminance);
        }
    }
    Status(1, out.text);
}

// Without an image the size is passed as 0 by 0.
void ImageView::ShowSelectionStatus(Point client, const Rect& rect) {
    const auto& image = doc_->m_pImage;
    Status(1,
           SelectionReadout(m_ViewInfo, client, rect, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0));
}

// --- Overlay ---

void ImageView::PaintOverlay(QPainter& p) {
    // The list is painted in order, so the windows' selections added below lie over the document's
    // own marks.
    OverlayList list = doc_->BuildViewOverlay(*this);
    // The selections of the pixel-information windows picked in this view.
    if (DocTools* tools = doc_->Services().tools)
        if (const CPrcPixelInfo* info = tools->PixelInfo()) info->Draw(*this, list);
    if (list.empty()) return;
    p.save();
    // XOR marks need whole pixels; softened edges would mix colours instead of inverting them. The
    // raster operation used below works on raster paint devices, so the painter must be drawing on
    // one.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    for (const OverlayPrimitive& o : list) {
        p.setCompositionMode(o.xorMode ? QPainter::RasterOp_SourceXorDestination
                                       : QPainter::CompositionMode_SourceOver);
        p.setPen(PenOf(o));
        // A broken pen drawn without XOR gets its gaps filled with the background colour, so it
        // stays visible on an image of either brightness. The other branch must reset the mode,
        // since the painter carries it over from the previous primitive.
        if (!o.xorMode && o.pen != OverlayPrimitive::Pen::Solid) {
            p.setBackgroundMode(Qt::OpaqueMode);
            p.setBackground(ColourOf(o.background));
        } else {
            p.setBackgroundMode(Qt::TransparentMode);
        }
        switch (o.kind) {
            case OverlayPrimitive::Kind::Line:
                if (o.points.size() == 2) DrawOverlayLine(p, o.points[0], o.points[1]);
                break;
            case OverlayPrimitive::Kind::Polyline: {
                QPolygon poly;
                // An outline is closed when it has more than two points and ends where it began. A
                // box of five points is then passed as four vertices, and drawPolygon adds the
                // closing edge itself.
                const bool closed = o.points.size() > 2 && o.points.front() == o.points.back();
                for (std::size_t i = 0; i + (closed ? 1 : 0) < o.points.size(); ++i)
                    poly << QPoint(o.points[i].x, o.points[i].y);
                // A closed outline is drawn once round, so that XOR does not
                // take its first pixel back.
                if (closed)
                    p.drawPolygon(poly);
                else
                    p.drawPolyline(poly);
                break;
            }
            case OverlayPrimitive::Kind::Ellipse:
                // A one-pixel outline in Qt covers one pixel more than the rectangle's size. A box
                // with left 0 and width 10 is therefore passed with width 9 and covers columns 0
                // to 9, keeping its right and bottom edges exclusive. Empty boxes are skipped.
                if (o.box.Width() > 0 && o.box.Height() > 0)
                    p.drawEllipse(QRect(o.box.left, o.box.top, o.box.Width() - 1, o.box.Height() - 1));
                break;
            case OverlayPrimitive::Kind::FocusFrame:
                if (o.box.Width() > 0 && o.box.Height() > 0)
                    p.drawRect(QRect(o.box.left, o.box.top, o.box.Width() - 1, o.box.Height() - 1));
                break;
        }
    }
    p.restore();
}

// --- Context menus ---

QMenu* ImageView::ShowContextMenu(int resource, Point client) {
    const std::vector<MenuEntry> entries = ContextMenuEntries(resource);
    if (entries.empty()) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The function object has a spelled-out type because it calls itself for submenus. It captures
    // by reference, which is sound because it runs only before this method returns.
    std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill = [&](QMenu* m,
                                                                          const std::vector<MenuEntry>& items) {
        for (const MenuEntry& e : items) {
            switch (e.kind) {
                case MenuEntry::Kind::Separator: m->addSeparator(); break;
                case MenuEntry::Kind::Popup: fill(m->addMenu(QString::fromStdString(e.text)), e.items); break;
                case MenuEntry::Kind::Command: {
                    // The main window's own action: its routing runs the
                    // command on the active view and document.
                    if (QAction* a = frame_ ? frame_->CommandAction(e.id) : nullptr) {
                        m->addAction(a);
                        break;
                    }
                    if (IsModeViewCommand(e.id)) {
                        // The view's own command: run here, with its state.
                        QAction* own = m->addAction(QString::fromStdString(e.text));
                        own->setData(e.id);
                        own->setEnabled(IsCommandEnabled(e.id));
                        // Only a command that is on becomes checkable, so the others show no empty
                        // box. This must precede setChecked, which has no effect on an action that
                        // is not checkable.
                        own->setCheckable(IsCommandChecked(e.id));
                        own->setChecked(IsCommandChecked(e.id));
                        // The id is captured by value: e refers into the local entry list, which
                        // is gone by the time the user picks an item.
                        connect(own, &QAction::triggered, this, [this, id = e.id] { OnCommand(id); });
                        break;
                    }
                    // A command with no handler here is still listed, but greyed.
                    QAction* shown = m->addAction(QString::fromStdString(e.text));
                    shown->setData(e.id);
                    shown->setEnabled(false);
                    break;
                }
            }
        }
    };
    fill(menu, entries);
    menu->popup(viewport()->mapToGlobal(QPoint(client.x, client.y)));
    return menu;
}

// --- Recording ---

void ImageView::RecordSelection(bool selected, int kind) {
    DocTools* tools = doc_->Services().tools;
    if (IWorkFlowBar* bar = tools ? tools->WorkFlowBar() : nullptr)
        (void)RecordSelectionStep(*bar, *doc_, selected, kind);
}

// --- Selection commands ---

bool ImageView::IsSelectionCommandEnabled(int id) const {
    const IDocFrame* f = doc_->Services().frame;
    // Without a frame no panel counts as shown, so the commands are not held back on that account.
    const bool panel = f && f->IsPanelShown();
    const bool idle = doc_->IsWorkFlowIdle();
    const bool noDialog = !doc_->IsPreviewDialogOpen();
    const bool selected = doc_->m_Selection.GetState() != CSelection::kStateNone;
    switch (id) {
        case ID_SELECT_ALL:
        case ID_SELECT_EDIT: return !panel && idle;
        case ID_SELECT_NONE:
        case ID_SELECT_BORDER:
        case ID_SELECT_BLUR:
        case ID_SELECT_INVERT: return !panel && selected && idle;
        case ID_SELECT_COPY: return !panel && selected && noDialog && idle;
        case ID_SELECT_PASTE: {
            // Only the presence of the format is tested, not the content. An enabled paste can
            // therefore still be turned down with a message by PasteSelectionSettings.
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return !panel && !doc_->m_Mask.HaveWindowMask() && !doc_->m_Mask.HaveFileMask() && data &&
                   data->hasFormat(kSelectionMimeType) && noDialog && idle;
        }
        default: return false;
    }
}

bool ImageView::IsSelectionCommandChecked(int id) const {
    const bool selected = doc_->m_Selection.GetState() != CSelection::kStateNone;
    switch (id) {
        case ID_SELECT_BORDER: return m_bShowSelBorder;
        case ID_SELECT_BLUR: return selected && doc_->m_Mask.HaveSelectionMask();
        case ID_SELECT_INVERT: return selected && doc_->m_ImageSelection.GetReverse() != 0;
        default: return false;
    }
}

// Returns true when a window or file mask rules out a new selection, having already told the user.
// Callers only need to return, without a message of their own.
bool ImageView::MaskRefuses() {
    if (!doc_->m_Mask.HaveWindowMask() && !doc_->m_Mask.HaveFileMask()) return false;
    Prompt(kMaskForbidsSelection, kIconInformation);
    return true;
}

void ImageView::OnSelectionCommand(int id) {
    CSelectionEx& sel = doc_->m_Selection;
    switch (id) {
        case ID_SELECT_ALL:
            if (MaskRefuses()) return;
            sel.SelectAll(this);
            InvalidateAll();
            RecordSelection(true, 1);
            break;
        case ID_SELECT_NONE:
            if (sel.GetState() == CSelection::kStateNone) return;
            sel.Clear();
            RecordSelection(false, 0);
            break;
        case ID_SELECT_EDIT: SelectEdit(); break;
        case ID_SELECT_BLUR: SelectBlur(); break;
        case ID_SELECT_INVERT:
            // The flag is flipped before the mask is rebuilt, because MakeSelectionMask reads
            // m_ImageSelection. In the reverse order the mask would still describe the old side.
            doc_->m_ImageSelection.SetReverse(doc_->m_ImageSelection.GetReverse() ? 0 : 1);
            if (doc_->m_Mask.HaveSelectionMask())
                (void)doc_->m_Mask.MakeSelectionMask(doc_->m_pImage.get(), &doc_->m_ImageSelection, -1.0);
            InvalidateAll();
            RecordSelection(true, 0);
            break;
        case ID_SELECT_BORDER:
            m_bShowSelBorder = !m_bShowSelBorder;
            InvalidateAll();
            break;
        case ID_SELECT_COPY: CopySelectionSettings(); break;
        case ID_SELECT_PASTE: PasteSelectionSettings(); break;
        default: break;
    }
}

void ImageView::SelectEdit() {
    // The refusal comes before the dialog, so the user does not fill in values that cannot be
    // used.
    if (MaskRefuses()) return;
    auto dlg = DialogRegistry::Make<ISelectEditDialog>(ISelectEditDialog::kClassName);
    if (!dlg || !doc_->m_pImage) return;
    CSelectionEx& sel = doc_->m_Selection;
    // Starts zeroed, so that the dialog receives defined numbers even when there is no selection
    // to read.
    Rect r{};
    (void)sel.GetRect(&r);
    const DocTools* tools = doc_->Services().tools;
    dlg->Setup(r, sel.GetShapeFlag() == CSelection::kShapeEllipse, doc_->m_pImage->GetWidth(),
               doc_->m_pImage->GetHeight(), tools && tools->IsWorkFlowRecording());
    if (dlg->DoModal() != IDocumentDialog::kOk) return;
    (void)sel.SetFromRect(this, dlg->IsEllipse() ? CSelection::kShapeEllipse : CSelection::kShapeBox, dlg->GetRect());
    InvalidateAll();
    RecordSelection(true, 0);
}

void ImageView::SelectBlur() {
    auto dlg = DialogRegistry::Make<ISelectBlurDialog>(ISelectBlurDialog::kClassName);
    if (!dlg) return;
    CImageMask& mask = doc_->m_Mask;
    dlg->Setup(mask.HaveSelectionMask(), mask.HaveSelectionMask() ? mask.GetBlurSize() : 0.0);
    if (dlg->DoModal() == IDocumentDialog::kOk) {
        // The old mask goes first in either case. If the dialog's blur is off, removing it is the
        // whole job; otherwise a new one is built with the chosen radius.
        mask.DeleteMask();
        if (dlg->IsBlur() && !mask.MakeSelectionMask(doc_->m_pImage.get(), &doc_->m_ImageSelection, dlg->GetRadius()))
            Prompt(lumivex::NoMemoryText(), 0);
        InvalidateAll();
    }
    RecordSelection(true, 0);
}

void ImageView::CopySelectionSettings() {
    SelectionRecord record;
    // With no rectangle to copy, the clipboard keeps what it holds.
    if (!doc_->m_Selection.GetRect(&record.rect)) return;
    record.shape = doc_->m_Selection.GetShapeFlag();
    record.reversed = doc_->m_ImageSelection.GetReverse() ? 1 : 0;
    // -1.0 marks a selection without blur. PasteSelectionSettings builds a mask only for values
    // above 0, so the mark never reaches it as a radius.
    record.blur = doc_->m_Mask.HaveSelectionMask() ? doc_->m_Mask.GetBlurSize() : -1.0;
    const auto bytes = EncodeSelectionRecord(record);
    auto* data = new QMimeData;
    data->setData(kSelectionMimeType,
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    // The clipboard owns the data from here.
    QGuiApplication::clipboard()->setMimeData(data);
}

void ImageView::PasteSelectionSettings() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kSelectionMimeType)) {
        Prompt(kNoClipboardData, kIconWarning);
        return;
    }
    // Must stay alive through the decoding below, which is handed only a pointer into it and its
    // length.
    const QByteArray blob = data->data(kSelectionMimeType);
    // Any program can put data under the format: only a well-formed record
    // is taken.
    const std::optional<SelectionRecord> record = DecodeSelectionRecord(
        {reinterpret_cast<const std::uint8_t*>(blob.constData()), static_cast<std::size_t>(blob.size())});
    if (!record) {
        Prompt(kNoClipboardData, kIconWarning);
        return;
    }
    const auto& image = doc_->m_pImage;
    const Rect& r = record->rect;
    const int w = image ? image->GetWidth() : 0;
    const int h = image ? image->GetHeight() : 0;
    // The right and bottom edges are exclusive, hence the -1 in the corner tests: in an image 100
    // wide, right = 100 tests column 99 and passes, while 101 tests column 100 and fails. Without
    // an image w and h are 0, so every point fails and the code after the test can count on an
    // image.
    const auto inside = [w, h](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    if (!inside(r.left, r.top) || !inside(r.right - 1, r.top) || !inside(r.right - 1, r.bottom - 1) ||
        !inside(r.left, r.bottom - 1)) {
        Prompt(kClipboardBeyondImage, kIconWarning);
        return;
    }
    CSelectionEx& sel = doc_->m_Selection;
    (void)sel.SetFromRect(this, record->shape, r);
    // The reverse flag and the synchronised shape must be in place before MakeSelectionMask, which
    // builds the mask from m_ImageSelection.
    doc_->m_ImageSelection.SetReverse(record->reversed);
    sel.SyncImageSelection();
    if (record->blur > 0.0 &&
        !doc_->m_Mask.MakeSelectionMask(doc_->m_pImage.get(), &doc_->m_ImageSelection, record->blur))
        Prompt(lumivex::NoMemoryText(), 0);
    InvalidateAll();
}

}  // namespace lumivex
