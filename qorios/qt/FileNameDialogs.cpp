/*
 * Provides the Qt dialogs for choosing image, movie and folder names, and the functions that run
 * them. CZylFileDialog supplies what the dialogs share: help, access to the name edit and filter
 * list, and a window position kept in the registry between showings. The derived dialogs settle
 * the result in done() or accept() and leave it in chosen_. The functions at the end prepare the
 * starting folder and filter and store the user's choices only after acceptance. Filter positions
 * are stored counting from 1, while dialog entries count from 0.
 */
#include "qorios/qt/FileNameDialogs.h"

#include "qorios/FileFilters.h"
#include "qorios/FileIoUi.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/FileFilter.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/SettingsHooks.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace lumivex {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

int ReadIoInt(const std::string& name, int def) {
    int v = def;
    (void)CRegistry::Read("IO", name, def, &v, CRegistry::TYPE_INT);
    return v;
}

// Settings that cannot be stored only cost the next dialog its start.
void StoreIoText(const std::string& name, const std::string& v) { (void)CRegistry::Write("IO", name, v); }
void StoreIoInt(const std::string& name, int v) { (void)CRegistry::Write("IO", name, v, CRegistry::TYPE_INT); }

// Positions that cannot be stored only cost the next dialog its place.
void StorePosition(QWidget* dialog, int open) {
    WidgetSettingsDialog self(dialog);
    (void)CRegistry::Write(FileDialogPositionSection(open), "Position", &self, nullptr);
}

void RestorePosition(QWidget* dialog, int open) {
    WidgetSettingsDialog self(dialog);
    (void)CRegistry::Read(FileDialogPositionSection(open), "Position", &self, nullptr);
}

}  // namespace

CZylFileDialog::CZylFileDialog(bool open, const std::string& defaultExtension, const std::string& fileName,
                               std::uint32_t flags, const std::string& filter, QWidget* parent)
    : CQorFileDialog(open, defaultExtension, fileName, flags, filter, parent),
      open_(open),
      helpContext_(open ? kOpenHelpContext : kSaveHelpContext) {
    // A platform dialog would have no Qt child widgets, and the button box, name edit and type
    // list are looked up with findChild.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setSizeGripEnabled(true);
    if (auto* box = findChild<QDialogButtonBox*>()) {
        help_ = box->addButton(Q(CQorFileDialogCom::kHelpLabel), QDialogButtonBox::HelpRole);
        help_->setObjectName("helpButton");
        connect(help_, &QPushButton::clicked, this, [this] { ShowHelp(helpContext_); });
    }
    // The help key works even where no button box was found for the button.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { ShowHelp(helpContext_); });
}

CZylFileDialog::~CZylFileDialog() = default;

QLineEdit* CZylFileDialog::NameEdit() const { return findChild<QLineEdit*>("fileNameEdit"); }

// Counts from 0; -1 when the selected filter is not in the list.
int CZylFileDialog::SelectedEntry() const { return static_cast<int>(nameFilters().indexOf(selectedNameFilter())); }

// Qt does not emit the signal for a selection made by code, so it is emitted here; CDlgFileSave
// relies on it to fit the extension to the filter. Entries outside the list are ignored.
void CZylFileDialog::SelectEntry(int entry) {
    if (entry >= 0 && entry < nameFilters().size()) {
        selectNameFilter(nameFilters().at(entry));
        emit filterSelected(nameFilters().at(entry));
    }
}

// Restores the position when the dialog appears and stores it when it goes; shown_ keeps a
// repeated call with the same state from doing either twice.
void CZylFileDialog::setVisible(bool visible) {
    if (visible && !shown_) {
        shown_ = true;
        // The platform window first, so that the frame is known when the
        // position is restored; create(), as winId() would make every child
        // widget of the parent window native (see CQorDialog::setVisible).
        create();
        RestorePosition(this, open_);
        CQorFileDialog::setVisible(true);
        // Comes after the base has shown the dialog, so that an override such as CDlgSaveFolder's
        // finds the child widgets in place.
        OnShown();
        return;
    }
    if (!visible && shown_) {
        shown_ = false;
        StorePosition(this, open_);
    }
    CQorFileDialog::setVisible(visible);
}

CDlgFileDialog::CDlgFileDialog(bool open, const std::string& defaultExtension, const std::string& fileName,
                               std::uint32_t flags, const std::string& filter, QWidget* parent)
    : CZylFileDialog(open, defaultExtension, fileName, flags, filter, parent) {
    // A name with its own folder shows that folder.
    if (CZylImageIO::GetPathName(fileName).empty()) setDirectory(Q(FileDialogStartFolder("FileIODirMisc")));
}

// Runs for acceptance and cancelling alike, so result decides whether the choice and its folder
// are kept.
void CDlgFileDialog::done(int result) {
    if (result == QDialog::Accepted) {
        const QStringList files = selectedFiles();
        chosen_ = files.isEmpty() ? std::string() : files.front().toStdString();
        if (!chosen_.empty()) StoreIoText("FileIODirMisc", CZylImageIO::GetPathName(chosen_));
    }
    CZylFileDialog::done(result);
}

// The buffer is both the starting name and the place for the result. With a size of 0 or less
// there is no buffer, and the result is only in chosen_.
CDlgFileOpen::CDlgFileOpen(const std::string& filter, std::string* buffer, int size, QWidget* parent)
    : CZylFileDialog(true, "", size > 0 && buffer ? *buffer : std::string(), OFN_FILEMUSTEXIST, filter, parent),
      buffer_(size > 0 ? buffer : nullptr),
      size_(size) {}

void CDlgFileOpen::done(int result) {
    if (result == QDialog::Accepted) {
        const QStringList files = selectedFiles();
        const std::string path = files.isEmpty() ? std::string() : files.front().toStdString();
        if (path.empty() || !PathFitsBuffer(path, size_)) {
            // An empty path, or one too long for size_, turns the acceptance into a rejection; the
            // buffer and chosen_ keep their contents.
            result = QDialog::Rejected;
        } else {
            chosen_ = path;
            if (buffer_) *buffer_ = path;
        }
    }
    CZylFileDialog::done(result);
}

CDlgFileSave::CDlgFileSave(const std::string& name, const std::string& filter, QWidget* parent, std::uint32_t flags)
    : CZylFileDialog(false, "", name, 0, filter, parent), filter_(filter), prompt_((flags & OFN_OVERWRITEPROMPT) != 0) {
    // The dialog completes extensions and asks before overwriting itself:
    // the toolkit's question would come before the extension is settled.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setWindowTitle(Q(FileFrontText(3116)));
    connect(this, &QFileDialog::filterSelected, this, [this](const QString&) {
        QLineEdit* edit = NameEdit();
        if (!edit) return;
        std::string typed = edit->text().toStdString();
        std::string ext;
        // The typed name takes the new filter's extension; when the entry yields none, the text
        // stays.
        if (FilterIndexToExt(filter_, typed, SelectedEntry(), ext)) {
            CZylImageIO::SetExtension(typed, ext);
            edit->setText(Q(typed));
        }
    });
}

// Completes the path, checks the name, asks about overwriting and checks the type, in that order.
// Each return before the end leaves the dialog open for another try.
void CDlgFileSave::accept() {
    QLineEdit* edit = NameEdit();
    const std::string text = edit ? edit->text().toStdString() : std::string();
    // A name without a leading slash is taken relative to the folder on display.
    const std::string typed =
        !text.empty() && text.front() == '/' ? text : directory().absolutePath().toStdString() + "/" + text;
    SaveNameCheck check = CheckSaveDialogName(filter_, SelectedEntry(), typed);
    if (check.action == SaveNameCheck::kAskOverwrite) {
        // No is the default: Return on a proposed name (a new image's, a
        // duplicate's) must not replace a file that happens to be there.
        if (prompt_ && FileIoMessage(OverwriteQuestion(check.path), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return;
        // The first check ended in the overwrite question, so the type is checked now, and the
        // switch below acts on this second result. It runs even when no prompt was wanted.
        check = CheckSaveDialogType(check.path);
    }
    switch (check.action) {
        case SaveNameCheck::kStayWithMessage:
            (void)FileIoMessage(FileFrontText(check.messageId),
                                check.messageId == 3164 ? MB_ICONINFORMATION : MB_ICONWARNING);
            return;
        case SaveNameCheck::kStayWithName:
            if (edit) edit->setText(Q(CZylImageIO::GetFileName(check.path)));
            return;
        default: break;
    }
    chosen_ = check.path;
    // Goes past QFileDialog::accept(), which would apply the toolkit's own file checks to the
    // edit's text. done() still runs with Accepted.
    QDialog::accept();
}

CDlgSaveFolder::CDlgSaveFolder(QWidget* parent) : CZylFileDialog(false, "", "Folder", 0, "", parent) {
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setLabelText(QFileDialog::FileName, QString::fromUtf8("フォルダ名："));
}

void CDlgSaveFolder::OnShown() {
    // A folder has no file type.
    for (const char* name : {"fileTypeCombo", "fileTypeLabel"})
        if (auto* w = findChild<QWidget*>(name)) w->hide();
}

// The folder is created while the dialog is still open, so that after a failure another name can
// be typed. An existing folder is used after Yes, with nothing created.
void CDlgSaveFolder::accept() {
    QLineEdit* edit = NameEdit();
    const std::string text = edit ? edit->text().toStdString() : std::string();
    const SaveFolderCheck check = CheckSaveFolderName(directory().absolutePath().toStdString(), text);
    switch (check.action) {
        case SaveFolderCheck::kStayWithMessage: (void)FileIoMessage(check.text, MB_ICONINFORMATION); return;
        case SaveFolderCheck::kAskExisting:
            if (FileIoMessage(check.text, MB_YESNO | MB_ICONWARNING) != IDYES) return;
            break;
        case SaveFolderCheck::kCreate:
            if (!CZylImageIO::CreateDirectoryW(check.path)) {
                (void)FileIoMessage(SaveFolderCreateFailure(check.path), MB_ICONWARNING);
                return;
            }
            break;
    }
    chosen_ = check.path;
    QDialog::accept();
}

// path supplies the proposal and receives the choice; on cancelling, it and the settings stay as
// they were.
int GetSaveImageFileName(std::string& path) {
    const std::string filter = OfferedSaveFilter();
    const std::string proposal = ProposedSaveName(path);
    CDlgFileSave d(CZylImageIO::GetFileName(proposal), filter);
    std::string folder = CZylImageIO::GetPathName(proposal);
    if (folder.empty()) folder = FileDialogStartFolder("FileSaveDir");
    d.setDirectory(Q(folder));
    // The index counts from 1 and SelectEntry from 0. Anything below 1 is raised first, so 0 picks
    // entry 0 and 3 picks entry 2.
    d.SelectEntry(std::max(OfferedSaveIndex(ProposedSaveFilterIndex(proposal)), 1) - 1);
    if (d.exec() != QDialog::Accepted) return 0;
    path = d.Chosen();
    StoreIoText("FileSaveDir", CZylImageIO::GetPathName(path));
    std::string ext = CZylImageIO::GetExtension(path);
    // GetExtension includes the full stop, which the filter lookup is not given: ".png" becomes
    // "png".
    if (!ext.empty()) ext.erase(0, 1);
    // Remembered as its place in the whole save filter.
    const int index = ext.empty() ? -1 : GetFilterIndex(SaveImageFilter(), ext);
    // An extension not found in the filter keeps the earlier setting; place 2 is stored as 3.
    if (index >= 0) StoreIoInt("SaveFilterIndex", index + 1);
    return 1;
}

// The selectors choose the filter and also the names of the two settings, so different uses can
// remember their own folder and filter. A cancelled dialog returns 0 before either is written.
int GetOpenImageFileName(std::vector<std::string>& paths, int typeSelector, int purpose, int asGivenFormat, int* type,
                         int multiple) {
    const OpenImageSettings s = OpenImageSettingsFor(typeSelector, purpose, asGivenFormat);
    tagFileDialogInfo info;
    info.title = GetReadFileDialogTitle(asGivenFormat);
    info.initialFolder = FileDialogStartFolder(s.folderValue);
    info.filter = s.filter;
    const int index = ReadIoInt(s.indexValue, 1);
    // A negative stored value would wrap in the unsigned field, so 0 and below become 1.
    info.filterIndex = index > 0 ? static_cast<unsigned>(index) : 1u;
    info.multipleSelection = multiple;
    info.helpContext = 28676;
    info.resultList = &paths;
    if (!CQorFileDialogCom::ShowOpen(&info)) return 0;
    StoreIoText(s.folderValue, info.chosenFolder);
    StoreIoInt(s.indexValue, static_cast<int>(info.chosenFilterIndex));
    // type is written only for a read as a given format; otherwise the caller's value stays.
    if (asGivenFormat && type) *type = GivenFormatType(info.chosenFilterPattern);
    return 1;
}

int GetOpenMovieFileName(std::string& path) {
    CDlgFileOpen d(MovieFilter(), nullptr, 0, QApplication::activeWindow());
    d.setWindowTitle(Q(FileFrontText(3175)));
    d.setDirectory(Q(FileDialogStartFolder("MovieFileOpenDir")));
    const int index = ReadIoInt("MovieOpenFilterIndex", 1);
    // FirstFilterEntry's result counts from 1, hence the subtraction: 1 selects entry 0.
    d.SelectEntry(static_cast<int>(FirstFilterEntry(static_cast<std::size_t>(d.nameFilters().size()),
                                                    index > 0 ? static_cast<unsigned>(index) : 1u)) -
                  1);
    d.SetHelpContext(3008);
    if (d.exec() != QDialog::Accepted) return 0;
    path = d.Chosen();
    StoreIoText("MovieFileOpenDir", CZylImageIO::GetPathName(path));
    // A filter missing from the list is stored as -1 + 1 = 0, which the next call replaces with 1.
    StoreIoInt("MovieOpenFilterIndex", d.SelectedEntry() + 1);
    return 1;
}

}  // namespace lumivex
