/*
 * Lays out the notice page above a check box and a close button, with the constructor doing nearly
 * all the work. Nothing is stored here: the caller asks DontShow for the user's choice.
 */
#include "NoticeDialog.h"

#include "lumivex/Notice.h"

#include "qorcst/Theme.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorStyle.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lumivex {

CDlgNotice::CDlgNotice(const std::string& url, int width, QWidget* parent) : QDialog(parent) {
    setObjectName("DlgNotice");
    setWindowTitle(QString::fromUtf8("アップデート内容のお知らせ"));
    auto* column = new QVBoxLayout(this);
    page_ = new QTextBrowser(this);
    page_->setObjectName("NoticePage");
    // Keeps a click from replacing the notice with the link's target; anchorClicked is still
    // emitted and handled below.
    page_->setOpenLinks(false);
    // Without a screen the width is scaled for 96 DPI. The floor keeps the page usable: a scaled
    // width of 40 becomes 120.
    const int dpi = screen() ? int(screen()->logicalDotsPerInchY()) : 96;
    page_->setFixedWidth(std::max(ScaledNoticeWidth(width, dpi), 120));
    page_->setMinimumHeight(320);
    const QString address = QString::fromStdString(url);
    if (IsWebAddress(url)) {
        // Shown as a link: the user's browser fetches it, not the program.
        page_->setHtml(QString("<p><a href=\"%1\">%1</a></p>").arg(address.toHtmlEscaped()));
    } else {
        // A bare path such as C:/a.htm would be parsed as a URL with the scheme "c", hence the
        // conversion.
        page_->setSource(QUrl::fromLocalFile(address));
    }
    connect(page_, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
        // QUrl lower-cases schemes, so this exact comparison also catches other spellings.
        if (link.scheme() == QLatin1String("lumivex-cmd")) return;
        (void)QDesktopServices::openUrl(link);
    });
    column->addWidget(page_, 1);
    auto* row = new QHBoxLayout;
    dontShow_ = new QCheckBox(QString::fromUtf8("以後、次のアップデートまで表示しない"), this);
    auto* close = new QPushButton(QString::fromUtf8("閉じる"), this);
    close->setDefault(true);
    row->addWidget(dontShow_);
    row->addStretch(1);
    row->addWidget(close);
    column->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The program's colour scheme, and the labels' mnemonic marks shown as
    // underlined letters that move to their fields, as the themed dialogs
    // have them.
    lumivex::LinkLabelBuddies(this);
    lumivex::ApplyScheme(this, lumivex::theme::ReadColorScheme());
}

bool CDlgNotice::DontShow() const { return dontShow_->isChecked(); }

}  // namespace lumivex
