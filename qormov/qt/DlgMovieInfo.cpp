/*
 * Shows the lines MovieInfoLines makes for a movie control and copies them to the clipboard on
 * request. The constructor builds the widgets and leaves the list empty; OnInitDialog fills it and
 * adds the file name to the title. Copying goes through Lines, which reads the rows back from the
 * list, so the clipboard gets what is on show. A null control leaves the list empty and nothing
 * between the title's brackets.
 */
#include "qormov/qt/DlgMovieInfo.h"

#include "qormov/MovieCtrl.h"
#include "qormov/MovieInfo.h"

#include "qorcst/qt/QorControls.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr const char* kSection = "Dialog\\MovieInfo";
}

CDlgMovieInfo::CDlgMovieInfo(CMovieCtrl* ctrl, QWidget* parent) : CQorDialog(kTemplate, parent), m_pCtrl(ctrl) {
    setWindowTitle(QString::fromUtf8("動画情報"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QString::fromUtf8("ファイル/動画情報："), this));
    m_pList = new QListWidget(this);
    m_pList->setProperty(lumivex::kControlIdProperty, kList);
    // The lines set label and value apart with runs of spaces, which a proportional font would not
    // line up.
    m_pList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pList->setMinimumSize(460, 300);
    v->addWidget(m_pList, 1);
    auto* row = new QHBoxLayout;
    auto* copy = new lumivex::CQorButton(QString::fromUtf8("コピー(&O)"), this);
    copy->setProperty(lumivex::kControlIdProperty, kCopy);
    copy->SetColours(0x000000, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    auto* close = new QPushButton(QString::fromUtf8("閉じる(&C)"), this);
    // OnInitDialog looks this id up to give the button the focus.
    close->setProperty(lumivex::kControlIdProperty, IDOK);
    auto* help = new QPushButton(QString::fromUtf8("ヘルプ(&H)"), this);
    help->setProperty(lumivex::kControlIdProperty, IDHELP);
    row->addWidget(copy);
    row->addStretch(1);
    row->addWidget(close);
    row->addWidget(help);
    v->addLayout(row);
    connect(copy, &QPushButton::clicked, this, [this] { OnInformationCopy(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    close->setDefault(true);
}

void CDlgMovieInfo::UpdateRegistry(int bSave, const char*) { CQorDialog::UpdateRegistry(bSave, kSection); }

bool CDlgMovieInfo::OnInitDialog() {
    (void)CQorDialog::OnInitDialog();
    (void)AttachControls();
    std::string name;
    if (m_pCtrl) {
        // "/a/b.ser" gives "b.ser"; a path without a slash is taken whole, and one ending in a
        // slash gives an empty name.
        const std::size_t slash = m_pCtrl->m_strPath.find_last_of('/');
        name = slash == std::string::npos ? m_pCtrl->m_strPath : m_pCtrl->m_strPath.substr(slash + 1);
    }
    setWindowTitle(QString::fromUtf8("動画情報") + QString::fromStdString(" [ " + name + " ]"));
    // Cleared first, so a repeated initialisation does not list the lines twice.
    m_pList->clear();
    if (m_pCtrl)
        for (const std::string& line : MovieInfoLines(*m_pCtrl)) m_pList->addItem(QString::fromStdString(line));
    if (QWidget* ok = GetDlgItem(IDOK)) ok->setFocus();
    return false;
}

std::vector<std::string> CDlgMovieInfo::Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < m_pList->count(); ++i) lines.push_back(m_pList->item(i)->text().toStdString());
    return lines;
}

void CDlgMovieInfo::OnInformationCopy() {
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(QString::fromStdString(MovieInfoText(Lines())));
}
