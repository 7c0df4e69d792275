// Every command of the menu-name table run by name ("menu:" and its
// identifier) in the real application object on the offscreen platform,
// with a monochrome image open: each reaches its handler (its action is
// triggered) and opens its window, runs without one, or is disabled by its
// own rule, as the table below says with the reason. The table holds every
// identifier of the name table, and every row of the document's command
// index that has a name is in the name table under that name. Windows that
// open are recorded and closed as they appear; web pages go to a recorder
// instead of a browser. Exit status 0 when every check holds.
//
// With LUMIVEX_MENU_NAMES_REPORT set, each command's outcome is printed.
#include "DocumentHost.h"
#include "LumivexApp.h"
#include "PrivateProgramRun.h"

#include "lumivex/CommandByName.h"
#include "lumivex/DocumentCommands.h"
#include "lumivex/MainWindowCommands.h"
#include "lumivex/qt/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace lumivex;

namespace {

int failures = 0;

#define CHECK(cond, what)                                                                               \
    do {                                                                                                \
        if (!(cond)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: %s: failed: %s\n", __FILE__, __LINE__, (what).c_str(), #cond); \
            ++failures;                                                                                 \
        }                                                                                               \
    } while (0)

}  // namespace

// Takes the web pages the commands open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    int opened = 0;
public slots:
    void open(const QUrl&) { ++opened; }
};

namespace {

// What running a command by name does with the monochrome sample active.
enum class Outcome {
    Window,    // its handler runs and opens a window (a dialog or a box)
    Runs,      // its handler runs; no window is asked for
    Disabled,  // its rule disables it in this state: the reason says why
};

struct Row {
    const char* name;
    Outcome outcome;
    const char* reason;  // for Disabled
};

constexpr Outcome W = Outcome::Window;
constexpr Outcome R = Outcome::Runs;
constexpr Outcome D = Outcome::Disabled;

// In the order they run: those that change what the others see (the
// panels, the workflow recording, the full screen) come last.
const Row kRows[] = {
    {"ID_FILE_NEW", W, ""},
    {"ID_FILE_OPEN", W, ""},
    {"ID_FILE_OPEN_TYPE", W, ""},
    {"ID_MOVIE_OPEN", W, ""},
    {"ID_FILE_CLOSE", R, ""},
    {"ID_FILE_ALL_CLOSE", R, ""},
    {"ID_FILE_SAVE", W, ""},
    {"ID_FILE_SAVE_AS", W, ""},
    {"ID_RESUME", D, "the image is as it was opened: nothing to go back to"},
    {"ID_FILE_SELECT_TWAIN", W, ""},
    {"ID_FILE_IMPORT_TWAIN", W, ""},
    {"ID_PCD_OPEN", W, ""},
    {"ID_UNSIGNED_FITS_OPEN", W, ""},
    {"ID_RAW_OPEN", W, ""},
    {"ID_FILE_PRINT", W, ""},
    {"ID_FILE_PRINT_PREVIEW", W, ""},
    {"ID_FILE_PRINT_SETUP", W, ""},
    {"ID_FILE_PRINTER_SETUP", W, ""},
    {"ID_FILE_MRU_FILE1", R, "the sample the test opened is the first of the recent files"},
    {"ID_APP_EXIT", R, ""},  // run last: the program closes
    {"ID_EDIT_UNDO", D, "no step to undo"},
    {"ID_EDIT_COPY", D, "no selection"},
    {"ID_EDIT_CROP", D, "no selection"},
    {"ID_EDIT_PASTE", D, "no image on the clipboard"},
    {"ID_GAMMA", W, ""},
    {"ID_VIEW_STATUS_BAR", R, ""},
    {"ID_SET_RIBBON_MAX", R, ""},
    {"ID_SET_RIBBON_MIN", R, ""},
    {"ID_SET_RIBBON_HIDE", R, ""},
    {"ID_VIEW_TOOLBAR_MAIN", R, ""},
    {"ID_VIEW_TOOLBAR_FILE", R, ""},
    {"ID_VIEW_TOOLBAR_EDIT", R, ""},
    {"ID_VIEW_TOOLBAR_IMAGE", R, ""},
    {"ID_VIEW_TOOLBAR_COMPOSIT", R, ""},
    {"ID_VIEW_TOOLBAR_TONE", R, ""},
    {"ID_VIEW_TOOLBAR_FILTER", R, ""},
    {"ID_VIEW_TOOLBAR_LEVEL", R, ""},
    {"ID_FOLDER_TREE", R, ""},
    {"ID_QABAR", R, ""},
    {"ID_WORKFLOW", R, ""},
    {"ID_WKF_BTN_OPEN", W, ""},
    {"ID_WKF_BTN_SAVE", D, "the workflow has no step"},
    {"ID_WKF_BTN_UP", D, "the workflow has no step"},
    {"ID_WKF_BTN_DOWN", D, "the workflow has no step"},
    {"ID_WKF_BTN_EDIT", D, "the workflow has no step"},
    {"ID_WKF_BTN_DELETE", D, "the workflow has no step"},
    {"ID_WKF_BTN_CLEAR", D, "the workflow has no step"},
    {"ID_WKF_BTN_OK", D, "the workflow has no step"},
    {"ID_WKF_BTN_BATCH", D, "the workflow has no step"},
    {"ID_WKF_CHK_PREVIEW", D, "the workflow has no step"},
    {"ID_INTERPRETER", W, ""},
    {"ID_ENVIRONMENT", W, ""},
    {"ID_DARKFLAT2", W, ""},
    {"ID_DARKLIBRARY", W, ""},
    {"ID_FLATLIBRARY", W, ""},
    {"ID_PIXELMAPPING", W, ""},
    {"ID_PIXELMAPPINGLIBRARY", W, ""},
    {"ID_CALCULATE", W, ""},
    {"ID_RESOLUTION", W, ""},
    {"ID_SIZE", W, ""},
    {"ID_SOFT_BINNING", W, ""},
    {"ID_MIRROR", R, ""},
    {"ID_UPDOWN", R, ""},
    {"ID_ROTATE_90C", R, ""},
    {"ID_ROTATE_90R", R, ""},
    {"ID_ROTATE_180", R, ""},
    {"ID_ROTATE", W, ""},
    {"ID_SCROLL", W, ""},
    {"ID_COLOR_MODE", R, ""},
    {"ID_GRAY_MODE", D, "the image is monochrome already"},
    {"ID_BAYER_TO_RGB", W, ""},
    {"ID_DUPLICATE", W, ""},
    {"ID_INFORMATION", W, ""},
    {"ID_COMPOSIT", W, ""},
    {"ID_MOSAIC", W, ""},
    {"ID_RGB", W, ""},
    {"ID_CMY", W, ""},
    {"ID_LRGB", W, ""},
    {"ID_SEP_RGB", D, "a colour image only"},
    {"ID_SEP_CMY", D, "a colour image only"},
    {"ID_IMG_LVL", W, ""},
    {"ID_IMG_LVL_CUT", W, ""},
    {"ID_IMG_LVL_ZERO_CUT", W, ""},
    {"ID_LEVEL_AUTO", R, ""},
    {"ID_LEVEL_AUTO_GETTING", W, ""},
    {"ID_LEVEL_AUTO_SETTING", W, ""},
    {"ID_TONE_CURVE", W, ""},
    {"ID_PINPOINT_TONE_CURVE", W, ""},
    {"ID_BRIGHTNESS", W, ""},
    {"ID_DIGITALDVLP", W, ""},
    {"ID_FALSE_COLOR", W, ""},
    {"ID_REDUCE_TONE", W, ""},
    {"ID_AUTOSTRETCH", D, "a colour image only"},
    {"ID_COLOR_BALANCE", D, "a colour image only"},
    {"ID_COLOR_LEVEL_BALANCE", D, "a colour image only"},
    {"ID_LAB_CLR_ENHNC", D, "a colour image only"},
    {"ID_MTX_COLOR", D, "a colour image only"},
    {"ID_HUE_ADJUST", D, "a colour image only"},
    {"ID_HIST_EQL", W, ""},
    {"ID_INVERT", R, ""},
    {"ID_SELECT_ALL", R, ""},
    {"ID_SELECT_CANCEL", D, "no selection"},
    {"ID_SELECT_SET", W, ""},
    {"ID_SELECT_BORDER", D, "no selection"},
    {"ID_SELECT_COPY", D, "no selection"},
    {"ID_SELECT_PASTE", D, "no selection copied"},
    {"ID_SELECT_BLUR", D, "no selection"},
    {"ID_SELECT_REVERSE", D, "no selection"},
    {"ID_IMAGE_MASK_MAKE", W, ""},
    {"ID_IMAGE_MASK_SELECT", W, ""},
    {"ID_IMAGE_MASK_USE", D, "no selection mask"},
    {"ID_IMAGE_MASK_REVERSE", D, "no selection mask"},
    {"ID_BLUR", W, ""},
    {"ID_COLORNOISECUT", W, ""},
    {"ID_NL_MEANS_DENOISE", W, ""},
    {"ID_BKGSMOOTH", W, ""},
    {"ID_NEBULA_SMOOTH", W, ""},
    {"ID_SHARP", W, ""},
    {"ID_STAR_SHARP", W, ""},
    {"ID_STAR_ENHANCE", W, ""},
    {"ID_STAR_REMOVAL", W, ""},
    {"ID_DUST_REMOVAL", W, ""},
    {"ID_MULTIBAND_SHARP", W, ""},
    {"ID_WAVELET", W, ""},
    {"ID_SMART_MBUSM", W, ""},
    {"ID_CUSTOMFILTER", W, ""},
    {"ID_FALSECOLOR_CUT", D, "a colour image only"},
    {"ID_GUIDEERROR_CANCELLER", W, ""},
    {"ID_FOURIER", W, ""},
    {"ID_POC", W, ""},
    {"ID_MINMAXFILTER", W, ""},
    {"ID_NOISECUT", W, ""},
    {"ID_DECONV", W, ""},
    {"ID_CALC_PSF", W, ""},
    {"ID_BTC_STACK", W, ""},
    {"ID_BTC_BRIGHTER", W, ""},
    {"ID_BTC_METCALF", W, ""},
    {"ID_BTC_CUSTOM", W, ""},
    {"ID_BTC_PIXELMAPPING", W, ""},
    {"ID_BTC_WORKFLOW", D, "the workflow has no step"},
    {"ID_BTC_INTERPRETER", W, ""},
    {"ID_BTC_POSITION", D, "the image has no reference point"},
    {"ID_BTC_NOISECUT", W, ""},
    {"ID_BTC_INDIVI_DARKFLAT", W, ""},
    {"ID_BTC_COMMON_DARKFLAT", W, ""},
    {"ID_BTC_BAYERTORGB", W, ""},
    {"ID_BLINK", W, ""},
    {"ID_CONTOUR", W, ""},
    {"ID_EDGE", W, ""},
    {"ID_COLOR_SCROLL", D, "a colour image only"},
    {"ID_PLANET_EXPANSION", W, ""},
    {"ID_HALPHA", W, ""},
    {"ID_ROT_GRADIENT", W, ""},
    {"ID_SELF_FLAT", W, ""},
    {"ID_FLAT", W, ""},
    {"ID_MAKEPIXELMAPPING", W, ""},
    {"ID_BLURXTERMINATOR", W, ""},
    {"ID_STARXTERMINATOR", W, ""},
    {"ID_NOISEXTERMINATOR", W, ""},
    {"ID_WINDOW_CASCADE", R, ""},
    {"ID_WINDOW_TILE_VERT", R, ""},
    {"ID_WINDOW_TILE_HORZ", R, ""},
    {"ID_WINDOW_ARRANGE", R, ""},
    {"ID_VIEW_CENTER", D, "the view is centred already"},
    {"ID_ZOOM_UP", R, ""},
    {"ID_ZOOM_DOWN", R, ""},
    {"ID_ZOOM_X1_5", R, ""},
    {"ID_ZOOM_X1_4", R, ""},
    {"ID_ZOOM_X1_3", R, ""},
    {"ID_ZOOM_X1_2", R, ""},
    {"ID_ZOOM_X1", R, ""},
    {"ID_ZOOM_X2", R, ""},
    {"ID_ZOOM_X3", R, ""},
    {"ID_ZOOM_X4", R, ""},
    {"ID_HELP_CONTENTS", R, ""},
    {"ID_HELP_HOMEPAGE", W, ""},
    {"ID_HELP_FAQ", W, ""},
    {"ID_HELP_ENQUIREFORM", W, ""},
    {"ID_HELP_CHECK_FOR_UPDATE", W, ""},
    {"ID_APP_ABOUT", W, ""},
    {"ID_FULLSCREEN", R, ""},
    {"ID_PANEL_RAWDEV", R, ""},
    {"ID_PANEL_PROC", R, ""},
    {"ID_WKF_BTN_REC", R, ""},
};

void Settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// The windows that show up, recorded and closed at once.
struct WindowCloser {
    std::set<QWidget*> before;
    std::vector<std::string> seen;
    QTimer timer;
    explicit WindowCloser(QWidget* frame) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) before.insert(w);
        before.insert(frame);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { Sweep(); });
        timer.start();
    }
    void Sweep() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.count(w) || qobject_cast<QMenu*>(w)) continue;
            if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) continue;
            // Once for each window; a dialog that ends only after its
            // running preview is asked again now and then, not flooded.
            auto [at, first] = asked.try_emplace(w);
            if (first) {
                std::string text =
                    w->metaObject()->className() + std::string(" \"") + w->windowTitle().toStdString() + "\"";
                if (auto* box = qobject_cast<QMessageBox*>(w)) text += " " + box->text().toStdString();
                seen.push_back(text);
                if (std::getenv("LUMIVEX_MENU_NAMES_REPORT")) std::printf("  seen %s\n", text.c_str());
            } else if (at->second.elapsed() < 500) {
                continue;
            }
            at->second.start();
            // Closed from the event queue: a cancel that asks a question
            // runs it outside this sweep, which then answers it.
            QMetaObject::invokeMethod(
                w,
                [w] {
                    // A box is answered with OK where it has one (a
                    // dialog's own "end the run?" question).
                    if (w->inherits("lumivex::CQorMessageBox"))
                        static_cast<QDialog*>(w)->accept();
                    else if (auto* d = qobject_cast<QDialog*>(w))
                        d->reject();
                    else
                        w->close();
                },
                Qt::QueuedConnection);
        }
    }
    void Forget() {
        seen.clear();
        asked.clear();
    }
    std::map<QWidget*, QElapsedTimer> asked;
};

const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::Window: return "window";
        case Outcome::Runs: return "runs";
        case Outcome::Disabled: return "disabled";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const auto started = lumivex::test::StartPrivateProgramRun("menu-names", argv[1]);
    if (!started) return 2;
    const bool report = std::getenv("LUMIVEX_MENU_NAMES_REPORT") != nullptr;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const fs::path run = started->folder;

    // The table and the name table hold the same identifiers.
    std::size_t count = 0;
    const MenuCommandEntry* table = MenuCommandTable(&count);
    std::map<std::string, int> names;
    for (std::size_t i = 0; i < count; ++i) names[table[i].name] = table[i].id;
    std::set<std::string> rows;
    for (const Row& r : kRows) {
        CHECK(names.count(r.name), std::string(r.name) + " is no name of the name table");
        CHECK(rows.insert(r.name).second, std::string(r.name) + " is in the table twice");
    }
    for (const auto& [name, id] : names) CHECK(rows.count(name), name + " is missing from the table");
    // A named row of the command index runs under its name, and has a
    // handler.
    for (const DocCommand& c : DocumentCommands()) {
        if (!*c.name) continue;
        CHECK(FindMenuCommand(c.name) == static_cast<int>(c.id), std::string(c.name) + " is not found by its name");
        CHECK(static_cast<bool>(c.run), std::string(c.name) + " has no handler");
    }

    {
        std::string arg0 = argv[0], arg1 = started->file.string();
        std::vector<char*> args{arg0.data(), arg1.data(), nullptr};
        int argCount = 2;
        CLumivexApp app(argCount, args.data());
        if (!app.InitInstance()) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
        UrlRecorder urls;
        QDesktopServices::setUrlHandler("http", &urls, "open");
        QDesktopServices::setUrlHandler("https", &urls, "open");
        QDesktopServices::setUrlHandler("mailto", &urls, "open");
        CMainFrame* frame = app.MainFrame();
        CDocumentHost& host = *app.DocumentHost();
        Settle();
        WindowCloser closer(frame);
        // Back to the one sample window, unchanged, before each command.
        const auto reset = [&] {
            const std::shared_ptr<CLumivexDoc> active = host.ActiveDocument();
            if (host.Documents().GetDocumentCount() == 1 && active && !active->IsModified() &&
                !active->IsSelectionSet() && !host.IsPanelShown() && active->GetPathName() == started->file.string())
                return;
            for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
                if (CLumivexDoc* doc = CDocumentHost::DocumentOf(sub)) doc->SetModifiedFlag(false);
            if (host.IsPanelShown()) host.Panels().OnPanelMode(0);
            (void)host.Documents().CloseAllDocuments();
            Settle();
            CHECK(app.OpenDocument(started->file.string()), std::string("the sample reopens"));
            Settle();
        };
        for (const Row& row : kRows) {
            const std::string name = row.name;
            const int id = names.count(name) ? names[name] : 0;
            if (id == 57665) continue;  // the exit comes last
            QElapsedTimer took;
            took.start();
            reset();
            // The PSF measurement needs a marked star.
            if (id == 22936)
                if (const std::shared_ptr<CLumivexDoc> doc = host.ActiveDocument()) (void)doc->m_PSF.AddPoint({40, 40});
            closer.Forget();
            const int pagesBefore = urls.opened;
            // The workflow bar's buttons are the bar's own: its rule
            // decides, and the bar runs them.
            const bool barButton =
                IsWorkFlowBarCommand(static_cast<unsigned>(id)) || IsDocumentWorkFlowCommand(static_cast<unsigned>(id));
            const bool barEnabled = barButton && host.OnUpdateWorkFlowBarCommand(static_cast<unsigned>(id));
            QAction* action = barButton ? nullptr : frame->CommandAction(id);
            bool triggered = false;
            QMetaObject::Connection watch;
            if (action) watch = QObject::connect(action, &QAction::triggered, [&triggered] { triggered = true; });
            const int answer = app.ExecuteCommandString("menu:" + name);
            Settle();
            closer.Sweep();
            Settle();
            if (watch) QObject::disconnect(watch);
            const bool window = !closer.seen.empty() || urls.opened != pagesBefore;
            const bool ran = barButton ? barEnabled : triggered;
            const Outcome got = !ran ? Outcome::Disabled : window ? Outcome::Window : Outcome::Runs;
            if (report) {
                std::printf("%-28s %-8s %5lld ms %s", row.name, OutcomeName(got),
                            static_cast<long long>(took.elapsed()), action ? "" : "(no action) ");
                for (const std::string& s : closer.seen) std::printf(" [%s]", s.c_str());
                std::printf("\n");
            }
            CHECK(answer == 1, name + " answers " + std::to_string(answer));
            CHECK(barButton || action != nullptr, name + " has no action");
            CHECK(got == row.outcome, name + " " + OutcomeName(got) + ", not " + OutcomeName(row.outcome));
        }
        // A name that no command has is refused as unknown, with the box
        // that says so.
        closer.Forget();
        CHECK(app.ExecuteCommandString("menu:ID_NO_SUCH_COMMAND") == 0, std::string("an unknown name is run"));
        Settle();
        CHECK(closer.seen.size() == 1, std::string("an unknown name is refused without its box"));
        // The exit, last: the program closes once the recording ends.
        if (host.IsWorkFlowActive()) (void)app.ExecuteCommandString("menu:ID_WKF_BTN_REC");
        Settle();
        reset();
        for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
            if (CLumivexDoc* doc = CDocumentHost::DocumentOf(sub)) doc->SetModifiedFlag(false);
        CHECK(app.ExecuteCommandString("menu:ID_APP_EXIT") == 1, std::string("the exit is posted"));
        QElapsedTimer clock;
        clock.start();
        while (frame->isVisible() && clock.elapsed() < 60000) Settle();
        CHECK(!frame->isVisible(), std::string("the exit closes the main window"));
        for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
        (void)app.ExitInstance(0);
    }
    std::error_code ec;
    fs::remove_all(run, ec);
    if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}

#include "test_program_menu_names.moc"
