/*
 * Builds the ribbon's pages and runs them: Create attaches a page to its parent and OnInitDialog
 * fills it with controls. A table page lays its controls out once at full width and remembers
 * those places; PlaceGroups then shows the run of whole groups that fits, and the scroll arrows or
 * a resize choose the run again. Button clicks end in OnCommand, which sends the command on. Key
 * presses caught on a page or its direct children go to a shared target window unless the page
 * needs them itself.
 */
#include "qorrbn/qt/RibbonGroupWnd.h"

#include "qorrbn/qt/StyleButton.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/ResScale.h"
#include "qorcst/Services.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace lumivex {
namespace {

// A QPointer turns null when the target window is destroyed, and the event filter then leaves keys
// where they are.
QPointer<QWidget> g_keyTarget;
// Asked with the template number before a page is created; a false answer makes Create fail, and
// an empty hook lets every creation through.
RibbonPageCreationHook g_creationHook;

// Keys the page keeps for its own controls: the space bar presses the
// focused button and Tab moves between them.
bool KeptByPage(int key) { return key == Qt::Key_Space || key == Qt::Key_Tab || key == Qt::Key_Backtab; }

}  // namespace

QFont RibbonPageFont() {
    QFont f(QStringLiteral("MS UI Gothic"));
    f.setPointSize(9);
    f.setWeight(QFont::Normal);
    return f;
}

QSize RibbonDialogBase(const QFont& font) {
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // w / 26 is twice the average letter width over the 52 letters, and (n + 1) / 2 rounds the
    // half up: a width of 338 gives 13, then 7.
    return {(w / 26 + 1) / 2, fm.height()};
}

// The target must lie outside the pages: a copy sent back to a page would meet that page's own
// filter and be forwarded again.
void SetRibbonKeyTarget(QWidget* target) { g_keyTarget = target; }
QWidget* RibbonKeyTarget() { return g_keyTarget.data(); }
void SetRibbonPageCreationHook(RibbonPageCreationHook hook) { g_creationHook = std::move(hook); }

// --- The page base ---

CQorRibbonGroupWnd::CQorRibbonGroupWnd() : QWidget(nullptr) {
    // Closing may only hide the page, because CSemiDlg owns the object and deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(RibbonPageFont());
}

CQorRibbonGroupWnd::~CQorRibbonGroupWnd() = default;

// Succeeds once per object, and only with a parent and the hook's consent; otherwise it shows a
// message and leaves the page unattached.
bool CQorRibbonGroupWnd::Create(int templateId, QWidget* parent, int bPopup) {
    if (created_ || !parent || (g_creationHook && !g_creationHook(templateId))) {
        (void)ShowMessage("can not Create dialog", MB_OK);
        return false;
    }
    setParent(parent);
    setWindowFlags(Qt::Widget);
    // An explicitly hidden child does not appear when its parent is shown, so the page waits for
    // Show.
    hide();
    bPopup_ = bPopup;
    pParentWnd_ = parent;
    created_ = true;
    // childEvent covers the controls added later; this covers keys that reach the page itself.
    installEventFilter(this);
    // The result tells whether the close button has images; the page works
    // either way.
    (void)OnInitDialog();
    return true;
}

// Only hides the page and marks it as having no window. The child controls live until the object
// is destroyed, which CSemiDlg does right afterwards.
void CQorRibbonGroupWnd::Delete() {
    hide();
    created_ = false;
}

bool CQorRibbonGroupWnd::OnInitDialog() {
    btnClose_ = new CStyleButton(this);
    btnClose_->setObjectName(QStringLiteral("1000"));
    btnClose_->bToggle = 0;
    btnClose_->bLightScheme = GetColorScheme();
    btnClose_->bFlat = 1;
    connect(btnClose_, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    // The numbers are the close crosses of RibbonBitmap: light normal, light disabled, dark
    // normal, dark disabled.
    return btnClose_->SetImage(this, 17110, 17111, 17112, 17113, 0, false, false);
}

void CQorRibbonGroupWnd::Show() {
    show();
    bDialogOut_ = 1;
}

void CQorRibbonGroupWnd::Hide() {
    // A popup page sits in a frame of its own, which would stay on screen empty if only the page
    // were hidden.
    if (bPopup_ && parentWidget()) parentWidget()->hide();
    hide();
    bDialogOut_ = 0;
}

void CQorRibbonGroupWnd::Update(const tagRibbonBarUpdateCtrlInfo*) {}

// Reached from the close button and from Escape. A page docked in the ribbon ignores it, since it
// has nothing to close.
void CQorRibbonGroupWnd::OnCancel() {
    if (!bPopup_) return;
    // Cleared before the hiding starts, so code run by the hiding already finds it at 0; Hide
    // itself clears it only at the end.
    bDialogOut_ = 0;
    Hide();
}

void CQorRibbonGroupWnd::WatchKeys(QObject* control) { control->installEventFilter(this); }

void CQorRibbonGroupWnd::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    // Qt reports the child while its constructor is still running, so nothing beyond its being a
    // widget may be relied on here.
    if (e->added() && e->child()->isWidgetType()) WatchKeys(e->child());
}

bool CQorRibbonGroupWnd::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    // Escape on a popup is swallowed in all three event types, but only the press cancels, so the
    // release does not cancel a second time.
    if (key->key() == Qt::Key_Escape && bPopup_) {
        if (e->type() == QEvent::KeyPress) OnCancel();
        return true;
    }
    // The override query goes on to the focused control; only real presses and releases are
    // forwarded below.
    if (e->type() == QEvent::ShortcutOverride) return false;
    QWidget* focus = QApplication::focusWidget();
    // Text entry and list selection need their own keys, so nothing is forwarded while such a
    // control has the focus.
    const bool editing = qobject_cast<QLineEdit*>(focus) || qobject_cast<QComboBox*>(focus);
    if (editing || KeptByPage(key->key())) return QWidget::eventFilter(watched, e);
    QWidget* target = RibbonKeyTarget();
    if (!target) return QWidget::eventFilter(watched, e);
    // The main window's shortcuts work while a page has the focus.
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), key->text(), key->isAutoRepeat(), static_cast<quint16>(key->count()));
    // sendEvent delivers before it returns and takes no ownership, so the copy can live on the
    // stack. Returning true afterwards keeps the focused control from handling the same key again.
    QCoreApplication::sendEvent(target, &copy);
    return true;
}

void CQorRibbonGroupWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (IsDarkScheme()) {
        PaintGradient(p, Rect{0, -1, width(), height()}, 0x0B0B0B, 0x414141, 1);
    } else {
        p.fillRect(rect(), palette().color(QPalette::Window));
    }
    // The page holds the address of the manager's logo pointer, not the image, so a logo that is
    // replaced or removed takes effect at the next paint. Both levels can be null.
    if (ppBkgLogo_ && *ppBkgLogo_ && !(*ppBkgLogo_)->isNull()) {
        const QImage& logo = **ppBkgLogo_;
        const CResScale scale(logo.width(), logo.height(), 0);
        const Size s = scale.GetImageSize(LogicalDpiOf(this), 0);
        // Scaled for the window's DPI and set against the top right corner.
        p.drawImage(QRect(width() - s.cx, 0, s.cx, s.cy), logo);
    }
}

// --- The pages ---

CRibbonTablePage::CRibbonTablePage(eSEMIDLG_TAB_TYPE type) : def_(*RibbonPage(type)) {}

CRibbonTablePage::~CRibbonTablePage() = default;

// On failure the base has already shown its general message; the page adds its own from the table.
bool CRibbonTablePage::Create(QWidget* parent, int bPopup) {
    if (!CQorRibbonGroupWnd::Create(def_.templateId, parent, bPopup)) {
        (void)ShowMessage(def_.creationFailure, MB_OK);
        return false;
    }
    return true;
}

// Runs inside Create, in a fixed order: base close button, measured layout, controls from the
// table, then the arrows. PlaceGroups comes last because it does nothing until both arrows exist.
// The result reports on images only, and Create ignores it.
bool CRibbonTablePage::OnInitDialog() {
    const bool closeImages = CQorRibbonGroupWnd::OnInitDialog();
    const QSize base = RibbonDialogBase(font());
    // The places were drawn up for a face whose kana are narrower than the
    // installed ones: a column whose captions need more room than its place
    // gives widens, and the rest of the page moves right, so that every
    // caption shows whole.
    const std::optional<int> dpi = LogicalDpiOf(this);
    const CResScale iconScale(16, 15, 0);
    const double ratio = iconScale.GetRatio(dpi);
    const Size iconCell = iconScale.GetImageSize(dpi, 0);
    const RibbonPageGeometry geometry = LayOutRibbonPage(def_, base.width(), base.height(), [&](std::size_t i) {
        const RibbonControlDef& c = def_.controls[i];
        const int textWidth = TextLineExtent(font(), QString::fromUtf8(c.text)).width();
        // A titled box asks for its text plus 10 pixels; an untitled one makes no demand.
        if (c.kind == RibbonControlKind::GroupBox) return *c.text ? textWidth + 10 : 0;
        if (c.kind != RibbonControlKind::Button) return 0;
        return RibbonButtonWidthFor(iconCell, textWidth, true, ratio, c.look != RibbonLook::Large);
    });
    resize(geometry.size.cx, geometry.size.cy);
    contentWidth_ = geometry.size.cx;
    // 14 pixels at ratio 1 and 21 at 1.5, but never under 12, so the arrow stays easy to hit.
    arrowWidth_ = std::max(12, static_cast<int>(14 * ratio));
    windows_.clear();
    places_.clear();
    groupOf_.clear();
    separator_.clear();
    groups_.clear();
    int group = -1;
    // Every control is kept with its place in the page laid out whole, so
    // that the page can show any run of whole groups when it is narrower.
    auto keep = [&](QWidget* w, bool separator) {
        // The four lists grow together, so one index finds a control's window, place, group and
        // separator flag. A missing window still gets an entry with an empty place, or later
        // indices would shift.
        windows_.push_back(w);
        places_.push_back(w ? w->geometry() : QRect());
        groupOf_.push_back(group);
        separator_.push_back(separator);
        // A group's span widens to hold its controls, which may reach past the box. Separators
        // stay out, so the line after a group does not count towards the room it needs.
        if (w && group >= 0 && !separator) {
            GroupSpan& g = groups_[static_cast<std::size_t>(group)];
            g.left = std::min(g.left, w->x());
            g.right = std::max(g.right, w->x() + w->width());
        }
    };
    // The titles' line stands above the buttons' top row, moved up from the
    // group box's top where the face's line is taller than the room there.
    int buttonsTop = geometry.size.cy;
    for (std::size_t i = 0; i < def_.controls.size(); ++i)
        if (def_.controls[i].kind == RibbonControlKind::Button)
            buttonsTop = std::min(buttonsTop, geometry.controls[i].top);
    const int scheme = GetColorScheme();
    for (std::size_t i = 0; i < def_.controls.size(); ++i) {
        const RibbonControlDef& c = def_.controls[i];
        const Rect& pr = geometry.controls[i];
        const QRect r(pr.left, pr.top, pr.Width(), pr.Height());
        switch (c.kind) {
            case RibbonControlKind::GroupBox: {
                const QString text = QString::fromUtf8(c.text);
                auto* title = new CQorGroupTitle(text, this);
                title->setObjectName(QString::number(c.id));
                title->setFont(font());
                const int line = TextLineHeight(font(), text);
                // With the box at 4, the buttons at 16 and a line of 15, the title moves up to 1;
                // a line of 20 would give -4 and is held at 0.
                title->setGeometry(r.x(), std::max(0, std::min(r.y(), buttonsTop - line)), r.width(), line + 2);
                titles_.push_back(title);
                // Controls belong to the last box before them in the table. Those listed before
                // the first box keep group -1 and PlaceGroups does not show them, the close button
                // excepted.
                ++group;
                groups_.push_back({r.x(), r.x() + r.width()});
                keep(title, false);
                break;
            }
            case RibbonControlKind::Button: {
                auto* b = new CStyleButton(this);
                b->setObjectName(QString::number(c.id));
                b->setText(QString::fromUtf8(c.text));
                // A button without a tip of its own shows its caption, which helps where the
                // caption is cut.
                b->setToolTip(QString::fromUtf8(*c.toolTip ? c.toolTip : c.text));
                b->setFont(font());
                b->setGeometry(r);
                b->bToggle = c.toggle;
                b->bLightScheme = scheme;
                const bool large = c.look == RibbonLook::Large;
                const bool ok = b->SetImage(this, def_.stripNormal, def_.stripDisabled, c.icon, !large,
                                            large || c.look == RibbonLook::SmallCentred);
                // Copied so that the click handler holds the number itself and no reference to the
                // loop's control.
                const int command = c.command;
                connect(b, &QAbstractButton::clicked, this, [this, command] { OnCommand(command); });
                buttons_.push_back(b);
                // Runs parallel to buttons_: Button and Update read the rule and number of
                // buttons_[i] from buttonDefs_[i]. The pointers rely on the table's controls
                // staying in place while the page lives.
                buttonDefs_.push_back(&c);
                keep(b, false);
                // The rest of the page stays unattached, as the templates did.
                if (!ok) return false;
                break;
            }
            case RibbonControlKind::Separator: {
                auto* s = new CQorStaticBorder(this);
                s->setObjectName(QString::number(c.id));
                // Two pixels: the black line and the grey one beside it.
                s->setGeometry(r.x(), r.y(), std::max(2, r.width()), r.height());
                separators_.push_back(s);
                keep(s, true);
                break;
            }
            case RibbonControlKind::CloseButton:
                if (btnClose_) btnClose_->setGeometry(r), (void)btnClose_->CreateStateImages();
                // Taken before keep adds the entry, so it is the index the close button is about
                // to get.
                closeIndex_ = static_cast<int>(windows_.size());
                {
                    const int kept = group;
                    // The close button belongs to no group, or its place at the far right would
                    // stretch the last group's span. The old value comes back for the controls
                    // that follow.
                    group = -1;
                    keep(btnClose_, false);
                    group = kept;
                }
                break;
        }
    }
    if (btnClose_) btnClose_->setVisible(IsPopup() != 0);
    arrowLeft_ = new CRibbonScrollArrow(false, scheme, this);
    arrowRight_ = new CRibbonScrollArrow(true, scheme, this);
    connect(arrowLeft_, &QAbstractButton::clicked, this, [this] { (void)ScrollGroups(-1); });
    connect(arrowRight_, &QAbstractButton::clicked, this, [this] { (void)ScrollGroups(1); });
    PlaceGroups();
    return closeImages;
}

// Room to keep free at the right edge when the run ends at group last: an arrow and its gap if
// groups remain, and on a popup at least the close button's strip. With an arrow of 14 and the
// close button 20 pixels from the content's right edge, that is max(16, 20) = 20.
int CRibbonTablePage::RightReserve(int last) const {
    const int n = GroupCount();
    int reserve = last < n - 1 ? arrowWidth_ + 2 : 0;
    // The close button keeps the page's top right corner.
    if (closeIndex_ >= 0 && IsPopup()) {
        const QRect& close = places_[static_cast<std::size_t>(closeIndex_)];
        reserve = std::max(reserve, ContentWidth() - close.x());
    }
    return reserve;
}

// Finds the last group that fits when the run starts at first, which must be a valid index. Take
// spans 0-100, 110-210 and 220-320, an arrow of 14, width 240 and no popup. From 0, group 1 fits
// (210 against 224) and group 2 does not (320 against 240). From 1 the shift is 110 - 16 = 94, so
// group 2 ends at 226 and fits.
int CRibbonTablePage::LastFitting(int first) const {
    const int n = GroupCount();
    if (n == 0) return -1;
    const GroupSpan& from = groups_[static_cast<std::size_t>(first)];
    // Past the first group the run starts to the right of the left arrow, which takes its width
    // plus 2 pixels.
    const int shift = first > 0 ? from.left - (arrowWidth_ + 2) : 0;
    // The first group shows even where it does not fit: a page narrower
    // than one group has nothing better to show.
    int last = first;
    for (int l = first + 1; l < n; ++l) {
        if (groups_[static_cast<std::size_t>(l)].right - shift > width() - RightReserve(l)) break;
        last = l;
    }
    return last;
}

// Chooses the run of groups and moves every control to match. It works from the stored places, not
// the current positions, so repeated calls do not add up shifts.
void CRibbonTablePage::PlaceGroups() {
    const int n = GroupCount();
    // A resize can arrive before the arrows exist, or after a button image failed and they were
    // never made.
    if (!arrowLeft_ || !arrowRight_) return;
    if (n == 0 || ContentWidth() <= width()) {
        firstGroup_ = 0;
        lastGroup_ = n - 1;
    } else {
        // The stored index may no longer fit the groups, and LastFitting needs a valid one.
        firstGroup_ = std::clamp(firstGroup_, 0, n - 1);
        // Room that opens as the page widens shows the groups before the
        // first again, as long as the rest still fits.
        while (firstGroup_ > 0 && LastFitting(firstGroup_ - 1) == n - 1) --firstGroup_;
        lastGroup_ = LastFitting(firstGroup_);
    }
    const int shift = firstGroup_ > 0 ? groups_[static_cast<std::size_t>(firstGroup_)].left - (arrowWidth_ + 2) : 0;
    int top = height(), bottom = 0;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        QWidget* w = windows_[i];
        if (!w) continue;
        if (static_cast<int>(i) == closeIndex_) {
            // Anchored to the right edge, as the templates place it.
            w->move(width() - (ContentWidth() - places_[i].x()), places_[i].y());
            continue;
        }
        const int g = groupOf_[i];
        // A separator belongs to the group on its left and shows only with the next group too, so
        // no line is left hanging at the end of the run.
        const bool shown = g >= firstGroup_ && g <= lastGroup_ && (!separator_[i] || g + 1 <= lastGroup_);
        w->setGeometry(places_[i].translated(-shift, 0));
        w->setVisible(shown);
        // The arrows span the height of the buttons, hidden ones included, so they keep their size
        // while scrolling.
        if (qobject_cast<CStyleButton*>(w)) {
            top = std::min(top, places_[i].top());
            // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge
            // below it.
            bottom = std::max(bottom, places_[i].bottom() + 1);
        }
    }
    // Without any button the arrows take the full page height.
    if (top >= bottom) top = 0, bottom = height();
    int arrowTop = top;
    if (closeIndex_ >= 0 && IsPopup()) {
        const QRect& close = places_[static_cast<std::size_t>(closeIndex_)];
        // On a popup the arrows start below the close button, so the right one cannot cover it.
        arrowTop = std::max(arrowTop, close.bottom() + 2);
    }
    const int arrowHeight = std::max(8, bottom - arrowTop);
    arrowLeft_->setGeometry(1, arrowTop, arrowWidth_, arrowHeight);
    arrowRight_->setGeometry(width() - arrowWidth_ - 1, arrowTop, arrowWidth_, arrowHeight);
    arrowLeft_->setVisible(firstGroup_ > 0);
    arrowRight_->setVisible(lastGroup_ >= 0 && lastGroup_ < n - 1);
    // The arrows must lie above controls that reach into their strip.
    arrowLeft_->raise();
    arrowRight_->raise();
}

// Moves the run by delta groups and returns false when nothing changes. In the example at
// LastFitting, the last group already shows from group 1, so the first index stays within 0 and 1.
bool CRibbonTablePage::ScrollGroups(int delta) {
    const int n = GroupCount();
    if (n == 0 || ContentWidth() <= width()) return false;
    // Scrolling stops once the last group shows: further on the page would
    // only show empty room.
    int maxFirst = 0;
    while (maxFirst < n - 1 && LastFitting(maxFirst) < n - 1) ++maxFirst;
    const int first = std::clamp(firstGroup_ + delta, 0, maxFirst);
    if (first == firstGroup_) return false;
    firstGroup_ = first;
    PlaceGroups();
    update();
    return true;
}

void CRibbonTablePage::resizeEvent(QResizeEvent* e) {
    CQorRibbonGroupWnd::resizeEvent(e);
    PlaceGroups();
}

// --- The scroll arrows ---

CRibbonScrollArrow::CRibbonScrollArrow(bool right, int lightScheme, QWidget* parent)
    : QAbstractButton(parent), right_(right), lightScheme_(lightScheme) {
    // Clicking an arrow leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint on enter and leave, which paintEvent needs because its colour depends on
    // underMouse.
    setAttribute(Qt::WA_Hover);
    // Holding the button down repeats the click and goes on scrolling.
    setAutoRepeat(true);
    setToolTip(right ? QStringLiteral("右へスクロール") : QStringLiteral("左へスクロール"));
    // PlaceGroups shows the arrow when there are groups on its side.
    hide();
}

void CRibbonScrollArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool hot = underMouse() || isDown();
    if (lightScheme_) {
        p.fillRect(rect(), palette().color(hot ? QPalette::Midlight : QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
    } else {
        p.fillRect(rect(), hot ? QColor(0x58, 0x58, 0x58) : QColor(0x2E, 0x2E, 0x2E));
        p.setPen(QColor(0x67, 0x67, 0x67));
    }
    // A one-pixel pen draws one pixel beyond the rectangle's size, so the frame is shrunk to stay
    // inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QColor ink = lightScheme_ ? palette().color(QPalette::ButtonText) : QColor(0xC4, 0xC4, 0xC4);
    // A third of the shorter side, at least 3: an arrow of 14 by 60 gives 4, a triangle 8 high and
    // 5 wide.
    const int half = std::max(3, std::min(width(), height()) / 3);
    const QPoint c = rect().center();
    QPolygon tri;
    if (right_)
        tri << QPoint(c.x() - half / 2, c.y() - half) << QPoint(c.x() + half / 2 + 1, c.y())
            << QPoint(c.x() - half / 2, c.y() + half);
    else
        tri << QPoint(c.x() + half / 2, c.y() - half) << QPoint(c.x() - half / 2 - 1, c.y())
            << QPoint(c.x() + half / 2, c.y() + half);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(tri);
}

// Finds a table button by its number, or returns null. The close button is not in this list.
CStyleButton* CRibbonTablePage::Button(int id) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttonDefs_[i]->id == id) return buttons_[i];
    return nullptr;
}

void CRibbonTablePage::Update(const tagRibbonBarUpdateCtrlInfo* info) {
    // A hidden page is skipped, so its buttons keep their old state until an update arrives while
    // it is visible.
    if (!info || !isVisible()) return;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->EnableButton(RibbonRuleEnabled(buttonDefs_[i]->rule, *info));
}

void CRibbonTablePage::OnCommand(int command) {
    // The popup is put away before the command is sent, so it is not left open over whatever the
    // command does.
    FalseDialogOut();
    if (IsPopup()) Hide();
    (void)SendRibbonCommand(command);
}

std::unique_ptr<CRibbonTablePage> NewRibbonPage(int type) {
    switch (type) {
        case SEMIDLG_TAB_MAIN: return std::make_unique<CDlgGMain>();
        case SEMIDLG_TAB_FILE: return std::make_unique<CDlgGFile>();
        case SEMIDLG_TAB_SELECT: return std::make_unique<CDlgGSelect>();
        case SEMIDLG_TAB_IMAGE: return std::make_unique<CDlgGImage>();
        case SEMIDLG_TAB_CALIB: return std::make_unique<CDlgGCalib>();
        case SEMIDLG_TAB_COMPOSITE: return std::make_unique<CDlgGComposite>();
        case SEMIDLG_TAB_TONE: return std::make_unique<CDlgGTone>();
        case SEMIDLG_TAB_COLOR: return std::make_unique<CDlgGColor>();
        case SEMIDLG_TAB_FILTER: return std::make_unique<CDlgGFilter>();
        case SEMIDLG_TAB_DENOISE: return std::make_unique<CDlgGDenoise>();
        case SEMIDLG_TAB_TOOL: return std::make_unique<CDlgGTool>();
        case SEMIDLG_TAB_DISP: return std::make_unique<CDlgGDisp>();
        case SEMIDLG_TAB_SETTING: return std::make_unique<CDlgGSetting>();
        // NewDlg treats the null result as a failed creation.
        default: return nullptr;
    }
}

}  // namespace lumivex
