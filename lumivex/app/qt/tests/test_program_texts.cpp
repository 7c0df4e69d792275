// The program's Qt face with the real application object on the offscreen
// platform: the toolkit's own texts of the file dialogs in Japanese, the
// file-type list in the dark scheme, and the view's commands of the menus
// enabled and run on the active view. Settings and folders are private to
// the run. Exit status 0 when every check holds.
#include "DocumentHost.h"
#include "LumivexApp.h"
#include "PrivateProgramRun.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/qt/FrameRibbon.h"
#include "lumivex/qt/ImageView.h"
#include "lumivex/qt/MainFrame.h"
#include "qorcim/WindowMessage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"
#include "qorrbn/qt/DlgRibbon.h"
#include "qorrbn/RibbonState.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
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

// A button's or label's text without its access key ("保存(&S)" is "保存").
QString Plain(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(QLatin1Char('&'));
}

struct FileDialogSeen {
    bool shown = false;
    QString accept, reject;
    QStringList labels;
    int popupLight = -1;  // pixels of the shown file-type list lighter than grey
    int popupPixels = 0;
};

// Called from the dialog's own event loop: reads it and cancels it.
void ReadFileDialog(FileDialogSeen& seen) {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) {
        QTimer::singleShot(20, [&seen] { ReadFileDialog(seen); });
        return;
    }
    seen.shown = true;
    if (auto* box = d->findChild<QDialogButtonBox*>("buttonBox")) {
        for (QAbstractButton* b : box->buttons()) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(b);
            if (role == QDialogButtonBox::AcceptRole) seen.accept = Plain(b->text());
            if (role == QDialogButtonBox::RejectRole) seen.reject = Plain(b->text());
        }
    }
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        if (auto* l = d->findChild<QLabel*>(name)) seen.labels << Plain(l->text());
    if (auto* types = d->findChild<QComboBox*>("fileTypeCombo")) {
        types->showPopup();
        QApplication::processEvents();
        const QImage list = types->view()->window()->grab().toImage();
        seen.popupLight = 0;
        for (int y = 0; y < list.height(); ++y)
            for (int x = 0; x < list.width(); ++x) {
                ++seen.popupPixels;
                if (qGray(list.pixel(x, y)) > 160) ++seen.popupLight;
            }
        types->hidePopup();
    }
    d->reject();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const fs::path sample = argv[1];
    const auto started = lumivex::test::StartPrivateProgramRun("program-texts", sample);
    if (!started) return 2;
    const fs::path run = started->folder;
    const fs::path file = started->file;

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
        QCoreApplication::processEvents();
        CHECK(app.DocumentHost()->Documents().GetDocumentCount() == 1);

        // Save As: the toolkit's labels and buttons in Japanese, the
        // file-type list dark like the dialog.
        FileDialogSeen seen;
        QTimer::singleShot(0, [&seen] { ReadFileDialog(seen); });
        CHECK(app.RunCommand(57604));
        CHECK(seen.shown);
        std::fprintf(stderr, "save as: accept \"%s\", reject \"%s\", labels \"%s\"\n", qPrintable(seen.accept),
                     qPrintable(seen.reject), qPrintable(seen.labels.join("\", \"")));
        CHECK(seen.accept == QString::fromUtf8("保存"));
        CHECK(seen.reject == QString::fromUtf8("キャンセル"));
        CHECK(seen.labels.size() == 3);
        for (const char* english : {"Look in:", "File name:", "Files of type:"}) CHECK(!seen.labels.contains(english));
        std::fprintf(stderr, "file-type list: %d of %d pixels light\n", seen.popupLight, seen.popupPixels);
        CHECK(seen.popupPixels > 0);
        CHECK(seen.popupLight >= 0 && seen.popupLight * 10 < seen.popupPixels);

        // The view's commands of the menus follow the active view and run on
        // it: each zoom level checked at its own code, the caption with it.
        QMdiSubWindow* child = frame->MdiArea()->activeSubWindow();
        ImageView* view = CDocumentHost::ViewOf(child);
        CHECK(view != nullptr);
        if (view) {
            CHECK(app.RunCommand(22938));  // 100 %
            for (const ViewCommandInfo& c : ViewCommands()) {
                QAction* a = frame->CommandAction(c.id);
                if (!a) continue;                        // a command of the keys and context menus only
                if (c.id == ID_SCROLL_CENTER) continue;  // enabled only off centre
                CHECK(a->isEnabled());
                if (!a->isEnabled()) std::fprintf(stderr, "  command %d is disabled\n", c.id);
                CHECK(a->isChecked() == (c.id == ID_ZOOM_100));
            }
            const QSize before = child->size();
            CHECK(app.RunCommand(ID_ZOOM_200));
            CHECK(view->ViewInfo().m_nZoom == 2);
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            // The frame follows the image, as far as the client area allows.
            CHECK(child->width() > before.width() && child->height() > before.height());
            CHECK(child->windowTitle().contains("(200%)"));
            CHECK(frame->CommandAction(ID_ZOOM_200)->isChecked());
            CHECK(!frame->CommandAction(ID_ZOOM_100)->isChecked());
            CHECK(app.RunCommand(ID_ZOOM_OUT));
            CHECK(view->ViewInfo().m_nZoom == 1);
            CHECK(child->windowTitle().contains("(100%)"));
            CHECK(app.RunCommand(ID_ZOOM_IN));
            CHECK(view->ViewInfo().m_nZoom == 2);
        }
        // The pen's colour sources run on the active document, with the
        // check mark at the chosen one; the text tool's box is registered.
        for (const int id : {22918, 22916}) {
            CHECK(app.RunCommand(id));
            for (int other = 22916; other <= 22919; ++other) {
                QAction* a = frame->CommandAction(other);
                CHECK(a && a->isCheckable() && a->isChecked() == (other == id));
            }
        }
        CHECK(frame->CommandAction(22916)->statusTip() == QString::fromUtf8("ペンの前景色を指定します。"));
        CHECK(DialogRegistry::Has("CDlgTextBox"));
        // The ribbon's zoom buttons follow the document's presence.
        if (CFrameRibbon* ribbon = frame->Ribbon(); ribbon && ribbon->ShownBar()) {
            (void)msg::send_message(ribbon->handle(), WM_UPDATE_RIBBON_STATE, 0, 0);
            CHECK(ribbon->ShownBar()->Info().bDocument == 1);
        }
        // The application's own rows of built commands.
        for (int id : {57600, 57601, 23005, 57602, 57603, 57604, 23017, 57664, 57665}) {
            CHECK(frame->CommandAction(id) && frame->CommandAction(id)->isEnabled());
            if (frame->CommandAction(id) && !frame->CommandAction(id)->isEnabled())
                std::fprintf(stderr, "  command %d is disabled\n", id);
        }
        // Every row still disabled with a document open, for the record.
        for (QAction* a : frame->findChildren<QAction*>())
            if (!a->isEnabled() && a->data().toInt() > 0 && std::getenv("LUMIVEX_LIST_DISABLED"))
                std::fprintf(stderr, "disabled: %d %s\n", a->data().toInt(), qPrintable(a->text()));
        // Open as type: a FITS file whose name says nothing is read as the
        // FITS type chosen, with that type's options; the next file's name
        // decides again.
        const fs::path renamed = run / "m42-copy.dat";
        fs::copy_file(sample, renamed);
        CDocumentList& docs = app.DocumentHost()->Documents();
        const BatchResult asFits = app.OpenFilesAs({renamed.string()}, ImageFileType::kFits);
        CHECK(asFits.opened == 1);
        CHECK(docs.GetDocumentCount() == 2);
        const std::shared_ptr<CLumivexDoc> first = docs.Documents().front();
        const std::shared_ptr<CLumivexDoc> forced = docs.Documents().back();
        CHECK(forced != first);
        if (forced && first && forced != first) {
            CHECK(forced->GetPathName() == renamed.string());
            CHECK(forced->GetReadParam().GetFileType() == ImageFileType::kFits);
            CHECK(forced->GetImage()->GetWidth() == first->GetImage()->GetWidth());
            CHECK(forced->GetImage()->GetHeight() == first->GetImage()->GetHeight());
            CHECK(forced->GetImage()->GetWidth() > 0);
        }
        const fs::path again = run / "m42-again.fits";
        fs::copy_file(sample, again);
        CHECK(app.OpenDocument(again.string()));
        CHECK(docs.GetDocumentCount() == 3);
        if (docs.GetDocumentCount() == 3) CHECK(docs.Documents().back()->GetReadParam().GetFileType() == 0);
        // Without a document the open commands stay on.
        CHECK(app.RunCommand(23017));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        CHECK(docs.GetDocumentCount() == 0);
        for (int id : {57600, 57601, 23005}) CHECK(frame->CommandAction(id) && frame->CommandAction(id)->isEnabled());
        frame->close();
        (void)app.ExitInstance(0);
    }
    std::error_code ec;
    fs::remove_all(run, ec);
    if (failures) std::fprintf(stderr, "%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
