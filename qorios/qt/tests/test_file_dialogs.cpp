// The general, open and folder file dialogs and the movie open on the
// offscreen platform: remembered positions and folders, help buttons, the
// hidden type box.
#include "qorios/FileFilters.h"
#include "qorios/FileIoUi.h"
#include "qorios/ImageWriters.h"
#include "qorios/ZylImageIO.h"
#include "qorios/qt/FileNameDialogs.h"

#include "qorcst/FileFilter.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "QtTestMain.h"

#include <filesystem>
#include <fstream>

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

// Creates a folder beside the cache folder, not inside it: with XDG_CACHE_HOME at /tmp/t/cache,
// "movies" gives /tmp/t/movies. The variable must be set, because getenv's result goes straight
// into a path. A folder that is already there is no error.
fs::path Folder(const char* name) {
    const fs::path dir = fs::path(std::getenv("XDG_CACHE_HOME")).parent_path() / name;
    fs::create_directories(dir);
    return dir;
}

// Reads one string setting with "" as the default and drops the return code, so a value that is
// absent and one stored empty look the same to the caller.
std::string Stored(const char* section, const char* name) {
    std::string v;
    (void)CRegistry::Read0(section, name, "", v);
    return v;
}

// Records the help topics asked for while it lives. The installed handler holds this object's
// address, so the destructor has to take it out again, and the object must stay where it was
// built.
struct HelpTopics {
    std::vector<std::uint32_t> topics;
    HelpTopics() {
        SetHelpHandler([this](std::uint32_t t) { topics.push_back(t); });
    }
    ~HelpTopics() { SetHelpHandler({}); }
};

// OK as the dialog's button gives it (the toolkit keeps accept protected).
void Accept(QDialog* d) { QVERIFY(QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection)); }

// Shows the dialog and waits until the window is exposed, so that positions and visibility read
// afterwards are real. A failed wait returns from this helper alone; the calling test runs on.
template <class D>
void Show(D& d) {
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
}

}  // namespace

// Qt Test runs the private slots one by one, with init before each. They share process-wide state:
// the registry, the help handler, the file UI and the format writers. A test that replaces one of
// the last three puts it back.
class QtFileDialogs : public QObject {
    Q_OBJECT
private slots:
    // Drops remembered positions, folders and filter indexes, so a test sees just what it stored
    // itself.
    void init() {
        (void)CRegistry::RemoveRegKey("Dialog");
        (void)CRegistry::RemoveRegKey("IO");
    }

    // Two places are remembered, one for opening and one for saving. The open dialog is left at
    // (140, 90) and the save dialog at (60, 30); the general open dialog must take the first, the
    // folder dialog the second, and neither may disturb the other.
    void openAndSaveDialogsKeepTheirOwnPositions() {
        {
            // The inner scope destroys this dialog before the next one is built, so the position
            // can reach that one only through the registry.
            CDlgFileOpen d("", nullptr, 0);
            Show(d);
            d.move(140, 90);
            d.reject();  // Cancel stores the position too
        }
        QVERIFY(!Stored("Dialog\\FileOpen", "Position").empty());
        QVERIFY(Stored("Dialog\\FileSave", "Position").empty());
        // The general open dialog opens where the open dialog was; a save
        // dialog keeps its own place.
        CDlgFileDialog general(true, "", "", 0, "");
        Show(general);
        // move() places the window with its frame, so the frame's corner is what has to be
        // compared, not geometry().
        QCOMPARE(general.frameGeometry().topLeft(), QPoint(140, 90));
        general.reject();
        {
            CDlgFileSave s("", SaveImageFilter());
            Show(s);
            s.move(60, 30);
            s.reject();
        }
        CDlgSaveFolder folder;
        Show(folder);
        QCOMPARE(folder.frameGeometry().topLeft(), QPoint(60, 30));
        folder.reject();
        // Opened after the save dialog was moved and closed, this shows that the save position did
        // not overwrite the open one.
        CDlgFileOpen again("", nullptr, 0);
        Show(again);
        QCOMPARE(again.frameGeometry().topLeft(), QPoint(140, 90));
    }

    // The topic reported is the dialog's help context plus 0x20000: 3008 becomes 134080 and 28677
    // becomes 159749. The general dialog is built for saving here and reports the same topic as
    // the save dialog.
    void helpButtonsOpenTheirTopics() {
        HelpTopics help;
        CDlgFileOpen open("", nullptr, 0);
        CDlgFileSave save("", SaveImageFilter());
        CDlgSaveFolder folder;
        CDlgFileDialog general(false, "", "", 0, "");
        // The element type is spelled out because the four pointers have different types and the
        // list could not be deduced from them.
        for (CZylFileDialog* d : std::initializer_list<CZylFileDialog*>{&open, &save, &folder, &general}) {
            QVERIFY(d->HelpButton());
            QCOMPARE(d->HelpButton()->text(), QString::fromUtf8("ヘルプ(&H)"));
        }
        open.SetHelpContext(3008);
        Show(open);
        open.activateWindow();
        // The F1 key below goes to the dialog itself, so the window has to be active first.
        QVERIFY(QTest::qWaitForWindowActive(&open));
        open.HelpButton()->click();
        QTest::keyClick(&open, Qt::Key_F1);
        save.HelpButton()->click();
        general.HelpButton()->click();
        // Order matters: the open dialog's button, its F1 key, then the save and general buttons.
        // The first two are equal because the key and the button lead to the same topic.
        QCOMPARE(help.topics,
                 (std::vector<std::uint32_t>{3008 + 0x20000, 3008 + 0x20000, 28677 + 0x20000, 28677 + 0x20000}));
        // A fresh open dialog shows the default context, which SetHelpContext(3008) replaced on
        // the other one.
        QCOMPARE(CDlgFileOpen("", nullptr, 0).HelpContext(), 28676u);
    }

    // Follows the setting FileIODirMisc through OK, Cancel and a proposed name that brings its own
    // folder.
    void generalDialogStartsAndEndsInItsFolder() {
        const fs::path start = Folder("misc-start");
        const fs::path other = Folder("misc-other");
        // The file has to exist because the dialog is opened with OFN_FILEMUSTEXIST. The temporary
        // stream closes at the end of the statement, so the file is complete before the dialog
        // looks for it.
        std::ofstream(other / "notes.txt") << "x";
        // Written before the dialog is built: the folder is already checked before the dialog is
        // shown.
        QVERIFY(CRegistry::Write("IO", "FileIODirMisc", start.string()));
        CDlgFileDialog d(true, "", "", CQorFileDialog::OFN_FILEMUSTEXIST, "Text (*.txt)|*.txt|");
        QCOMPARE(d.directory().absolutePath().toStdString(), start.string());
        d.setDirectory(QString::fromStdString(other.string()));
        Show(d);
        // A bare name is resolved against the folder the dialog stands in, so the result is
        // other/notes.txt although it started in misc-start.
        d.NameEdit()->setText("notes.txt");
        Accept(&d);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.GetPathName(), (other / "notes.txt").string());
        QCOMPARE(Stored("IO", "FileIODirMisc"), other.string());
        // Cancel leaves the folder alone, and a name with a folder shows
        // that folder.
        CDlgFileDialog cancelled(false, "", "", 0, "");
        QCOMPARE(cancelled.directory().absolutePath().toStdString(), other.string());
        Show(cancelled);
        cancelled.reject();
        QCOMPARE(Stored("IO", "FileIODirMisc"), other.string());
        // The setting still names misc-other at this point, so landing in misc-start proves that
        // the folder in the name wins over the stored one.
        CDlgFileDialog named(false, "", (start / "a.txt").string(), 0, "");
        QCOMPARE(named.directory().absolutePath().toStdString(), start.string());
    }

    // The string passed in is both input and output: its text is the proposed name, and OK
    // replaces it with the full path if that fits the given size.
    void fileOpenFillsTheCallersBufferOnlyWhenThePathFits() {
        const fs::path dir = Folder("open-buffer");
        std::ofstream(dir / "frame.fts") << "x";
        std::string buffer = "frame.fts";
        CDlgFileOpen d(OpenImageFilter(0), &buffer, 4096);
        d.setDirectory(QString::fromStdString(dir.string()));
        QCOMPARE(d.NameEdit()->text(), QString("frame.fts"));
        Show(d);
        Accept(&d);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(buffer, (dir / "frame.fts").string());
        // Too small for the path: not chosen, the buffer keeps its text.
        std::string small = "frame.fts";
        // A size of 8 cannot hold even the bare name frame.fts, which has 9 characters, so the
        // outcome does not depend on how long the test folder's path is.
        CDlgFileOpen tight(OpenImageFilter(0), &small, 8);
        tight.setDirectory(QString::fromStdString(dir.string()));
        Show(tight);
        Accept(&tight);
        QCOMPARE(tight.result(), int(QDialog::Rejected));
        // Rejected is also the result of a dialog that has not finished, so the hidden window is
        // what shows that OK really closed it.
        QVERIFY(!tight.isVisible());
        QCOMPARE(small, std::string("frame.fts"));
        QVERIFY(tight.Chosen().empty());
    }

    // The stored filter index counts from 1 and the dialog's entries from 0: the stored 3 must
    // show as entry 2, and the chosen entry is stored as ser + 1.
    void movieOpenRemembersFolderAndEntry() {
        const fs::path dir = Folder("movies");
        std::ofstream(dir / "jupiter.ser") << "x";
        QVERIFY(CRegistry::Write("IO", "MovieFileOpenDir", dir.string()));
        // The SER entry itself, not the first entry that holds every movie.
        int ser = -1;
        const auto pairs = ParseFilterText(MovieFilter());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].pattern == "*.ser") ser = static_cast<int>(i);
        // Guards against a missing entry (-1) and makes sure the entry picked later differs from
        // entry 2, shown at the start; otherwise the stored index could not prove a change.
        QVERIFY(ser > 2);
        QVERIFY(CRegistry::Write("IO", "MovieOpenFilterIndex", 3, CRegistry::TYPE_INT));
        HelpTopics help;
        QString title, folder;
        int entry = -1;
        // GetOpenMovieFileName blocks in a modal loop, so the driving code is queued first and
        // runs inside that loop. It copies what it sees into locals, which are compared once the
        // call has returned.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<CDlgFileOpen*>(QApplication::activeModalWidget());
            if (!d) return;
            title = d->windowTitle();
            folder = d->directory().absolutePath();
            entry = d->SelectedEntry();
            d->HelpButton()->click();
            d->SelectEntry(ser);
            d->NameEdit()->setText("jupiter.ser");
            Accept(d);
        });
        std::string path;
        QCOMPARE(GetOpenMovieFileName(path), 1);
        QCOMPARE(path, (dir / "jupiter.ser").string());
        QCOMPARE(title, QString::fromStdString(FileFrontText(3175)));
        QCOMPARE(folder.toStdString(), dir.string());
        QCOMPARE(entry, 2);
        // The movie open sets the context 3008 itself, since nothing in this test does.
        QCOMPARE(help.topics, std::vector<std::uint32_t>{3008 + 0x20000});
        int index = 0;
        (void)CRegistry::Read0("IO", "MovieOpenFilterIndex", 0, &index, CRegistry::TYPE_INT);
        QCOMPARE(index, ser + 1);
        QVERIFY(!Stored("Dialog\\FileOpen", "Position").empty());
        // Cancel changes nothing.
        QVERIFY(CRegistry::Write("IO", "MovieFileOpenDir", std::string("/nowhere")));
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<CDlgFileOpen*>(QApplication::activeModalWidget())) d->reject();
        });
        // Cancel has to return 0, leave the path empty and keep the stored folder, even one the
        // dialog could not have picked up from this test's files.
        std::string none;
        QCOMPARE(GetOpenMovieFileName(none), 0);
        QVERIFY(none.empty());
        QCOMPARE(Stored("IO", "MovieFileOpenDir"), std::string("/nowhere"));
    }

    // The same existing file is saved over twice. With the default flags the question comes and No
    // keeps the dialog open; with 0 as the last argument the name is taken at once.
    void saveDialogAsksBeforeOverwritingOnlyWhenAskedTo() {
        const fs::path dir = Folder("overwrite");
        std::ofstream(dir / "old.fts") << "x";
        std::vector<std::string> asked;
        FileIoUi ui;
        ui.messageBox = [&](const std::string& text, const std::string&, unsigned) {
            asked.push_back(text);
            return IDNO;
        };
        SetFileIoUi(ui);
        // The entry must match the name's extension, so that the overwrite question is the one
        // thing that can hold the dialog back.
        const int fits = GetFilterIndex(SaveImageFilter(), "fts");
        CDlgFileSave asking("old.fts", SaveImageFilter());
        asking.setDirectory(QString::fromStdString(dir.string()));
        asking.SelectEntry(fits);
        Show(asking);
        Accept(&asking);
        QVERIFY(asking.isVisible());  // No keeps the dialog open
        QCOMPARE(asked.size(), std::size_t{1});
        asking.reject();
        CDlgFileSave taking("old.fts", SaveImageFilter(), nullptr, 0);
        taking.setDirectory(QString::fromStdString(dir.string()));
        taking.SelectEntry(fits);
        Show(taking);
        Accept(&taking);
        QCOMPARE(taking.result(), int(QDialog::Accepted));
        QCOMPARE(taking.Chosen(), (dir / "old.fts").string());
        // Still 1: the second dialog added no question.
        QCOMPARE(asked.size(), std::size_t{1});
        // The handler refers to the local list asked, so it must be gone before this test returns.
        SetFileIoUi({});
    }

    void saveImageDialogOffersNoTypeThatIsRefused() {
        // No Mutoh writer is installed: the dialog's type list leaves the
        // Mutoh entries out, starts on the proposal's entry at its offered
        // place, and the setting keeps the entry's place in the whole list.
        FormatWriters writers = GetFormatWriters();
        // Keeps the full set of writers to put back, because the set is shared by the whole
        // process.
        const FormatWriters saved = writers;
        writers.writeMutoh = nullptr;
        SetFormatWriters(writers);
        const fs::path dir = Folder("save-offer");
        QStringList types;
        int entry = -1;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<CDlgFileSave*>(QApplication::activeModalWidget());
            if (!d) return;
            if (auto* combo = d->findChild<QComboBox*>("fileTypeCombo"))
                for (int i = 0; i < combo->count(); ++i) types << combo->itemText(i);
            entry = d->SelectedEntry();
            d->NameEdit()->setText("saved.tif");
            Accept(d);
        });
        std::string path = (dir / "frame.tif").string();
        QCOMPARE(GetSaveImageFileName(path), 1);
        // Put back before the remaining checks, since a failing check leaves the test at once and
        // would skip it.
        SetFormatWriters(saved);
        QCOMPARE(types.size(), 7);
        for (const QString& t : types) QVERIFY2(!t.contains("Mutoh"), qPrintable(t));
        // The entry shown counts in the shortened list, while the index stored below counts in the
        // whole list and from 1. The two agree only as far as no entry before the TIFF one was
        // left out.
        QCOMPARE(entry, GetFilterIndex(OfferedSaveFilter(), "tif"));
        QCOMPARE(path, (dir / "saved.tif").string());
        int index = 0;
        (void)CRegistry::Read0("IO", "SaveFilterIndex", 0, &index, CRegistry::TYPE_INT);
        QCOMPARE(index, 1 + GetFilterIndex(SaveImageFilter(), "tif"));
    }

    void saveFolderHidesTheTypeBox() {
        CDlgSaveFolder d;
        Show(d);
        auto* combo = d.findChild<QComboBox*>("fileTypeCombo");
        auto* label = d.findChild<QLabel*>("fileTypeLabel");
        // Visibility is tested after Show because a child of a hidden dialog reports itself
        // invisible anyway.
        QVERIFY(combo && label);
        QVERIFY(!combo->isVisible());
        QVERIFY(!label->isVisible());
        QCOMPARE(d.findChild<QLabel*>("fileNameLabel")->text(), QString::fromUtf8("フォルダ名："));
        QCOMPARE(d.NameEdit()->text(), QString("Folder"));
        // Shown a second time, still hidden.
        d.reject();
        Show(d);
        QVERIFY(!combo->isVisible());
    }
};

// The test class is declared in this .cpp, so its moc output has to be included at the end for Qt
// to find the slots.
int RunFileDialogTests(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtFileDialogs>(argc, argv, "qorios-file-qt");
}

#include "test_file_dialogs.moc"
