/*
 * Lets the user pick names for saving images, for a target folder and for opening images or
 * movies. The two save dialogs replace the accept step of Qt's file dialog: they build an absolute
 * path, check it, ask questions, and close only once the path is stored as the chosen one. The
 * free functions wrap the dialogs: they take the start folder and filter from the "IO" settings,
 * run the dialog, and write the new choice back only after it was confirmed. They return 1 for a
 * choice and 0 for a cancel.
 */
#include "qorios_dialogs/FileNameDialogs.h"

#include "qorios/FileFilters.h"
#include "qorios/FileIoUi.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/FileFilter.h"
#include "qorcst/MessageBoxModel.h"
#include "qorreg/Registry.h"

#include <QLineEdit>

namespace lumivex {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string ReadIoText(const std::string& name) {
    // The variable starts as the default, so the result of the read can be ignored; ReadIoInt
    // works the same way.
    std::string v;
    (void)CRegistry::Read("IO", name, "", v);
    return v;
}

int ReadIoInt(const std::string& name, int def) {
    int v = def;
    (void)CRegistry::Read("IO", name, def, &v, CRegistry::TYPE_INT);
    return v;
}

// Settings that cannot be stored only cost the next dialog its start.
void StoreIoText(const std::string& name, const std::string& v) { (void)CRegistry::Write("IO", name, v); }
void StoreIoInt(const std::string& name, int v) { (void)CRegistry::Write("IO", name, v, CRegistry::TYPE_INT); }

std::string FolderOr(const std::string& folder) { return folder.empty() ? CZylImageIO::GetMyDocumentPath() : folder; }

}  // namespace

// The raw filter string is kept besides the one given to the base class, because the extension and
// name checks take it together with an entry number.
CDlgFileSave::CDlgFileSave(const std::string& name, const std::string& filter, QWidget* parent)
    : CQorFileDialog(false, "", name, 0, filter, parent), filter_(filter) {
    // The dialog completes extensions and asks before overwriting itself.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setWindowTitle(Q(FileFrontText(3116)));
    // Changing the file type rewrites the extension of the typed name at once. If the entry yields
    // no extension, the text stays as it is.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString&) {
        QLineEdit* edit = NameEdit();
        if (!edit) return;
        std::string typed = edit->text().toStdString();
        std::string ext;
        if (FilterIndexToExt(filter_, typed, SelectedEntry(), ext)) {
            CZylImageIO::SetExtension(typed, ext);
            edit->setText(Q(typed));
        }
    });
}

// This is the object name inside Qt's own dialog, so the lookup depends on the native dialog being
// off. The callers handle a null result.
QLineEdit* CDlgFileSave::NameEdit() const { return findChild<QLineEdit*>("fileNameEdit"); }

// Counts from 0, and gives -1 if the selected filter is not in the list.
int CDlgFileSave::SelectedEntry() const { return static_cast<int>(nameFilters().indexOf(selectedNameFilter())); }

void CDlgFileSave::SelectEntry(int entry) {
    if (entry >= 0 && entry < nameFilters().size()) {
        selectNameFilter(nameFilters().at(entry));
        // selectNameFilter does not emit this signal itself; without it the handler from the
        // constructor would not adjust the extension. An entry out of range changes nothing.
        emit filterSelected(nameFilters().at(entry));
    }
}

void CDlgFileSave::accept() {
    QLineEdit* edit = NameEdit();
    const std::string text = edit ? edit->text().toStdString() : std::string();
    // A name without a leading slash is taken relative to the folder shown.
    const std::string typed =
        !text.empty() && text.front() == '/' ? text : directory().absolutePath().toStdString() + "/" + text;
    SaveNameCheck check = CheckSaveDialogName(filter_, SelectedEntry(), typed);
    if (check.action == SaveNameCheck::kAskOverwrite) {
        if (FileIoMessage(OverwriteQuestion(check.path), MB_YESNO | MB_ICONWARNING) != IDYES) return;
        // Agreeing to overwrite is not the end: the type check replaces the earlier result and may
        // still keep the dialog open.
        check = CheckSaveDialogType(check.path);
    }
    switch (check.action) {
        case SaveNameCheck::kStayWithMessage:
            (void)FileIoMessage(FileFrontText(check.messageId),
                                check.messageId == 3164 ? MB_ICONINFORMATION : MB_ICONWARNING);
            return;
        case SaveNameCheck::kStayWithName:
            // The adjusted name is shown and the dialog stays open, so the user has to confirm it
            // again.
            if (edit) edit->setText(Q(CZylImageIO::GetFileName(check.path)));
            return;
        default: break;
    }
    chosen_ = check.path;
    // Calling QDialog directly skips QFileDialog::accept, which would run its own checks on the
    // name.
    QDialog::accept();
}

CDlgSaveFolder::CDlgSaveFolder(QWidget* parent) : CQorFileDialog(false, "", "Folder", 0, "", parent) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setLabelText(QFileDialog::FileName, QString::fromUtf8("フォルダ名："));
    setLabelText(QFileDialog::FileType, QString());
}

QLineEdit* CDlgSaveFolder::NameEdit() const { return findChild<QLineEdit*>("fileNameEdit"); }

// An existing folder is accepted after a question, and a new one is created here, so the folder
// exists when the dialog closes with success.
void CDlgSaveFolder::accept() {
    QLineEdit* edit = NameEdit();
    const std::string text = edit ? edit->text().toStdString() : std::string();
    if (text.empty()) {
        (void)FileIoMessage("保存するフォルダ名を指定してください。", MB_ICONINFORMATION);
        return;
    }
    const std::string path = text.front() == '/' ? text : directory().absolutePath().toStdString() + "/" + text;
    if (CZylImageIO::IsDirectoryExist(path)) {
        if (FileIoMessage(path + " は既に存在しています。\nこのフォルダ内にコピーしますか？",
                          MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    } else if (!CZylImageIO::CreateDirectoryW(path)) {
        (void)FileIoMessage("フォルダ " + path + " を作成できません。", MB_ICONWARNING);
        return;
    }
    chosen_ = path;
    QDialog::accept();
}

int GetSaveImageFileName(std::string& path) {
    const std::string filter = SaveImageFilter();
    const std::string proposal = ProposedSaveName(path);
    CDlgFileSave d(CZylImageIO::GetFileName(proposal), filter);
    std::string folder = CZylImageIO::GetPathName(proposal);
    // The proposal's own folder comes first, then the last one used, then the documents folder.
    if (folder.empty()) folder = FolderOr(ReadIoText("FileSaveDir"));
    d.setDirectory(Q(folder));
    // The proposed index counts from 1, the dialog's entries from 0.
    d.SelectEntry(ProposedSaveFilterIndex(proposal) - 1);
    if (d.exec() != QDialog::Accepted) return 0;
    path = d.Chosen();
    StoreIoText("FileSaveDir", CZylImageIO::GetPathName(path));
    std::string ext = CZylImageIO::GetExtension(path);
    if (!ext.empty()) ext.erase(0, 1);
    const int index = ext.empty() ? -1 : GetFilterIndex(filter, ext);
    // Stored counting from 1 again, so entry 0 is saved as 1. An extension that the filter does
    // not know leaves the old setting alone.
    if (index >= 0) StoreIoInt("SaveFilterIndex", index + 1);
    return 1;
}

int GetOpenImageFileName(std::vector<std::string>& paths, int typeSelector, int purpose, int asGivenFormat, int* type,
                         int multiple) {
    const OpenImageSettings s = OpenImageSettingsFor(typeSelector, purpose, asGivenFormat);
    tagFileDialogInfo info;
    info.title = GetReadFileDialogTitle(asGivenFormat);
    info.initialFolder = FolderOr(ReadIoText(s.folderValue));
    info.filter = s.filter;
    const int index = ReadIoInt(s.indexValue, 1);
    // A stored index of 0 or less falls back to the first filter.
    info.filterIndex = index > 0 ? static_cast<unsigned>(index) : 1u;
    info.multipleSelection = multiple;
    info.helpContext = 28676;
    // The dialog's results go straight into the caller's list.
    info.resultList = &paths;
    if (!CQorFileDialogCom::ShowOpen(&info)) return 0;
    StoreIoText(s.folderValue, info.chosenFolder);
    StoreIoInt(s.indexValue, static_cast<int>(info.chosenFilterIndex));
    // The type is reported only when a given format was asked for; otherwise the caller's variable
    // is not touched.
    if (asGivenFormat && type) *type = GivenFormatType(info.chosenFilterPattern);
    return 1;
}

int GetOpenMovieFileName(std::string& path) {
    tagFileDialogInfo info;
    info.title = FileFrontText(3175);
    info.initialFolder = FolderOr(ReadIoText("MovieFileOpenDir"));
    info.filter = MovieFilter();
    const int index = ReadIoInt("MovieOpenFilterIndex", 1);
    info.filterIndex = index > 0 ? static_cast<unsigned>(index) : 1u;
    info.helpContext = 3008;
    std::vector<std::string> chosen;
    info.resultList = &chosen;
    // An empty list counts as a cancel, so front() below has an element and the caller's path
    // stays unchanged.
    if (!CQorFileDialogCom::ShowOpen(&info) || chosen.empty()) return 0;
    path = chosen.front();
    StoreIoText("MovieFileOpenDir", CZylImageIO::GetPathName(path));
    StoreIoInt("MovieOpenFilterIndex", static_cast<int>(info.chosenFilterIndex));
    return 1;
}

}  // namespace lumivex
