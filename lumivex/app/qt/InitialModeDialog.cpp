/*
 * Asks at start-up whether to work in automatic or detailed mode. The two buttons end the dialog
 * with accept and reject, so the dialog's result carries the mode for this run. m_nRememberedMode
 * separately carries the mode for later runs and is to be read after the dialog has ended.
 */
#include "InitialModeDialog.h"

#include "qorcst/Theme.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivex {

CDlgInitialMode::CDlgInitialMode(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgInitialMode");
    setWindowTitle(QString::fromUtf8("起動モード選択"));
    auto* column = new QVBoxLayout(this);
    auto* text =
        new QLabel(QString::fromUtf8("「自動処理モード」では、RAW現像等の前処理からコンポジットまでを自動で行った後、"
                                     "画像調整ができます。マニュアル操作で詳細に編集する場合は「詳細編集モード」"
                                     "を選択してください。"),
                   this);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    column->addWidget(text);
    auto* row = new QHBoxLayout;
    automatic_ = new QPushButton(QString::fromUtf8("自動処理モード"), this);
    detailed_ = new QPushButton(QString::fromUtf8("詳細編集モード"), this);
    row->addWidget(automatic_);
    row->addWidget(detailed_);
    column->addLayout(row);
    remember_ =
        new QCheckBox(QString::fromUtf8("今後このメッセージを表示せず、これから選択するモードで起動する"), this);
    column->addWidget(remember_);
    connect(automatic_, &QPushButton::clicked, this, [this] {
        // Set before accept ends the dialog. With the box unticked the value stays 0, which means
        // ask again next time.
        if (remember_->isChecked()) m_nRememberedMode = 1;
        accept();
    });
    // Escape also ends in reject but does not pass through here. The caller then sees the same
    // result as for detailed mode, with the remembered value still 0 even if the box was ticked.
    connect(detailed_, &QPushButton::clicked, this, [this] {
        if (remember_->isChecked()) m_nRememberedMode = 2;
        reject();
    });
    // The program's colour scheme, and the labels' mnemonic marks shown as
    // underlined letters that move to their fields, as the themed dialogs
    // have them.
    lumivex::LinkLabelBuddies(this);
    lumivex::ApplyScheme(this, lumivex::theme::ReadColorScheme());
}

}  // namespace lumivex
