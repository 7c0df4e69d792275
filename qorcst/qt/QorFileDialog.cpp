/*
 * Builds Qt file dialogs from widgets, dresses them in the stored colour scheme and copies the
 * user's choice back into the caller's structure. ShowOpen empties the former results, lets
 * CreateOpenDialog set the dialog up, runs it, and calls CollectResults once it has been accepted.
 * Set-up and collection parse the same filter text, so the entry selected in the dialog can be
 * traced back to its name and pattern by position. CQorFileDialog does a similar set-up from OFN_
 * flags in its constructor and leaves running the dialog to its user.
 */
#include "qorcst/qt/QorFileDialog.h"

#include "qorcst/qt/QorStyle.h"
#include "qorcst/Services.h"
#include "qorcst/Theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace lumivex {

namespace {

QStringList ToQt(const std::vector<std::string>& v) {
    QStringList out;
    for (const std::string& s : v) out << QString::fromStdString(s);
    return out;
}

void Theme(QFileDialog& d) {
    // Must come first: a native dialog is the system's own window, with no Qt children for
    // ApplyScheme to style and no button box for AddHelpButton to find.
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    ApplyScheme(&d, theme::ReadColorScheme());
}

}  // namespace

QPushButton* AddHelpButton(QFileDialog& dialog, std::uint32_t helpContext) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box) return nullptr;
    QPushButton* help = box->addButton(QString::fromUtf8(CQorFileDialogCom::kHelpLabel), QDialogButtonBox::HelpRole);
    help->setObjectName("helpButton");
    QObject::connect(help, &QPushButton::clicked, &dialog, [helpContext] { ShowHelp(helpContext); });
    return help;
}

std::unique_ptr<QFileDialog> CQorFileDialogCom::CreateOpenDialog(const tagFileDialogInfo& info, QWidget* parent) {
    auto d = std::make_unique<QFileDialog>(parent);
    Theme(*d);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    // File-system items only; several when asked.
    d->setFileMode(info.multipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const auto pairs = ParseFilterText(info.filter);
    if (!pairs.empty()) {
        const QStringList filters = ToQt(QtFilterEntries(pairs));
        d->setNameFilters(filters);
        // FirstFilterEntry counts from 1 and the list from 0, so a result of 1 selects filters[0].
        // The result has to lie between 1 and the number of pairs.
        d->selectNameFilter(filters[static_cast<int>(FirstFilterEntry(pairs.size(), info.filterIndex)) - 1]);
    }
    // Typed names get no extension.
    d->setDefaultSuffix(QString());
    if (!info.title.empty()) d->setWindowTitle(QString::fromStdString(info.title));
    if (!info.initialFolder.empty()) d->setDirectory(QString::fromStdString(info.initialFolder));
    AddHelpButton(*d, info.helpContext);
    return d;
}

int CQorFileDialogCom::CollectResults(const QFileDialog& d, tagFileDialogInfo& info) {
    std::vector<std::string>& list = info.resultList ? *info.resultList : info.embeddedList;
    const QStringList chosen = d.selectedFiles();
    int ok = 1;
    if (info.multipleSelection) {
        list.clear();
        for (const QString& f : chosen) list.push_back(f.toStdString());
    } else if (!chosen.isEmpty()) {
        list.push_back(chosen.front().toStdString());
    } else {
        ok = 0;
    }
    info.chosenFolder = d.directory().absolutePath().toStdString();
    const auto pairs = ParseFilterText(info.filter);
    if (!pairs.empty()) {
        const QStringList filters = ToQt(QtFilterEntries(pairs));
        // The entry is found by its text, so of two entries with the same text the first is
        // reported. Position 0 becomes index 1, which leaves 0 free to mean that no entry matched.
        const int i = static_cast<int>(filters.indexOf(d.selectedNameFilter()));
        info.chosenFilterIndex = i >= 0 ? static_cast<unsigned>(i + 1) : 0;
        if (i >= 0) {
            info.chosenFilterName = pairs[static_cast<std::size_t>(i)].name;
            info.chosenFilterPattern = pairs[static_cast<std::size_t>(i)].pattern;
        }
    }
    return ok;
}

// Returns 0 for a null structure or a cancelled dialog; after a cancel the fields cleared here
// stay empty.
int CQorFileDialogCom::ShowOpen(tagFileDialogInfo* info) {
    if (!info) return 0;
    info->embeddedList.clear();
    info->chosenFolder.clear();
    info->chosenFilterIndex = 0;
    info->chosenFilterName.clear();
    info->chosenFilterPattern.clear();
    auto d = CreateOpenDialog(*info, QApplication::activeWindow());
    if (d->exec() != QDialog::Accepted) return 0;
    return CollectResults(*d, *info);
}

CQorFileDialog::CQorFileDialog(bool open, const std::string& defaultExtension, const std::string& fileName,
                               std::uint32_t flags, const std::string& filter, QWidget* parent)
    : QFileDialog(parent) {
    Theme(*this);
    setAcceptMode(open ? AcceptOpen : AcceptSave);
    // Multiple selection wins when both flags are set. With neither flag an open dialog also
    // accepts the name of a file that does not exist.
    if (open)
        setFileMode(flags & OFN_ALLOWMULTISELECT ? ExistingFiles : flags & OFN_FILEMUSTEXIST ? ExistingFile : AnyFile);
    else
        setFileMode(AnyFile);
    // Qt's option is the negative of the flag: without OFN_OVERWRITEPROMPT an existing file is
    // replaced without a question.
    setOption(DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    setDefaultSuffix(QString::fromStdString(defaultExtension));
    const auto pairs = ParseFilterText(filter);
    if (!pairs.empty()) setNameFilters(ToQt(QtFilterEntries(pairs)));
    if (!fileName.empty()) selectFile(QString::fromStdString(fileName));
}

CQorFileDialog::~CQorFileDialog() = default;

}  // namespace lumivex
