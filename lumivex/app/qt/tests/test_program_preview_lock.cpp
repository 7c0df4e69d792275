// The main window's lock while a preview dialog runs, with the real
// application object on the offscreen platform: between the dialog's start
// and end messages the commands by name are refused, the exit is disabled,
// the main window and the image windows refuse their close, the history
// panel is disabled and keeps its rows when another image window is
// activated, 1050 names that window's document, and 1197 cancels the
// dialog. Settings and folders are private to the run. Exit status 0 when
// every check holds.
#include "ChannelPalette.h"
#include "DocumentHost.h"
#include "HistoryBar.h"
#include "LumivexApp.h"
#include "PrivateProgramRun.h"

#include "lumivex/DocumentServices.h"
#include "lumivex/qt/FrameBars.h"
#include "lumivex/qt/MainFrame.h"
#include "qorcim/WindowMessage.h"
#include "qordcm/ImageDialogCore.h"

#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <cstdio>
#include <filesystem>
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

// A dialog base whose cancel ends it the way the real one does: its end
// message to the main window.
struct CancelRecorder : ImageDialogCore {
    msg::WindowHandle main;
    int cancels = 0;
    void OnCancel() override {
        ++cancels;
        (void)msg::send_message(main, WM_PREVIEW_DIALOG_END, 0, 0);
    }
};

void Settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

QStringList Rows(const CBarHistory* bar) {
    QStringList rows;
    for (int i = 0; bar && i < bar->Steps()->count(); ++i) rows << bar->Steps()->item(i)->text();
    return rows;
}

CLumivexDocInterface* Named(const msg::WindowHandle& main) {
    CLumivexDocInterface* target = reinterpret_cast<CLumivexDocInterface*>(1);
    (void)msg::send_message(main, WM_GET_PREVIEW_TARGET_DOC, reinterpret_cast<msg::WPARAM>(&target), 0);
    return target;
}

// Whether the frame's title-bar menu has its close item (marked by the frame,
// which takes the menu's own shortcuts away) in the given state; a menu
// without one fails either way.
bool CloseItemIs(QMdiSubWindow* sub, bool enabled) {
    for (QAction* a : sub->systemMenu()->actions())
        if (a->property(CChildFrame::kSystemCloseProperty).toBool()) return a->isEnabled() == enabled;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const auto started = lumivex::test::StartPrivateProgramRun("preview-lock", argv[1]);
    if (!started) return 2;
    const fs::path run = started->folder;
    const fs::path second = run / "second.fits";
    fs::copy_file(started->file, second);
    {
        std::string arg0 = argv[0], arg1 = started->file.string();
        std::vector<char*> args{arg0.data(), arg1.data(), nullptr};
        int count = 2;
        CLumivexApp app(count, args.data());
        if (!app.InitInstance()) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
        CMainFrame* frame = app.MainFrame();
        CDocumentHost& host = *app.DocumentHost();
        const msg::WindowHandle main = host.MainWindow();
        Settle();
        auto* history = frame->findChild<CBarHistory*>();
        CHECK(history != nullptr);
        // The side bar's panels sit in their containers.
        if (history) {
            const auto* held = dynamic_cast<const CBarDlgContainer*>(history->parentWidget());
            CHECK(held && held->Id() == 1039 && held->Panel() == history);
        }
        const QWidget* palette = frame->findChild<QWidget*>("ChannelPalette");
        const auto* paletteHolder = palette ? dynamic_cast<const CBarDlgContainer*>(palette->parentWidget()) : nullptr;
        CHECK(paletteHolder && paletteHolder->Id() == 1033);
        // Two image windows; the second has one step more.
        CHECK(app.OpenDocument(second.string()));
        Settle();
        CHECK(app.ExecuteCommandString("proc:invert") == 1);
        Settle();
        const QList<QMdiSubWindow*> subs = frame->MdiArea()->subWindowList();
        CHECK(subs.size() == 2);
        if (subs.size() != 2 || !history) return 1;
        QMdiSubWindow* firstSub = subs[0];
        QMdiSubWindow* secondSub = subs[1];
        frame->MdiArea()->setActiveSubWindow(firstSub);
        Settle();
        const QStringList firstRows = Rows(history);
        frame->MdiArea()->setActiveSubWindow(secondSub);
        Settle();
        const QStringList secondRows = Rows(history);
        CHECK(!firstRows.isEmpty() && secondRows.size() > firstRows.size());
        frame->MdiArea()->setActiveSubWindow(firstSub);
        Settle();
        CHECK(Rows(history) == firstRows);
        CHECK(history->isEnabled());
        CHECK(frame->CommandAction(57665)->isEnabled());

        // Without a running dialog 1197 does nothing.
        CancelRecorder dialog;
        dialog.main = main;
        (void)msg::send_message(main, WM_CLOSE_PREVIEW_DIALOG, 0, 0);
        CHECK(dialog.cancels == 0);

        (void)msg::send_message(main, WM_PREVIEW_DIALOG_BEGIN, reinterpret_cast<msg::WPARAM>(&dialog), 0);
        Settle();
        CHECK(host.IsPreviewDialogOpen());
        // Refused silently, menu commands and operations alike.
        CHECK(app.ExecuteCommandString("menu:ID_ZOOM_UP") == 0);
        CHECK(app.ExecuteCommandString("proc:invert") == 0);
        CHECK(app.ExecuteCommandString("no:such") == 0);
        CHECK(!frame->CommandAction(57665)->isEnabled());
        CHECK(!history->isEnabled());
        // No close of the main window or of an image window.
        CHECK(CloseItemIs(firstSub, false) && CloseItemIs(secondSub, false));
        CHECK(!frame->close());
        CHECK(frame->isVisible());
        CHECK(!secondSub->close());
        CHECK(host.Documents().GetDocumentCount() == 2);
        // Nothing activated yet: the dialog keeps to its own document.
        CHECK(Named(main) == nullptr);
        // Another image window activated: 1050 names its document, and the
        // panel keeps the rows it showed.
        frame->MdiArea()->setActiveSubWindow(secondSub);
        Settle();
        CHECK(Named(main) == static_cast<CLumivexDocInterface*>(CDocumentHost::DocumentOf(secondSub)));
        CHECK(Rows(history) == firstRows);
        CHECK(!history->isEnabled());

        // 1197 closes the dialog as its window's close does; its end gives
        // everything back.
        (void)msg::send_message(main, WM_CLOSE_PREVIEW_DIALOG, 0, 0);
        CHECK(dialog.cancels == 1);
        Settle();
        CHECK(!host.IsPreviewDialogOpen());
        CHECK(Named(main) == nullptr);
        CHECK(history->isEnabled());
        CHECK(Rows(history) == secondRows);
        CHECK(CloseItemIs(firstSub, true) && CloseItemIs(secondSub, true));
        CHECK(frame->CommandAction(57665)->isEnabled());
        CHECK(app.ExecuteCommandString("menu:ID_ZOOM_UP") == 1);
        Settle();
        (void)msg::send_message(main, WM_CLOSE_PREVIEW_DIALOG, 0, 0);
        CHECK(dialog.cancels == 1);

        // A start message without a dialog (a property sheet): locked, and
        // 1197 has nothing to close.
        (void)msg::send_message(main, WM_PREVIEW_DIALOG_BEGIN, 0, 0);
        Settle();
        CHECK(app.ExecuteCommandString("menu:ID_ZOOM_UP") == 0);
        (void)msg::send_message(main, WM_CLOSE_PREVIEW_DIALOG, 0, 0);
        CHECK(host.IsPreviewDialogOpen());
        (void)msg::send_message(main, WM_PREVIEW_DIALOG_END, 0, 0);
        Settle();
        CHECK(!host.IsPreviewDialogOpen());

        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            if (CLumivexDoc* doc = CDocumentHost::DocumentOf(sub)) doc->SetModifiedFlag(false);
        // The window menu's arrangements: on with image windows to arrange,
        // off once none is left.
        const int arrangements[] = {57649, 57650, 57651, 57652};
        for (int id : arrangements) CHECK(frame->CommandAction(id)->isEnabled());
        CHECK(host.Documents().CloseAllDocuments());
        Settle();
        CHECK(frame->MdiArea()->subWindowList().isEmpty());
        for (int id : arrangements) CHECK(!frame->CommandAction(id)->isEnabled());
        frame->close();
        (void)app.ExitInstance(0);
    }
    std::error_code ec;
    fs::remove_all(run, ec);
    if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
