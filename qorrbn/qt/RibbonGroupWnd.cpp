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

namespace lumivex {
namespace {

QPointer<QWidget> g_keyTarget;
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
    return {(w / 26 + 1) / 2, fm.height()};
}

void SetRibbonKeyTarget(QWidget* target) { g_keyTarget = target; }
QWidget* RibbonKeyTarget() { return g_keyTarget.data(); }
void SetRibbonPageCreationHook(RibbonPageCreationHook hook) { g_creationHook = std::move(hook); }

// --- The page base ---

CQorRibbonGroupWnd::CQorRibbonGroupWnd() : QWidget(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(RibbonPageFont());
}

CQorRibbonGroupWnd::~CQorRibbonGroupWnd() = default;

bool CQorRibbonGroupWnd::Create(int templateId, QWidget* parent, int bPopup) {
    if (created_ || !parent || (g_creationHook && !g_creationHook(templateId))) {
        (void)ShowMessage("can not Create dialog", MB_OK);
        return false;
    }
    setParent(parent);
    setWindowFlags(Qt::Widget);
    hide();
    bPopup_ = bPopup;
    pParentWnd_ = parent;
    created_ = true;
    installEventFilter(this);
    // The result tells whether the close button has images; the page works
    // either way.
    (void)OnInitDialog();
    return true;
}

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
    return btnClose_->SetImage(this, 17110, 17111, 17112, 17113, 0, false, false);
}

void CQorRibbonGroupWnd::Show() {
    show();
    bDialogOut_ = 1;
}

void CQorRibbonGroupWnd::Hide() {
    if (bPopup_ && parentWidget()) parentWidget()->hide();
    hide();
    bDialogOut_ = 0;
}

void CQorRibbonGroupWnd::Update(const tagRibbonBarUpdateCtrlInfo*) {}

void CQorRibbonGroupWnd::OnCancel() {
    if (!bPopup_) return;
    bDialogOut_ = 0;
    Hide();
}

void CQorRibbonGroupWnd::WatchKeys(QObject* control) { control->installEventFilter(this); }

void CQorRibbonGroupWnd::childEvent(QChildEvent* e) {
    QWidget::childEvent(e);
    if (e->added() && e->child()->isWidgetType()) WatchKeys(e->child());
}

bool CQorRibbonGroupWnd::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Escape && bPopup_) {
        if (e->type() == QEvent::KeyPress) OnCancel();
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride) return false;
    QWidget* focus = QApplication::focusWidget();
    const bool editing = qobject_cast<QLineEdit*>(focus) || qobject_cast<QComboBox*>(focus);
    if (editing || KeptByPage(key->key())) return QWidget::eventFilter(watched, e);
    QWidget* target = RibbonKeyTarget();
    if (!target) return QWidget::eventFilter(watched, e);
    // The main window's shortcuts work while a page has the focus.
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), key->text(), key->isAutoRepeat(), static_cast<quint16>(key->count()));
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
    if (ppBkgLogo_ && *ppBkgLogo_ && !(*ppBkgLogo_)->isNull()) {
        const QImage& logo = **ppBkgLogo_;
        const CResScale scale(logo.width(), logo.height(), 0);
        const Size s = scale.GetImageSize(LogicalDpiOf(this), 0);
        p.drawImage(QRect(width() - s.cx, 0, s.cx, s.cy), logo);
    }
}

// --- The pages ---

CRibbonTablePage::CRibbonTablePage(eSEMIDLG_TAB_TYPE type) : def_(*RibbonPage(type)) {}

CRibbonTablePage::~CRibbonTablePage() = default;

bool CRibbonTablePage::Create(QWidget* parent, int bPopup) {
    if (!CQorRibbonGroupWnd::Create(def_.templateId, parent, bPopup)) {
        (void)ShowMessage(def_.creationFailure, MB_OK);
        return false;
    }
    return true;
}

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
        if (c.kind == RibbonControlKind::GroupBox) return *c.text ? textWidth + 10 : 0;
        if (c.kind != RibbonControlKind::Button) return 0;
        return RibbonButtonWidthFor(iconCell, textWidth, true, ratio, c.look != RibbonLook::Large);
    });
    resize(geometry.size.cx, geometry.size.cy);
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
                title->setGeometry(r.x(), std::max(0, std::min(r.y(), buttonsTop - line)), r.width(), line + 2);
                titles_.push_back(title);
                break;
            }
            case RibbonControlKind::Button: {
                auto* b = new CStyleButton(this);
                b->setObjectName(QString::number(c.id));
                b->setText(QString::fromUtf8(c.text));
                b->setToolTip(QString::fromUtf8(*c.toolTip ? c.toolTip : c.text));
                b->setFont(font());
                b->setGeometry(r);
                b->bToggle = c.toggle;
                b->bLightScheme = scheme;
                const bool large = c.look == RibbonLook::Large;
                const bool ok = b->SetImage(this, def_.stripNormal, def_.stripDisabled, c.icon, !large,
                                            large || c.look == RibbonLook::SmallCentred);
                const int command = c.command;
                connect(b, &QAbstractButton::clicked, this, [this, command] { OnCommand(command); });
                buttons_.push_back(b);
                buttonDefs_.push_back(&c);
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
                break;
            }
            case RibbonControlKind::CloseButton:
                if (btnClose_) btnClose_->setGeometry(r), (void)btnClose_->CreateStateImages();
                break;
        }
    }
    if (btnClose_) btnClose_->setVisible(IsPopup() != 0);
    return closeImages;
}

CStyleButton* CRibbonTablePage::Button(int id) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttonDefs_[i]->id == id) return buttons_[i];
    return nullptr;
}

void CRibbonTablePage::Update(const tagRibbonBarUpdateCtrlInfo* info) {
    if (!info || !isVisible()) return;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->EnableButton(RibbonRuleEnabled(buttonDefs_[i]->rule, *info));
}

void CRibbonTablePage::OnCommand(int command) {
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
        default: return nullptr;
    }
}

}  // namespace lumivex
