/*
 * Builds the small modeless window that shows a single line of text while data is being deleted.
 */
#include "AppDialogs.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumivex {

CDlgClean::CDlgClean(QWidget* parent) : CQorDialog(kTemplate, parent) {
    setWindowTitle(QString::fromUtf8("ルミベクス"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("データ削除中..."), this));
}

}  // namespace lumivex
