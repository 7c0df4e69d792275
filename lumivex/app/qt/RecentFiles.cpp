// The File menu's recent files: the list read at start, each opened or
// renamed document's path put first, and an entry opened as the Open
// command opens a single file.
#include "LumivexApp.h"

#include "DocumentHost.h"
#include "FrameProgress.h"
#include "lumivex/DocFileFront.h"
#include "lumivex/qt/MainFrame.h"
#include "platform/FileSystemName.h"
#include "qorcst/MessageBoxModel.h"
#include "qorios/FileIoUi.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>

namespace lumivex {

namespace {
constexpr int kFirstRecent = CMainFrame::kFirstRecentFileCommand;
constexpr int kRecentCount = CMainFrame::kRecentFileCommands;
// The place of the list while it is empty, greyed.
constexpr const char* kEmptyRecentText = "最近使ったファイル";

}  // namespace

void CLumivexApp::BindRecentFiles() {
    recent_.Load();
    // The list's commands follow its place in the File menu, in order.
    QAction* first = frame_->CommandAction(kFirstRecent);
    QMenu* file = nullptr;
    for (QAction* top : frame_->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(first)) file = top->menu();
    if (file) {
        const QList<QAction*> items = file->actions();
        const qsizetype at = items.indexOf(first);
        QAction* before = at + 1 < items.size() ? items[at + 1] : nullptr;
        for (int i = 1; i < kRecentCount; ++i)
            if (QAction* a = frame_->CommandAction(kFirstRecent + i)) file->insertAction(before, a);
    }
    for (int i = 0; i < kRecentCount; ++i) {
        frame_->SetCommandHandler(kFirstRecent + i, [this, i] {
            if (IsAppCommandEnabled(kFirstRecent + i, CurrentState())) OpenRecentFile(i);
        });
    }
    docs_->SetRecentFileHandler([this](const std::string& path) { AddToRecentFileList(path); });
    FillRecentFiles();
}

void CLumivexApp::AddToRecentFileList(const std::string& path) {
    if (!recent_.Add(platform::FileSystemName(path))) return;
    // Kept at once, so that a run that does not end normally keeps it too;
    // a list that cannot be written is only this run's.
    (void)recent_.Save();
    FillRecentFiles();
}

void CLumivexApp::FillRecentFiles() {
    if (!frame_) return;
    std::error_code ec;
    const std::string current = std::filesystem::current_path(ec).string();
    const std::vector<std::string>& entries = recent_.Entries();
    for (int i = 0; i < kRecentCount; ++i) {
        QAction* a = frame_->CommandAction(kFirstRecent + i);
        if (!a) continue;
        if (i < static_cast<int>(entries.size())) {
            a->setText(QString::fromStdString(RecentFileList::MenuText(i, entries[std::size_t(i)], current)));
            a->setVisible(true);
        } else {
            a->setText(QString::fromUtf8(kEmptyRecentText));
            a->setVisible(i == 0);
        }
    }
    UpdateRecentFileStates(CurrentState());
}

void CLumivexApp::UpdateRecentFileStates(const FrameState& state) {
    const int count = static_cast<int>(recent_.Entries().size());
    for (int i = 0; i < kRecentCount; ++i)
        if (QAction* a = frame_->CommandAction(kFirstRecent + i))
            a->setEnabled(i < count && IsAppCommandEnabled(kFirstRecent + i, state));
}

void CLumivexApp::OpenRecentFile(int index) {
    if (index < 0 || index >= static_cast<int>(recent_.Entries().size())) return;
    const RecentEntry entry = GetFileNameAndPrm(recent_.Entries()[std::size_t(index)]);
    // Gone, unreadable, or no longer a regular file (a named pipe put in its
    // place would hold a plain open for ever): said once, with the front's
    // reason, and the entry leaves the list.
    if (!doc::CanOpenForReading(entry.path)) {
        const std::string shown = doc::RefusedName(entry.path, CZylImageIO::PathRefusal(entry.path));
        FileioMsgBox(docs_->MainWindow(), 3, ApplicationName(), shown, MB_OK | MB_ICONWARNING);
        recent_.Remove(index);
        (void)recent_.Save();  // as in AddToRecentFileList
        FillRecentFiles();
        return;
    }
    // A file already open comes to the front; a camera raw file asks its
    // load settings; a tagged entry reads with its type, a Photo CD at the
    // resolution of its tag, without a question.
    progress_->EnterBusy();
    if (entry.type == ImageFileType::kPhotoCd) {
        CReadParam options;
        options.SetFileType(ImageFileType::kPhotoCd);
        options.SetPcdResolution(entry.pcdResolution);
        if (!ActivateIfOpen(entry.path)) (void)CreateDocumentAs(entry.path, options);
    } else {
        (void)RunOpenBatch(*this, {entry.path}, entry.type);
    }
    EndRawCommand();
    progress_->LeaveBusy();
    frame_->RequestIdle();
}

}  // namespace lumivex
