/*
 * Shows a modal message box whose wording, button set, geometry and results are decided by
 * MessageBoxModel, while the code here owns the widgets and measures the fonts. The constructor
 * makes an icon, a text label and three buttons; OnInitDialog has the model arrange them for the
 * current font, then hides the buttons it does not want. A click, Escape or the close button is
 * turned into a model action and ends in Finish, which stores the result that DoModal returns.
 * InstallMessageService routes the program's message handler to this box.
 */
#include "qorcst/qt/QorMessageBox.h"

#include "qorcst/qt/ButtonMnemonics.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/Services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The dialog base units of a font: the average width of the Latin letters
// and the line height, as the system computes them for dialog templates.
QSize BaseUnits(const QFont& font) {
    const QFontMetrics fm(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Integer rounding of the sum over 52 letters to the nearest whole average. An advance of 364
    // gives 364 / 26 = 14, then 15 / 2 = 7; an advance of 390 gives 15, then 16 / 2 = 8, since 7.5
    // rounds up.
    return {(fm.horizontalAdvance(letters) / 26 + 1) / 2, fm.height()};
}

constexpr int kButtonIds[3] = {MessageBoxModel::kButton1, MessageBoxModel::kButton2, MessageBoxModel::kButton3};

}  // namespace

CQorMessageBox::CQorMessageBox() : CQorMessageBox(nullptr, "", MB_OK | MB_ICONWARNING) {}

CQorMessageBox::CQorMessageBox(QWidget* parent, const std::string& text, unsigned type)
    : CQorDialog(2201, parent), m_strText(text), m_model(type) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_icon = new QLabel(this);
    m_icon->setProperty(kControlIdProperty, kIconId);
    m_text = new QLabel(QStringLiteral("Message"), this);
    m_text->setProperty(kControlIdProperty, kTextId);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without this the label would guess the format, and a message containing tags could be shown
    // as rich text.
    m_text->setTextFormat(Qt::PlainText);
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QPushButton(this);
        m_buttons[i]->setProperty(kControlIdProperty, kButtonIds[i]);
        m_buttons[i]->setAutoDefault(true);
    }
    using A = MessageBoxModel::Action;
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { Finish(A::Button1); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { Finish(A::Button2); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { Finish(A::Button3); });
}

CQorMessageBox::~CQorMessageBox() = default;

QPushButton* CQorMessageBox::Button(int id) const {
    for (int i = 0; i < 3; ++i)
        if (kButtonIds[i] == id) return m_buttons[i];
    return nullptr;
}

int CQorMessageBox::DoModal() {
    exec();
    return m_nResult;
}

bool CQorMessageBox::OnInitDialog() {
    CQorDialog::OnInitDialog();
    AttachControls();

    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    switch (m_model.IconKind()) {
        case MessageBoxModel::Icon::Question: icon = QStyle::SP_MessageBoxQuestion; break;
        case MessageBoxModel::Icon::Information: icon = QStyle::SP_MessageBoxInformation; break;
        case MessageBoxModel::Icon::Exclamation: break;
    }
    // The toolkit has one sound for every kind.
    QApplication::beep();
    setWindowTitle(QString::fromUtf8(MessageBoxModel::kCaption));

    const QSize base = BaseUnits(m_text->font());
    const MessageBoxModel::Template t = MessageBoxModel::TemplateFor(base.width(), base.height());
    // Widths and the line height as the text is drawn: characters the
    // label's face lacks come from a fallback face (for Japanese a CJK face
    // with a taller line), and fractional advances are rounded up so that the
    // sum of a line's characters is never narrower than the line.
    const QFont font = m_text->font();
    const QFontMetricsF fm(font);
    const int lineHeight = TextLineHeight(font, QString::fromStdString(m_strText)) +
                           static_cast<int>(std::ceil(std::max(0.0, fm.leading())));
    // The small subtraction keeps floating-point noise from costing a pixel: 7.2 becomes 8, but
    // 7.0000001 stays 7. The metrics object is captured by value, so the function does not depend
    // on this local.
    const MessageBoxModel::Metrics metrics{
        [fm](char32_t c) { return static_cast<int>(std::ceil(fm.horizontalAdvance(QString::fromUcs4(&c, 1)) - 1e-6)); },
        lineHeight};
    const MessageBoxModel::Layout layout = m_model.Arrange(t, m_strText, metrics);

    m_icon->setGeometry(ToQRect(t.icon));
    const int side = std::min(t.icon.Width(), t.icon.Height());
    m_icon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(side, side));
    m_text->setGeometry(ToQRect(layout.text));
    m_text->setText(m_strText.empty() ? QString() : QString::fromStdString(layout.shownText));
    for (int i = 0; i < 3; ++i) {
        const MessageBoxModel::Button& b = layout.buttons[i];
        m_buttons[i]->setText(QString::fromStdString(b.label));
        m_buttons[i]->setGeometry(ToQRect(b.rect));
        m_buttons[i]->setVisible(b.visible);
    }
    // The controls have absolute positions and no layout, so the window is fixed at the template's
    // size plus the growth the text needed.
    setFixedSize(t.client.cx + layout.growth.cx, t.client.cy + layout.growth.cy);

    // The model has to name one of the three known ids here: Button returns null for another id,
    // and the pointer is used below without a test.
    QPushButton* focus = Button(m_model.FocusButton());
    for (QPushButton* b : m_buttons) b->setDefault(b == focus);
    focus->setFocus(Qt::OtherFocusReason);
    return false;
}

// The result is stored before done() ends the event loop, because DoModal reads it as soon as
// exec() returns. done() does not call reject(), so the override below cannot loop.
void CQorMessageBox::Finish(MessageBoxModel::Action action) {
    m_nResult = m_model.Result(action);
    done(m_nResult);
}

void CQorMessageBox::keyPressEvent(QKeyEvent* e) {
    // Taken before the dialog's own handling, which would count it as the
    // close button.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        Finish(MessageBoxModel::Action::Escape);
        return;
    }
    if (PressButtonMnemonic(this, e)) return;
    CQorDialog::keyPressEvent(e);
}

bool PressButtonMnemonic(QWidget* dialog, const QKeyEvent* e) {
    // The keypad modifier is masked out so that digits typed there count too. Shift, Ctrl, Alt and
    // the like make the key no mnemonic.
    if (!dialog || e->type() != QEvent::KeyPress || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const QString typed = e->text();
    if (typed.size() != 1 || !typed[0].isLetterOrNumber()) return false;
    // An edit, a list or a combo box takes the letters itself.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != dialog && !qobject_cast<QAbstractButton*>(focus)) return false;
    const QChar key = typed[0].toUpper();
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->window() != dialog || !b->isVisible() || !b->isEnabled()) continue;
        const QString caption = b->text();
        // Looks for the first real marker. In "A && &B" the doubled sign is skipped and B is the
        // key. Stopping one short of the end keeps i + 1 valid, so a trailing "&" is ignored.
        for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
            if (caption[i] != '&') continue;
            if (caption[i + 1] == '&') {
                ++i;  // a written "&"
                continue;
            }
            if (caption[i + 1].toUpper() != key) break;
            // Return at once after the click: its handler may have ended the dialog, and a second
            // button with the same letter must not be pressed as well.
            b->click();
            return true;
        }
    }
    return false;
}

// Qt calls this when the window is closed from its title bar; the model then decides which result
// that stands for.
void CQorMessageBox::reject() { Finish(MessageBoxModel::Action::CloseButton); }

int showMessage(QWidget* parent, const std::string& text, unsigned type) {
    if (!parent) parent = QApplication::activeWindow();
    CQorMessageBox box(parent, text, type);
    return box.DoModal();
}

void InstallMessageService() {
    // No parent is passed, so showMessage looks up the active window anew for each message.
    SetMessageHandler([](const std::string& text, unsigned type) { return showMessage(nullptr, text, type); });
}

}  // namespace lumivex
