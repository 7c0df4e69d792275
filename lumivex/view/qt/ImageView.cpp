/*
 * A scrollable widget that shows a document's image with margins, marks and tool overlays, and
 * turns wheel, keys, commands and messages into zoom and scroll changes. m_ViewInfo holds the
 * geometry and m_Display a bitmap rendered for the part on view; input changes the geometry,
 * SyncScrollBars copies it to the bars, and a repaint follows. At paint time the frame is fitted,
 * the geometry refreshed and the bitmap rebuilt if it no longer covers the view, before Draw
 * copies it. Changed levels are redrawn band by band from a timer, so input is handled between
 * bands.
 */
#include "lumivex/qt/ImageView.h"

#include "qordcm/Environment.h"
#include "lumivex/qt/FrameBars.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/qt/MainFrame.h"
#include "lumivex/ModeTools.h"
#include "lumivex/ViewMarks.h"
#include "lumivex/DocumentServices.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

constexpr const char* kNoMemoryForView =
    "メモリ不足で画像が表示できません。画像を保存して他のウィンドウを閉じてください。";
// Commands without a zoom code need a marker of their own, since 0 is a valid code, 2/3.
constexpr int kNoZoom = kNoZoomCode;

QColor ToQColor(Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Goes by width and height because QRect's right() is the last pixel inside, one less than Rect's
// right.
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// A child frame neither minimised nor maximised; the active one carries
// the active flag in its state besides.
bool ShownNormal(const QMdiSubWindow& child) {
    return !(child.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The display bitmap wrapped without a copy in the QImage of its format.
QImage Wrap(const DisplayBitmap& b, bool colourImage) {
    // The QImage neither copies nor owns these bytes, so b must outlive it. The cast selects the
    // constructor for a writable buffer, though Draw just reads from the image.
    auto* data = const_cast<uchar*>(b.store.data());
    const auto stride = qsizetype(b.Stride());
    switch (b.bits) {
        case 8: {
            QImage im(data, b.width, b.height, stride, QImage::Format_Indexed8);
            const ColourTable& t = colourImage ? ColorPaletteTable() : GrayPaletteTable();
            QList<QRgb> table;
            table.reserve(256);
            for (Colour c : t) table.push_back(qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
            im.setColorTable(table);
            return im;
        }
        case 16: return QImage(data, b.width, b.height, stride, QImage::Format_RGB555);
        // Both depths are read as three bytes a pixel, blue first, so a 32-bit buffer must hold
        // that layout too.
        case 24:
        case 32: return QImage(data, b.width, b.height, stride, QImage::Format_BGR888);
        // Draw recognises an unsupported depth by this null image.
        default: return {};
    }
}

}  // namespace

const std::vector<ViewCommandInfo>& ViewCommands() {
    // Built once. Rows with a zoom code go straight to SetZoom and can show a check mark; rows
    // with kNoZoom are carried out by the switch in OnCommand.
    static const std::vector<ViewCommandInfo> table = {
        {ID_ZOOM_IN, kNoZoom, "ズームイン(&I)\tCtrl++", "アクティブな画像を1段階だけ拡大して表示します。"},
        {ID_ZOOM_OUT, kNoZoom, "ズームアウト(&O)\tCtrl+-", "アクティブな画像を1段階だけ縮小して表示します。"},
        {ID_ZOOM_100, 1, "ピクセル等倍(&Q)\tCtrl+Alt+0", "アクティブな画像を等倍で表示します。"},
        {ID_ZOOM_200, 2, "200%(&D)", "アクティブな画像を200%に拡大して表示します。"},
        {ID_ZOOM_300, 3, "300%(&R)", "アクティブな画像を300%に拡大して表示します。"},
        {ID_ZOOM_400, 4, "400%(&Y)", "アクティブな画像を400%に拡大して表示します。"},
        {ID_ZOOM_66, 0, "66.7%(&H)", "アクティブな画像を66.7%縮小して表示します。"},
        {ID_ZOOM_50, -1, "50%(&F)", "アクティブな画像を50%に縮小して表示します。"},
        {ID_ZOOM_33, -2, "33.3%(&S)", "アクティブな画像を33.3%に縮小して表示します。"},
        {ID_ZOOM_25, -3, "25%(&N)", "アクティブな画像を25%に縮小して表示します。"},
        {ID_SCROLL_UP, kNoZoom, "", ""},
        {ID_SCROLL_DOWN, kNoZoom, "", ""},
        {ID_SCROLL_LEFT, kNoZoom, "", ""},
        {ID_SCROLL_RIGHT, kNoZoom, "", ""},
        {ID_SCROLL_CENTER, kNoZoom, "画像中央へスクロール(&E)\tCtrl+E",
         "スクロールして画像の中央を表示します。\n画像中央へスクロール"},
        {ID_SCROLL_TOP_LEFT, kNoZoom, "左上隅(&L)", ""},
        {ID_SCROLL_TOP_RIGHT, kNoZoom, "右上隅(&R)", ""},
        {ID_SCROLL_BOTTOM_LEFT, kNoZoom, "左下隅(&T)", ""},
        {ID_SCROLL_BOTTOM_RIGHT, kNoZoom, "右下隅(&I)", ""},
    };
    return table;
}

ChildCaptionInfo CaptionInfoOf(const CLumivexDoc& doc, int zoomCode) {
    ChildCaptionInfo info;
    info.title = doc.GetTitle();
    const auto& im = doc.m_pImage;
    // The tests run in order, so an image of three or more planes counts as colour before the
    // Bayer and honeycomb questions are asked. A missing image counts as gray.
    info.kind = im && im->GetPlanes() >= 3     ? ImageKind::Color
                : im && im->IsBayerImage()     ? ImageKind::Bayer
                : im && im->IsHoneyCombImage() ? ImageKind::Honeycomb
                                               : ImageKind::Gray;
    info.zoomScale = GetZoomScale(zoomCode);
    return info;
}

ImageView* OpenImageView(CMainFrame& frame, const std::shared_ptr<CLumivexDoc>& doc) {
    InstallCursorProcedures();
    auto* view = new ImageView(doc, &frame);
    const ChildCaptionInfo info = CaptionInfoOf(*doc, view->ViewInfo().m_nZoom);
    (void)frame.AddChildFrame(view, &info);  // the frame owns the child from here
    // The view must be in its child frame before this point, as OnInitialUpdate looks for that
    // frame to fit it. OnUpdate comes before that to supply the image size and the bitmap.
    view->FollowActivation();
    view->OnUpdate(*doc, 0);
    view->OnInitialUpdate();
    return view;
}

ImageView::ImageView(std::shared_ptr<CLumivexDoc> doc, CMainFrame* frame, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(std::move(doc)), frame_(frame) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the viewport before a paint, so Draw has to cover it itself with bitmap
    // and margins.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The readout and the outline's cursors follow the pointer without a
    // button held.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ViewMetrics m = m_ViewInfo.Metrics();
    // The geometry reserves room for the bars, so it needs the extent the current style gives
    // them.
    m.scrollBarWidth = m.scrollBarHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_ViewInfo.SetMetrics(m);
    int standard = 0;
    (void)CRegistry::Read("General", "StandardScroll", 0, &standard, CRegistry::TYPE_INT);  // default on failure
    m_nStandardScroll = standard;
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    // A zero, single-shot timeout fires on a return to the event loop; each step restarts it while
    // the preview runs, so input is served between bands.
    idle_->setInterval(0);
    connect(idle_, &QTimer::timeout, this, [this] {
        if (IdleStep() && bands_.m_bPreViewActive) idle_->start();
    });
    // Paired with RemoveView in the destructor; doc_ keeps the document alive until then.
    doc_->AddView(this);
}

ImageView::~ImageView() { doc_->RemoveView(this); }

int ImageView::ScreenBits() const {
    // A preset screenBits_ wins. Depths above 24, such as 30, count as 32, and no screen at all
    // gives 24.
    if (screenBits_) return screenBits_;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int d = s ? s->depth() : 24;
    return d > 24 ? 32 : d;
}

void ImageView::Message(const std::string& text) const {
    if (messages_) messages_(text);
}

// --- Document updates ---

void ImageView::OnInitialUpdate() {
    if (!frame_ || !frame_->Environment().IsAutoWindowSize()) return;
    auto* child = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!child || !ShownNormal(*child)) return;
    const int opened = m_ViewInfo.m_nZoom;
    // Tries to fit the frame to the image and zooms out one step after each failure. It ends when
    // the frame fits or when ZoomOut refuses because the code can go no lower.
    for (;;) {
        // FitFrame clears the flag, so each round sets it again.
        m_ViewInfo.SetFitFrame(1);
        FitFrameNow();
        if (m_ViewInfo.m_bFitFrame == 0 && lastFitted_) break;
        if (!m_ViewInfo.ZoomOut(-1, -1)) break;
    }
    // The caption was made with the zoom the view opened at.
    if (m_ViewInfo.m_nZoom != opened) RefreshTitle();
}

void ImageView::OnUpdate(CLumivexDoc& doc, msg::LPARAM /*hint*/) {
    const auto& image = doc.m_pImage;
    if (!image) return;
    const int w = image->GetWidth(), h = image->GetHeight();
    // The bitmap's area records the image size it was planned for, which reveals a change of size
    // since.
    const DisplayArea was = m_Display.Bitmap() ? m_Display.Bitmap()->where : DisplayArea{};
    const bool resized = was.imageWidth != w || was.imageHeight != h;
    if (resized || !m_bDisplayValid) {
        m_ViewInfo.SetImageSize(w, h);
        if (!image->IsValidStdCtr()) image->SetDefaultCenter();
    }
    // The bitmap holds what the view shows, so the geometry comes first.
    UpdateGeometry();
    // A bitmap that still covers the view is reused and just rendered again. The validity test
    // comes before CoversView, so Bitmap() is not dereferenced without a successful Create.
    if (resized || !m_bDisplayValid || !CoversView(*m_Display.Bitmap(), m_ViewInfo, w, h)) {
        m_bDisplayValid = m_Display.Create(PlanDisplayArea(m_ViewInfo, w, h), ScreenBits());
        if (!m_bDisplayValid) Message(kNoMemoryForView);
    }
    if (m_bDisplayValid) {
        const auto shown = doc.GetDisplayImage();
        if (!RenderInto(m_Display, shown, doc.m_nShownChannel, doc.IsShownMaskReversed(), nullptr, !m_bQuietRender))
            Message(lumivex::NoMemoryText());
    }
    viewport()->update();
}

void ImageView::MessageLater(const std::string& text) {
    // The text is copied into the lambda, and naming this as context cancels the call if the view
    // is gone by then.
    QTimer::singleShot(0, this, [this, text] { Message(text); });
}

int ImageView::RenderInto(CImageBuffer& b, const std::shared_ptr<CZylImage>& image, int channel, int invert,
                          const Rect* region, int progress) {
    // A counter, not a flag, as events handled during the render can start another one; the
    // outermost call then asks for the repaint.
    ++rendering_;
    const int ok = b.Render(image, channel, invert, region, progress);
    --rendering_;
    // A paint during the render (its progress window pumps events) drew the
    // bitmap as it was, which a scroll or zoom meanwhile may have left.
    if (rendering_ == 0 && paintedDuringRender_) {
        paintedDuringRender_ = false;
        viewport()->update();
    }
    return ok;
}

// Makes sure b holds the pixels the view needs. It returns 1 when the bitmap stays as it is, 2
// when a new one was made and rendered, and 0 when the new one could not be created.
int ImageView::Cover(CImageBuffer& b) {
    // A render under way (its progress window lets the view paint) keeps
    // its bitmap; the view is drawn again once it ends.
    if (rendering_) {
        paintedDuringRender_ = true;
        return 1;
    }
    const std::shared_ptr<DisplayBitmap> bitmap = b.Bitmap();
    const std::shared_ptr<CZylImage> from = b.GetImage();
    if (!bitmap || !from) return 1;
    const int w = from->GetWidth(), h = from->GetHeight();
    // An image in the middle of a change (an operation that lets the view
    // paint through its progress report may have it emptied) keeps the
    // bitmap it has until the document's update.
    if (w <= 0 || h <= 0) return 1;
    if (CoversView(*bitmap, m_ViewInfo, w, h)) return 1;
    if (!b.Create(PlanDisplayArea(m_ViewInfo, w, h), bitmap->bits)) return 0;
    // Draw calls this inside a paint, so there is no progress window and the failure message is
    // posted for later.
    if (!RenderInto(b, from, b.m_nChannel, b.m_bInvert, nullptr, 0)) MessageLater(lumivex::NoMemoryText());
    // What was pending is in the new bitmap too, and the whole view is drawn.
    m_rcPending = {};
    return 2;
}

// --- Geometry and scroll bars ---

void ImageView::UpdateGeometry() {
    // The widget's own size, not the viewport's: Recalc subtracts the bars itself, and the
    // viewport has already lost their room.
    m_ViewInfo.SetClientSize(width(), height());
    SyncScrollBars();
}

void ImageView::SyncScrollBars() {
    // Setting a range or value can make Qt call scrollContentsBy; the flag keeps that from feeding
    // half-updated bars back into the geometry.
    syncing_ = true;
    setHorizontalScrollBarPolicy(m_ViewInfo.m_bHScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(m_ViewInfo.m_bVScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const Rect& s = m_ViewInfo.m_rcSource;
    horizontalScrollBar()->setRange(0, std::max(m_ViewInfo.m_nHScrollMax, 0));
    horizontalScrollBar()->setValue(s.left);
    // Line steps are a tenth of the visible extent in image pixels, page steps
    // all of it.
    const double scale = m_ViewInfo.Scale();
    const int pageW = int(viewport()->width() / scale), pageH = int(viewport()->height() / scale);
    horizontalScrollBar()->setSingleStep(std::max(1, pageW / 10));
    horizontalScrollBar()->setPageStep(std::max(pageW, 1));
    verticalScrollBar()->setRange(0, std::max(m_ViewInfo.m_nVScrollMax, 0));
    verticalScrollBar()->setValue(s.top);
    verticalScrollBar()->setSingleStep(std::max(1, pageH / 10));
    verticalScrollBar()->setPageStep(std::max(pageH, 1));
    syncing_ = false;
}

// Qt reports a bar movement here. The bar's value becomes the first visible image pixel, and the
// whole viewport is repainted instead of shifting its contents.
void ImageView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    if (syncing_) return;
    const Rect& s = m_ViewInfo.m_rcSource;
    bool changed = false;
    if (horizontalScrollBar()->value() != s.left && m_ViewInfo.m_bHScroll) {
        m_ViewInfo.SetScrollPos(0, horizontalScrollBar()->value());
        changed = true;
    }
    if (verticalScrollBar()->value() != s.top && m_ViewInfo.m_bVScroll) {
        m_ViewInfo.SetScrollPos(1, verticalScrollBar()->value());
        changed = true;
    }
    if (changed) viewport()->update();
    RedrawIfStale();
    RestartPreview();
}

void ImageView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateGeometry();
    RedrawIfStale();
    RestartPreview();
}

void ImageView::FitFrameNow() {
    lastFitted_ = false;
    auto* child = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = child ? child->mdiArea() : nullptr;
    if (!child || !area) {
        // Outside an MDI area there is no frame to fit, so the request is dropped instead of being
        // tried at each paint.
        m_ViewInfo.SetFitFrame(0);
        return;
    }
    const QRect mg = area->viewport()->rect();
    const QRect fg = child->geometry();
    ViewMetrics m = m_ViewInfo.Metrics();
    // What the child frame adds around this view.
    m.frameExtraWidth = fg.width() - width();
    m.frameExtraHeight = fg.height() - height();
    m_ViewInfo.SetMetrics(m);
    const FitFrameDecision d =
        m_ViewInfo.FitFrame(ShownNormal(*child), Rect{mg.left(), mg.top(), mg.right() + 1, mg.bottom() + 1},
                            Rect{fg.left(), fg.top(), fg.right() + 1, fg.bottom() + 1});
    if (d.resize) child->resize(d.size.cx, d.size.cy);
    lastFitted_ = d.fitted;
}

// --- Painting ---

bool ImageView::viewportEvent(QEvent* e) {
    // The view covers its whole client area itself.
    if (e->type() == QEvent::Paint) {
        paintEvent(static_cast<QPaintEvent*>(e));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void ImageView::paintEvent(QPaintEvent* e) {
    if (!doc_->m_pImage) return;
    // Zooming merely sets a flag; the frame is resized here, at the next paint. That can change
    // the view size, so the geometry is refreshed before drawing.
    FitFrameNow();
    UpdateGeometry();
    // Only the rebuilt rectangle is copied, which serves a paint of that
    // rectangle alone; a paint that reaches further (updates merged with it,
    // an expose, a grab) would leave the rest unpainted, so it copies all.
    if (!IsRectEmpty(m_rcPending)) {
        const Rect pending = m_ViewInfo.ImageRectToClient(m_rcPending);
        if (!ToQRect(pending).contains(e->rect())) m_rcPending = {};
    }
    QPainter p(viewport());
    Draw(p);
    // Keeps the band redraw going if a preview is active and its timer has stopped.
    if (bands_.m_bPreViewActive && doc_->m_bLevelsChanged && !idle_->isActive()) idle_->start();
}

int ImageView::ColourSchemeBackground() const {
    if (frame_) return int(frame_->GetBackColor());
    const IDocFrame* f = doc_->Services().frame;
    return f ? int(f->GetBackColor()) : 0;
}

void ImageView::Draw(QPainter& p) {
    const auto& image = doc_->m_pImage;
    // A scroll, a zoom or a new size may have left the bitmap's rectangle.
    if (m_bDisplayValid && m_Display.Bitmap() && !Cover(m_Display)) {
        // From here on the image area is painted black until a bitmap is made again.
        m_bDisplayValid = 0;
        MessageLater(kNoMemoryForView);
    }
    if (m_bDisplayValid && m_Display.Bitmap()) {
        const DisplayBitmap& b = *m_Display.Bitmap();
        Rect src, dst;
        const Rect* region = IsRectEmpty(m_rcPending) ? nullptr : &m_rcPending;
        if (m_ViewInfo.BlitRects(region, m_ViewInfo.ImageWidth(), m_ViewInfo.ImageHeight(), src, dst)) {
            const QImage im = Wrap(b, image->GetPlanes() > 2);
            // Not a message box here: its own event loop would paint the
            // window again while this painter is active.
            if (im.isNull() && b.BytesPerPixel() != 0) MessageLater(lumivex::NoMemoryText());
            // Reduced scales blend pixels; from 1:1 up they stay sharp blocks.
            p.setRenderHint(QPainter::SmoothPixmapTransform, m_ViewInfo.m_nZoom <= 0);
            double x = 0, y = 0, w = 0, h = 0;
            // The bitmap may hold just part of the image, so the source moves from image to bitmap
            // coordinates.
            b.SourceOf(src, x, y, w, h);
            p.drawImage(QRectF(ToQRect(dst)), im, QRectF(x, y, w, h));
        }
        // The pending region serves a single paint; left set, it would make the next one copy too
        // little.
        m_rcPending = {};
    } else {
        p.fillRect(viewport()->rect(), Qt::black);
    }
    const QColor back = ToQColor(Colour(ColourSchemeBackground()));
    Rect m;
    if (m_ViewInfo.GetLeftMargin(m)) p.fillRect(ToQRect(m), back);
    if (m_ViewInfo.GetRightMargin(m)) p.fillRect(ToQRect(m), back);
    if (m_ViewInfo.GetTopMargin(m)) p.fillRect(ToQRect(m), back);
    if (m_ViewInfo.GetBottomMargin(m)) p.fillRect(ToQRect(m), back);

    MarkColours colours;
    if (frame_) {
        colours.position = frame_->MarkerColour("Position");
        colours.bkg = frame_->MarkerColour("Bkg");
        colours.sky = frame_->MarkerColour("Sky");
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    std::vector<MarkPrimitive> marks = BuildViewMarks(*image, m_ViewInfo, colours);
    // The photometry marks placed in this view.
    if (DocTools* tools = doc_->Services().tools) {
        if (const CPrcPhotometry* ph = tools->Photometry()) {
            // Appended last, so photometry marks are painted over the others.
            std::vector<MarkPrimitive> more = ph->Draw(this, m_ViewInfo);
            marks.insert(marks.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
    }
    for (const MarkPrimitive& mk : marks) {
        const QColor c = ToQColor(mk.colour);
        p.setPen(QPen(c, 1));
        p.setBrush(mk.filled ? QBrush(c) : QBrush(Qt::NoBrush));
        switch (mk.kind) {
            case MarkPrimitive::Kind::Line: {
                // A mark's line stops before its last point; QPainter covers
                // both ends, so straight and diagonal strokes end one early.
                const Point a = mk.points[0], b = mk.points[1];
                const int dx = b.x - a.x, dy = b.y - a.y;
                const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
                if (dx == 0 && dy == 0) break;
                // A stroke from (0, 0) to (5, 5) ends at (4, 4). Other slopes keep their end
                // point, since one step back on both axes would change their direction.
                if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))
                    p.drawLine(a.x, a.y, b.x - sx, b.y - sy);
                else
                    p.drawLine(a.x, a.y, b.x, b.y);
                break;
            }
            case MarkPrimitive::Kind::Ellipse:
                // With a one-pixel pen QPainter's outline reaches one pixel beyond the given size,
                // so a 17-pixel box is passed as 16.
                p.drawEllipse(QRect(mk.box.left, mk.box.top, mk.box.Width() - 1, mk.box.Height() - 1));
                break;
            case MarkPrimitive::Kind::Polygon: {
                QPolygon poly;
                for (const Point& q : mk.points) poly << QPoint(q.x, q.y);
                p.drawPolygon(poly);
                break;
            }
        }
    }
    // Comes last, so the overlay lies on top of image, margins and marks.
    PaintOverlay(p);
}

void ImageView::InvalidateImageRect(const Rect& r) { viewport()->update(ToQRect(r)); }

// --- What the view tools reach ---

Rect ImageView::GetClientRect() const { return {0, 0, viewport()->width(), viewport()->height()}; }

void ImageView::InvalidateClientRect(const Rect& r) {
    if (!IsRectEmpty(r)) viewport()->update(ToQRect(r));
}

void ImageView::InvalidateAll() { viewport()->update(); }

void ImageView::SetCapture() {
    // A press already grabs the mouse for the widget under it; an explicit
    // grab is needed only when a tool starts without one (a command).
    captured_ = true;
    if (QWidget::mouseGrabber() == nullptr && QGuiApplication::mouseButtons() == Qt::NoButton && isVisible())
        viewport()->grabMouse();
}

void ImageView::ReleaseCapture() {
    captured_ = false;
    // Leaves another widget's grab in place.
    if (QWidget::mouseGrabber() == viewport()) viewport()->releaseMouse();
}

int ImageView::KeyFlags() const {
    // The modifiers of this moment, not of the last event: a tool samples
    // them at a press and again at the release.
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    // Bits: 1 for Shift, 2 for Ctrl, 4 for Alt.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int ImageView::SizingFrameWidth() const {
    return style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
}

bool ImageView::AnyCapture() const {
    const QWidget* grabber = QWidget::mouseGrabber();
    // True for a tool's capture here or for a grab by another widget.
    return captured_ || (grabber != nullptr && grabber != viewport());
}

// --- Regions and bands ---

void ImageView::UpdateRegion(const Rect* region) {
    const auto shown = doc_->GetDisplayImage();
    if (!doc_->m_pImage || !shown) return;
    // Renders the changed image pixels into the bitmap; the code below then asks for a repaint of
    // their place. A null region stands for the whole image, rendered with progress.
    if (m_bDisplayValid &&
        !RenderInto(m_Display, shown, doc_->m_nShownChannel, doc_->IsShownMaskReversed(), region, region ? 0 : 1))
        Message(lumivex::NoMemoryText());
    Rect a, b;
    if (region && m_ViewInfo.ImageToClient({region->left, region->top}, a) &&
        m_ViewInfo.ImageToClient({region->right - 1, region->bottom - 1}, b)) {
        // Set only when both corner pixels are on view; Draw then copies this region alone.
        // Otherwise the whole viewport is repainted.
        m_rcPending = *region;
        viewport()->update(QRect(a.left, a.top, b.right - a.left, b.bottom - a.top));
    } else {
        viewport()->update();
    }
}

Rect ImageView::ProcessingRect() const {
    const auto& im = doc_->m_pImage;
    // Callers check first that there is an image. The selection counts when GetRect yields one, it
    // is not reversed and there is no selection mask; otherwise the whole image is meant. The min
    // and max below put swapped corners in order.
    Rect r{0, 0, im->GetWidth(), im->GetHeight()};
    CRect sel;
    if (doc_->m_Selection.GetRect(&sel) && !doc_->m_ImageSelection.GetReverse() && !doc_->m_Mask.HaveSelectionMask())
        r = sel;
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

msg::LRESULT ImageView::IdleStep() {
    if (!bands_.m_bPreViewActive || bands_.m_bPreViewBusy) return 0;
    // Guards against a nested call: a timer event or message handled during the band gets 0 at
    // once.
    bands_.m_bPreViewBusy = 1;
    const auto& im = doc_->m_pImage;
    Rect band{};
    const Size size{im ? im->GetWidth() : 0, im ? im->GetHeight() : 0};
    const int more = bands_.Next(m_ViewInfo.m_rcSource, size, band);
    if (im) {
        // Bands outside the processing rectangle are stepped over without rendering.
        const Rect r = Intersect(band, ProcessingRect());
        if (!IsRectEmpty(r)) UpdateRegion(&r);
    }
    if (!more) {
        bands_.m_bPreViewActive = 0;
        // The flag is dropped only when the whole image was on view. In a scrolled view it stays
        // set, so RedrawIfStale redraws what a later scroll brings in.
        if (m_ViewInfo.m_rcSource == m_ViewInfo.m_rcImage) doc_->m_bLevelsChanged = 0;
    }
    bands_.m_bPreViewBusy = 0;
    return 1;
}

void ImageView::RedrawIfStale() {
    // Called after scrolling, resizing and zooming out; WM_REDRAW_BEGIN restarts the bands for the
    // new visible rectangle.
    if (doc_->m_bLevelsChanged) (void)on_message(WM_REDRAW_BEGIN, 40, 0);
}

void ImageView::RestartPreview() {
    // The preview dialogs restart themselves through their own hook; a view
    // without a running preview has nothing to restart.
}

// --- Zoom ---

void ImageView::RefreshTitle() {
    if (auto* child = qobject_cast<CChildFrame*>(parentWidget())) {
        const ChildCaptionInfo info = CaptionInfoOf(*doc_, m_ViewInfo.m_nZoom);
        child->UpdateFrameTitle(&info);
    }
    // Emitted for a view without a child frame too.
    emit zoomChanged(m_ViewInfo.m_nZoom);
}

void ImageView::AfterZoom(bool changed, bool fit) {
    if (!changed) return;
    RefreshTitle();
    // Overrides the request that FinishZoom made; without fit the frame keeps its size at the next
    // paint.
    m_ViewInfo.SetFitFrame(fit ? 1 : 0);
    SyncScrollBars();
    viewport()->update();
}

void ImageView::ZoomIn(int x, int y, int bFit) { AfterZoom(m_ViewInfo.ZoomIn(x, y), bFit != 0); }

void ImageView::ZoomOut(int x, int y, int bFit) {
    AfterZoom(m_ViewInfo.ZoomOut(x, y), bFit != 0);
    RedrawIfStale();
    RestartPreview();
}

void ImageView::SetZoom(int code) {
    AfterZoom(m_ViewInfo.SetZoom(code), true);
    RedrawIfStale();
    RestartPreview();
}

void ImageView::CentreOn(Point image) {
    m_ViewInfo.SetCenter(image);
    SyncScrollBars();
    viewport()->update();
    RedrawIfStale();
}

// --- Commands ---

void ImageView::OnCommand(int id) {
    // Mode commands go to their handler before the general enabled test. Selection and zoom
    // commands are looked up in their tables, and the switch takes the rest.
    if (IsModeViewCommand(id)) return OnModeCommand(id);
    if (!IsCommandEnabled(id)) return;
    for (const SelectionCommandInfo& c : SelectionCommands()) {
        if (c.id == id) return OnSelectionCommand(id);
    }
    for (const ViewCommandInfo& c : ViewCommands()) {
        if (c.id == id && c.zoomCode != kNoZoom) {
            SetZoom(c.zoomCode);
            return;
        }
    }
    switch (id) {
        case ID_ZOOM_IN: ZoomIn(-1, -1, 1); break;
        case ID_ZOOM_OUT: ZoomOut(-1, -1, 1); break;
        // The numbers passed are the directions WM_VIEW_SCROLL expects: 1 left, 2 right, 4 up, 8
        // down. That handler moves by a tenth of the visible extent.
        case ID_SCROLL_UP:
        case ID_SCROLL_DOWN:
        case ID_SCROLL_LEFT:
        case ID_SCROLL_RIGHT:
            (void)on_message(WM_VIEW_SCROLL,
                             id == ID_SCROLL_UP     ? 4
                             : id == ID_SCROLL_DOWN ? 8
                             : id == ID_SCROLL_LEFT ? 1
                                                    : 2,
                             0);
            RestartPreview();
            break;
        case ID_SCROLL_CENTER: m_ViewInfo.Center(); break;
        case ID_SCROLL_TOP_LEFT: m_ViewInfo.ScrollToTopLeft(); break;
        case ID_SCROLL_TOP_RIGHT: m_ViewInfo.ScrollToTopRight(); break;
        case ID_SCROLL_BOTTOM_LEFT: m_ViewInfo.ScrollToBottomLeft(); break;
        case ID_SCROLL_BOTTOM_RIGHT: m_ViewInfo.ScrollToBottomRight(); break;
        // An unknown id leaves without a repaint.
        default: return;
    }
    SyncScrollBars();
    viewport()->update();
}

bool ImageView::IsCommandEnabled(int id) const {
    if (IsModeViewCommand(id)) return IsModeCommandEnabled(id);
    const IDocFrame* f = doc_->Services().frame;
    const bool panel = f && f->IsPanelShown();
    for (const SelectionCommandInfo& c : SelectionCommands()) {
        if (c.id == id) return IsSelectionCommandEnabled(id);
    }
    // Relies on the four scroll ids being consecutive from ID_SCROLL_UP to ID_SCROLL_RIGHT. These
    // stay available while the panel is shown; centring, zooming and the corner jumps do not.
    if (id >= ID_SCROLL_UP && id <= ID_SCROLL_RIGHT) return true;
    if (id == ID_SCROLL_CENTER) return !panel && !m_ViewInfo.IsCentered();
    return !panel;
}

bool ImageView::IsCommandChecked(int id) const {
    if (IsModeViewCommand(id)) return IsModeCommandChecked(id);
    for (const SelectionCommandInfo& c : SelectionCommands()) {
        if (c.id == id) return IsSelectionCommandChecked(id);
    }
    // The kNoZoom test keeps commands without a code from matching.
    for (const ViewCommandInfo& c : ViewCommands())
        if (c.id == id) return c.zoomCode != kNoZoom && c.zoomCode == m_ViewInfo.m_nZoom;
    return false;
}

// --- Wheel and keys ---

void ImageView::ScrollStep(int direction) { (void)on_message(WM_VIEW_SCROLL, msg::WPARAM(direction), 0); }

void ImageView::wheelEvent(QWheelEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    const QPoint d = e->angleDelta();
    e->accept();
    // One step per classic notch (120 units): high-resolution wheels and
    // touchpads send many small deltas per notch. A change of direction
    // starts counting again.
    auto steps = [](int& sum, int delta) {
        // Deltas of 50, 50 and 50 sum to 150: one step on the third, with 30 carried over.
        if (delta == 0) return 0;
        if ((sum > 0 && delta < 0) || (sum < 0 && delta > 0)) sum = 0;
        sum += delta;
        const int n = sum / 120;
        sum -= n * 120;
        return n;
    };
    if (d.y() != 0) {
        // SHIFT turns some wheels horizontal; the vertical delta decides.
        const int n = steps(wheelSum_, d.y());
        // With m_nStandardScroll 0 the wheel zooms and holding space makes it scroll; otherwise it
        // scrolls and Ctrl makes it zoom.
        const bool zoom = (m_nStandardScroll == 0 && !spaceHeld_) || (m_nStandardScroll != 0 && ctrl);
        const QPoint at = e->position().toPoint();
        // Each step passes the pointer position again, so ZoomAround can hold the image point
        // under it through several notches.
        for (int i = 0; i < std::abs(n); ++i) {
            if (zoom) {
                if (n > 0)
                    ZoomIn(at.x(), at.y(), 1);
                else
                    ZoomOut(at.x(), at.y(), 1);
            } else if (shift) {
                OnCommand(n > 0 ? ID_SCROLL_RIGHT : ID_SCROLL_LEFT);
            } else {
                OnCommand(n > 0 ? ID_SCROLL_UP : ID_SCROLL_DOWN);
            }
        }
    } else if (d.x() != 0) {
        // Counted even when the movement is then ignored, as horizontal wheels do nothing in
        // zooming mode unless space is held.
        const int n = steps(hwheelSum_, d.x());
        if (m_nStandardScroll != 0 || spaceHeld_)
            for (int i = 0; i < std::abs(n); ++i) OnCommand(n > 0 ? ID_SCROLL_RIGHT : ID_SCROLL_LEFT);
    }
}

void ImageView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control) UpdateModifierState();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier, shift = mods & Qt::ShiftModifier;
    switch (e->key()) {
        case Qt::Key_Space:
            // Auto-repeat sends further presses while the key is down; just the first sets the
            // state, but the repeats are swallowed as well.
            if (!e->isAutoRepeat()) {
                spaceHeld_ = true;
                ApplyModeCursor();
            }
            return;
        case Qt::Key_PageUp: OnCommand(shift ? ID_SCROLL_RIGHT : ID_SCROLL_UP); return;
        case Qt::Key_PageDown: OnCommand(shift ? ID_SCROLL_LEFT : ID_SCROLL_DOWN); return;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            // The main keyboard's plus key carries "=" unshifted; the
            // keypad's is Key_Plus itself.
            if (ctrl) return OnCommand(ID_ZOOM_IN);
            break;
        case Qt::Key_Minus:
            if (ctrl) return OnCommand(ID_ZOOM_OUT);
            break;
        case Qt::Key_0:
            if (ctrl && alt) return OnCommand(ID_ZOOM_100);
            break;
        case Qt::Key_E:
            if (ctrl) return OnCommand(ID_SCROLL_CENTER);
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Ctrl with Alt is tested first, as the plain Ctrl test below would match it too.
            if (ctrl && alt) return OnCommand(e->key() == Qt::Key_Up ? ID_ZOOM_IN : ID_ZOOM_OUT);
            if (ctrl) return OnCommand(e->key() == Qt::Key_Up ? ID_SCROLL_UP : ID_SCROLL_DOWN);
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (ctrl) return OnCommand(e->key() == Qt::Key_Left ? ID_SCROLL_LEFT : ID_SCROLL_RIGHT);
            break;
        default: break;
    }
    // Keys left over go to Qt, whose arrow handling moves the scroll bars and so ends in
    // scrollContentsBy.
    QAbstractScrollArea::keyPressEvent(e);
}

void ImageView::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control) UpdateModifierState();
    // Auto-repeat also reports releases while the key is still held; they must not end the space
    // state.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        spaceHeld_ = false;
        ApplyModeCursor();
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(e);
}

void ImageView::focusOutEvent(QFocusEvent* e) {
    // A release that happens elsewhere never reaches the view.
    spaceHeld_ = false;
    QAbstractScrollArea::focusOutEvent(e);
}

// --- Messages ---

msg::LRESULT ImageView::Blink(int code, msg::LPARAM l) {
    // Keeps a row of rendered snapshots. Codes 3 and 6 add one, 5 shows one without replacing the
    // display for good, 7 makes one the display, and 4, 8 and 9 drop them. A result of 1 reports a
    // refusal or failure; unknown codes give 0.
    const auto& im = doc_->m_pImage;
    auto make = [&](const std::shared_ptr<CZylImage>& from) -> std::unique_ptr<CImageBuffer> {
        auto b = std::make_unique<CImageBuffer>();
        if (!from || !b->Create(PlanDisplayArea(m_ViewInfo, from->GetWidth(), from->GetHeight()), ScreenBits())) {
            Message(kNoMemoryForView);
            return nullptr;
        }
        // A failed render still returns the buffer; a missing image or a failed Create gives null.
        if (!RenderInto(*b, from, 0, 0, nullptr, 1)) Message(lumivex::NoMemoryText());
        return b;
    };
    switch (code) {
        case 3: {
            if (l < 0) return 1;
            // Slot 0 starts a new sequence.
            if (l == 0) m_arrBlink.clear();
            // The comparator writes every frame into the document's image in
            // turn: a snapshot drawn again for a scroll or zoom beyond its
            // bitmap must draw its own pixels, so it keeps a copy of them
            // (in the swap file, as it is only read back).
            std::shared_ptr<CZylImage> own;
            if (im) own = im->Clone({}, CVmImage::Residence::SwapFile);
            if (!own) {
                Message(kNoMemoryForView);
                return 1;
            }
            auto b = make(own);
            if (!b) return 1;
            // Growing can leave empty slots between, which is why codes 5 and 7 test the slot
            // itself.
            if (std::size_t(l) >= m_arrBlink.size()) m_arrBlink.resize(std::size_t(l) + 1);
            m_arrBlink[std::size_t(l)] = std::move(b);
            return 0;
        }
        case 4:
        case 8:
        case 9:
            while (!m_arrBlink.empty()) m_arrBlink.pop_back();
            return 0;
        case 5: {
            // An index outside the array (or a slot never filled) changes nothing.
            if (l < 0 || std::size_t(l) >= m_arrBlink.size() || !m_arrBlink[std::size_t(l)]) return 1;
            CImageBuffer& b = *m_arrBlink[std::size_t(l)];
            Rect src, dst;
            if (b.Bitmap() &&
                m_ViewInfo.BlitRects(nullptr, m_ViewInfo.ImageWidth(), m_ViewInfo.ImageHeight(), src, dst)) {
                // Shown at once, as a direct copy to the window would be; a
                // snapshot rendered anew for the view's geometry keeps that
                // bitmap for the next time.
                CImageBuffer keep = m_Display;
                const int valid = m_bDisplayValid;
                m_Display = b;
                // repaint() draws before it returns, so the snapshot has to be m_Display just for
                // this call. Draw may clear m_bDisplayValid when Cover fails, so that is restored
                // as well.
                viewport()->repaint();
                b = m_Display;
                m_Display = keep;
                m_bDisplayValid = valid;
            }
            return 0;
        }
        case 6: {
            // l carries a pointer to the caller's shared_ptr, which must stay alive for this call.
            const auto* p = reinterpret_cast<const std::shared_ptr<CZylImage>*>(l);
            if (!p) return 1;
            auto b = make(*p);
            if (!b) return 1;
            m_arrBlink.push_back(std::move(b));
            return 0;
        }
        case 7: {
            if (l < 0 || std::size_t(l) >= m_arrBlink.size() || !m_arrBlink[std::size_t(l)]) return 1;
            m_Display = *m_arrBlink[std::size_t(l)];
            m_bDisplayValid = 1;
            const int covered = Cover(m_Display);
            // 2 means Cover has already rendered a new bitmap; 1 means the kept one still needs
            // rendering here.
            if (covered == 0) {
                m_bDisplayValid = 0;
                Message(kNoMemoryForView);
            } else if (covered == 1 && !RenderInto(m_Display, m_Display.GetImage(), m_Display.m_nChannel,
                                                   m_Display.m_bInvert, nullptr, 1)) {
                Message(lumivex::NoMemoryText());
            }
            viewport()->update();
            return 0;
        }
        default: return 0;
    }
}

// w and l are plain numbers for some messages and pointers for others, and several queries write
// their answer through w. A caller must pass exactly what the message expects, as the casts check
// nothing.
msg::LRESULT ImageView::on_message(std::uint32_t message, msg::WPARAM w, msg::LPARAM l) {
    const auto& im = doc_->m_pImage;
    switch (message) {
        case WM_PAINT: viewport()->update(); return 0;
        case WM_VIEW_PALETTE:
            if (ScreenBits() <= 8) viewport()->update();
            return 0;
        case WM_UPDATE_PREVIEW:
            if (!im) return 0;
            // A null w means the whole image.
            UpdateRegion(reinterpret_cast<const Rect*>(w));
            return 0;
        case WM_REDRAW_BEGIN:
            bands_.Begin(int(w), int(l), m_ViewInfo.m_rcSource, im ? Size{im->GetWidth(), im->GetHeight()} : Size{},
                         m_ViewInfo.m_nZoom);
            if (bands_.m_bPreViewActive && doc_->m_bLevelsChanged && !idle_->isActive()) idle_->start();
            return 0;
        case WM_REDRAW_NEXT_BAND: {
            // Without a rectangle the step is still taken, just not reported.
            auto* r = reinterpret_cast<Rect*>(w);
            Rect dummy;
            return bands_.Next(m_ViewInfo.m_rcSource, im ? Size{im->GetWidth(), im->GetHeight()} : Size{},
                               r ? *r : dummy);
        }
        case WM_GET_DOC_IMAGE:
            // A bare pointer that lasts while the image has an owner; WM_GET_DOC_IMAGE_SHARED
            // hands out a share instead.
            if (w) *reinterpret_cast<CZylImage**>(w) = im.get();
            return 0;
        case WM_GET_SELECTION_RECT:
            if (im && w) *reinterpret_cast<Rect*>(w) = ProcessingRect();
            return 0;
        case WM_VIEW_ZOOM:
            if (w == 1) ZoomIn(-1, -1, 1);
            if (w == 2) ZoomOut(-1, -1, 1);
            return 0;
        case WM_VIEW_SCROLL: {
            const bool horizontal = w == 1 || w == 2;
            if (w == 1 || w == 2 || w == 4 || w == 8) {
                const double s = m_ViewInfo.Scale();
                const int extent = horizontal ? viewport()->width() : viewport()->height();
                // Same line step as in SyncScrollBars: 600 screen pixels at zoom 2 give 300 / 10 =
                // 30.
                const int step = std::max(1, int(extent / s) / 10);
                const int bar = horizontal ? 0 : 1;
                const bool has = horizontal ? m_ViewInfo.m_bHScroll : m_ViewInfo.m_bVScroll;
                const int pos = horizontal ? m_ViewInfo.m_rcSource.left : m_ViewInfo.m_rcSource.top;
                const int max = horizontal ? m_ViewInfo.m_nHScrollMax : m_ViewInfo.m_nVScrollMax;
                // Clamped, so a step near the end stops there; an unchanged position skips the
                // geometry update.
                const int next = std::clamp(pos + ((w == 1 || w == 4) ? -step : step), 0, std::max(max, 0));
                if (has && next != pos) {
                    m_ViewInfo.SetScrollPos(bar, next);
                    SyncScrollBars();
                    viewport()->update();
                }
            }
            viewport()->update();
            RedrawIfStale();
            return 0;
        }
        case WM_LEVEL_PERCENT: {
            if (!im) return 0;
            // 2 leaves the levels alone but still marks them changed and restarts the bands.
            if (w != 2) {
                // The base values travel in a local copy and are stored back, so they carry over
                // to the next message.
                LevelBase base{doc_->m_dLevelBaseMin, doc_->m_dLevelBaseMax, doc_->m_bLevelBaseInvalid};
                (void)ApplyLevelPercent(*im, doc_->m_pUndoImage.get(), base, int(w), int(l));  // 2 is excluded above
                doc_->m_dLevelBaseMin = base.min;
                doc_->m_dLevelBaseMax = base.max;
                doc_->m_bLevelBaseInvalid = base.invalid;
            }
            doc_->m_bLevelsChanged = 1;
            return on_message(WM_REDRAW_BEGIN, 40, 0);
        }
        case WM_IDLE_REDRAW: return IdleStep();
        case WM_BLINK_BUFFER: return Blink(int(w), l);
        case WM_GET_READ_PARAM:
            if (w) *reinterpret_cast<CReadParam**>(w) = &doc_->m_ReadParam;
            return 0;
        case WM_SET_DOC_IMAGE: {
            const auto* p = reinterpret_cast<const std::shared_ptr<CZylImage>*>(w);
            if (p) {
                // Takes its own share first: p may point at m_pImage itself, and the reset would
                // then empty it before SetImage.
                const std::shared_ptr<CZylImage> keep = *p;
                doc_->m_pImage.reset();
                doc_->SetImage(keep);
                doc_->ApplyMonitorGamma();
            }
            return 0;
        }
        case WM_SET_READ_PARAM:
            if (w) doc_->m_ReadParam = *reinterpret_cast<const CReadParam*>(w);
            return 0;
        case WM_RENDER_DISPLAY:
            if (im && m_bDisplayValid &&
                !RenderInto(m_Display, doc_->GetDisplayImage(), doc_->m_nShownChannel, doc_->IsShownMaskReversed(),
                            nullptr, 0))
                Message(lumivex::NoMemoryText());
            viewport()->update();
            return 0;
        case WM_GET_VISIBLE_RECT:
            if (w) {
                const Rect& s = m_ViewInfo.m_rcSource;
                *reinterpret_cast<Rect*>(w) = {std::min(s.left, s.right), std::min(s.top, s.bottom),
                                               std::max(s.left, s.right), std::max(s.top, s.bottom)};
            }
            return 0;
        case WM_GET_DOC_IMAGE_SHARED:
            if (w) *reinterpret_cast<std::shared_ptr<CZylImage>*>(w) = im;
            return 0;
        case WM_RENDER_QUIET:
            // 2 turns quiet rendering on and 4 turns it off; OnUpdate reads it to leave out the
            // progress report.
            if (w == 2) m_bQuietRender = 1;
            if (w == 4) m_bQuietRender = 0;
            return 0;
        case WM_GET_ALLOCATION_POLICY: return im ? msg::LRESULT(im->GetAllocationPolicy()) : 0;
        case WM_IMAGE_SIZE_CHANGED:
            // Changes the geometry without asking for a repaint; a later paint lets Cover make a
            // bitmap that fits.
            if (im) m_ViewInfo.SetImageSize(im->GetWidth(), im->GetHeight());
            return 0;
        default: {
            bool handled = false;
            // Other messages go to the mode handler, whose result counts only if it set handled.
            const msg::LRESULT r = OnModeMessage(message, w, l, handled);
            return handled ? r : 0;
        }
    }
}

}  // namespace lumivex
