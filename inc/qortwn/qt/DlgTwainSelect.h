// The scanner choice: a themed dialog listing the devices SANE knows, the
// chosen one stored in the settings (section "Twain", value "Device"), where
// CZylTwn::Read finds it.
#pragma once

#include "qortwn/Export.h"

#include "qorcst/qt/QorDialog.h"
#include "qortwn/ZylTwn.h"

#include <vector>

class QListWidget;

class QORTWN_EXPORT CDlgTwainSelect : public CQorDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 22790;

    // The devices are listed once, here: network backends can take long.
    explicit CDlgTwainSelect(QWidget* parent = nullptr);
    QListWidget* List() const noexcept { return list_; }
    const std::vector<CZylTwn::Device>& Devices() const noexcept { return devices_; }
    // Stores the selected device when there is one.
    void accept() override;

    // Runs the dialog modally; true when a device was chosen and stored.
    static bool Select(QWidget* parent);

private:
    QListWidget* list_ = nullptr;
    std::vector<CZylTwn::Device> devices_;
};
