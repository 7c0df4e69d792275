// The calibration libraries' dialogs on the offscreen platform: control
// states following the list's selection, files added through the open-file
// front with the header data of astropy-written frames, the spins, OK and
// Cancel on the library's settings, and the manage and select modes of the
// flat and pixel-mapping dialogs.
#include "qorthm_dialogs/qt/LibraryDialogs.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"

#include "qordcm/qt/DlgHelperSettings.h"

#include "qorcst/qt/ZylCtrlInfo.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "QtTestMain.h"

using namespace lumivex;

namespace {

// Both frames have 5 rows of 8 columns, since numpy takes the shape as (rows, columns); the flat
// test reads that 8 back as nWidth. Exposure and temperature differ between the files, so a check
// on either value also tells which file was read.
const char* kMakeFrames = R"PY(
import sys, numpy as np
from astropy.io import fits
d = sys.argv[1]
for name, e, t in (('d30.fts', 30.0, -5.0), ('d90.fts', 90.0, -15.5)):
    h = fits.Header()
    h['INSTRUME'] = 'ST-8'
    h['EXPTIME'] = e
    h['CCD-TEMP'] = t
    fits.PrimaryHDU(np.zeros((5, 8), np.float32), h).writeto(d + '/' + name, overwrite=True)
)PY";

// Finds a control by the number kept in its dynamic property. A widget without the property gives
// an invalid variant whose toInt() is 0, so 0 can't serve as an id here.
QWidget* Item(QWidget* dlg, int id) {
    for (QWidget* w : dlg->findChildren<QWidget*>())
        if (w->property(kControlIdProperty).toInt() == id) return w;
    return nullptr;
}

// An id that isn't found counts as disabled, so a negated check alone doesn't show that the
// control exists.
bool Enabled(QWidget* dlg, int id) { return Item(dlg, id) && Item(dlg, id)->isEnabled(); }

// Replaces the selection row by row. The rows must exist, as item() returns null outside the list.
// The current row is a separate notion and isn't set here.
void Select(QListWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int r : rows) list->item(r)->setSelected(true);
}

// Stands in for the user: questions and notices land in one list, in the order they came. Answers
// are used up from the front, and an empty queue answers no. With {true}, the first question gets
// yes and a second one no.
struct Told {
    std::vector<std::string> texts;
    std::vector<bool> answers;
    // Both callbacks hold this object's address, so it must stay in place and alive for as long as
    // the dialog may ask or tell something.
    LibraryAsker Asker() {
        return {[this](const std::string& t) {
                    texts.push_back(t);
                    // The front is read before it is erased, and both steps are guarded because
                    // front() and begin() give no element on an empty vector.
                    const bool a = !answers.empty() && answers.front();
                    if (!answers.empty()) answers.erase(answers.begin());
                    return a;
                },
                [this](const std::string& t) { texts.push_back(t); }};
    }
};

// The flat dialog whose entry editor is answered in place: its title is
// kept and the file and comment typed in.
class FlatWithEditor : public CDlgFlatLibrary {
public:
    using CDlgFlatLibrary::CDlgFlatLibrary;
    std::string file, comment;
    QString editorTitle;
    // Starts at -1, so a value recorded from the editor can be told from an editor that was not
    // run.
    int editorDirType = -1;

protected:
    // Fills in the editor and accepts it without waiting for input. The line edits are taken by
    // their order among the editor's children, file first and comment second, so another line edit
    // placed ahead of them would shift both.
    int RunEditor(CDlgPixelMappingLibraryEdit& editor) override {
        editor.show();
        editorTitle = editor.windowTitle();
        editorDirType = editor.nDirType;
        editor.findChildren<QLineEdit*>().at(0)->setText(QString::fromStdString(file));
        editor.findChildren<QLineEdit*>().at(1)->setText(QString::fromStdString(comment));
        editor.accept();
        return editor.result();
    }
};

// The dark library dialog whose entry editor is answered in place with a
// new exposure.
class DarkWithEditor : public CDlgDarkLibrary {
public:
    using CDlgDarkLibrary::CDlgDarkLibrary;
    // Set by the test before it presses a button; told gathers the notices over all runs of the
    // editor in one dialog.
    QString exposure;
    std::vector<std::string> told;

protected:
    // The question half of the asker is left empty, so entries typed here must lead to notices,
    // not to questions. accept() returns whether or not the entry was taken; what tells the two
    // apart is whether the editor is still visible.
    int RunEditor(CDlgDarkLibraryEdit& editor) override {
        editor.SetAsker({{}, [this](const std::string& t) { told.push_back(t); }});
        editor.show();
        qobject_cast<QLineEdit*>(Item(&editor, 1404))->setText(exposure);
        editor.accept();
        // A refused entry leaves the editor open: the user cancels then.
        if (editor.isVisible()) editor.reject();
        // An accepted entry gives Accepted, a refused one Rejected through the reject() above, and
        // the calling dialog goes by this value.
        return editor.result();
    }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once before
// them and cleanup after each test. The tests share the written frames and the manager, while each
// builds its own libraries and dialogs.
class QtLibraryDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    // A copy of the temporary folder's path; the folder itself is removed when tmp_ is destroyed.
    std::filesystem::path dir_;
    std::shared_ptr<CVmManager> manager_;

    std::string Path(const char* n) const { return (dir_ / n).string(); }

private slots:
    // The folder is checked before its path goes to the script. With -c, Python puts the next
    // argument in sys.argv[1], which is where the script looks for it. If a check fails here, Qt
    // Test skips the tests.
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        dir_ = tmp_.path().toStdString();
        manager_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
        QCOMPARE(lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kMakeFrames, dir_.string()}).exit_code, 0);
    }

    // The two hooks are static and outlive a test, while the lambdas put into them refer to its
    // locals. Qt Test calls this after a failed check too, so no hook is left pointing at a
    // finished test.
    void cleanup() {
        CFileDlgEx::SetPlainDialog({});
        CFileDlgEx::SetThumbnailDialogFactory({});
    }

    // One dialog is taken through selection, adding, spins and OK, and the later checks build on
    // the earlier steps. The starting settings 5, 1 and 0 are the values they are measured
    // against.
    void darkLibraryDialog() {
        CPrcDarkLibrary lib(manager_);
        lib.fExpTimeRange = 5;
        lib.fCoolingTempRange = 1;
        lib.bInterpolate = 0;
        CDarkItem a;
        a.strFilePath = "/x/a.fts";
        a.strModel = "M";
        (void)lib.Add(&a);
        CDlgDarkLibrary dlg(manager_, &lib);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("ダークライブラリ"));
        QVERIFY(QFontInfo(dlg.List()->font()).fixedPitch());
        QCOMPARE(dlg.List()->count(), 1);
        // The list opens with no row selected although it has one, so the controls that need a
        // selection start disabled.
        QVERIFY(dlg.List()->selectedItems().isEmpty());
        QVERIFY(!Enabled(&dlg, 1301) && !Enabled(&dlg, 1302) && !Enabled(&dlg, 1304) && !Enabled(&dlg, 1305));
        QVERIFY(Enabled(&dlg, 1306));
        QVERIFY(!Enabled(&dlg, 1323));

        // With the browser registered, the files are asked for in it under
        // the dialog's own section; cancelling adds nothing.
        CFileDlgEx::ThumbnailRequest asked;
        // The request is copied out because the checks come after the call has returned. Returning
        // 0 stands for cancel.
        CFileDlgEx::SetThumbnailDialogFactory([&](CFileDlgEx::ThumbnailRequest& r) {
            asked = r;
            return 0;
        });
        dlg.OnBtnAddFile();
        // The browser has to be taken out again, or the next OnBtnAddFile would ask it instead of
        // the plain dialog.
        CFileDlgEx::SetThumbnailDialogFactory({});
        QCOMPARE(QString::fromStdString(asked.regKey), QStringLiteral("Dialog\\DarkLibrary\\Thumbnail"));
        QCOMPARE(QString::fromStdString(asked.regKeyPath), QStringLiteral("Dialog\\DarkLibrary\\Thumbnail"));
        QCOMPARE(asked.singleSelect, 0);
        QCOMPARE(dlg.List()->count(), 1);

        std::vector<std::string> chosenParams;
        // The chosen files go back through paths, and 1 means that the user confirmed. The
        // multiple flag is recorded to show that several files may be picked at once.
        CFileDlgEx::SetPlainDialog([&](std::vector<std::string>& paths, int, int, int, int*, int multiple) {
            chosenParams.push_back(std::to_string(multiple));
            paths = {Path("d30.fts"), Path("d90.fts")};
            return 1;
        });
        dlg.OnBtnAddFile();
        QCOMPARE(chosenParams, (std::vector<std::string>{"1"}));
        // One entry plus two files makes three. The last file added, d90.fts at row 2, becomes the
        // single selected row.
        QCOMPARE(dlg.List()->count(), 3);
        QCOMPARE(dlg.List()->selectedItems().size(), 1);
        QCOMPARE(dlg.List()->row(dlg.List()->selectedItems().front()), 2);
        QCOMPARE(lib.GetAt(2).fExpTime, 90.0);
        QCOMPARE(lib.GetAt(2).fCoolTemp, -15.5);
        // List rows and library entries share their index, and a row shows the text that the
        // library makes for that entry.
        QCOMPARE(dlg.List()->item(1)->text(), QString::fromStdString(lib.GetLineString(1)));

        Select(dlg.List(), {1});
        QVERIFY(Enabled(&dlg, 1301) && Enabled(&dlg, 1304) && Enabled(&dlg, 1305));
        // With two rows selected, 1301, 1304 and 1305 go off again, while 1302 also works on
        // several entries.
        Select(dlg.List(), {0, 1});
        QVERIFY(!Enabled(&dlg, 1301) && !Enabled(&dlg, 1304) && !Enabled(&dlg, 1305));
        QVERIFY(Enabled(&dlg, 1302));

        // The check box enables the interpolation's controls.
        qobject_cast<QAbstractButton*>(Item(&dlg, 1320))->click();
        QVERIFY(Enabled(&dlg, 1323) && Enabled(&dlg, 1324));
        // SHIFT with a spin: 10 on the exposure, 1 on the temperature.
        emit qobject_cast<CDeltaSpin*>(Item(&dlg, 1312))->deltaPos(-1, true);
        emit qobject_cast<CDeltaSpin*>(Item(&dlg, 1317))->deltaPos(-1, true);
        // The fields began with the library's 5 and 1, so one step gives 5 + 10 = 15 and 1 + 1 =
        // 2. A delta of -1 raises the value.
        QCOMPARE(qobject_cast<QLineEdit*>(Item(&dlg, 1311))->text(), QStringLiteral("15"));
        QCOMPARE(qobject_cast<QLineEdit*>(Item(&dlg, 1316))->text(), QStringLiteral("2"));

        // A refused value keeps the dialog open and the library's settings.
        Told told;
        dlg.SetAsker(told.Asker());
        qobject_cast<QLineEdit*>(Item(&dlg, 1311))->setText("150");
        dlg.accept();
        QVERIFY(dlg.isVisible());
        QCOMPARE(told.texts, (std::vector<std::string>{"露出時間の範囲には、0から100までの値を入力してください。"}));
        // Still 5, not the 15 the spin had put in the field: the controls are written to the
        // library when OK passes its checks.
        QCOMPARE(lib.fExpTimeRange, 5.0);
        qobject_cast<QLineEdit*>(Item(&dlg, 1311))->setText("20");
        dlg.accept();
        QVERIFY(!dlg.isVisible());
        // The 20 was typed just now; the 2 and the interpolation flag come from the spin and the
        // click made earlier in the same dialog.
        QCOMPARE(lib.fExpTimeRange, 20.0);
        QCOMPARE(lib.fCoolingTempRange, 2.0);
        QCOMPARE(lib.bInterpolate, 1);

        // Cancel leaves the settings, list changes stay in the library.
        CDlgDarkLibrary again(manager_, &lib);
        again.show();
        qobject_cast<QLineEdit*>(Item(&again, 1311))->setText("50");
        Select(again.List(), {0});
        Told yes{{}, {true}};
        again.SetAsker(yes.Asker());
        // The deletion is confirmed by the queued yes and acts on the library at once. After
        // reject() two of the three entries remain, while the typed 50 is dropped and the range
        // stays 20.
        again.OnBtnDel();
        again.reject();
        QCOMPARE(lib.fExpTimeRange, 20.0);
        QCOMPARE(lib.GetSize(), 2);
    }

    void darkEditThroughTheEditor() {
        CPrcDarkLibrary lib(manager_);
        CDarkItem a;
        for (const char* p : {"/x/1.fts", "/x/2.fts"}) {
            a.strFilePath = p;
            a.fExpTime = CPrcDarkLibrary::kUnknown;
            (void)lib.Add(&a);
        }
        DarkWithEditor dlg(manager_, &lib);
        dlg.show();
        // Row 1 is edited rather than row 0, so a change applied to the wrong entry would show up
        // in the check on entry 0.
        Select(dlg.List(), {1});
        dlg.exposure = "45";
        dlg.OnBtnEdit();
        QCOMPARE(lib.GetAt(1).fExpTime, 45.0);
        QCOMPARE(lib.GetAt(0).fExpTime, CPrcDarkLibrary::kUnknown);
        QCOMPARE(dlg.List()->item(1)->text(), QString::fromStdString(lib.GetLineString(1)));
        QCOMPARE(dlg.List()->selectedItems().size(), 1);
        QCOMPARE(dlg.List()->row(dlg.List()->selectedItems().front()), 1);
        // A new entry from the editor is appended and selected.
        dlg.exposure = "10";
        dlg.OnBtnNew();  // no file name: refused, nothing added
        QCOMPARE(lib.GetSize(), std::int64_t(2));
        // Exactly one notice over both runs: the edit to 45 passed without a word, and the new
        // entry without a file name was refused.
        QCOMPARE(dlg.told, (std::vector<std::string>{"ファイル名が指定されていません。"}));
        dlg.reject();
    }

    // The editor works on its own controls and writes the caller's item on an accepted OK. The
    // path /keep.fts marks an item that has not been written yet.
    void darkEditRefusesAComma() {
        CDarkItem item;
        item.strFilePath = "/keep.fts";
        CDlgDarkLibraryEdit dlg(manager_, &item);
        CFileDlgEx::SetPlainDialog([&](std::vector<std::string>& paths, int, int, int, int*, int) {
            paths = {Path("d30.fts")};
            return 1;
        });
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("ダークライブラリ編集"));
        // Picking a file fills the name label and the fields from the frame's header; 30.0 and
        // -5.0 appear as 30 and -5, without decimals.
        dlg.OnBtnRef();
        QCOMPARE(qobject_cast<QLabel*>(Item(&dlg, 1402))->text(), QStringLiteral("d30.fts"));
        QCOMPARE(qobject_cast<QLineEdit*>(Item(&dlg, 1404))->text(), QStringLiteral("30"));
        QCOMPARE(qobject_cast<QLineEdit*>(Item(&dlg, 1407))->text(), QStringLiteral("-5"));
        Told told;
        dlg.SetAsker(told.Asker());
        qobject_cast<QLineEdit*>(Item(&dlg, 1403))->setText("ST,8");
        dlg.accept();
        QVERIFY(dlg.isVisible());
        QCOMPARE(told.texts, (std::vector<std::string>{"機種名にカンマ(,)や改行を含めることはできません。"}));
        // Neither choosing d30.fts nor the refused OK has touched the item.
        QCOMPARE(item.strFilePath, std::string("/keep.fts"));
        // Correcting this one field is enough, because the refused OK left the file and the header
        // values in the editor.
        qobject_cast<QLineEdit*>(Item(&dlg, 1403))->setText("ST-8");
        dlg.accept();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(item.strFilePath, Path("d30.fts"));
        QCOMPARE(item.fExpTime, 30.0);
    }

    void flatEntryEditorAddsWithHeaderData() {
        CPrcFlatLibrary flat(manager_);
        FlatWithEditor dlg(manager_, &flat);
        dlg.show();
        // Disabled while the library is empty; the same two controls come on once an entry exists
        // and is current.
        QVERIFY(!Enabled(&dlg, 2405) && !Enabled(&dlg, 2409));
        dlg.file = Path("d90.fts");
        dlg.comment = "sky flat";
        dlg.OnBtnNew();
        QCOMPARE(dlg.editorTitle, QString::fromUtf8("フラットライブラリ・追加/編集"));
        QCOMPARE(dlg.editorDirType, 2);
        QCOMPARE(flat.GetSize(), std::int64_t(1));
        QCOMPARE(flat.GetAt(0).strComment, std::string("sky flat"));
        // The editor was given a file and a comment, so the exposure of 90 and the width of 8 can
        // only come from the header of d90.fts.
        QCOMPARE(flat.GetAt(0).fExpTime, 90.0);
        QCOMPARE(flat.GetAt(0).nWidth, 8);
        QCOMPARE(dlg.List()->currentRow(), 0);
        QVERIFY(Enabled(&dlg, 2405) && Enabled(&dlg, 2409));
        // A missing file adds nothing and tells nothing.
        Told told;
        dlg.SetAsker(told.Asker());
        dlg.file = Path("missing.fts");
        dlg.OnBtnNew();
        // Still the one entry from before. The asker was set after that entry was added, so its
        // empty list speaks for this attempt alone.
        QCOMPARE(flat.GetSize(), std::int64_t(1));
        QVERIFY(told.texts.empty());
        dlg.reject();
    }

    // The flat dialog is used to manage its list, so it has a single closing button and needs no
    // choice. The pixel-mapping dialog is used to pick an entry, so its OK insists on one.
    void flatManageAndPixelMappingSelect() {
        CPrcFlatLibrary flat(manager_);
        CLibraryItem a;
        for (const char* p : {"/f/1.fts", "/f/2.fts", "/f/3.fts"}) {
            a.strFilePath = p;
            (void)flat.Add(&a);
        }
        CDlgFlatLibrary dlg(manager_, &flat);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("フラットライブラリ"));
        QCOMPARE(qobject_cast<QLabel*>(Item(&dlg, 2400))->text(), QString::fromUtf8("フラット；"));
        auto* ok = qobject_cast<QPushButton*>(Item(&dlg, 1));
        QCOMPARE(ok->text(), QString::fromUtf8("閉じる"));
        // isHidden() asks whether the button itself was hidden, whatever the state of the window
        // around it.
        QVERIFY(Item(&dlg, 2)->isHidden());
        QCOMPARE(dlg.List()->currentRow(), 0);
        dlg.List()->setCurrentRow(1);
        // The order 1, 2, 3 becomes 2, 1, 3 and the current row moves along with its entry. At the
        // top 2407 goes off, while 2408 stays on as there are rows below.
        dlg.OnBtnUp();
        QCOMPARE(dlg.List()->currentRow(), 0);
        QCOMPARE(flat.GetAt(0).strFilePath, std::string("/f/2.fts"));
        QVERIFY(!Enabled(&dlg, 2407));
        QVERIFY(Enabled(&dlg, 2408));
        Told told{{}, {true}};
        dlg.SetAsker(told.Asker());
        dlg.List()->setCurrentRow(2);
        dlg.OnBtnDel();
        QCOMPARE(told.texts, (std::vector<std::string>{"選択したフラットフレームをリストから削除します。"}));
        // Deleting row 2, the last of three, moves the current row to 1, the new last one.
        QCOMPARE(dlg.List()->currentRow(), 1);
        dlg.accept();
        QVERIFY(!dlg.isVisible());

        CPrcPixelMappingLibrary pm(manager_);
        for (const char* p : {"/p/1.fts", "/p/2.fts"}) {
            a.strFilePath = p;
            (void)pm.Add(&a);
        }
        CDlgPixelMappingLibrary pick(manager_, &pm);
        pick.show();
        QCOMPARE(pick.windowTitle(), QString::fromUtf8("ピクセルマッピングライブラリ"));
        QVERIFY(!Item(&pick, 2)->isHidden());
        Told none;
        pick.SetAsker(none.Asker());
        // Both calls are needed for an empty choice: the current row and the selection are kept
        // apart, and clearing one need not clear the other.
        pick.List()->setCurrentRow(-1);
        pick.List()->clearSelection();
        pick.accept();
        QVERIFY(pick.isVisible());
        QCOMPARE(
            none.texts,
            (std::vector<std::string>{"リストの項目が選択されていません。\r\nリスト内の項目を選択してください。"}));
        // Row 1 is taken so that the result differs from the first entry. The path is read after
        // the dialog has closed, so it must outlast accept().
        pick.List()->setCurrentRow(1);
        pick.accept();
        QVERIFY(!pick.isVisible());
        QCOMPARE(pick.GetSelectedFilePath(), std::string("/p/2.fts"));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// its generated code needs the full definition.
int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtLibraryDialogs>(argc, argv, "qorthm-libdlg"); }

#include "test_library_dialogs_qt.moc"
