/*
 * Builds confirmation questions for level operations from an icon, a text and a button box.
 * CLevelQuestion does the work, and the derived classes supply the identifiers and the wording,
 * apart from CDlgGetAutoLevelValue, which also resets the recording flag. The icon picture and the
 * OK caption are set in OnInitDialog, not in the constructor, so m_bRecording can be assigned
 * between the two.
 */
#include "qord01/qt/LevelConfirmations.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CLevelQuestion::CLevelQuestion(unsigned templateId, int iconId, const char* text, QWidget* parent)
    : CQorDialog(templateId, parent) {
    setWindowTitle(QString::fromUtf8("ルミベクス"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    icon_ = new lumivex::CQorStatic(QString(), this);
    // iconId only labels the control; the picture is the style's information icon for each
    // question.
    icon_->setProperty(lumivex::kControlIdProperty, iconId);
    text_ = new lumivex::CQorStatic(QString::fromUtf8(text), this);
    row->addWidget(icon_);
    row->addWidget(text_, 1);
    layout->addLayout(row);
    layout->addWidget(CreateButtonBox(true));
}

bool CLevelQuestion::OnInitDialog() {
    const bool focus = CQorDialog::OnInitDialog();
    QApplication::beep();
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    if (auto* ok = qobject_cast<QPushButton*>(GetDlgItem(IDOK)))
        ok->setText(m_bRecording ? QString::fromUtf8("OK (記録中)") : QStringLiteral("OK"));
    return focus;
}

CDlgLevelCutoff::CDlgLevelCutoff(QWidget* parent)
    : CLevelQuestion(8055, 2092, "レベルの範囲外の値を切り詰めます。", parent) {}

CDlgLevelZeroCut::CDlgLevelZeroCut(QWidget* parent)
    : CLevelQuestion(8040, 2319, "レベル0カットを実行します。", parent) {}

CDlgGetAutoLevelValue::CDlgGetAutoLevelValue(QWidget* parent)
    : CLevelQuestion(8038, 1820, "現在のアクティブ画像のレベル調整値を使って\nこれ以降の自動レベル調整を行います。",
                     parent) {}

bool CDlgGetAutoLevelValue::OnInitDialog() {
    // Cleared before the base class reads it, so this question shows a plain OK.
    m_bRecording = 0;
    return CLevelQuestion::OnInitDialog();
}
