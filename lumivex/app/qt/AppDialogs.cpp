#include "AppDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace lumivex {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CDlgEnvironment::CDlgEnvironment(const EnvironmentForm& form, QWidget* parent)
    : CQorDialog(kTemplate, parent), form_(form) {
    setWindowTitle(QString::fromUtf8("環境設定"));
    auto* layout = new QVBoxLayout(this);
    const char* checkTexts[] = {"画像ウィンドウのサイズを自動調整する", "画像を開いたときにレベルを自動調整する",
                                "FITSファイルを下から上に読み書きする", "開くダイアログにサムネイルを表示する",
                                "参照ダイアログにサムネイルを表示する", "アンドゥを既定で有効にする",
                                "アップデータの公開を通知する"};
    const bool values[] = {form.autoWindowSize, form.autoLevelOnOpen, form.fitsBottomUp, form.thumbnailOpen,
                           form.thumbnailRef,   form.undoDefault,     form.updaterMsg};
    for (int i = 0; i < 7; ++i) {
        checks_[i] = new QCheckBox(QString::fromUtf8(checkTexts[i]), this);
        checks_[i]->setChecked(values[i]);
        layout->addWidget(checks_[i]);
    }
    auto* fields = new QFormLayout;
    const int maxMb = std::numeric_limits<int>::max();
    diskLimit_ = new QSpinBox(this);
    diskLimit_->setRange(0, maxMb);
    diskLimit_->setSuffix(" MB");
    diskLimit_->setValue(static_cast<int>(std::clamp<std::int64_t>(form.diskLimitMb, 0, maxMb)));
    fields->addRow(QString::fromUtf8("仮想記憶の上限:"), diskLimit_);
    swapFolder_ = new QLineEdit(Q(form.swapFolder), this);
    swapFolder_->setPlaceholderText(QString::fromUtf8("(既定のフォルダ)"));
    fields->addRow(QString::fromUtf8("仮想記憶のフォルダ:"), swapFolder_);
    memoryRatio_ = new QSpinBox(this);
    memoryRatio_->setRange(0, 100);
    memoryRatio_->setSuffix(" %");
    memoryRatio_->setValue(static_cast<int>(std::clamp<std::int64_t>(form.memoryRatio, 0, 100)));
    fields->addRow(QString::fromUtf8("画像に使うメモリ:"), memoryRatio_);
    fields->addRow(QString::fromUtf8("仮想記憶の空き:"),
                   new QLabel(QString::number(form.availableSwapMb) + " MB", this));
    toolBarSize_ = new QDoubleSpinBox(this);
    panelSize_ = new QDoubleSpinBox(this);
    for (QDoubleSpinBox* b : {toolBarSize_, panelSize_}) {
        b->setRange(1.0, 3.0);
        b->setSingleStep(0.25);
        b->setDecimals(2);
    }
    toolBarSize_->setValue(form.uiSizeToolbar);
    panelSize_->setValue(form.uiSizePanel);
    fields->addRow(QString::fromUtf8("ツールバーのサイズ:"), toolBarSize_);
    fields->addRow(QString::fromUtf8("パネルのサイズ:"), panelSize_);
    auto* folderRow = new QHBoxLayout;
    composit_ = new QLineEdit(Q(form.compositBaseDir), this);
    auto* byDefault = new QPushButton(QString::fromUtf8("既定値"), this);
    connect(byDefault, &QPushButton::clicked, this, [this] { composit_->setText(Q(form_.defaultCompositDir)); });
    folderRow->addWidget(composit_, 1);
    folderRow->addWidget(byDefault);
    fields->addRow(QString::fromUtf8("コンポジット作業フォルダ:"), folderRow);
    cores_ = new QSpinBox(this);
    cores_->setRange(1, std::max(form.processors, 1));
    cores_->setValue(std::clamp(form.coreNum, 1, std::max(form.processors, 1)));
    fields->addRow(QString::fromUtf8("使用するプロセッサ数:"), cores_);
    startup_ = new QComboBox(this);
    startup_->addItems({QString::fromUtf8("起動時に選択する"), QString::fromUtf8("コンポジットパネルを開く"),
                        QString::fromUtf8("何もしない")});
    startup_->setCurrentIndex(std::clamp(form.startupMode, 0, 2));
    fields->addRow(QString::fromUtf8("起動時の動作:"), startup_);
    layout->addLayout(fields);
    layout->addWidget(CreateButtonBox(false));
}

EnvironmentForm CDlgEnvironment::Form() const {
    EnvironmentForm f = form_;
    f.autoWindowSize = checks_[0]->isChecked();
    f.autoLevelOnOpen = checks_[1]->isChecked();
    f.fitsBottomUp = checks_[2]->isChecked();
    f.thumbnailOpen = checks_[3]->isChecked();
    f.thumbnailRef = checks_[4]->isChecked();
    f.undoDefault = checks_[5]->isChecked();
    f.updaterMsg = checks_[6]->isChecked();
    f.diskLimitMb = diskLimit_->value();
    f.swapFolder = swapFolder_->text().trimmed().toStdString();
    f.memoryRatio = memoryRatio_->value();
    f.uiSizeToolbar = toolBarSize_->value();
    f.uiSizePanel = panelSize_->value();
    f.compositBaseDir = composit_->text().trimmed().toStdString();
    if (f.compositBaseDir.empty()) f.compositBaseDir = f.defaultCompositDir;
    f.coreNum = cores_->value();
    f.startupMode = startup_->currentIndex();
    return f;
}

void CDlgEnvironment::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\Environment");
}

CDlgClean::CDlgClean(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("ルミベクス"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("データ削除中..."), this));
}

}  // namespace lumivex
