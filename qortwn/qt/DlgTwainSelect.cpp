/*
 * Lets the user pick one of the devices CZylTwn lists and stores the picked name in the registry.
 * The constructor adds one list row per entry of devices_, in the same order, so a row number is
 * also an index into devices_, which accept() relies on. Select() runs the dialog modally and
 * returns only whether a device was picked; the name itself travels through the registry.
 */
#include "qortwn/qt/DlgTwainSelect.h"

#include "qorreg/Registry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The device's name first: it is what tells two devices of one model apart.
QString Describe(const CZylTwn::Device& d) {
    QString text = QString::fromStdString(d.vendor + " " + d.model).trimmed();
    if (!d.type.empty()) text += QStringLiteral(" (") + QString::fromStdString(d.type) + QStringLiteral(")");
    return text.isEmpty() ? QString::fromStdString(d.name)
                          : QString::fromStdString(d.name) + QStringLiteral("  ") + text;
}

}  // namespace

CDlgTwainSelect::CDlgTwainSelect(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("読み込み機器の選択"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("機器(&S):"), this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("devices"));
    list_->setMinimumWidth(360);
    layout->addWidget(list_);
    int localOnly = 0;
    (void)CRegistry::Read(CZylTwn::kSection, CZylTwn::kLocalOnlyValue, 0, &localOnly, CRegistry::TYPE_INT);
    devices_ = CZylTwn::ListDevices(localOnly != 0);
    std::string chosen;
    (void)CRegistry::Read(CZylTwn::kSection, CZylTwn::kDeviceValue, "", chosen);
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        list_->addItem(Describe(devices_[i]));
        // With nothing stored the first row is selected; otherwise the row whose name equals the
        // stored one.
        if (devices_[i].name == chosen || (i == 0 && chosen.empty())) list_->setCurrentRow(int(i));
    }
    // A stored device that is not in the list matches no row, so the first device is selected
    // instead.
    if (list_->currentRow() < 0 && !devices_.empty()) list_->setCurrentRow(0);
    QDialogButtonBox* buttons = CreateButtonBox(false);
    layout->addWidget(buttons);
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setEnabled(!devices_.empty());
    connect(list_, &QListWidget::itemDoubleClicked, this, &CDlgTwainSelect::accept);
    AttachControls();
}

void CDlgTwainSelect::accept() {
    const int row = list_->currentRow();
    // An empty list has the current row -1: nothing is written, and the stored name stays as it
    // was.
    if (row >= 0 && std::size_t(row) < devices_.size()) {
        (void)CRegistry::Write(CZylTwn::kSection, CZylTwn::kDeviceValue, devices_[std::size_t(row)].name);
    }
    CQorDialog::accept();
}

bool CDlgTwainSelect::Select(QWidget* parent) {
    CDlgTwainSelect dialog(parent);
    return dialog.exec() == QDialog::Accepted && dialog.list_->currentRow() >= 0;
}
