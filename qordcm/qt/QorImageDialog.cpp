/*
 * Gives image-processing dialogs their Qt side: data exchange, a live preview with its check box
 * and keys, and a modeless run that still blocks its caller. CQorImageDialog joins the Qt dialog
 * to ImageDialogCore, CQorPreviewDialog adds the preview_ object, and CQorModelessDialog remembers
 * a view of the document. Preview work is posted to the event loop and not run inside the paint or
 * the request. Keys reach preview_ through an event filter on the application, which is installed
 * in OnInitDialog and removed in OnDestroy.
 */
#include "qordcm/qt/QorImageDialog.h"

#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/RemainingTime.h"
#include "qordcm/qt/DdxLineEdit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The system's virtual-key code of a Qt key, for the preview's key table.
int VirtualKey(const QKeyEvent* e) {
    const int k = e->key();
    const bool pad = e->modifiers() & Qt::KeypadModifier;
    switch (k) {
        case Qt::Key_Left: return lumivex::kKeyLeft;
        case Qt::Key_Right: return lumivex::kKeyRight;
        case Qt::Key_Up: return lumivex::kKeyUp;
        case Qt::Key_Down: return lumivex::kKeyDown;
        case Qt::Key_Plus: return pad ? lumivex::kKeyPadPlus : lumivex::kKeyPlus;
        // The '=' key gives the same code as '+', so plus works without Shift on layouts where the
        // two share a key.
        case Qt::Key_Equal: return lumivex::kKeyPlus;
        case Qt::Key_Minus: return pad ? lumivex::kKeyPadMinus : lumivex::kKeyMinus;
        default: break;
    }
    // The virtual-key codes of letters are their capital ASCII codes, so Key_C becomes 'C'. The 0
    // below stands for a key the preview does not know.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    return 0;
}

// The editing keys a text field answers itself (select all, undo, redo,
// cut), which in a field mean the text and not the preview's image.
bool TextEditingKey(const QObject* target, const QKeyEvent* e) {
    const auto* w = qobject_cast<const QWidget*>(target);
    if (!w) return false;
    bool text = false;
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        text = !edit->isReadOnly();
    else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        text = !spin->isReadOnly();
    else if (const auto* combo = qobject_cast<const QComboBox*>(w))
        text = combo->isEditable();
    // A read-only field or a fixed combo box has no text to edit, so there the same keys go on to
    // the preview.
    if (!text) return false;
    for (const QKeySequence::StandardKey k :
         {QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut})
        if (e->matches(k)) return true;
    return false;
}

unsigned ModifierBits(Qt::KeyboardModifiers m) {
    unsigned bits = 0;
    if (m & Qt::ControlModifier) bits |= lumivex::ImageDialogCore::kModCtrl;
    if (m & Qt::ShiftModifier) bits |= lumivex::ImageDialogCore::kModShift;
    if (m & Qt::AltModifier) bits |= lumivex::ImageDialogCore::kModAlt;
    return bits;
}

}  // namespace

// --- CQorImageDialog ---

CQorImageDialog::CQorImageDialog(unsigned templateId, QWidget* parent) : CQorDialog(templateId, parent) {}

CQorImageDialog::~CQorImageDialog() = default;

int CQorImageDialog::DoModal() { return exec(); }

bool CQorImageDialog::DoDataExchange(bool) { return true; }

int CQorImageDialog::UpdateData(int save) {
    const int ok = DoDataExchange(save != 0) ? 1 : 0;
    // A field that the dialog reads as it is typed, not in its exchange,
    // is checked at OK all the same.
    if (save) lumivex::RefuseNumberFieldsWithoutNumber(this);
    return ok;
}

// done() hides the dialog and emits finished, which is also what ends the loop in DoModeless().
// The core is told first, while the dialog is still open.
void CQorImageDialog::EndDialog(int result) {
    ImageDialogCore::EndDialog(result);
    done(result);
}

std::string CQorImageDialog::GetWindowText() const { return windowTitle().toStdString(); }

void CQorImageDialog::SetWindowText(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void CQorImageDialog::SetOkButtonText(const std::string& text) {
    if (auto* b = qobject_cast<QPushButton*>(GetDlgItem(IDOK))) b->setText(QString::fromStdString(text));
}

bool CQorImageDialog::MapDialogRect(CRect& rect) const {
    // Dialog units: a quarter of the font's average character width and an
    // eighth of its height.
    const QFontMetrics fm(font());
    const int bx = fm.averageCharWidth(), by = fm.height();
    // With an average character width of 8 and a height of 16, the point (4, 8) in dialog units
    // becomes (8, 16) in pixels.
    rect = CRect{lumivex::MulDiv(rect.left, bx, 4), lumivex::MulDiv(rect.top, by, 8),
                 lumivex::MulDiv(rect.right, bx, 4), lumivex::MulDiv(rect.bottom, by, 8)};
    return true;
}

// Asks for the state of the keys at this moment; the modifiers of the last event Qt handled could
// be out of date.
unsigned CQorImageDialog::KeyModifiers() const { return ModifierBits(QGuiApplication::queryKeyboardModifiers()); }

bool CQorImageDialog::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    InitDialog();
    // Parameters that already exist are applied last, after InitDialog() has run.
    if (HasParameters()) SetImageParameters(&GetParameters());
    return focus;
}

// --- CQorPreviewDialog ---

CQorPreviewDialog::CQorPreviewDialog(unsigned templateId, QWidget* parent) : CQorImageDialog(templateId, parent) {
    check_ = new QCheckBox(QStringLiteral("プレビュー"), this);
    check_->setProperty(lumivex::kControlIdProperty, kPreviewCheck);
    check_->setChecked(true);
    connect(check_, &QCheckBox::clicked, this, [this] { preview_.OnChkPreview(); });
}

CQorPreviewDialog::~CQorPreviewDialog() {
    // qApp is null if the dialog outlives the application object. Removing a filter that
    // OnDestroy() has already removed does no harm.
    if (qApp) qApp->removeEventFilter(this);
}

int CQorPreviewDialog::IsImageProcPreviewUsed(int) { return 1; }
std::intptr_t CQorPreviewDialog::GetResultCount() { return -1; }
void* CQorPreviewDialog::GetResultDoc(int) { return nullptr; }
void CQorPreviewDialog::OnUpdateViewState(int) {}

lumivex::msg::LRESULT CQorPreviewDialog::OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                                       lumivex::msg::LPARAM lParam) {
    if (message == lumivex::dcm::WM_VIEW_STATE_CHANGED) {
        OnUpdateViewState(static_cast<int>(wParam));
        return 0;
    }
    return CQorImageDialog::OnViewMessage(message, wParam, lParam);
}

// On save the check box decides the preview state, otherwise the state sets the check box. The
// base exchange follows in both directions.
bool CQorPreviewDialog::DoDataExchange(bool save) {
    if (save)
        preview_.SetPreView(check_->isChecked() ? 1 : 0);
    else
        SetPreviewCheck(preview_.IsPreView() != 0);
    return CQorImageDialog::DoDataExchange(save);
}

void CQorPreviewDialog::UpdateRegistry(int bSave, const char* section) {
    if (!section) return;
    CQorImageDialog::UpdateRegistry(bSave, section);
    // UpdateReg works on a local copy: on loading it receives the stored value, on saving it
    // supplies the current one. Either way it is handed back to preview_ afterwards.
    int on = preview_.IsPreView();
    (void)UpdateReg(section, "Preview", 1, on, CRegistry::TYPE_INT, bSave);  // a missing value reads as 1
    preview_.SetPreView(on);
}

// The window is not modal, yet the call returns only when the dialog is finished, as the caller
// waits in a nested event loop.
int CQorPreviewDialog::DoModeless() {
    preview_.BeginModeless();
    setModal(false);
    setWindowModality(Qt::NonModal);
    show();
    // If the dialog was already closed during show(), finished has been emitted before the
    // connection exists, and the loop would never end.
    if (isVisible()) {
        QEventLoop loop;
        loop_ = &loop;
        connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
        (void)loop.exec();
        // The loop lives on this block's stack, so the pointer must be cleared before the block
        // ends.
        loop_ = nullptr;
    }
    return result();
}

bool CQorPreviewDialog::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    // Every key meant for the dialog passes the key table first, in the
    // dialog's own loop and in the pumps of a pass alike.
    qApp->installEventFilter(this);
    preview_.InitPreview();
    return focus;
}

void CQorPreviewDialog::OnDestroy() {
    // The filter goes first, so that no key can reach the preview while it is being torn down.
    qApp->removeEventFilter(this);
    preview_.OnDestroy();
    CQorImageDialog::OnDestroy();
}

// Each paint queues another call of preview_.OnPaint(), not only the first one. The queued call
// runs after this paint event has returned.
void CQorPreviewDialog::paintEvent(QPaintEvent* e) {
    CQorImageDialog::paintEvent(e);
    // The first preview starts once the dialog is on the screen.
    QMetaObject::invokeMethod(
        this, [this] { preview_.OnPaint(); }, Qt::QueuedConnection);
}

void CQorPreviewDialog::PostUpdatePreview() {
    QMetaObject::invokeMethod(
        this, [this] { (void)preview_.OnPreView(); }, Qt::QueuedConnection);
}

// Runs both Qt's events and the program's own message queue. Handlers may therefore run in the
// middle of a pass, including those that change or close the dialog.
void CQorPreviewDialog::PumpMessages() {
    // The application's event filter offers every key to the key table.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    (void)lumivex::msg::dispatch_messages();
}

void CQorPreviewDialog::SetPreviewCheck(bool on) {
    // Setting the box from code must not look like a change by the user, so its signals are held
    // back.
    const QSignalBlocker block(check_);
    check_->setChecked(on);
}

void CQorPreviewDialog::SetPreviewCursor(bool preview) {
    if (preview)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool CQorPreviewDialog::PreviewTranslateMessage(QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    const int key = VirtualKey(k);
    if (!key) return false;
    return preview_.PreviewTranslateKey(key, ModifierBits(k->modifiers()), e->type() == QEvent::KeyPress);
}

// The filter sees the events of the whole application. It drops out for objects that are not
// widgets, for other windows, and for editing keys in a text field. Returning true swallows the
// key, so the focused control never gets it.
bool CQorPreviewDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Only keys meant for this dialog or one of its controls.
        if (w && (w == this || isAncestorOf(w)) && !TextEditingKey(w, static_cast<QKeyEvent*>(e)) &&
            PreviewTranslateMessage(e))
            return true;
    }
    return CQorImageDialog::eventFilter(watched, e);
}

// --- CQorModelessDialog ---

CQorModelessDialog::CQorModelessDialog(Type type, unsigned templateId, QWidget* parent)
    : CQorPreviewDialog(templateId, parent), type_(type) {}

CQorModelessDialog::~CQorModelessDialog() = default;

bool CQorModelessDialog::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (GetDoc()) {
        // The first view of the document is remembered. view_ stays empty without a document or
        // views, and it is also still empty while the base's OnInitDialog() runs.
        const auto views = GetDoc()->GetViews();
        if (!views.empty()) view_ = views.front();
    }
    return focus;
}

void CQorModelessDialog::OnDestroy() {
    view_ = {};
    CQorPreviewDialog::OnDestroy();
}
