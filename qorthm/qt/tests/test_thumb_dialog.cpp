// The thumbnail file dialog on the offscreen platform over astropy-written
// frames: the paths Open returns, the messages that keep it open, the
// settings Cancel and SHIFT leave, by-extension mode, the selection across
// pages and sorts, a typed folder, the layout and the tab frame on resize,
// the copy to the clipboard.
#include "qorthm/PhotoInfo.h"
#include "qorthm/ThumbCopy.h"
#include "qorthm/ThumbDialogState.h"
#include "qorthm_dialogs/qt/DlgThumbnail.h"
#include "qorthm_dialogs/qt/PhotoInfoListCtrl.h"
#include "qorthm_dialogs/qt/ThumbControls.h"
#include "qorthm_dialogs/qt/ThumbListCtrl.h"

#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "QtTestMain.h"

namespace fs = std::filesystem;
using lumivex::CDlgThumbnail;
using lumivex::CRegistry;

namespace {

// Handed to the script as the number of frames and compared with the list counts. Numbering starts
// at 0, so the last frame is f011.fts.
constexpr int kFrames = 12;

// The static local runs the script on the first call and hands the same folder to the later ones.
// The tests share these frames, so adding or removing one would upset the counts in the others.
fs::path Frames() {
    static const fs::path made = [] {
        fs::path base = fs::temp_directory_path();
        if (const char* t = std::getenv("LUMIVEX_TEST_RUN_DIR")) base = t;
        std::string tmpl = (base / "dlgthumbs-XXXXXX").string();
        // mkdtemp writes the real name over the XXXXXX in place, so it needs a writable buffer,
        // and from here on tmpl is the path of the new folder.
        if (!mkdtemp(tmpl.data())) qFatal("no temporary folder");
        const auto run = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, THM_QT_TEST_DIR "/make_thumb_frames.py", tmpl, std::to_string(kFrames), "good"});
        // No test can do without the frames, so a failed script ends the run. Its output goes
        // through "%s" so that a percent sign in it isn't taken as a format.
        if (run.exit_code != 0) qFatal("%s", run.out.c_str());
        return fs::path(tmpl);
    }();
    return made;
}

// The number is padded to three digits, so 2 gives f002.fts and sorting by name is the same as
// sorting by number.
std::string FrameName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.fts", i);
    return name;
}

// A dialog on its own settings section, shown and pointed at the frames.
struct Opened {
    // Declared before dlg and so destroyed after it: the dialog holds a pointer to files, and its
    // message callback writes to messages. The entry "untouched" shows whether the dialog has
    // replaced the list.
    std::vector<std::string> files{"untouched"};
    std::vector<std::string> messages;
    CDlgThumbnail dlg;
    // With read false no folder is typed, and the dialog shows what its settings lead to. The type
    // pointer is handed on to the dialog and must outlive it.
    explicit Opened(const std::string& section, bool read = true, int byExtension = 0, int* type = nullptr)
        : dlg(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize)) {
        // The section is named before show(), since the dialog takes its stored page, border and
        // folder from it while opening.
        dlg.SetRegKey(section);
        dlg.SetRegKeyPath(section, "FolderExpand");
        dlg.SetOpenFile(&files);
        dlg.SetByExtension(byExtension, type);
        // Messages are gathered here, so the tests can compare their texts and go on without
        // anyone answering.
        dlg.m_message = [this](const std::string& m) { messages.push_back(m); };
        dlg.show();
        if (!QTest::qWaitForWindowExposed(&dlg)) qFatal("the dialog was not shown");
        if (read) {
            dlg.FolderCombo()->setEditText(QString::fromStdString(Frames().string()));
            dlg.OpenTypedFolder();
        }
        // As after the first paint: the visible list has the keyboard.
        QCoreApplication::processEvents();
        // Focus decides what accept() does: with the folder field focused it opens the typed
        // folder, otherwise it takes the selected files. Pending events are handled first so that
        // they can't move the focus afterwards.
        dlg.ThumbList()->setFocus();
    }
};

// Works on either page through the view's own model. Whole rows are selected, and the current row
// is set apart from them by focus.
void Select(QAbstractItemView* view, std::initializer_list<int> rows, int focus) {
    view->selectionModel()->clearSelection();
    for (int r : rows)
        view->selectionModel()->select(view->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index and leaves the selection as it was built above.
    view->selectionModel()->setCurrentIndex(view->model()->index(focus, 0), QItemSelectionModel::NoUpdate);
}

// Turns view rows into file names by way of EntryAt, since a row's position depends on the sorting
// while its name doesn't. A selected row has an index per column, so column 0 stands for the row.
std::set<std::string> SelectedNames(CDlgThumbnail& dlg, QAbstractItemView* view) {
    std::set<std::string> names;
    for (const QModelIndex& i : view->selectionModel()->selectedIndexes())
        if (i.column() == 0) names.insert(dlg.PhotoInfo().m_aData[dlg.PhotoInfo().EntryAt(i.row())].strName);
    return names;
}

// The default "(none)" tells a value that isn't stored from one stored as empty text.
std::string Stored(const std::string& section, const std::string& name) {
    std::string text;
    CRegistry::Read(section, name, std::string("(none)"), text);
    return text;
}

}  // namespace

// Each test opens its dialogs on a settings section of its own, so what one dialog saves on
// closing doesn't change how another test starts. The frames folder is shared.
class QtThumbDialog : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheSelectedPathsInRowOrder() {
        Opened o("Test\\DlgOpen");
        QCOMPARE(o.dlg.ThumbList()->ItemCount(), kFrames);
        // Selected as 5 and then 2, yet the paths come back as 2 and 5: Open follows the rows, not
        // the order of choosing.
        Select(o.dlg.ThumbList(), {5, 2}, 5);
        // The selection was made straight on the model, so the signal is sent by hand before the
        // count is read.
        emit o.dlg.ThumbList()->thumbSelectionChanged();
        QCOMPARE(o.dlg.CountLabel(), QString::fromStdString(lumivex::thumb::CountText(kFrames, 2)));
        o.dlg.accept();
        QCOMPARE(o.dlg.result(), int(QDialog::Accepted));
        const std::string folder = Frames().string();
        QCOMPARE(o.files, (std::vector<std::string>{folder + "/" + FrameName(2), folder + "/" + FrameName(5)}));
        QVERIFY(o.messages.empty());
    }

    void openWithoutSelectionAndMissingFoldersKeepTheDialog() {
        Opened o("Test\\DlgNone");
        // The thumbnail list has the focus from Opened, so this is an attempt to open files, and
        // with none selected it ends in the message.
        o.dlg.accept();
        QVERIFY(o.dlg.isVisible());
        QCOMPARE(o.messages, std::vector<std::string>{lumivex::thumb::kNoSelectionMessage});
        QCOMPARE(o.files, std::vector<std::string>{"untouched"});

        // Enter in the folder field: a missing folder is refused, an
        // existing one is opened and recorded, and the dialog stays.
        o.dlg.activateWindow();
        // A widget has the keyboard focus only in an active window, so the activation is waited
        // for before the field is focused.
        QVERIFY(QTest::qWaitForWindowActive(&o.dlg));
        o.dlg.FolderCombo()->setEditText("/no/such/folder");
        o.dlg.FolderCombo()->Edit()->setFocus();
        QVERIFY(o.dlg.FolderCombo()->Edit()->hasFocus());
        o.dlg.accept();
        // The message for the empty selection is still the first, so the refused folder adds the
        // second. The current folder stays as it was.
        QCOMPARE(o.messages.size(), std::size_t{2});
        QCOMPARE(o.messages[1], lumivex::thumb::NotAFolderText("/no/such/folder", ENOENT));
        QCOMPARE(o.dlg.CurrentFolder(), Frames().string());
        // An empty folder inside the frames folder: opening it gives 0 items, and the parent still
        // lists 12 files afterwards because the folder itself isn't counted.
        const fs::path other = Frames() / "sub";
        fs::create_directories(other);
        // The blanks on both sides are typed on purpose; the path that is opened and recorded has
        // none.
        o.dlg.FolderCombo()->setEditText(QString::fromStdString(" " + other.string() + " "));
        o.dlg.accept();
        QVERIFY(o.dlg.isVisible());
        QCOMPARE(o.dlg.CurrentFolder(), other.string());
        QCOMPARE(o.dlg.Recent().entries.front(), other.string());
        QCOMPARE(o.dlg.ThumbList()->ItemCount(), 0);
        // A folder chosen in the tree is read when its timer fires, not before.
        o.dlg.SelectFolder(Frames().string());
        // The choice goes into the recent folders at once, while the list still shows the empty
        // folder's 0 items.
        QVERIFY(o.dlg.FolderTimerActive());
        QCOMPARE(o.dlg.ThumbList()->ItemCount(), 0);
        // Found through the selected index rather than at the front, as the folder had already
        // been recorded before.
        QCOMPARE(o.dlg.Recent().entries.at(o.dlg.Recent().selected), Frames().string());
        // The timer's handler is called directly, so the test doesn't depend on waiting; it also
        // stops the timer.
        o.dlg.OnTimer(CDlgThumbnail::kTimerFolder);
        QVERIFY(!o.dlg.FolderTimerActive());
        QCOMPARE(o.dlg.ThumbList()->ItemCount(), kFrames);
        o.dlg.reject();
    }

    // Three dialogs use one section in turn: the first saves its settings on Cancel, the second
    // starts from them, and the third opens with SHIFT held and drops them.
    void cancelSavesTheSettingsAndShiftResetsThem() {
        const std::string section = "Test\\DlgCancel";
        {
            Opened o(section);
            o.dlg.OnSelchangeTab(1);
            o.dlg.reject();
            QCOMPARE(o.dlg.result(), int(QDialog::Rejected));
            QCOMPARE(o.files, std::vector<std::string>{"untouched"});
        }
        // The stored 1 is the page chosen just before Cancel. The files list is left alone by
        // Cancel, but the settings are written.
        QCOMPARE(Stored(section, "Tab"), std::string("1"));
        QVERIFY(lumivex::thumb::ParseWindowRect(Stored(section, "PositionThumbnail")).has_value());
        QCOMPARE(Stored(section, "FolderLog00"), Frames().string());
        QCOMPARE(Stored(section, "SortHeader0"), std::string("1000"));
        // Written between the two dialogs, so that the next one reads a border of 5000 and has to
        // bring it back to its largest allowed value.
        QVERIFY(CRegistry::Write(section, "TreeBorderX", 5000, CRegistry::TYPE_INT));
        {
            // A stored border far outside is clamped by the first layout.
            Opened o(section, false);
            // No folder was typed this time, so both the page and the current folder must have
            // come from the section.
            QCOMPARE(o.dlg.Page(), 1);
            QCOMPARE(o.dlg.Layout().m_nTreeBorderX, o.dlg.Layout().m_nMaxX);
            QCOMPARE(o.dlg.CurrentFolder(), Frames().string());
            o.dlg.reject();
        }
        // SHIFT as the dialog opens: the section is gone and every value default.
        CRegistry::SetShiftKeyProbe([] { return true; });
        // Built by hand because m_shiftHeld has to be set before show(), and Opened shows the
        // dialog in its constructor.
        CDlgThumbnail dlg(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize));
        dlg.SetRegKey(section);
        dlg.SetRegKeyPath(section, "FolderExpand");
        dlg.m_shiftHeld = [] { return true; };
        dlg.show();
        // This probe is static and would stay for later tests. It is reset before the checks,
        // since a failing QCOMPARE leaves the function at once.
        CRegistry::SetShiftKeyProbe({});
        QCOMPARE(dlg.Page(), 0);
        // The default border is 220, or the largest the layout allows if that is less; neither the
        // stored 5000 nor the recorded folder has survived.
        QCOMPARE(dlg.Layout().m_nTreeBorderX, std::min(220, dlg.Layout().m_nMaxX));
        QVERIFY(dlg.CurrentFolder() != Frames().string());
        QCOMPARE(dlg.Recent().entries.size(), std::size_t{1});
        // expandedTo takes the larger value for width and height separately, so the default size
        // gives way where the minimum is bigger.
        QCOMPARE(dlg.size(), QSize(790, 530).expandedTo(dlg.MinimumTrack()));
        dlg.reject();
    }

    // In this mode the dialog also reports a type through the pointer; -1 shows that nothing has
    // been written there yet.
    void byExtensionReturnsTheChosenType() {
        int type = -1;
        Opened o("Test\\DlgType", true, 1, &type);
        const CFileFilter& filter = o.dlg.PhotoInfo().m_FileFilter;
        // The box leaves out the filter's entry 0, so filter entry i sits at box index i - 1;
        // entry 3, for instance, is at index 2.
        QCOMPARE(o.dlg.TypeCombo()->count(), filter.GetExtCount() - 1);
        QVERIFY(o.dlg.TypeCombo()->findText(QString::fromStdString(filter.GetExtName(0))) < 0);
        // The search starts at 1 because entry 0 isn't offered, and it stops at the first entry
        // that takes fts.
        int fits = -1;
        for (int i = 1; i < filter.GetExtCount() && fits < 0; ++i)
            if (filter.IsExtensionNum(i, "fts") == 1) fits = i;
        QVERIFY(fits > 0);
        o.dlg.TypeCombo()->setCurrentIndex(fits - 1);
        o.dlg.OnExtensionSelChange(fits - 1);
        QCOMPARE(o.dlg.ThumbList()->ItemCount(), kFrames);
        Select(o.dlg.ThumbList(), {0}, 0);
        o.dlg.accept();
        QCOMPARE(o.files.size(), std::size_t{1});
        QVERIFY(type > 0);
        // What comes back is the file type that CZylImageIO gives for the extension, not the index
        // in the box.
        QCOMPARE(type, CZylImageIO::GetFileType(".fts"));
    }

    // The choice is kept as names, since the row numbers change with the order.
    void pagesAndSortsKeepTheSelection() {
        Opened o("Test\\DlgSort");
        Select(o.dlg.ThumbList(), {1, 3}, 3);
        const std::set<std::string> chosen{FrameName(1), FrameName(3)};
        o.dlg.OnSelchangeTab(1);
        QCOMPARE(SelectedNames(o.dlg, o.dlg.InfoList()), chosen);
        QCOMPARE(o.dlg.InfoList()->selectionModel()->currentIndex().row(), 3);
        QCOMPARE(o.dlg.SelectedCount(), 2);
        // The name column again reverses the order; the files stay chosen.
        const CPhotoInfo& info = o.dlg.PhotoInfo();
        const std::string first = info.m_aData[info.EntryAt(0)].strName;
        const std::string last = info.m_aData[info.EntryAt(kFrames - 1)].strName;
        // info is a reference to the dialog's live data, so the names and the direction are copied
        // before sorting.
        const int ascending = info.m_bAscending;
        o.dlg.Sort(0, 0, 0);
        QCOMPARE(info.m_bAscending, ascending ? 0 : 1);
        QCOMPARE(info.m_aData[info.EntryAt(0)].strName, last);
        QCOMPARE(info.m_aData[info.EntryAt(kFrames - 1)].strName, first);
        QCOMPARE(SelectedNames(o.dlg, o.dlg.InfoList()), chosen);
        // Reversing 12 rows takes row i to 11 - i, so the current file f003.fts moves from row 3
        // to row 8 and is still the current one.
        const int focused = o.dlg.InfoList()->selectionModel()->currentIndex().row();
        QCOMPARE(o.dlg.PhotoInfo().m_aData[o.dlg.PhotoInfo().EntryAt(focused)].strName, FrameName(3));
        o.dlg.OnSelchangeTab(0);
        QCOMPARE(SelectedNames(o.dlg, o.dlg.ThumbList()), chosen);
        o.dlg.reject();
    }

    void layoutAndTabFrameFollowTheSize() {
        Opened o("Test\\DlgLayout", false);
        QCOMPARE(o.dlg.minimumSize(), o.dlg.MinimumTrack());
        // The sizes go up and then below the first one, so the layout is checked for shrinking as
        // well as growing.
        for (const QSize size : {QSize(900, 600), QSize(1300, 850), QSize(800, 500)}) {
            o.dlg.resize(size);
            QCoreApplication::processEvents();
            const QRect tab = o.dlg.Tab()->geometry();
            const QRect list = o.dlg.ThumbList()->geometry();
            QVERIFY(tab.contains(list));
            // The page frame is kept in the tab's own coordinates, so the tab's corner is taken
            // off: with the tab at (10, 20), a list at (15, 50) gives a frame at (5, 30).
            QCOMPARE(o.dlg.Tab()->m_rcPageFrame, list.translated(-tab.topLeft()));
            QCOMPARE(o.dlg.InfoList()->geometry(), list);
            // right() is the last pixel inside the rectangle, hence the 1 added before the margin
            // m_x[5] makes up the dialog's full width.
            QCOMPARE(tab.right() + 1 + o.dlg.Layout().m_x[5], o.dlg.width());
            // The painted frame: the tab is drawn where the page meets it.
            const QImage painted = o.dlg.Tab()->grab().toImage();
            // The grabbed image is measured in device pixels, so the tab's size is scaled by the
            // ratio before comparing.
            QCOMPARE(painted.size(), tab.size() * painted.devicePixelRatio());
        }
        o.dlg.reject();
    }

    void ctrlWheelOnTheDialogChangesTheSize() {
        // Stored before the dialog opens, so that the steps below start from level 0.
        QVERIFY(CRegistry::Write("Test\\DlgWheel", "ThumbnailSizeLevel", 0, CRegistry::TYPE_INT));
        Opened o("Test\\DlgWheel");
        auto* slider = o.dlg.findChild<QSlider*>();
        QVERIFY(slider);
        // One wheel notch is 120. From 0 the level goes to 1 and 2, stays at 2 on the third notch
        // up, and drops to 1 on the notch down. The first pair is spelled out because the list's
        // type is deduced from it.
        for (const auto& [delta, level] : {std::pair{120, 1}, {120, 2}, {120, 2}, {-120, 1}}) {
            const QPointF at(5, 5);
            QWheelEvent e(at, o.dlg.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
            // The event goes to the dialog itself, not to a list, and both the list and the slider
            // have to follow.
            QApplication::sendEvent(&o.dlg, &e);
            QCOMPARE(o.dlg.ThumbList()->GetThumbnailItemSizeLevel(), level);
            QCOMPARE(slider->value(), level);
        }
        o.dlg.reject();
    }

    void copyPutsEveryFileOnTheClipboard() {
        // This setting lies in a common section rather than the test's own, so it stays in place
        // for dialogs opened later in the run.
        QVERIFY(CRegistry::Write("Dialog\\Environment", "ClipCopy_InsertChar", std::string("comma")));
        Opened o("Test\\DlgCopy");
        // One row is selected, yet the text covers all 12 frames: 13 line ends, one more than
        // there are files, and the last frame's name is in it.
        Select(o.dlg.ThumbList(), {0}, 0);
        o.dlg.OnBnClickedBtnCopy();
        const QString text = QGuiApplication::clipboard()->text();
        QCOMPARE(text, QString::fromStdString(o.dlg.ClipboardText()));
        QCOMPARE(text.count(QStringLiteral("\r\n")), kFrames + 1);
        QVERIFY(text.contains(QString::fromStdString(FrameName(kFrames - 1))));
        QCOMPARE(o.messages, std::vector<std::string>{lumivex::thumb::kCopiedMessage});
        o.dlg.reject();
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtThumbDialog>(argc, argv, "qorthm-dialog-qt"); }
#include "test_thumb_dialog.moc"
