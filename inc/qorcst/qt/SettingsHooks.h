// The Qt side of the settings store's hooks: the SHIFT probe, the display
// layout, and window adapters, so that CRegistry's placement reads and
// writes act on real windows.
//
// Positions are the frame's top-left (QWidget::frameGeometry), read and
// written alike. Where the window system does not let clients place their
// windows (Wayland), restoring a position is best-effort.
#pragma once

#include "qorcst/Export.h"
#include "qorreg/Registry.h"

#include <QPointer>
#include <QWidget>

namespace lumivex {

// Any top-level widget as a settings window, dialog or property sheet.
template <class Base>
class QORCST_EXPORT WidgetSettingsAdapter : public Base {
public:
    explicit WidgetSettingsAdapter(QWidget* widget) : m_widget(widget) {}

    bool IsWindow() const override { return m_widget != nullptr; }
    Rect GetWindowRect() const override;
    // Moves the frame's top-left to the rectangle's; resizes the window when
    // the rectangle's size differs from the frame's.
    void MoveWindow(const Rect& rect, bool repaint) override;
    WindowPlacement GetWindowPlacement() const override;
    void SetWindowPlacement(const WindowPlacement& placement) override;

private:
    QPointer<QWidget> m_widget;
};

using WidgetSettingsWindow = WidgetSettingsAdapter<SettingsWindow>;
using WidgetSettingsDialog = WidgetSettingsAdapter<SettingsDialog>;
using WidgetSettingsPropertySheet = WidgetSettingsAdapter<SettingsPropertySheet>;

// The screens (the primary first) and the main window's frame.
QORCST_EXPORT DisplayLayout QtDisplayLayout();
// The window whose monitor a dialog without a reference window is centred on.
QORCST_EXPORT void SetSettingsMainWindow(QWidget* mainWindow);
QORCST_EXPORT QWidget* SettingsMainWindow();
// SHIFT held now. Off the user-interface thread the keyboard cannot be asked,
// and SHIFT counts as not held.
QORCST_EXPORT bool ShiftKeyHeld();
// Installs ShiftKeyHeld and QtDisplayLayout into CRegistry.
QORCST_EXPORT void InstallSettingsHooks();

extern template class QORCST_EXPORT WidgetSettingsAdapter<SettingsWindow>;
extern template class QORCST_EXPORT WidgetSettingsAdapter<SettingsDialog>;
extern template class QORCST_EXPORT WidgetSettingsAdapter<SettingsPropertySheet>;

}  // namespace lumivex
