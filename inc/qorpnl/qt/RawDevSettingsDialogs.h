// The program's settings dialogs of the RAW-development control bar over
// the panel's records (the interface is in qorpnl/RawDevSettingsDialogs.h).
#pragma once

#include <functional>
#include <string>

#include "qorpnl/Export.h"
#include "qorpnl/RawDevSettingsDialogs.h"

class QDialog;

namespace lumivex::pnl {

struct RawDevSettings;

// The program's dialogs over the panel's records.
class QORPNL_EXPORT RawDevSettingsDialogs : public IRawDevSettingsDialogs {
public:
    // `dataFolder` is the panel's data folder; the auto-stretch library
    // lives in its "AutoStretchFilterLibrary/" (none when it is empty).
    explicit RawDevSettingsDialogs(RawDevSettings& settings, std::string dataFolder = {});

    bool DevSettings(QWidget* parent) override;
    bool CmpSettings(QWidget* parent) override;
    bool Metcalf(QWidget* parent) override;
    bool AutoStretch(QWidget* parent) override;

    void SetDataFolder(std::string folder) { dataFolder_ = std::move(folder); }
    // The library folder the auto-stretch dialog is given.
    std::string LibraryFolder() const;

    // Whether SHIFT is held at the opening click (the reduced forms); the
    // program asks the keyboard state, tests give their own.
    std::function<bool()> shiftHeld;
    // Runs a built dialog modally (1 confirmed); tests drive it themselves.
    std::function<int(QDialog& dialog)> run;

private:
    RawDevSettings& settings_;
    std::string dataFolder_;
};

}  // namespace lumivex::pnl
