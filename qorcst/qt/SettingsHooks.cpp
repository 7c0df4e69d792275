/*
 * Turns Qt widget and screen state into the Win32-style rectangles, show commands and display
 * layout used for settings, and back again. The adapter's members work on m_widget and do nothing,
 * or return a default value, when it is null. SetWindowPlacement goes through MoveWindow, so both
 * take frame rectangles, the kind the getters return. The free functions share one remembered main
 * window, and InstallSettingsHooks hands two of them to CRegistry as callbacks.
 */
#include "qorcst/qt/SettingsHooks.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace lumivex {

namespace {

// Right and bottom are exclusive, one past QRect::right() and bottom(): a QRect at 10,20 sized
// 300x200 gives {10, 20, 310, 220}.
Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// Does not own the widget; the QPointer turns null when the widget is destroyed, so readers must
// expect null.
QPointer<QWidget>& MainWindowSlot() {
    static QPointer<QWidget> w;
    return w;
}

}  // namespace

template <class Base>
Rect WidgetSettingsAdapter<Base>::GetWindowRect() const {
    return m_widget ? ToRect(m_widget->frameGeometry()) : Rect{};
}

template <class Base>
void WidgetSettingsAdapter<Base>::MoveWindow(const Rect& rect, bool repaint) {
    if (!m_widget) return;
    const QRect frame = m_widget->frameGeometry();
    if (rect.Width() != frame.width() || rect.Height() != frame.height()) {
        // The frame's extra over the client area stays as it is.
        const QSize extra = frame.size() - m_widget->size();
        // resize() takes the client size, while move() below takes the frame's corner. With a
        // 310x240 frame around a 300x210 client, a 400x300 rect resizes the client to 390x270.
        m_widget->resize(QSize(rect.Width(), rect.Height()) - extra);
    }
    m_widget->move(rect.left, rect.top);
    if (repaint) m_widget->update();
}

template <class Base>
WindowPlacement WidgetSettingsAdapter<Base>::GetWindowPlacement() const {
    WindowPlacement wp;
    if (!m_widget) return wp;
    const Qt::WindowStates s = m_widget->windowState();
    wp.showCmd = s & Qt::WindowMinimized   ? SW_SHOWMINIMIZED
                 : s & Qt::WindowMaximized ? SW_SHOWMAXIMIZED
                                           : SW_SHOWNORMAL;
    if (s & Qt::WindowMinimized && s & Qt::WindowMaximized) wp.flags |= WPF_RESTORETOMAXIMIZED;
    // The normal rectangle: the frame's top-left and size outside the
    // maximised or minimised state.
    const QRect normal = (s & (Qt::WindowMaximized | Qt::WindowMinimized)) ? m_widget->normalGeometry() : QRect();
    if (normal.isValid()) {
        const QRect frame = m_widget->frameGeometry(), client = m_widget->geometry();
        // normalGeometry() leaves the frame out, so the present frame margins are added: 5,30,5,5
        // turn a normal 300x200 at 100,100 into {95, 70, 405, 305}.
        const QMargins m(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
        wp.rcNormalPosition = ToRect(normal.marginsAdded(m));
    } else {
        wp.rcNormalPosition = ToRect(m_widget->frameGeometry());
    }
    return wp;
}

template <class Base>
void WidgetSettingsAdapter<Base>::SetWindowPlacement(const WindowPlacement& placement) {
    if (!m_widget) return;
    MoveWindow(placement.rcNormalPosition, false);
    Qt::WindowStates s = m_widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (placement.showCmd == SW_SHOWMAXIMIZED) s |= Qt::WindowMaximized;
    if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_SHOWMINNOACTIVE) s |= Qt::WindowMinimized;
    m_widget->setWindowState(s);
}

// The member bodies are in this .cpp, so a further Base needs its own instantiation line here to
// link.
template class QORCST_EXPORT WidgetSettingsAdapter<SettingsWindow>;
template class QORCST_EXPORT WidgetSettingsAdapter<SettingsDialog>;
template class QORCST_EXPORT WidgetSettingsAdapter<SettingsPropertySheet>;

DisplayLayout QtDisplayLayout() {
    DisplayLayout layout;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return layout;
    // Drops any default entries so that the primary screen is at index 0.
    layout.monitors.clear();
    layout.monitors.push_back(ToRect(primary->geometry()));
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) layout.monitors.push_back(ToRect(s->geometry()));
    const QSize size = primary->size();
    layout.primaryScreen = {0, 0, size.width(), size.height()};
    if (QWidget* main = MainWindowSlot()) layout.mainWindow = ToRect(main->frameGeometry());
    // The window manager draws the frames; the metrics only matter for
    // windows placed from their client area, which ours are not.
    layout.cxPaddedBorder = 0;
    layout.cxFrame = 0;
    layout.cyFrame = 0;
    return layout;
}

void SetSettingsMainWindow(QWidget* mainWindow) { MainWindowSlot() = mainWindow; }
QWidget* SettingsMainWindow() { return MainWindowSlot(); }

bool ShiftKeyHeld() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Qt's keyboard state belongs to the GUI thread; from other threads, or without a
    // QGuiApplication, the key counts as not held.
    if (!app || QThread::currentThread() != app->thread()) return false;
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

void InstallSettingsHooks() {
    CRegistry::SetShiftKeyProbe(&ShiftKeyHeld);
    CRegistry::SetDisplayLayoutProvider(&QtDisplayLayout);
}

}  // namespace lumivex
