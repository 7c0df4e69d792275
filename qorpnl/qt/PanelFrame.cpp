// The panel frame base and the host over the main window's central area.
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/StoredHistory.h"
#include "qorcst/CommonFile.h"
#include "qordcm/qt/DlgProgress.h"
#include "qordcm/qt/QorImageView.h"
#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorpnl/qt/PanelRawDevFile.h"
#include "qorpnl/qt/Panels.h"
#include "qorpnl/qt/ProcPanel.h"
#include "qorpnl/qt/RawDevCtrl.h"
#include "qorpnl/qt/RawDevSettingsDialogs.h"
#include "qorreg/Registry.h"

namespace lumivex::pnl {

namespace {

// Height in pixels of the strip along the top of the file pane that drags its height. DoLayout
// starts the file list this far down so the list does not cover the strip, and both mouse handlers
// test against the same value.
constexpr int kSplitterBand = 4;

// The index ties everything together: caption i, ToolIcon(i) and the click handler of buttons_[i]
// must stay in the same order.
const char* const kButtonTexts[6] = {"拡大",           "縮小",     "ピクセル等倍",
                                     "画像全体を表示", "画像中央", "元画像を並べて表示"};

// The tool column's buttons are narrower than their captions: each shows
// an icon of its command, its caption as the tip (the icons 1100 to 1105 of
// the column's table).
constexpr int kToolIconSize = 20;

// Paints the icon at run time on a transparent square, so no image file is needed. An index other
// than 0 to 4 gets the two frames of the default branch.
QIcon ToolIcon(int index) {
    const int s = kToolIconSize;
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xC4, 0xC4, 0xC4);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    switch (index) {
        case 0:    // zoom in: a lens with a plus
        case 1: {  // zoom out: a lens with a minus
            p.drawEllipse(QRectF(2, 2, 11, 11));
            // The handle takes a thicker, round-ended pen; the thin pen is set again afterwards so
            // that the sign inside the lens keeps the weight of the ring.
            p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
            p.setPen(QPen(ink, 1.6));
            p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
            if (index == 0) p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
            break;
        }
        case 2: {  // 1:1
            QFont f = p.font();
            f.setPixelSize(11);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(0, 0, s, s), Qt::AlignCenter, QStringLiteral("1:1"));
            break;
        }
        case 3: {  // the whole image: a frame with its corners pointing out
            p.drawRect(QRectF(5.5, 5.5, 9, 9));
            QPainterPath corners;
            for (const QPointF& c : {QPointF(1.5, 1.5), QPointF(18.5, 1.5), QPointF(1.5, 18.5), QPointF(18.5, 18.5)}) {
                // The arms run from each corner back towards the centre. The corner (18.5, 1.5)
                // gets dx = -4 and dy = 4, so its path goes (14.5, 1.5), (18.5, 1.5), (18.5, 5.5).
                const double dx = c.x() < 10 ? 4 : -4, dy = c.y() < 10 ? 4 : -4;
                corners.moveTo(c.x() + dx, c.y());
                corners.lineTo(c);
                corners.lineTo(c.x(), c.y() + dy);
            }
            p.drawPath(corners);
            break;
        }
        case 4: {  // the centre: a cross-hair in a frame
            p.drawRect(QRectF(2.5, 2.5, 15, 15));
            p.drawLine(QPointF(10, 5), QPointF(10, 15));
            p.drawLine(QPointF(5, 10), QPointF(15, 10));
            break;
        }
        default: {  // the source image beside: two frames side by side
            p.drawRect(QRectF(1.5, 4.5, 7.5, 11));
            p.drawRect(QRectF(11, 4.5, 7.5, 11));
            break;
        }
    }
    // The painter ends before the pixmap goes into the icon, so the icon takes finished pixels
    // from a pixmap no longer being painted on.
    p.end();
    return QIcon(pixmap);
}

// Fills dib with the pixels of image and attaches its image information. Returns false for an
// empty image or when the bitmap cannot be created; in the first case dib is left untouched.
bool MakeBitmap(const CZylImage& image, CPanelMemoryDIB& dib) {
    if (image.IsEmpty()) return false;
    // A bitmap of another size is emptied before Create; one whose width and height both match
    // goes to Create as it is.
    if (!dib.IsEmpty() && (dib.GetWidth() != image.GetWidth() || dib.GetHeight() != image.GetHeight())) dib.Empty();
    if (!dib.Create(image.GetWidth(), image.GetHeight())) return false;
    image.ToDIB(&dib, nullptr);
    dib.SetImageInfo(&image);
    return true;
}

}  // namespace

CPanelFrameBase::CPanelFrameBase(std::shared_ptr<CVmManager> manager, const std::string& section, bool withFilePane,
                                 CDlgPanelCtrlBase* ctrl, QWidget* parent)
    : QWidget(parent), manager_(std::move(manager)), section_(section), ctrl_(ctrl) {
    setObjectName(QString::fromStdString(section.empty() ? "PanelFrame" : section));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(40, 40, 40));
    setPalette(pal);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // ctrl is used without a null test here and in DoLayout, so the caller must pass one. From
    // here on it is a child of the frame and Qt deletes it along with the frame.
    ctrl_->setParent(this);
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        // The object names run from PanelTool2002 to PanelTool2007; code that finds the buttons by
        // name depends on this numbering.
        b->setObjectName(QString("PanelTool%1").arg(2002 + i));
        b->setText(QString::fromUtf8(kButtonTexts[i]));
        b->setToolTip(b->text());
        b->setAccessibleName(b->text());
        b->setIcon(ToolIcon(i));
        b->setIconSize(QSize(kToolIconSize, kToolIconSize));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        buttons_.push_back(b);
    }
    for (int i = 0; i < 2; ++i) {
        views_[std::size_t(i)] = new CQorImageView(this);
        views_[std::size_t(i)]->Create(QRect(0, 0, 10, 10), this, 2000u + unsigned(i));
        views_[std::size_t(i)]->SetLimitAreaType(2);
        views_[std::size_t(i)]->ShowDrawFrame(true);
        views_[std::size_t(i)]->SetDrawFrameColor(0x404040);
        // String 0 is the fixed title of a view and shows only side by side. String 1 is left for
        // the caption that ShowInView sets.
        views_[std::size_t(i)]->SetDrawStringString(0, i == 0 ? "処理画像" : "参照画像");
        views_[std::size_t(i)]->SetDrawStringColor(0, 0xC4C4C4, 0);
        views_[std::size_t(i)]->SetDrawStringPos(0, CPoint{5, 5}, 0);
    }
    views_[0]->setObjectName("PanelProcessedView");
    views_[1]->setObjectName("PanelReferenceView");
    views_[0]->SetImageMagType(1);
    views_[0]->ShowImageMag(true);
    views_[0]->AddGear(views_[1], true);
    if (withFilePane) {
        pane_ = new QWidget(this);
        pane_->setObjectName("PanelFilePane");
        pane_->setAutoFillBackground(true);
        pane_->setPalette(pal);
        rawFile_ = new CPanelRawDevFile(manager_, pane_);
        // Requests from the file pane end up in the frame's own Proc. Capturing this holds because
        // the pane is a child of the frame and goes with it.
        rawFile_->proc = [this](int code, void* first, void* second) { return Proc(code, first, second); };
        // The pane gets the address of the flag, not its value, so it sees the value that
        // ReadSettings stores further down. guideErrorDraw must therefore stay at the same place
        // for as long as the pane lives.
        rawFile_->SetGuideDrawFlag(&guideErrorDraw.bDraw);
        lights_ = rawFile_->List(kLight);
        files_ = &rawFile_->Group();
        // The limit is asked from the control bar at every call instead of being stored, so a
        // changed setting counts at once. If the bar writes nothing, the defaults of GuideLimit
        // stand.
        files_->limit = [this] {
            GuideLimit limit;
            if (ctrl_) (void)ctrl_->Proc20(&limit.on, &limit.value);
            return limit;
        };
        // Room for three text lines with one pixel between them and a tenth to spare, rounded to
        // the nearest pixel: a font height of 15 gives 3 * 16 * 1.1 = 52.8, hence 53.
        fileListMinHeight_ = int(3 * (fontMetrics().height() + 1) * 1.1 + 0.5);
        // A value of zero or less means that no height is known yet; DoLayout then picks one.
        fileListHeight_ = -1;
    }
    // Each zoom handler refreshes the buttons after the view has changed, since their enabled
    // state is read back from the view.
    connect(buttons_[0], &QToolButton::clicked, this, [this] { views_[0]->ImageMagUp(), RefreshButtons(); });
    connect(buttons_[1], &QToolButton::clicked, this, [this] { views_[0]->ImageMagDown(), RefreshButtons(); });
    connect(buttons_[2], &QToolButton::clicked, this, [this] { views_[0]->ImageMagSame(), RefreshButtons(); });
    connect(buttons_[3], &QToolButton::clicked, this, [this] { views_[0]->ImageMagAll(), RefreshButtons(); });
    connect(buttons_[4], &QToolButton::clicked, this, [this] { views_[0]->ImagePosCenter(true), RefreshButtons(); });
    connect(buttons_[5], &QToolButton::clicked, this, [this] { SetSideBySide(!sideBySide_); });
    // The settings come after the pane is built, because the list height is read only when pane_
    // is set. The stored mode is then applied straight to the views, without SetSideBySide, so the
    // control bar's show and hide hooks do not run during construction.
    ReadSettings();
    views_[1]->setVisible(sideBySide_);
    for (auto* v : views_) v->ShowDrawString(0, sideBySide_);
    RefreshButtons();
}

// This body runs before the QWidget base deletes the child widgets, so WriteSettings still sees
// the state of a complete frame.
CPanelFrameBase::~CPanelFrameBase() { WriteSettings(); }

// A frame with an empty section keeps no settings: reading leaves the members as they are and
// writing does nothing.
void CPanelFrameBase::ReadSettings() {
    if (section_.empty()) return;
    int side = 0;
    (void)CRegistry::Read(section_, "ReferenceImageView", 0, &side, CRegistry::TYPE_BOOL);
    sideBySide_ = side != 0;
    int draw = 0;
    (void)CRegistry::Read(section_, "DrawGuideError", 0, &draw, CRegistry::TYPE_BOOL);
    guideErrorDraw.bDraw = draw;
    if (pane_) {
        int h = -1;
        (void)CRegistry::Read(section_, "FileListHeight", -1, &h, CRegistry::TYPE_INT);
        fileListHeight_ = h;
    }
}

void CPanelFrameBase::WriteSettings() {
    if (section_.empty()) return;
    (void)CRegistry::Write(section_, "ReferenceImageView", sideBySide_ ? 1 : 0, CRegistry::TYPE_BOOL);
    // Only a height above zero is stored, so the "not known yet" value does not reach the registry
    // as a choice.
    if (pane_ && fileListHeight_ > 0)
        (void)CRegistry::Write(section_, "FileListHeight", fileListHeight_, CRegistry::TYPE_INT);
}

// The height is taken as given; DoLayout passes it through PanelLayout and stores back what that
// returns.
void CPanelFrameBase::SetFileListHeight(int height) {
    fileListHeight_ = height;
    DoLayout();
}

// Collects the sizes, lets PanelLayout work out all the rectangles, then moves the widgets. It
// does not redraw the views itself; SetSideBySide does so after calling it.
void CPanelFrameBase::DoLayout() {
    PanelLayoutInput in;
    in.client = {0, 0, width(), height()};
    in.ctrlWidth = ctrl_->width();
    if (pane_) {
        // A pane without a stored height takes a third of the client.
        if (fileListHeight_ <= 0) fileListHeight_ = height() / 3;
        in.fileListHeight = fileListHeight_;
        in.fileListMinHeight = fileListMinHeight_;
    }
    in.buttons = ToolButtons(1.0);
    in.sideBySide = sideBySide_;
    layout_ = PanelLayout(in);
    // The height that the layout settled on becomes the current one, but not while the frame has
    // no height. Then a stored height survives, and an unknown one becomes 0 / 3 = 0 and is worked
    // out again at the next layout. A frame 600 high starts from 200.
    if (pane_ && height() > 0) fileListHeight_ = layout_.fileListHeight;
    // The conversion goes by position and size, because QRect counts its own right and bottom
    // edges one pixel further in.
    auto q = [](const ZoneRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); };
    ctrl_->setGeometry(q(layout_.ctrl));
    if (pane_) {
        pane_->setGeometry(q(layout_.filePane));
        // These are coordinates inside the pane. A pane lower than the strip gives the list a
        // height of 0 instead of a negative one.
        rawFile_->setGeometry(0, kSplitterBand, pane_->width(), std::max(0, pane_->height() - kSplitterBand));
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(q(layout_.buttons[i]));
    views_[0]->setGeometry(q(layout_.processedView));
    views_[1]->setGeometry(q(layout_.referenceView));
}

void CPanelFrameBase::resizeEvent(QResizeEvent*) { DoLayout(); }

void CPanelFrameBase::mousePressEvent(QMouseEvent* e) {
    if (pane_ && e->button() == Qt::LeftButton) {
        const QPoint p = e->position().toPoint();
        // The strip is given in frame coordinates, like the mouse position, and spans the top rows
        // of the pane. mouseMoveEvent builds the same rectangle, so change both together.
        const QRect band(pane_->x(), pane_->y(), pane_->width(), kSplitterBand);
        if (band.contains(p)) {
            splitterDrag_ = true;
            return;
        }
    }
    QWidget::mousePressEvent(e);
}

void CPanelFrameBase::mouseMoveEvent(QMouseEvent* e) {
    if (pane_) {
        const QPoint p = e->position().toPoint();
        const QRect band(pane_->x(), pane_->y(), pane_->width(), kSplitterBand);
        // The resize cursor stays for the whole drag, even when the pointer runs ahead of the
        // strip.
        setCursor(splitterDrag_ || band.contains(p) ? Qt::SizeVerCursor : Qt::ArrowCursor);
        if (splitterDrag_) {
            // The list height is the distance from the pointer to the lower edge of the frame:
            // with a height of 600 and the pointer at y = 450 it is 150, before clamping between
            // the minimum and the frame height.
            const int h = ClampFileListHeight(height() - p.y(), fileListMinHeight_, height());
            // Many moves give the same clamped height, for instance beyond a limit; those skip the
            // layout.
            if (h != fileListHeight_) SetFileListHeight(h);
            return;
        }
    }
    QWidget::mouseMoveEvent(e);
}

void CPanelFrameBase::mouseReleaseEvent(QMouseEvent* e) {
    // The release of any button ends the drag; without this reset later moves would go on changing
    // the height.
    if (splitterDrag_) {
        splitterDrag_ = false;
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void CPanelFrameBase::keyPressEvent(QKeyEvent* e) {
    // The modifier is tested as a bit, so Ctrl with Shift passes too, which matters on keyboards
    // where the plus sign needs Shift. A key that can do nothing, because the view is empty or at
    // its zoom limit, falls through to the base class and may travel on to the parent.
    if (e->modifiers() & Qt::ControlModifier) {
        CQorImageView* v = views_[0];
        const bool has = !v->IsEmptyImage();
        switch (e->key()) {
            case Qt::Key_Plus:
                if (has && !v->IsImageMagMax()) return v->ImageMagUp(), RefreshButtons();
                break;
            case Qt::Key_Minus:
                if (has && !v->IsImageMagMin()) return v->ImageMagDown(), RefreshButtons();
                break;
            case Qt::Key_Up:
                if (has) return v->ImageScrollUp();
                break;
            case Qt::Key_Down:
                if (has) return v->ImageScrollDown();
                break;
            case Qt::Key_Left:
                if (has) return v->ImageScrollLeft();
                break;
            case Qt::Key_Right:
                if (has) return v->ImageScrollRight();
                break;
            default: break;
        }
    }
    QWidget::keyPressEvent(e);
}

// The control bar decides whether the frame handles the reference picture: only when its hook
// returns true does the frame load srcDib_ into the second view, or clear it on the way out.
// Otherwise the contents of that view are left alone.
void CPanelFrameBase::SetSideBySide(bool on) {
    if (on) {
        if (ctrl_->OnShowReference() && srcDib_) {
            views_[1]->CopyImage(srcDib_.get(), nullptr);
            views_[1]->SetDrawStringString(1, "");
            (void)views_[1]->Draw(true, nullptr);
        }
    } else if (ctrl_->OnHideReference()) {
        views_[1]->CopyImage(nullptr, nullptr);
    }
    // The mode is stored before DoLayout, which reads it to share out the space; the views are
    // drawn last, at their new sizes.
    sideBySide_ = on;
    for (auto* v : views_) v->ShowDrawString(0, on);
    views_[1]->setVisible(on);
    DoLayout();
    for (auto* v : views_) (void)v->Draw(true, nullptr);
    RefreshButtons();
}

// Takes every state from the processed view, so it must be called after any change of image or
// zoom. With an empty view only the side-by-side button stays enabled. The whole-image button uses
// the same minimum-zoom test as zoom out.
void CPanelFrameBase::RefreshButtons() {
    const CQorImageView* v = views_[0];
    const bool e = v->IsEmptyImage();
    buttons_[0]->setEnabled(!e && !v->IsImageMagMax());
    buttons_[1]->setEnabled(!e && !v->IsImageMagMin());
    buttons_[2]->setEnabled(!e && !v->IsImageMagSame());
    buttons_[3]->setEnabled(!e && !v->IsImageMagMin());
    buttons_[4]->setEnabled(!e && !v->IsImagePosCenter());
    buttons_[5]->setEnabled(true);
}

// Makes two separate bitmaps of the same image, one as the source and one as the starting point of
// the processed picture. The flags only decide which views are updated; the bitmaps are replaced
// either way.
bool CPanelFrameBase::SetInImage(const CZylImage* image, bool showReference, bool showProcessed) {
    if (!image || image->IsEmpty()) return false;
    try {
        auto src = std::make_unique<CPanelMemoryDIB>();
        if (!MakeBitmap(*image, *src)) return false;
        auto dst = std::make_unique<CPanelMemoryDIB>();
        if (!MakeBitmap(*image, *dst)) return false;
        // Both bitmaps are complete before either member changes, so a failure above leaves the
        // former pair in place and never a mix of old and new.
        srcDib_ = std::move(src);
        dstDib_ = std::move(dst);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (showReference) {
        views_[1]->CopyImage(srcDib_.get(), nullptr);
        (void)views_[1]->Draw(true, nullptr);
    }
    if (showProcessed) {
        views_[0]->CopyImage(dstDib_.get(), nullptr);
        (void)views_[0]->Draw(true, nullptr);
    }
    RefreshButtons();
    return true;
}

// Reads the file into a new image and passes it on to the overload above. An empty name, a failed
// read or an empty result drops the former source image and bitmap, so SetSideBySide finds no old
// source to show.
bool CPanelFrameBase::SetInImage(const std::string& file, bool showReference, bool showProcessed) {
    try {
        auto image = std::make_shared<CZylImage>();
        CReadParam param;
        param.SetFileTypeDefaulted(file);
        int autoLevel = 0;
        if (file.empty() ||
            CZylImageIO::ReadFileAutoColor(manager_, image.get(), file, &param, DataTypeReal32, &autoLevel, 0) != 1 ||
            image->IsEmpty()) {
            srcImage_.reset();
            srcDib_.reset();
            return false;
        }
        if (isWorkingFile && isWorkingFile(file)) {
            // The reader makes the file stand for the stored history's
            // result, but this file goes at the end of the run: the image in
            // hand stands for it, as for the composite panel's own hand-over.
            lumivex::StoredHistoryRestore how;
            how.result = lumivex::StoredHistoryRestore::Result::ImageInHand;
            try {
                (void)lumivex::RestoreStoredHistory(*image, how);  // without a stored history the open step stays
            } catch (const std::exception&) {
                // Memory ran out rebuilding the history: the pixels still show.
            }
        }
        // The image is kept as a shared pointer, so CPanelWnd can hold on to it as well.
        srcImage_ = std::move(image);
    } catch (const std::bad_alloc&) {
        srcImage_.reset();
        srcDib_.reset();
        return false;
    }
    return SetInImage(srcImage_.get(), showReference, showProcessed);
}

// Shows the bitmap in view 0 or 1; the index is not checked. A null or empty bitmap clears the
// view, leaves its caption string as it was and gives false, so false can also follow a deliberate
// clearing.
bool CPanelFrameBase::ShowInView(int index, CBaseDIB* bitmap, const std::string* caption) {
    CQorImageView* v = views_[std::size_t(index)];
    if (bitmap && !bitmap->IsEmpty()) {
        v->SetDrawStringString(1, caption ? *caption : std::string());
        v->ShowDrawString(1, caption && !caption->empty());
        v->CopyImage(bitmap, nullptr);
    } else {
        v->CopyImage(nullptr, nullptr);
    }
    (void)v->Draw(true, nullptr);
    v->update();
    RefreshButtons();
    return bitmap && !bitmap->IsEmpty();
}

// Single entry for requests from the file pane and the processing. The code alone decides what
// first and second point to, so a caller must match the casts below exactly. The result is not a
// plain success flag: both overlay codes return false even after doing their work.
bool CPanelFrameBase::Proc(int code, void* first, void* second) {
    switch (code) {
        case kProcGuideOverlay: {
            const auto* stars = static_cast<const CStarPosEx*>(first);
            if (!stars) return false;
            CQorImageView* v = views_[0];
            auto line = [v](double x0, double y0, double x1, double y1, std::uint32_t c) {
                v->AddDrawLine(CPointF(x0, y0), CPointF(x1, y1), c, true);
            };
            const auto& g = guideErrorDraw;
            for (const auto& s : stars->stars) {
                const CRect& r = s.rect;
                line(r.left, r.top, r.right, r.top, g.crStarBox);
                line(r.right, r.top, r.right, r.bottom, g.crStarBox);
                line(r.right, r.bottom, r.left, r.bottom, g.crStarBox);
                line(r.left, r.bottom, r.left, r.top, g.crStarBox);
                // The middle of the box gets a small mark: edges at 10 and 20 give cx = 15 and a
                // stroke from 14 to 16. Integer division drops a half pixel.
                const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
                line(cx - 1, cy, cx + 1, cy, g.crStarBox);
                line(cx, cy - 1, cx, cy + 1, g.crStarBox);
            }
            // A second pass adds the star crosses after all the boxes. Each arm has its own
            // length: x = 100 with left = 6 and right = 4 runs from 94 to 104.
            for (const auto& s : stars->stars) {
                line(s.x - s.left, s.y, s.x + s.right, s.y, g.crStarCross);
                line(s.x, s.y - s.upper, s.x, s.y + s.lower, g.crStarCross);
            }
            for (const auto& w : stars->windows) {
                line(w.left, w.top, w.right, w.top, g.crArea);
                line(w.right, w.top, w.right, w.bottom, g.crArea);
                line(w.right, w.bottom, w.left, w.bottom, g.crArea);
                line(w.left, w.bottom, w.left, w.top, g.crArea);
            }
            // The caller chooses through second whether to draw now; with null or zero the lines
            // are only handed to the view.
            if (second && *static_cast<int*>(second)) {
                (void)v->Draw(true, nullptr);
                v->update();
            }
            return false;
        }
        case kProcClearOverlay: views_[0]->RemoveAllDrawLine(); return false;
        case kProcShowProcessed:
        case kProcShowReference: {
            auto* bitmap = static_cast<CBaseDIB*>(first);
            const auto* caption = static_cast<const std::string*>(second);
            bool ok = true;
            // A processed picture also fills the reference view when that view is off or empty.
            // Side by side with a reference present, the reference stays, unless bitmap and
            // caption are both null, which clears it too.
            if (code == kProcShowReference)
                ok &= ShowInView(1, bitmap, caption);
            else if (!sideBySide_ || views_[1]->IsEmptyImage())
                ok &= ShowInView(1, bitmap, caption);
            else if (!bitmap && !caption)
                (void)ShowInView(1, nullptr, nullptr);
            // The processed view is updated for both codes, whatever happened to the reference
            // view, because &= does not cut the evaluation short.
            ok &= ShowInView(0, bitmap, caption);
            return ok;
        }
        case kProcRefreshButtons: RefreshButtons(); return true;
        case kProcSetGuideValue:
        case kProcGetGuideValue: {
            if (!lights_ || !first || !second) return false;
            const std::string path = *static_cast<const std::string*>(first);
            auto& m = lights_->Model();
            // The search runs from the last row to the first, so of several rows with the same
            // path the last one that has a record is used. Three rows are visited as 2, 1, 0; an
            // empty list skips the loop.
            for (int i = m.GetCount(); i-- > 0;) {
                if (!SamePathNoCase(m.Item(i).path, path) || !m.Item(i).record) continue;
                // The same double is input for the set code and output for the get code. If no row
                // matches, it stays untouched and the result is false.
                double& value = *static_cast<double*>(second);
                if (code == kProcSetGuideValue)
                    m.Item(i).record->dGuideValue = value;
                else
                    value = m.Item(i).record->dGuideValue;
                return true;
            }
            return false;
        }
        case kProcGuideLimit: return ctrl_->Proc20(first, second);
        default: break;
    }
    // The processing dialog's codes need its window.
    if (code < kProcDisposingFirst || code > kProcDisposingLast || !disposing_) return false;
    CDlgDisposing& d = *disposing_;
    bool result = false;
    // For these codes the value comes through second, and only 50 needs first as well. A missing
    // pointer skips the step without an error. Only 55 returns true, after writing the visible
    // state as 1 or 0.
    switch (code) {
        case 46:
            if (second) d.VisibleCancelButton(*static_cast<int*>(second) != 0);
            break;
        case 47:
            if (second) d.CancelMessageSetting(*static_cast<const tagCancelMessage*>(second));
            break;
        case 48:
            if (second) d.SetTitleCaption(*static_cast<const std::string*>(second));
            break;
        case 49:
            if (second) d.SetDispCaption(*static_cast<const std::string*>(second));
            break;
        case 50:
            if (first && second) d.SetRange(*static_cast<int*>(first), *static_cast<int*>(second));
            break;
        case 51:
            if (second) d.SetPos(*static_cast<int*>(second));
            break;
        case 52:
            d.show();
            // The caller may be busy and not return to the event loop soon, so the dialog is
            // painted at once.
            d.repaint();
            break;
        case 53: d.hide(); break;
        // Lets waiting events through during a long run, including a click on the cancel button.
        // Other handlers can run here too, so the state of the frame may have changed when this
        // returns.
        case 54: QCoreApplication::processEvents(); break;
        case 55:
            if (second) *static_cast<int*>(second) = d.isVisible() ? 1 : 0;
            result = true;
            break;
        default: break;
    }
    // Codes up to 51 alter what the dialog displays; repaint shows it immediately, where update
    // would wait for the event loop.
    if (code <= 51) d.repaint();
    return result;
}

// Can be called repeatedly: an existing dialog is kept, so the cancel button is connected only
// once. A section "A" gives the key "A\Disposing"; an empty section gives an empty key.
bool CPanelFrameBase::CreateDisposingDialog() {
    if (disposing_) return true;
    auto* d = new CDlgDisposing(this);
    const std::string key = section_.empty() ? std::string() : section_ + "\\Disposing";
    if (!d->Create(this, key, 0)) {
        delete d;
        return false;
    }
    connect(d->CancelButton(), &QPushButton::clicked, this, [this] { OnDisposingCancel(); });
    // Set only after Create has succeeded, so Proc does not reach a dialog that failed to start.
    disposing_ = d;
    return true;
}

// --- Host ---

CPanelWnd::CPanelWnd(QWidget* area) : QWidget(area), area_(area), host_(*this, [this](int v) { emit panelShown(v); }) {
    setObjectName("PanelWnd");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(40, 40, 40));
    setPalette(pal);
    hide();
    // The host watches the area through an event filter and so keeps to its size without the area
    // having to know about it.
    if (area_) area_->installEventFilter(this);
    Follow();
}

CPanelWnd::~CPanelWnd() {
    if (area_) area_->removeEventFilter(this);
}

bool CPanelWnd::Create(const std::shared_ptr<CVmManager>& manager, const std::string& dataFolder) {
    // Each panel is built only if it is still missing, so a call after a failed one carries on
    // where that stopped. Running out of memory returns before the shared connections at the end,
    // which are therefore made once both panels exist.
    if (Exists()) return true;
    manager_ = manager;
    try {
        if (!raw_) {
            auto* raw = new CPanelRawDevFrame(manager, new CDlgPanelRawDevCtrl(), this);
            (void)raw->SetDataFolder(dataFolder);
            raw->panelChange = [this](int mode, const void* record) { host_.OnPanelChange(mode, record); };
            if (CDlgPanelRawDevCtrl* bar = raw->RawDevCtrl())
                bar->UseSettingsDialogs(std::make_shared<RawDevSettingsDialogs>(raw->Settings(), dataFolder));
            raw_ = raw;
            raw_->Ctrl()->SetGuide(0);
            raw_->hide();
        }
        if (!proc_) {
            auto* proc = new CPanelProcFrame(manager, this);
            (void)proc->Create();
            proc->panelChange = [this](int mode) { host_.OnPanelChange(mode, nullptr); };
            // The composite bar's results lie in its working folder.
            proc->isWorkingFile = [this](const std::string& file) {
                // The panel and its results are looked up at each call, so results added later
                // count as working files too.
                const auto* raw = qobject_cast<const CPanelRawDevFrame*>(raw_);
                const CDlgPanelRawDevCtrl* bar = raw ? raw->RawDevCtrl() : nullptr;
                if (!bar) return false;
                for (int i = 0; i < bar->ResultCount(); ++i)
                    if (!bar->ResultPath(i).empty() && lumivex::history_paths_equal(bar->ResultPath(i), file))
                        return true;
                return false;
            };
            proc->openFile = [this](const std::string& path) {
                PanelChangeProc record;
                record.bShowRawDevButton = 0;
                record.nSource = 0;
                record.strFile = path;
                record.nOperationGuide = 0;
                // The record lives on the stack, so its address is good only during this call.
                host_.OnPanelChange(kProcPanel, &record);
            };
            // Closing the panel drops the processed image and the parameters.
            connect(proc->Ctrl(), &CDlgPanelCtrlBase::closeRequested, proc, [proc] { proc->Delete(); });
            proc_ = proc;
            proc_->Ctrl()->SetGuide(0);
            proc_->hide();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (CPanelFrameBase* f : {raw_, proc_}) {
        // For the processing panel this is the second connection to the same signal. Qt calls them
        // in the order they were made, so its data is dropped first and the host then switches to
        // no panel.
        connect(f->Ctrl(), &CDlgPanelCtrlBase::closeRequested, this,
                [this] { host_.OnPanelChange(kNoPanel, nullptr); });
        connect(f->Ctrl(), &CDlgPanelCtrlBase::helpRequested, this, &CPanelWnd::helpRequested);
        connect(f->Ctrl(), &CDlgPanelCtrlBase::commandRequested, this, &CPanelWnd::commandRequested);
        f->Ctrl()->SetGuideFolder(GuideFolder());
    }
    Follow();
    return true;
}

QString CPanelWnd::GuideFolder() {
    const QString module = QString::fromStdString(CCommonFile::GetModulePath());
    // The folder that contains Guide is returned, not Guide itself. The name is appended without a
    // separator, so the module path has to end in one: "/opt/x/bin/" leads to the fallback
    // "/opt/x/share/lumivex", which is returned without checking that it exists.
    if (QFileInfo(module + "Guide").isDir()) return module;
    return QDir::cleanPath(module + "../share/lumivex");
}

void CPanelWnd::Follow() {
    if (!area_) return;
    // The host is a child of the area, so it takes the area's rectangle in local coordinates,
    // starting at 0, 0. The panels fill the host in turn; before Create they are null and are
    // skipped.
    setGeometry(area_->rect());
    for (CPanelFrameBase* f : {raw_, proc_})
        if (f) f->setGeometry(rect());
    // Brings the host above its sibling widgets, which would otherwise be able to cover it.
    raise();
}

bool CPanelWnd::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: the base class result is passed on, so the area still handles
    // its own resize.
    if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) Follow();
    return QWidget::eventFilter(watched, event);
}

// A panel counts as visible only while the host itself shows: leaving
// panel display hides the host and leaves the panels as they are.
bool CPanelWnd::IsRawDevVisible() const { return raw_ && !raw_->isHidden() && !isHidden(); }
// isHidden looks at a widget's own state, unlike isVisible, so a panel still counts while the main
// window itself is not on screen.
bool CPanelWnd::IsProcVisible() const { return proc_ && !proc_->isHidden() && !isHidden(); }
void CPanelWnd::ShowRawDev(bool show) {
    if (raw_) raw_->setVisible(show);
}
void CPanelWnd::ShowProc(bool show) {
    if (proc_) proc_->setVisible(show);
}
void CPanelWnd::AddRawDevFiles(const std::vector<std::string>& files) {
    // The cast gives null for a null pointer, so files added before Create are ignored.
    if (auto* raw = dynamic_cast<CPanelRawDevFrame*>(raw_)) raw->AddFile(files);
}
void CPanelWnd::SetRawDevGuide(int flag) {
    if (raw_) raw_->Ctrl()->SetGuide(flag);
}
void CPanelWnd::SetProcGuide(int flag) {
    if (proc_) proc_->Ctrl()->SetGuide(flag);
}
void CPanelWnd::ShowRawDevPanelButton(bool show) {
    if (auto* f = qobject_cast<CPanelProcFrame*>(proc_)) f->ShowRawDevPanelButton(show);
}

void CPanelWnd::SetProcImage(const std::string& file, bool showReference, bool showProcessed) {
    if (!proc_ || file.empty()) return;
    // procImage_ changes only when the file could be loaded; after a failure it still holds the
    // previous image.
    if (proc_->SetInImage(file, showReference, showProcessed)) procImage_ = proc_->SourceImage();
}

void CPanelWnd::SetProcImage(const std::shared_ptr<CZylImage>& image, bool showReference, bool showProcessed) {
    if (!proc_ || !image) return;
    // The host keeps the image itself, because the frame receives a bare pointer here and makes
    // only its bitmaps from it. Unlike the overload for files, procImage_ is replaced whatever the
    // frame returns.
    procImage_ = image;
    (void)proc_->SetInImage(image.get(), showReference, showProcessed);
}

}  // namespace lumivex::pnl
