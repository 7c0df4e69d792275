/*
 * Runs the raw development dialogs modally, each built on the stack for one call. The dialogs that
 * edit settings get a copy-in from settings_ before run and write back only after Accepted, so a
 * cancelled dialog returns false and leaves settings_ as it was.
 */
#include "qorpnl/qt/RawDevSettingsDialogs.h"

#include <QGuiApplication>

#include "qord01/FilterLibrary.h"
#include "qorpnl/qt/RawDevSettingsDlgs.h"

namespace lumivex::pnl {

RawDevSettingsDialogs::RawDevSettingsDialogs(RawDevSettings& settings, std::string dataFolder)
    : settings_(settings), dataFolder_(std::move(dataFolder)) {
    // Asks the window system for the keys held now, not those recorded with the last event Qt
    // handled.
    shiftHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };
    run = [](QDialog& dialog) { return dialog.exec(); };
}

std::string RawDevSettingsDialogs::LibraryFolder() const {
    // Must come first, since back() on an empty string is undefined.
    if (dataFolder_.empty()) return {};
    std::string folder = dataFolder_;
    // "/data" and "/data/" thus give the same folder.
    if (folder.back() != '/') folder += '/';
    return folder + dlg::FilterLibrary::kFolderName;
}

bool RawDevSettingsDialogs::DevSettings(QWidget* parent) {
    CDlgRawDevDevSettings dialog(parent);
    dialog.SetReduced(shiftHeld());
    dialog.SetSettings(settings_);
    if (run(dialog) != QDialog::Accepted) return false;
    settings_ = dialog.Settings();
    return true;
}

bool RawDevSettingsDialogs::CmpSettings(QWidget* parent) {
    CDlgRawDevCmpSettings dialog(parent);
    dialog.SetReduced(shiftHeld());
    dialog.SetSettings(settings_);
    if (run(dialog) != QDialog::Accepted) return false;
    settings_ = dialog.Settings();
    return true;
}

bool RawDevSettingsDialogs::Metcalf(QWidget* parent) {
    CDlgRawDevMetcalf dialog(parent);
    // Acceptance is only reported; settings_ is not touched.
    return run(dialog) == QDialog::Accepted;
}

bool RawDevSettingsDialogs::AutoStretch(QWidget* parent) {
    CDlgRawDevAutoStretch dialog(parent);
    dialog.SetRecord(settings_.defaultImgInfo);
    dialog.SetLibraryFolder(LibraryFolder());
    if (run(dialog) != QDialog::Accepted) return false;
    settings_.defaultImgInfo = dialog.Record();
    return true;
}

}  // namespace lumivex::pnl
