#include "qorcst/qt/QorDialog.h"

#include "qorcst/qt/QorStyle.h"
#include "qorcst/Services.h"
#include "qorcst/qt/SettingsHooks.h"

#include <QChildEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include <algorithm>
#include <utility>
#include <vector>

namespace lumivex {

namespace {

// The application's hooks are installed with its first dialog, unless the
// program (or a test) installed its own before.
void EnsureSettingsHooks() {
    static bool done = false;
    if (done || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    done = true;
    InstallSettingsHooks();
}

// A child added after the window took its scheme gets the window's style.
void AdoptStyle(QWidget* window, QObject* child) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow() || w->style() == window->style()) return;
    w->setStyle(window->style());
    for (QWidget* c : w->findChildren<QWidget*>())
        if (!c->isWindow()) c->setStyle(window->style());
}

// The widgets of a window in reading order, as its layouts place them: the
// order in which a template lists a label and then the field it names.
void CollectWidget(QWidget* w, std::vector<QWidget*>& out);

void CollectLayout(QLayout* layout, std::vector<QWidget*>& out) {
    std::vector<int> order(static_cast<std::size_t>(layout->count()));
    for (int i = 0; i < layout->count(); ++i) order[static_cast<std::size_t>(i)] = i;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // A grid keeps its items in the order they were added, which need
        // not be the order of their cells.
        auto cell = [grid](int i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            return std::pair{row, column};
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cell(a) < cell(b); });
    }
    for (const int i : order) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item) continue;
        if (QWidget* w = item->widget())
            CollectWidget(w, out);
        else if (QLayout* inner = item->layout())
            CollectLayout(inner, out);
    }
}

void CollectWidget(QWidget* w, std::vector<QWidget*>& out) {
    if (w->isWindow()) return;
    out.push_back(w);
    if (QLayout* layout = w->layout()) {
        CollectLayout(layout, out);
        return;
    }
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o)) CollectWidget(c, out);
}

bool TakesMnemonicFocus(const QWidget* w) {
    return !qobject_cast<const QLabel*>(w) && (w->focusPolicy() & Qt::TabFocus) && !w->isHidden();
}

// A label's text as it shows without a buddy: "&&" is one "&", any other
// "&" marks nothing.
QString WithoutMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            out += u'&';
            ++i;
        }
    }
    return out;
}

}  // namespace

void LinkLabelBuddies(QWidget* window) {
    if (!window) return;
    std::vector<QWidget*> order;
    if (QLayout* layout = window->layout()) CollectLayout(layout, order);
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->window() != window || label->buddy() || !label->text().contains(u'&')) continue;
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        QWidget* buddy = nullptr;
        if (!QKeySequence::mnemonic(label->text()).isEmpty()) {
            const auto at = std::find(order.begin(), order.end(), label);
            if (at != order.end()) {
                const auto next = std::find_if(at + 1, order.end(), TakesMnemonicFocus);
                if (next != order.end()) buddy = *next;
            } else {
                // A label placed by hand: the next control of the focus chain.
                for (QWidget* w = label->nextInFocusChain(); w && w != label; w = w->nextInFocusChain())
                    if (w->window() == window && TakesMnemonicFocus(w)) {
                        buddy = w;
                        break;
                    }
            }
        }
        if (buddy)
            label->setBuddy(buddy);
        else
            label->setText(WithoutMnemonic(label->text()));
    }
}

CQorDialog::CQorDialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_helpContext(templateId) {
    EnsureSettingsHooks();
    ApplyScheme(this, m_nColorScheme);
}

CQorDialog::~CQorDialog() = default;

void CQorDialog::setVisible(bool visible) {
    if (visible && !m_open) {
        m_open = true;
        ApplyScheme(this, m_nColorScheme);
        if (!testAttribute(Qt::WA_Resized)) adjustSize();
        // The platform window first, so that the frame is known when the
        // position is restored. Made by create(), not winId(): winId() marks
        // the dialog a native widget, and the toolkit then makes every child
        // widget of its parent window a native window of its own (the batch
        // dialogs' lists and panels, each an X window with the program's
        // title, whenever a box over them showed).
        create();
        m_initialising = true;
        const bool focusFirst = OnInitDialog();
        m_initialising = false;
        if (m_endedInInit) {
            // Refused while it was set up: it closes without ever showing.
            const int result = *m_endedInInit;
            m_endedInInit.reset();
            m_open = false;
            OnDestroy();
            QDialog::done(result);
            // A modal run enters its loop after this returns, and a dialog
            // leaves that loop when it is hidden: the hiding follows from
            // the loop (the window was never shown, so nothing shows).
            if (testAttribute(Qt::WA_ShowModal))
                QMetaObject::invokeMethod(
                    this, [this] { QDialog::setVisible(false); }, Qt::QueuedConnection);
            return;
        }
        PlaceOnScreen();
        LinkLabelBuddies(this);
        QDialog::setVisible(true);
        if (focusFirst && !focusWidget()) focusNextChild();
        return;
    }
    if (!visible && m_open) {
        m_open = false;
        OnDestroy();
    }
    QDialog::setVisible(visible);
}

void CQorDialog::done(int result) {
    if (m_initialising) {
        m_endedInInit = result;
        return;
    }
    QDialog::done(result);
}

void CQorDialog::PlaceOnScreen() {
    QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr;
    const auto margins = [](const QWidget& w) {
        const QRect outer = w.frameGeometry(), inner = w.geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    // The frame, where the platform knows it before the first showing;
    // else the parent's stands in for it, as Qt's own placement assumes.
    QMargins frame = margins(*this);
    if (frame.isNull() && parent && parent->isVisible()) frame = margins(*parent);
    QSize size = this->size();
    QPoint topLeft = pos();
    if (!testAttribute(Qt::WA_Moved)) {
        const QRect around = parent && parent->isVisible() ? parent->frameGeometry()
                             : screen()                    ? screen()->availableGeometry()
                                                           : QRect();
        const QSize outer = size.grownBy(frame);
        topLeft = around.center() - QPoint(outer.width() / 2, outer.height() / 2);
    }
    QScreen* target = QGuiApplication::screenAt(QRect(topLeft, size.grownBy(frame)).center());
    if (!target && parent) target = parent->screen();
    if (!target) target = screen();
    if (!target) return;
    const QRect area = target->availableGeometry();
    // Too large for the area: as large as the area allows.
    const QSize room = area.size().shrunkBy(frame);
    if (size.width() > room.width() || size.height() > room.height()) {
        size = size.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room));
        resize(size);
        size = this->size();
    }
    const QSize outer = size.grownBy(frame);
    const int x = std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    move(x, y);
}

bool CQorDialog::OnInitDialog() {
    UpdateRegistry(0, nullptr);
    return true;
}

void CQorDialog::OnDestroy() { UpdateRegistry(1, nullptr); }

void CQorDialog::UpdateRegistry(int bSave, const char* section) { UpdateRegistry(bSave, section, nullptr); }

void CQorDialog::UpdateRegistry(int bSave, const char* section, QWidget* reference) {
    if (!section) return;
    WidgetSettingsDialog self(this);
    if (bSave) {
        CRegistry::Write(section, "Position", &self, nullptr);
    } else {
        WidgetSettingsWindow ref(reference);
        CRegistry::Read(section, "Position", &self, reference ? &ref : nullptr);
    }
}

void CQorDialog::SetImageParameters(const ImageParameters*) {}

QDialogButtonBox* CQorDialog::CreateButtonBox(bool withHelp) {
    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setProperty(kControlIdProperty, IDOK);
    ok->setDefault(true);
    QPushButton* cancel = box->addButton("キャンセル", QDialogButtonBox::RejectRole);
    cancel->setProperty(kControlIdProperty, IDCANCEL);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (withHelp) {
        QPushButton* help = box->addButton("ヘルプ(&H)", QDialogButtonBox::HelpRole);
        help->setProperty(kControlIdProperty, IDHELP);
        connect(box, &QDialogButtonBox::helpRequested, this, [this] { ShowHelp(); });
    }
    return box;
}

QWidget* CQorDialog::GetDlgItem(int id) const {
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->isWindow() && ControlIdOf(w) == id) return w;
    return nullptr;
}

int CQorDialog::AttachControls() {
    int n = 0;
    for (int id : {IDOK, IDCANCEL, IDHELP}) {
        QWidget* b = GetDlgItem(id);
        if (!b) continue;
        ++n;
        // The themed buttons: text (196,196,196), disabled (107,107,107) in
        // the dark scheme; the platform's look otherwise.
        if (IsDarkScheme()) {
            QPalette pal = b->palette();
            pal.setColor(QPalette::Active, QPalette::ButtonText, ToQColor(theme::kText));
            pal.setColor(QPalette::Inactive, QPalette::ButtonText, ToQColor(theme::kText));
            pal.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(theme::kDisabledText));
            b->setPalette(pal);
        }
    }
    return n;
}

void CQorDialog::ShowHelp() const { lumivex::ShowHelp(m_helpContext); }

bool CQorDialog::event(QEvent* e) {
    if (e->type() == QEvent::ChildPolished && IsDarkScheme()) AdoptStyle(this, static_cast<QChildEvent*>(e)->child());
    return QDialog::event(e);
}

int CQorDialog::UpdateReg(std::string section, std::string name, int def, int& value, CRegistry::DATATYPE type,
                          int bSave) {
    return CRegistry::UpdateReg(std::move(section), std::move(name), def, value, type, bSave);
}

int CQorDialog::UpdateReg(std::string section, std::string name, double def, double& value, int bSave) {
    return CRegistry::UpdateReg(std::move(section), std::move(name), def, value, bSave);
}

int CQorDialog::UpdateReg(std::string section, std::string name, std::string def, std::string& value, int bSave) {
    return CRegistry::UpdateReg(std::move(section), std::move(name), std::move(def), value, bSave);
}

CQorDialogBar::CQorDialogBar(QWidget* parent) : QWidget(parent) {
    ApplyScheme(this, m_nColorScheme);
    if (IsDarkScheme()) setAutoFillBackground(true);
}

CQorDialogBar::~CQorDialogBar() = default;

bool CQorDialogBar::event(QEvent* e) {
    if (e->type() == QEvent::ChildPolished && IsDarkScheme()) AdoptStyle(this, static_cast<QChildEvent*>(e)->child());
    return QWidget::event(e);
}

}  // namespace lumivex
