/*
 * Runs a tabbed bar in one of two modes: docked, with the chosen page inside the bar, or pop-up,
 * with a page in its own frameless tool window. Create builds the child widgets, Init supplies the
 * object that makes the pages and InitialView sets the starting state; they run in that order,
 * since Init fails before Create and no page can be made before Init. A press or hover in the tab
 * row changes its selection and signals the bar, whose OnTabSelChange makes the page on first use,
 * places and shows it and hides the others. The tab row's selection is the state they share: -1
 * means that no page is open. A pop-up window reports back when it is hidden or deactivated, which
 * clears that selection.
 */
#include "qorrbn/qt/DlgRibbon.h"

#include "qorrbn/qt/RibbonArt.h"
#include "qorrbn/qt/RibbonGroupWnd.h"
#include "qorrbn/RibbonPages.h"
#include "qorrbn/qt/SemiDlg.h"
#include "qorrbn/qt/StyleButton.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/ResScale.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QStyleOptionTab>

#include <algorithm>

namespace lumivex {
namespace {

// System metrics of the frames the bar's geometry is made of.
constexpr int kEdge = 2;
// Must match the three one-pixel rectangles that the dark pop-up paints around itself;
// FitParentSize insets the page by this much.
constexpr int kDlgFrame = 3;
constexpr Colour kBarBackground = 0x282828;
constexpr Colour kBarLine = 0x676767;

// Rect has an exclusive right and bottom, while QRect::right() is left + width - 1, so the edges
// are computed from the size instead.
Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Turns key-coloured pixels into fully transparent ones. The ARGB32 conversion is what allows a
// scan line to be read as QRgb values, and scanLine detaches the copy, so src keeps its pixels.
QImage KeyedToAlpha(const QImage& src) {
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (IsRibbonKey(row[x])) row[x] = 0;
    }
    return img;
}

// Uses the available geometry, so task bars and docks are left out of the room for a pop-up.
std::vector<Rect> CurrentScreens() {
    std::vector<Rect> out;
    for (const QScreen* s : QGuiApplication::screens()) out.push_back(ToRect(s->availableGeometry()));
    return out;
}

}  // namespace

// Closed outline with cut upper corners, from the bottom left round to the bottom left again. For
// {0, 0, 50, 20} it climbs from (0, 19) to (0, 3), runs along the top from (3, 0) to (46, 0) and
// comes down from (49, 3) to (49, 19). PaintDarkTabs relies on the order: point 11 is the bottom
// right and point 12 closes the shape.
std::array<Point, 13> MakeTabOutline(const Rect& r) {
    const int l = r.left, t = r.top, R = r.right, b = r.bottom;
    return {{{l, b - 1},
             {l, t + 3},
             {l + 1, t + 2},
             {l + 1, t + 1},
             {l + 2, t + 1},
             {l + 3, t},
             {R - 4, t},
             {R - 3, t + 1},
             {R - 2, t + 1},
             {R - 2, t + 2},
             {R - 1, t + 3},
             {R - 1, b - 1},
             {l, b - 1}}};
}

// --- The tab row ---

CRibbonTabCtrl::CRibbonTabCtrl(QWidget* parent) : QTabBar(parent) {
    // Without tracking, move events would arrive only while a button is held, and hover selection
    // would not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
}

// Keeps a selection apart from QTabBar's current index, because the row must be able to show no
// tab as selected. An index out of range becomes -1 and leaves the current index alone.
// selectionChanged is not emitted here, so a caller that wants the page to follow must emit it or
// call OnTabSelChange.
void CRibbonTabCtrl::SetSelection(int index) {
    sel_ = index >= 0 && index < count() ? index : -1;
    if (sel_ >= 0) setCurrentIndex(sel_);
    update();
}

// With dRatio 1 and a 40 pixel title the width is 16 + 40 + 4 * 4 = 72. PaintDarkTabs centres icon
// and text within this width, so the two must change together.
QSize CRibbonTabCtrl::tabSizeHint(int index) const {
    const int e = 2 * kEdge;
    const int iw = static_cast<int>(16 * dRatio);
    const int w = TextLineExtent(font(), tabText(index)).width();
    return {iw + w + 4 * e, tabHeight};
}

// Replaces the base handler, so QTabBar does not change its current index on its own. A press on
// the tab already selected does nothing.
void CRibbonTabCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    const int index = tabAt(e->position().toPoint());
    if (index >= 0 && index != sel_) {
        SetSelection(index);
        emit selectionChanged();
    }
}

// The press never reached QTabBar, so its release handling is skipped as well; accepting the event
// keeps it from going on to the bar.
void CRibbonTabCtrl::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

// Hovering switches tabs only while one is already selected, that is, while a pop-up is open.
// Moving over a closed bar opens nothing.
void CRibbonTabCtrl::mouseMoveEvent(QMouseEvent* e) {
    if (bHoverSelect && sel_ >= 0) {
        const int index = tabAt(e->position().toPoint());
        if (index >= 0 && index != sel_) {
            SetSelection(index);
            emit selectionChanged();
        }
    }
    QTabBar::mouseMoveEvent(e);
}

void CRibbonTabCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (IsDarkScheme()) {
        PaintDarkTabs(p);
        return;
    }
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        // initStyleOption marks QTabBar's current tab as selected; the state is then set from
        // sel_, so that with -1 no tab looks selected.
        initStyleOption(&opt, i);
        if (i == sel_)
            opt.state |= QStyle::State_Selected;
        else
            opt.state &= ~QStyle::State_Selected;
        style()->drawControl(QStyle::CE_TabBarTab, &opt, &p, this);
    }
}

void CRibbonTabCtrl::PaintDarkTabs(QPainter& p) {
    p.fillRect(rect(), ToQColor(kBarBackground));
    const int e = 2 * kEdge;
    const int iw = static_cast<int>(16 * dRatio), ih = static_cast<int>(15 * dRatio);
    int bottom = 0;
    // One common bottom for the outlines; the + 1 makes QRect's inclusive bottom exclusive.
    for (int i = 0; i < count(); ++i) bottom = std::max(bottom, tabRect(i).bottom() + 1);
    for (int i = 0; i < count(); ++i) {
        const Rect r = ToRect(tabRect(i));
        Rect s = r;
        Colour from = 0x151515, to = 0x212121;
        if (i == sel_) {
            s = {r.left + 2, r.top + 1, r.right - 1, r.bottom};
            from = 0x414141;
            to = 0x585858;
        } else {
            // An unselected tab's fill runs one pixel into its right neighbour and four below the
            // tab, so fills overlap and the outlines have to wait for a second pass.
            s.right = r.right + 1;
            s.bottom = r.bottom + 4;
        }
        const std::array<Point, 13> outline = MakeTabOutline(s);
        QPolygon poly;
        for (const Point& pt : outline) poly << QPoint(pt.x, pt.y);
        p.setClipRegion(QRegion(poly, Qt::WindingFill));
        PaintGradient(p, s, from, to, 1);
        const QSize text = TextLineExtent(font(), tabText(i));
        const int w = text.width();
        // Centres icon, gap and text as one block: in a 72 pixel tab with a 40 pixel title, (72 -
        // 16 - 40 - 4) / 2 = 6, so the icon starts at 6 and the text at 26, ending 6 short of the
        // right edge.
        const int off = (r.Width() - iw - w - e) / 2;
        // A strip too short to hold this tab's icon leaves the place blank instead of reading past
        // its end.
        if (!iconStrip.isNull() && (i + 1) * iw <= iconStrip.width())
            p.drawImage(QRect(r.left + off, r.top + e, iw, ih), iconStrip, QRect(i * iw, 0, iw, ih));
        p.setPen(ToQColor(theme::kText));
        // A font taller than the row was made for is moved up to fit in it.
        const int textHeight = text.height();
        // With a row 22 high and text 18 high, the usual offset of 6 gives way to 22 - 18 = 4.
        // Text taller than the row starts at the top of the tab.
        const int textTop = std::max(r.top, std::min(r.top + (3 * e) / 2, r.bottom - textHeight));
        p.drawText(QRect(r.left + off + e + iw, textTop, r.right - (r.left + off + e + iw), textHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, tabText(i));
        // The clip must go before the outlines are drawn, or they would be cut to the shape of the
        // last tab.
        p.setClipping(false);
    }
    // The tab outlines, open along their bottoms.
    p.setPen(ToQColor(kBarLine));
    for (int i = 0; i < count(); ++i) {
        Rect r = ToRect(tabRect(i));
        if (i == sel_)
            r.top -= 1;
        else
            r.left += 1, r.right -= 1;
        r.bottom = bottom;
        std::array<Point, 13> o = MakeTabOutline(r);
        // Takes the right side down to the common bottom. Leaving out point 12 below drops the
        // closing line, so the selected tab stays open towards its page.
        o[11].y += 1;
        const std::vector<Point> pts(o.begin(), o.begin() + 12);
        for (const Point& px : theme::PolylinePixels(pts)) p.drawPoint(px.x, px.y);
    }
}

// --- The push pin ---

CPushPinButton::CPushPinButton(QWidget* parent) : CQorBitmapButton(parent) {}

void CPushPinButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        // Handled here: the bar, which asks for the menu on a right click in
        // the pin's place, does not see it a second time.
        e->accept();
        (void)SendPinMenuRequest();
        return;
    }
    CQorBitmapButton::mousePressEvent(e);
}

// --- The pop-up window ---

CDlgPopupRibbon::CDlgPopupRibbon(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {}

// The base class handles the event first. HidePopup, reached through PopupGone, hides this window
// and so causes another Hide event, but the selection is already -1 by then and the second call
// ends at once. pRibbon_ is null once the bar has let go of the window.
bool CDlgPopupRibbon::event(QEvent* e) {
    const bool result = QWidget::event(e);
    if ((e->type() == QEvent::WindowDeactivate || e->type() == QEvent::Hide) && pRibbon_) pRibbon_->PopupGone(this);
    return result;
}

void CDlgPopupRibbon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (!IsDarkScheme()) {
        p.fillRect(r, palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::Dark));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height, hence the -1 on the right and bottom.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        return;
    }
    p.fillRect(r, ToQColor(kBarBackground));
    p.setPen(ToQColor(kBarLine));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.setPen(ToQColor(kBarBackground));
    p.drawRect(r.adjusted(2, 2, -3, -3));
}

// --- The bar ---

CDlgRibbon::CDlgRibbon(QWidget* parent) : QWidget(parent) {}

// The pop-ups are children of the top-level window, not of the bar, so Qt would not delete them
// along with it.
CDlgRibbon::~CDlgRibbon() { DeletePopups(); }

// Works once; a second call returns false and changes nothing. bPopup fixes the mode for the tab
// row, the bar's height and the pin's images.
bool CDlgRibbon::Create(QWidget* parent, int bPopup) {
    if (created_) return false;
    if (parent && parent != parentWidget()) setParent(parent);
    const bool light = !IsDarkScheme();
    setFont(RibbonPageFont());
    // A dpi_ set beforehand wins over the widget's own value.
    const int dpi = dpi_ > 0 ? dpi_ : logicalDpiY();
    const CResScale scale(16, 15, 0);
    dRatio_ = scale.GetRatio(dpi);
    const Size cell = RibbonIconCell(dRatio_);

    ctlTab_ = new CRibbonTabCtrl(this);
    ctlTab_->setObjectName(QStringLiteral("1001"));
    ctlTab_->setFont(font());
    ctlTab_->bHoverSelect = bPopup;
    ctlTab_->dRatio = dRatio_;
    const QImage strip = RibbonBitmap(light ? 17114 : 17115);
    // Scaling comes before keying and picks the nearest pixel: smoothing would blend the key
    // colour into its neighbours, and the blends might no longer be recognised as key.
    if (!strip.isNull() && cell.cx > 0 && cell.cy > 0)
        ctlTab_->iconStrip = KeyedToAlpha(
            strip.scaled(cell.cx * kRibbonTabCount, cell.cy, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // The text extent's height as the titles are drawn: their kana come from
    // a fallback face whose line is taller than the bar's own font reports.
    int textHeight = 0;
    for (int i = 0; i < kRibbonTabCount; ++i)
        textHeight = std::max(textHeight, TextLineHeight(font(), QString::fromUtf8(RibbonTabTitle(i))));
    ctlTab_->tabHeight = RibbonTabHeight(textHeight, dpi, dRatio_, kEdge);
    ctlTab_->setIconSize(QSize(cell.cx, cell.cy));
    setWindowTitle(QString::fromUtf8(RibbonBarTitle()));
    for (int i = 0; i < kRibbonTabCount; ++i) {
        const QString title = QString::fromUtf8(RibbonTabTitle(i));
        QIcon icon;
        if (!ctlTab_->iconStrip.isNull())
            icon = QIcon(QPixmap::fromImage(ctlTab_->iconStrip.copy(i * cell.cx, 0, cell.cx, cell.cy)));
        ctlTab_->addTab(icon, title);
        ctlTab_->setTabToolTip(i, title);
    }
    connect(ctlTab_, &CRibbonTabCtrl::selectionChanged, this, &CDlgRibbon::OnTabSelChange);
    bPopup_ = bPopup;
    // In pop-up mode the bar is just the tab row plus 2 pixels, or 4 in the dark scheme. Docked,
    // it is 61 vertical dialog units high, eight to the base height: a base of 16 gives 61 * 16 /
    // 8 = 122. It never gets lower than the tab row plus 2.
    const int tabH = ctlTab_->tabHeight;
    if (bPopup_) {
        setFixedHeight(tabH + kEdge + (light ? 0 : kEdge));
    } else {
        const QSize base = RibbonDialogBase(font());
        setFixedHeight(std::max(RibbonMulDiv(61, base.height(), 8), tabH + 2));
    }

    const CResScale pinScale(18, 18, 0);
    const Size pin = pinScale.GetImageSize(dpi, 0);
    sizePushPin_ = QSize(pin.cx, pin.cy);
    sizeMenu_ = sizePushPin_;
    // Reads sizePushPin_ through this, so the size has to be set before the first call.
    auto scaled = [this](int id) {
        if (id == 0) return QImage();
        return RibbonBitmap(id).scaled(sizePushPin_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };
    btnPushPin_ = new CPushPinButton(this);
    btnPushPin_->setObjectName(QStringLiteral("17300"));
    btnPushPin_->setFocusPolicy(Qt::TabFocus);
    // Both modes use the same images with the first two swapped, so the pin shows which mode is
    // on.
    if (light) {
        (void)(bPopup_ ? btnPushPin_->LoadBitmaps(scaled(17116), scaled(17117))
                       : btnPushPin_->LoadBitmaps(scaled(17117), scaled(17116)));
    } else {
        (void)(bPopup_ ? btnPushPin_->LoadBitmaps(scaled(17118), scaled(17119), scaled(17118), scaled(17118))
                       : btnPushPin_->LoadBitmaps(scaled(17119), scaled(17118), scaled(17118), scaled(17118)));
    }
    btnPushPin_->resize(sizePushPin_);
    // The tip names the mode that a click leads to, not the present one.
    btnPushPin_->setToolTip(QString::fromUtf8(bPopup_ ? "リボンバーを常に表示" : "リボンバーをポップアップ表示"));
    connect(btnPushPin_, &QAbstractButton::clicked, this, [] { (void)SendRibbonCommand(IDC_RIBBON_PUSHPIN); });

    btnMenu_ = new CQorBitmapButton(this);
    btnMenu_->setObjectName(QStringLiteral("17301"));
    (void)(light ? btnMenu_->LoadBitmaps(scaled(17120), scaled(17121))
                 : btnMenu_->LoadBitmaps(scaled(17122), scaled(17123), scaled(17122), scaled(17122)));
    btnMenu_->resize(sizeMenu_);
    btnMenu_->setToolTip(QString::fromUtf8("メニュー表示"));
    btnMenu_->setEnabled(false);
    btnMenu_->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Has to be set before the layout call, since resizeEvent returns early while it is false. The
    // event argument is not used, so null will do.
    created_ = true;
    resizeEvent(nullptr);
    return true;
}

QSize CDlgRibbon::sizeHint() const {
    if (!created_) return QWidget::sizeHint();
    // Narrow: the tab row scrolls, so a host that lays the bar out by its
    // hint gives it the width there is instead of cutting it off.
    return {ctlTab_->tabRect(0).width() + 2 * sizePushPin_.width(), height()};
}

// Drops the pages and pop-ups obtained so far, so the next selection asks the new semiDlg for
// them. Passing null leaves the bar without pages: OnTabSelChange then returns before making one.
bool CDlgRibbon::Init(CSemiDlg* semiDlg) {
    if (!created_) return false;
    pSemiDlg_ = semiDlg;
    for (auto& page : pGroupWnd_) page = nullptr;
    DeletePopups();
    // A pointer to the owner's pointer is kept, so paintEvent picks up a changed logo without
    // being told.
    ctlTab_->ppBkgLogo = semiDlg ? semiDlg->GetBkgLogoPtrPtr() : nullptr;
    return true;
}

void CDlgRibbon::DeletePopups() {
    for (auto& popup : pPopupWnd_) {
        if (popup) {
            // Detached first, so that no event raised while the window goes away can call back
            // into the bar.
            popup->SetRibbon(nullptr);
            delete popup.data();
        }
        popup = nullptr;
    }
    for (auto& page : pGroupWnd_) page = nullptr;
}

// SetSelection does not signal, so in docked mode the page has to be brought up by an explicit
// OnTabSelChange. In pop-up mode the bar starts with no page open.
void CDlgRibbon::InitialView() {
    if (!created_) return;
    if (bPopup_) {
        ctlTab_->SetSelection(-1);
    } else {
        ctlTab_->SetSelection(nCurTab_);
        OnTabSelChange();
    }
    RepositionPushPin();
}

CQorRibbonGroupWnd* CDlgRibbon::Page(int tab) const {
    if (tab < 0 || tab >= kRibbonTabCount) return nullptr;
    return pGroupWnd_[static_cast<std::size_t>(tab)].data();
}

QWidget* CDlgRibbon::PopupWindow(int tab) const {
    if (tab < 0 || tab >= kRibbonTabCount) return nullptr;
    return pPopupWnd_[static_cast<std::size_t>(tab)].data();
}

// Null sends the last known state again. OnTabSelChange uses this to bring a page made after the
// last real update up to date.
void CDlgRibbon::Update(const tagRibbonBarUpdateCtrlInfo* info) {
    if (info) info_ = *info;
    for (auto& page : pGroupWnd_)
        if (page) page->Update(&info_);
}

// Brings the page in line with the tab row's selection. It may be called again for the tab already
// selected, as pages and pop-ups are made once and then reused.
void CDlgRibbon::OnTabSelChange() {
    if (!created_) return;
    const int i = ctlTab_->Selection();
    if (i < 0) return;
    // HidePopup noted this tab as one not to reopen. The selection is undone and the note cleared,
    // so it holds for one attempt only.
    if (i == nInhibitOpenTab_) {
        ctlTab_->SetSelection(-1);
        nInhibitOpenTab_ = -1;
        return;
    }
    const auto at = static_cast<std::size_t>(i);
    if (!pGroupWnd_[at]) {
        if (!pSemiDlg_) return;
        const int type = ItemNoToDialogID(i);
        if (bPopup_) {
            // A pop-up window left from a page that could not be made is used
            // again.
            if (!pPopupWnd_[at]) {
                pPopupWnd_[at] = new CDlgPopupRibbon(window());
                pPopupWnd_[at]->SetRibbon(this);
            }
            pGroupWnd_[at] = pSemiDlg_->GetDialog(pPopupWnd_[at], type, 1);
        } else {
            pGroupWnd_[at] = pSemiDlg_->GetDialog(this, type, 0);
        }
        if (!pGroupWnd_[at]) return;
    }
    CQorRibbonGroupWnd* page = pGroupWnd_[at];
    if (QWidget* close = page->CloseButton()) close->setVisible(bPopup_ != 0);
    // Placed before it is shown, so that a pop-up does not appear at an old position and then
    // jump.
    FitParentSize();
    if (bPopup_) {
        pPopupWnd_[at]->show();
        pPopupWnd_[at]->activateWindow();
        // Showing and activating raise window events that can reach PopupGone, so the selection is
        // set once more.
        ctlTab_->SetSelection(i);
    }
    if (pSemiDlg_) pSemiDlg_->Show(ItemNoToDialogID(i));
    // The old pages go last. Their Hide events are ignored by PopupGone, because the selection
    // already points to the new tab.
    for (int j = 0; j < kRibbonTabCount; ++j) {
        const auto jt = static_cast<std::size_t>(j);
        if (j == i || !pGroupWnd_[jt]) continue;
        if (bPopup_ && pPopupWnd_[jt]) pPopupWnd_[jt]->hide();
        if (pSemiDlg_) pSemiDlg_->Hide(ItemNoToDialogID(j));
    }
    Update(nullptr);
    // Remembered only when docked, where InitialView returns to it.
    if (!bPopup_) nCurTab_ = i;
}

// Does nothing when docked or when no page is open. The selection is cleared before hide(),
// because hiding calls back here through PopupGone and that second call must find nothing to do.
void CDlgRibbon::HidePopup() {
    if (!bPopup_ || !created_) return;
    const int i = ctlTab_->Selection();
    if (i < 0 || !pGroupWnd_[static_cast<std::size_t>(i)]) return;
    ctlTab_->SetSelection(-1);
    if (CDlgPopupRibbon* popup = pPopupWnd_[static_cast<std::size_t>(i)]) popup->hide();
    // While the page has a dialog out, the next selection of this tab is to be swallowed by
    // OnTabSelChange.
    if (pGroupWnd_[static_cast<std::size_t>(i)]->IsDialogOut()) nInhibitOpenTab_ = i;
}

// Only the selected tab's window counts. When the user moves to another tab, the old pop-up loses
// activation too, and that must not close the new one.
void CDlgRibbon::PopupGone(CDlgPopupRibbon* popup) {
    if (!created_) return;
    const int i = ctlTab_->Selection();
    if (i >= 0 && pPopupWnd_[static_cast<std::size_t>(i)] == popup) HidePopup();
}

void CDlgRibbon::SelectAndChange(int index) {
    ctlTab_->SetSelection(index);
    OnTabSelChange();
}

// Wraps from the last tab to the first. With no tab selected it returns false, so a closed pop-up
// bar is not opened by stepping.
bool CDlgRibbon::TabNext() {
    const int i = created_ ? ctlTab_->Selection() : -1;
    if (i < 0) return false;
    SelectAndChange((i + 1) % kRibbonTabCount);
    return true;
}

bool CDlgRibbon::TabPrev() {
    const int i = created_ ? ctlTab_->Selection() : -1;
    if (i < 0) return false;
    // Adding the count first keeps the left side of % from going negative: from tab 0 this gives
    // the last tab.
    SelectAndChange((i + kRibbonTabCount - 1) % kRibbonTabCount);
    return true;
}

bool CDlgRibbon::TabHome() {
    if (!created_ || ctlTab_->Selection() < 0) return false;
    SelectAndChange(0);
    return true;
}

bool CDlgRibbon::TabLast() {
    if (!created_ || ctlTab_->Selection() < 0) return false;
    SelectAndChange(kRibbonTabCount - 1);
    return true;
}

// Sizes and places the selected page for the current mode; without a selection or a page it leaves
// everything as it is. It runs on each resize and before a page is shown.
void CDlgRibbon::FitParentSize() {
    if (!created_ || width() <= 0 || height() <= 0) return;
    const int i = ctlTab_->Selection();
    if (i < 0) return;
    CQorRibbonGroupWnd* page = pGroupWnd_[static_cast<std::size_t>(i)];
    if (!page) return;
    if (bPopup_) {
        CDlgPopupRibbon* popup = pPopupWnd_[static_cast<std::size_t>(i)];
        if (!popup) return;
        PopupPlacement pl;
        pl.tabControl = ToRect(QRect(ctlTab_->mapToGlobal(QPoint(0, 0)), ctlTab_->size()));
        // Relative to the tab row, whereas tabControl above is in screen coordinates.
        pl.tab = ToRect(ctlTab_->tabRect(i));
        const QRect main = window()->frameGeometry();
        pl.screens = UniteScreens(screens_ ? screens_() : CurrentScreens());
        // A page wider than the main window (or the screens) is given what
        // there is and scrolls its groups.
        int room = main.width() - 2 * kDlgFrame;
        if (pl.screens.Width() > 0) room = std::min(room, pl.screens.Width() - 2 * kDlgFrame);
        // In a main window 800 wide the room is 800 - 2 * 3 = 794: a page with 1000 pixels of
        // content becomes 794 wide, one with 500 stays at 500. If no room is left, the full
        // content width is used.
        page->resize(room > 0 ? std::min(page->ContentWidth(), room) : page->ContentWidth(), page->height());
        pl.page = {page->width(), page->height()};
        pl.mainRight = main.left() + main.width();
        pl.frameX = kDlgFrame;
        pl.frameY = kDlgFrame;
        popup->setGeometry(ToQRect(PlacePopup(pl)));
        page->move(kDlgFrame, 0);
        popup->update();
    } else {
        const QRect r = ctlTab_->tabRect(0);
        // Starts one pixel below the tab row, so the line that paintEvent draws there stays
        // visible. With a row of 24 in a bar of 122, the page starts at 25 and is 122 - 25 - 1 =
        // 96 high.
        const int y = ctlTab_->y() + r.height() + 1;
        page->setGeometry(1, y, width() - 2, height() - y - 1);
        page->update();
    }
}

void CDlgRibbon::RepositionPushPin() {
    if (!created_) return;
    const int tabH = ctlTab_->tabHeight;
    // Used as both the top and the right margin: a row of 24 and a pin of 18 give 3. A pin taller
    // than the row gets 0.
    const int m = std::max(0, tabH - sizePushPin_.height()) / 2;
    btnPushPin_->setGeometry(width() - sizePushPin_.width() - m, ctlTab_->y() + m, sizePushPin_.width(),
                             sizePushPin_.height());
    btnPushPin_->raise();
    btnPushPin_->show();
}

void CDlgRibbon::resizeEvent(QResizeEvent*) {
    if (!created_) return;
    const int tabH = ctlTab_->tabHeight;
    const int m = std::max(0, tabH - sizePushPin_.height()) / 2;
    // The row ends left of the pin, so its scroll arrows do as well.
    ctlTab_->setGeometry(0, 0, std::max(0, width() - sizePushPin_.width() - 2 * m), tabH);
    RepositionPushPin();
    FitParentSize();
}

void CDlgRibbon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!IsDarkScheme()) {
        p.fillRect(rect(), palette().color(QPalette::Window));
    } else {
        p.fillRect(rect(), ToQColor(kBarBackground));
        if (created_ && !bPopup_) {
            // The page frame's gradient under the tab row, darkest at the bottom.
            const int top = ctlTab_->y() + ctlTab_->tabHeight;
            const int k = height() - top;
            // Counts upwards from the bottom row of the bar, so i = 0 is the lowest line.
            for (int i = 0; i < k; ++i) {
                const int v = PageGradientGrey(i, k);
                p.fillRect(0, height() - 1 - i, width(), 1, QColor(v, v, v));
            }
            p.fillRect(0, top, width(), 1, ToQColor(kBarLine));
        }
    }
    // Three steps can be empty: no semiDlg, no logo set, or a null image. The logo is then left
    // out.
    if (created_ && ctlTab_->ppBkgLogo && *ctlTab_->ppBkgLogo && !(*ctlTab_->ppBkgLogo)->isNull()) {
        const QImage& logo = **ctlTab_->ppBkgLogo;
        const Size s = CResScale(logo.width(), logo.height(), 0).GetImageSize(LogicalDpiOf(this), 0);
        const int top = ctlTab_->y() + ctlTab_->tabHeight + 1;
        p.drawImage(QRect(width() - s.cx - 1, top, s.cx, s.cy), logo);
    }
}

void CDlgRibbon::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::RightButton && btnPushPin_ && btnPushPin_->isVisible() &&
        btnPushPin_->geometry().contains(e->position().toPoint()))
        (void)SendPinMenuRequest();
}

}  // namespace lumivex
