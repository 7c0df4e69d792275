// The program's commands with the real application object on the offscreen
// platform: Save and Revert from the menu, and the exit path, where every
// question comes before anything goes, so a cancelled
// composite question or a refusing document keeps the program running with
// its documents, its composite folder and its endpoint; a processing dialog
// refuses the exit, drops and commands by name while it runs. Settings and
// folders are private to the run. Exit status 0 when every check holds.
#include "DocumentHost.h"
#include "qordcm/ImageDialogCore.h"
#include "LumivexApp.h"
#include "PrivateProgramRun.h"

#include "lumivex/qt/MainFrame.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorios/ImageWriters.h"
#include "qorreg/Registry.h"

#include "ChildProcess.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lumivex;

namespace {

int failures = 0;

#define CHECK(cond)                                                                 \
    do {                                                                            \
        if (!(cond)) {                                                              \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                             \
        }                                                                           \
    } while (0)

// The document's questions, answered from a script.
class Prompter : public IDocPrompter {
public:
    std::deque<int> answers;
    std::vector<std::string> asked;
    int Next(const std::string& q) {
        asked.push_back(q);
        if (answers.empty()) return kAnswerCancel;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    int MessageBox(const std::string& text, unsigned, unsigned) override { return Next(text); }
    int AskHistoryTarget() override { return Next("history"); }
    int AskCloseMessage(const std::string& q, bool) override { return Next(q); }
    bool AskNewImage(NewImageRequest&) override { return false; }
    bool AskNewImageWithSize(NewImageRequest&, const std::string&) override { return false; }
    bool GetSaveImageFileName(std::string&, bool) override { return false; }
    void FileioMsgBox(int, const std::string& file, unsigned) override { asked.push_back("fileio " + file); }
    void DocumentCreationFailed() override { asked.push_back("creation failed"); }
};

bool HasExchange() {
    std::string hwnd;
    return CRegistry::Read("Exchange", "hWnd", std::string(), hwnd) && !hwnd.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const fs::path sample = argv[1];
    const auto started = lumivex::test::StartPrivateProgramRun("program-exit", sample);
    if (!started) return 2;
    const fs::path run = started->folder;
    const fs::path file = started->file;

    int exitCode = -1;
    {
        std::string arg0 = argv[0], arg1 = file.string();
        std::vector<char*> args{arg0.data(), arg1.data(), nullptr};
        int count = 2;
        CLumivexApp app(count, args.data());
        if (!app.InitInstance()) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
        CMainFrame* frame = app.MainFrame();
        CDocumentHost* docs = app.DocumentHost();
        Prompter prompter;
        docs->SetPrompter(&prompter);
        std::deque<int> boxAnswers;
        std::vector<std::string> boxes;
        SetMessageHandler([&](const std::string& text, unsigned) {
            boxes.push_back(text);
            if (boxAnswers.empty()) return IDCANCEL;
            const int a = boxAnswers.front();
            boxAnswers.pop_front();
            return a;
        });
        QCoreApplication::processEvents();
        CHECK(docs->Documents().GetDocumentCount() == 1);
        CHECK(frame->Composit() != nullptr);

        // Save and Revert from the menu, enabled by the document's state;
        // the save writes the file through the front.
        FileWriteUi writeUi;
        writeUi.askSaveFits = [](const CImage&, SaveFitsChoice&) { return 1; };
        SetFileWriteUi(writeUi);
        const auto opened = docs->Documents().Documents().front();
        CHECK(app.RunCommand(57603));
        CHECK(frame->CommandAction(57603)->isEnabled());
        CHECK(!frame->CommandAction(22867)->isEnabled());  // nothing to revert
        CHECK(!app.RunCommand(22867));
        const auto before = fs::last_write_time(file);
        fs::last_write_time(file, before - std::chrono::hours(1));
        opened->SetModifiedFlag(true);
        CHECK(app.RunCommand(57603));
        CHECK(!opened->IsModified());
        CHECK(fs::last_write_time(file) > before - std::chrono::hours(1));
        CHECK(lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", file.string()}).exit_code == 0);
        opened->SetModifiedFlag(true);
        prompter.answers = {kAnswerOk};
        CHECK(app.RunCommand(22867));
        CHECK(prompter.asked.size() == 1);
        CHECK(!opened->IsModified());
        prompter.asked.clear();
        const fs::path composit = frame->Composit() ? frame->Composit()->Path() : fs::path();
        std::ofstream(composit / "stack.fts") << "x";
        const auto doc = docs->Documents().Documents().front();
        doc->SetModifiedFlag(true);
        CHECK(HasExchange());

        // A processing dialog: the exit, drops and commands by name are
        // refused, nothing is asked.
        // The running dialog as message 1170 announces it: its base.
        lumivex::ImageDialogCore dialog;
        (void)msg::send_message(docs->MainWindow(), WM_PREVIEW_DIALOG_BEGIN, reinterpret_cast<msg::WPARAM>(&dialog), 0);
        app.ExitProgram();
        CHECK(frame->isVisible());
        CHECK(boxes.empty() && prompter.asked.empty());
        CHECK(app.ExecuteCommandString("menu:ID_APP_EXIT") == 0);
        CHECK(!app.RunCommand(57602));  // the close command
        CHECK(docs->Documents().GetDocumentCount() == 1);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        // As a drag arrives: it enters the window, then drops.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &drop);
        QCoreApplication::processEvents();
        CHECK(boxes.size() == 1 && boxes.back() == "画像処理のダイアログ表示中は新たに画像を開くことはできません。");
        CHECK(docs->Documents().GetDocumentCount() == 1);
        (void)msg::send_message(docs->MainWindow(), WM_PREVIEW_DIALOG_END, 0, 0);
        boxes.clear();

        // The composite question cancelled: no document is asked.
        boxAnswers = {IDCANCEL};
        app.ExitProgram();
        CHECK(frame->isVisible());
        CHECK(boxes.size() == 1);
        CHECK(prompter.asked.empty());
        CHECK(docs->Documents().GetDocumentCount() == 1);

        // The document refuses (Cancel at its save question): the folder,
        // its images, its lock and the endpoint stay.
        boxAnswers = {IDNO};
        prompter.answers = {kAnswerCancel};
        app.ExitProgram();
        CHECK(frame->isVisible());
        CHECK(prompter.asked.size() == 1);
        CHECK(docs->Documents().GetDocumentCount() == 1);
        CHECK(fs::exists(composit / "stack.fts"));
        CHECK(frame->Composit() && frame->Composit()->IsLocked());
        CHECK(HasExchange());

        // Both answered: the program ends, leaving nothing behind.
        boxAnswers = {IDNO};
        prompter.answers = {kAnswerNo};
        app.ExitProgram();
        CHECK(!frame->isVisible());
        CHECK(docs->Documents().GetDocumentCount() == 0);
        CHECK(!fs::exists(composit));
        CHECK(!HasExchange());
        SetMessageHandler({});
        exitCode = app.ExitInstance(0);
    }
    CHECK(exitCode == 0);
    std::error_code ec;
    fs::remove_all(run, ec);
    if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
