// The photo-information list on the offscreen platform: rows filled
// visible-first with the timer stopping by itself, header columns enabled
// only when every file is read, results of the worker pool applied only in
// the list's own ticks, the sort column's colours, the delayed preview; and
// the preview list's fixed value column; the target list, its add dialog
// and the image chooser with a fake plain file dialog.
#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"
#include "qorthm_dialogs/qt/PhotoInfoListCtrl.h"
#include "qorthm_dialogs/qt/StcPreview.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include "qorios/FileIoUi.h"

#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include <QScreen>
#include <QScrollBar>
#include <QFontMetrics>
#include <QListWidget>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "QtTestMain.h"

namespace fs = std::filesystem;
using lumivex::CRegistry;

namespace {

// Makes a new folder with a unique name, under LUMIVEX_TEST_TMP if that is set and under the
// system's temporary folder otherwise. mkdtemp writes the final name over the six X's, so it needs
// the string's own writable buffer. Failure ends the program through qFatal, and callers need not
// check the result.
fs::path MakeTempDir(const std::string& stem) {
    fs::path base = fs::temp_directory_path();
    if (const char* t = std::getenv("LUMIVEX_TEST_TMP")) base = t;
    std::string tmpl = (base / (stem + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) qFatal("no temporary folder");
    return tmpl;
}

// A folder of files with an image extension whose content is no image.
fs::path MakeJunkFolder(int count) {
    const fs::path dir = MakeTempDir("junk");
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Two digits make the order by name equal the order by number, f02 before f10, so with up
        // to 100 files row 12 sorted by name is f12.fts.
        std::snprintf(name, sizeof name, "f%02d.fts", i);
        std::ofstream(dir / name) << "not an image " << i;
    }
    return dir;
}

// Lets a Python script write the sample images into a new folder. A failing script gives only a
// warning here, and the folder is returned all the same, so the tests notice it by the files they
// miss.
fs::path MakeFrames() {
    const fs::path dir = MakeTempDir("frames");
    const auto made =
        lumivex::test::RunChild({LUMIVEX_PYTHON, THM_TEST_DIR "/fixtures/make_photo_info.py", dir.string()});
    if (made.exit_code != 0) qWarning("%s", made.out.c_str());
    return dir;
}

// Builds a listing ready to be given to a list control. The filter and the folder must be set
// before EnumFiles, and the sort order is allocated after it, when the number of files is known.
// The last two flags mark the listing as new, so the next UpdateThumbnail sorts and fills the
// rows. Sort method 1 reads files on demand, 2 reads them all first.
std::unique_ptr<CPhotoInfo> List(const fs::path& dir, int sortMethod) {
    auto info = std::make_unique<CPhotoInfo>(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize));
    info->m_FileFilter.Init(1, 0);
    info->m_FileFilter.SetSelected(0);
    info->m_bSkipHidden = 1;
    info->m_strFolder = dir.string();
    info->EnumFiles();
    info->InitSortOrder();
    info->AllocSortOrder();
    info->m_nSortMethod = sortMethod;
    info->m_nSortColumn = PhotoInfoColumn::kName;
    info->m_bReSort = 1;
    info->m_bInfoListChanged = 1;
    return info;
}

// The list column whose header shows a column id's Japanese name.
int ListColumnOf(const CQorPhotoInfoListCtrl& list, int id) {
    // Goes by the header text because a column's id is not its position in the list. An id whose
    // column is not shown gives -1, which callers have to check before using it as an index.
    for (const tagPhotoInfoColumn& c : PhotoInfoColumns())
        if (c.nId == id)
            for (int h = 0; h < list.Items()->columnCount(); ++h)
                if (list.Items()->headerData(h, Qt::Horizontal).toString() == QString::fromUtf8(c.pszJapanese))
                    return h;
    return -1;
}

// Tells whether the list has put a row's result on screen. m_aData is not in row order, so the row
// goes through EntryAt first. Equal states are not enough, since an entry nobody has read yet
// could have 0 in both.
bool Shown(const CPhotoInfo& info, int row) {
    const CPhotoInfoData& d = info.m_aData[static_cast<std::size_t>(info.EntryAt(row))];
    return d.nState != 0 && d.nShownState == d.nState;
}

}  // namespace

// The tests call OnTimer themselves instead of waiting for the timers, so they can look at the
// list between one tick and the next. Each loop over ticks has an upper limit, so a timer that
// keeps running becomes a failed check and not a hang.
class QtInfoLists : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. The stored scheme decides the list's colours, and sortColumnColours
    // expects the ones of scheme 0.
    void init() { QVERIFY(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT)); }

    void fillsVisibleRowsFirstThenTheRestAndStops() {
        const fs::path dir = MakeJunkFolder(30);
        // Sort method 1 leaves the reading to the timer ticks, which is what this test watches.
        auto info = List(dir, 1);
        QCOMPARE(info->m_nCount, 30);
        CQorPhotoInfoListCtrl list;
        list.SetPhotoInfoPtr(info.get());
        list.Init(0);
        // Low enough that only a few of the 30 rows fit, so there are visible and hidden rows to
        // tell apart.
        list.resize(400, 140);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.UpdateThumbnail(1);
        QVERIFY(list.IsTimerActive(CQorPhotoInfoListCtrl::kTimerFill));
        QCOMPARE(list.GetItemCount(), 30);
        // The view lays out its new rows here rather than in the event loop,
        // where the fill timer could tick before the scroll.
        list.doItemsLayout();
        list.scrollTo(list.Items()->index(12, 0), QAbstractItemView::PositionAtTop);

        // The visible rows by the view's own geometry.
        std::vector<int> expected;
        // A row counts as visible when its top left corner is in the viewport, so one cut off at
        // the bottom is included.
        for (int row = 0; row < 30; ++row)
            if (list.viewport()->rect().contains(list.visualRect(list.Items()->index(row, 0)).topLeft()))
                expected.push_back(row);
        QString seen;
        for (int row : expected) seen += QString::number(row) + QLatin1Char(' ');
        // Without this check the test could prove nothing: with all rows visible, or with the view
        // still at row 0, filling from the top would give the same order.
        QVERIFY2(!expected.empty() && expected.front() == 12 && expected.size() < 30, qPrintable(seen));
        // The hidden rows follow in ascending order. If rows 12 to 16 are visible, the whole order
        // is 12 to 16, then 0 to 11, then 17 to 29.
        for (int row = 0; row < 30; ++row)
            if (std::find(expected.begin(), expected.end(), row) == expected.end()) expected.push_back(row);

        std::vector<int> order;
        for (int tick = 0; tick < 100 && list.IsTimerActive(CQorPhotoInfoListCtrl::kTimerFill); ++tick) {
            list.OnTimer(CQorPhotoInfoListCtrl::kTimerFill);
            // Rows that appear in the same tick are noted in ascending order. A tick that showed
            // hidden row 0 together with visible row 16 would therefore put 0 first and fail the
            // comparison.
            for (int row = 0; row < 30; ++row)
                if (Shown(*info, row) && std::find(order.begin(), order.end(), row) == order.end())
                    order.push_back(row);
        }
        QCOMPARE(order, expected);
        QVERIFY(!list.IsTimerActive(CQorPhotoInfoListCtrl::kTimerFill));
        // Unreadable files keep their name and are marked, never read again.
        QCOMPARE(list.GetItemText(12, 0), QStringLiteral("f12.fts"));
        for (const CPhotoInfoData& d : info->m_aData) QCOMPARE(int(d.nState), int(PhotoInfoState::kUnreadable));
        const int name = ListColumnOf(list, PhotoInfoColumn::kName);
        const int width = ListColumnOf(list, PhotoInfoColumn::kWidth);
        QVERIFY(name >= 0 && width >= 0);
        // The name is known from the listing itself, so its column can be used without reading the
        // files. The width comes from their content, and none of them could be read.
        QVERIFY(list.GetHeaderCtrl()->IsEnableItem(name));
        QVERIFY(!list.GetHeaderCtrl()->IsEnableItem(width));
    }

    void headerColumnsEnableWhenEveryFileIsRead_data() {
        QTest::addColumn<int>("sortMethod");
        QTest::addColumn<bool>("pool");
        QTest::newRow("on demand") << 1 << false;
        QTest::newRow("read all first") << 2 << false;
        QTest::newRow("on demand, pool") << 1 << true;
        QTest::newRow("read all first, pool") << 2 << true;
    }
    // Runs once for each row of the data function above, with and without the pool.
    void headerColumnsEnableWhenEveryFileIsRead() {
        QFETCH(int, sortMethod);
        QFETCH(bool, pool);
        const fs::path dir = MakeFrames();
        auto info = List(dir, sortMethod);
        QVERIFY(info->m_nCount >= 5);
        // The list gets plain pointers to the listing and the loader. Both are declared before it,
        // so they are destroyed after it and the pointers stay valid for its whole life.
        CPhotoInfoLoader loader(2);
        loader.NewListing(*info);
        CQorPhotoInfoListCtrl list;
        list.SetPhotoInfoPtr(info.get());
        // Without this call the list does its own reading, and the WaitIdle calls below have
        // nothing to wait for.
        if (pool) list.SetPhotoInfoLoader(&loader);
        list.Init(0);
        list.resize(500, 300);
        list.UpdateThumbnail(1);
        const int width = ListColumnOf(list, PhotoInfoColumn::kWidth);
        QVERIFY(width >= 0);
        // With sort method 2 UpdateThumbnail has read every file by the time it returns, so the
        // column is enabled at once. With method 1 that waits for the ticks.
        QCOMPARE(list.GetHeaderCtrl()->IsEnableItem(width), sortMethod != 1);
        if (pool && sortMethod == 1) {
            // The first tick queues every read; however many finished before
            // it returned, the next tick after they all finish takes and
            // shows every one.
            list.OnTimer(CQorPhotoInfoListCtrl::kTimerFill);
            loader.WaitIdle();
            list.OnTimer(CQorPhotoInfoListCtrl::kTimerFill);
            for (const CPhotoInfoData& d : info->m_aData) {
                QCOMPARE(int(d.nState), int(PhotoInfoState::kInfoRead));
                QCOMPARE(int(d.nShownState), int(d.nState));
            }
            // The header has to follow in the same tick that took in the last result, not in a
            // later one.
            QVERIFY(list.GetHeaderCtrl()->IsEnableItem(width));
        }
        // Finishes whatever is still open. Waiting after each tick makes sure that the next one
        // finds the results of all reads queued so far, so the number of ticks does not depend on
        // the speed of the workers.
        for (int tick = 0; tick < 200 && list.IsTimerActive(CQorPhotoInfoListCtrl::kTimerFill); ++tick) {
            list.OnTimer(CQorPhotoInfoListCtrl::kTimerFill);
            loader.WaitIdle();
        }
        QVERIFY(!list.IsTimerActive(CQorPhotoInfoListCtrl::kTimerFill));
        // Lists each file with its state for the failure message, so a file that kept the column
        // disabled can be found by name.
        QString states;
        for (const CPhotoInfoData& d : info->m_aData)
            states += QStringLiteral("%1:%2 ").arg(QString::fromStdString(d.strName)).arg(int(d.nState));
        QVERIFY2(list.GetHeaderCtrl()->IsEnableItem(width), qPrintable(states));
        // Every row shows what the model formats for its entry.
        const int exposure = ListColumnOf(list, PhotoInfoColumn::kExposureTime);
        // Rows are in sorted order and the model's texts go by entry, hence the way through
        // EntryAt. The exposure column may be hidden, in which case its index is -1 and it is
        // skipped.
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const int entry = info->EntryAt(row);
            QCOMPARE(list.GetItemText(row, 0),
                     QString::fromStdString(info->GetInfoText(entry, PhotoInfoColumn::kName, 0, 0, 0, 0)));
            if (exposure >= 0)
                QCOMPARE(list.GetItemText(row, exposure),
                         QString::fromStdString(info->GetInfoText(entry, PhotoInfoColumn::kExposureTime, 0, 0, 0, 0)));
        }

        // The folder emptied: no rows, no timer, header columns disabled.
        for (const auto& f : fs::directory_iterator(dir)) fs::remove(f.path());
        // The listing changes while the control still shows the old rows. The count, the sort
        // order and the loader must all match the empty folder before UpdateThumbnail looks at
        // them, and no event loop runs in between.
        info->EnumFiles();
        info->AllocSortOrder();
        loader.NewListing(*info);
        info->m_bInfoListChanged = 1;
        list.KillTimerForGetAndShowPInfo();
        list.UpdateThumbnail(1);
        QCOMPARE(list.GetItemCount(), 0);
        QVERIFY(!list.IsTimerActive(CQorPhotoInfoListCtrl::kTimerFill));
        // An empty folder is a case of its own: "every file is read" would hold for zero files and
        // leave the column enabled.
        QVERIFY(!list.GetHeaderCtrl()->IsEnableItem(ListColumnOf(list, PhotoInfoColumn::kWidth)));
    }

    void sortColumnColours() {
        // A dark background is multiplied by 1.6, a bright one by 0.4: 40 gives 64, 255 gives 102,
        // and 128 gives 51.2, cut to 51. In the third row 200 * 1.6 = 320 does not fit a byte and
        // keeps 320 - 256 = 64.
        struct Case {
            QColor background, highlight;
        } cases[] = {
            {QColor(40, 40, 40), QColor(64, 64, 64)},
            {QColor(255, 255, 255), QColor(102, 102, 102)},
            {QColor(200, 10, 10), QColor(64, 16, 16)},  // dark by luminance: 1.6 times, low 8 bits
            {QColor(128, 128, 128), QColor(51, 51, 51)},
        };
        for (const Case& c : cases) QCOMPARE(CQorPhotoInfoListCtrl::HighlightOf(c.background), c.highlight);

        const fs::path dir = MakeJunkFolder(3);
        auto info = List(dir, 1);
        CQorPhotoInfoListCtrl list;
        list.SetPhotoInfoPtr(info.get());
        list.Init(0);
        QCOMPARE(list.BackgroundColor(), QColor(40, 40, 40));
        QCOMPARE(list.TextColor(), QColor(196, 196, 196));
        info->m_nSortColumn = PhotoInfoColumn::kSize;
        list.UpdateThumbnail(0);
        const int size = ListColumnOf(list, PhotoInfoColumn::kSize);
        // SortListColumn answers with a position in the list, not with the column's id.
        QCOMPARE(list.SortListColumn(), size);
        for (int column = 0; column < list.Items()->columnCount(); ++column)
            QCOMPARE(list.CellColors(column).second, column == size ? QColor(64, 64, 64) : QColor(40, 40, 40));

        // On screen the sort column's cells carry the highlight.
        list.resize(900, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QRect cell = list.visualRect(list.Items()->index(2, size));
        // Grabs the viewport only, so the coordinates from visualRect can be used in the image
        // unchanged.
        const QImage shot = list.viewport()->grab().toImage();
        // Away from the text: the size is right-aligned, the name left-aligned.
        QCOMPARE(QColor(shot.pixel(cell.left() + 2, cell.center().y())), QColor(64, 64, 64));
        const QRect other = list.visualRect(list.Items()->index(2, 0));
        QCOMPARE(QColor(shot.pixel(other.right() - 2, other.center().y())), QColor(40, 40, 40));

        // A hidden sort column highlights nothing.
        for (tagPhotoInfoColumn& c : PhotoInfoColumns())
            if (c.nId == PhotoInfoColumn::kSize) c.nShow = 0;
        // Which columns are shown is part of what the list builds for a changed listing, so
        // without this flag the header would keep the size column.
        info->m_bInfoListChanged = 1;
        list.UpdateThumbnail(0);
        QCOMPARE(list.SortListColumn(), -1);
        for (int column = 0; column < list.Items()->columnCount(); ++column)
            QCOMPARE(list.CellColors(column).second, QColor(40, 40, 40));
        // The column table is shared by everything that calls PhotoInfoColumns, so the column is
        // switched on again for later users.
        for (tagPhotoInfoColumn& c : PhotoInfoColumns())
            if (c.nId == PhotoInfoColumn::kSize) c.nShow = 1;
    }

    void previewWaitsForTheSelectionToSettle() {
        const fs::path dir = MakeFrames();
        auto info = List(dir, 2);
        CQorStcPreview preview;
        preview.resize(120, 90);
        // A colour of its own for the background, so the cleared preview can be recognised at the
        // end.
        const QRgb grey = qRgb(10, 20, 30);
        preview.Init(&grey, QSize(120, 90));
        CQorPhotoInfoListCtrl list;
        list.SetPhotoInfoPtr(info.get());
        list.SetQorStcPreview(&preview);
        list.Init(0);
        list.resize(500, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.UpdateThumbnail(1);
        list.setFocus();
        QSignalSpy changed(&list, &CQorPhotoInfoListCtrl::thumbSelectionChanged);
        QSignalSpy menu(&list, &CQorPhotoInfoListCtrl::thumbRButton);
        // Both spies are already listening, and the count of 3 below matches the three key
        // presses. Selecting a row from code thus does not send thumbSelectionChanged.
        list.selectRow(0);

        for (int i = 0; i < 3; ++i) QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(list.PreviewsMade(), 0);
        QVERIFY(list.IsTimerActive(CQorPhotoInfoListCtrl::kTimerPreview));
        // One tick stands for the pause after the last key. It makes a single preview, for row 3;
        // rows 1 and 2, passed on the way, never got one.
        list.OnTimer(CQorPhotoInfoListCtrl::kTimerPreview);
        QVERIFY(!list.IsTimerActive(CQorPhotoInfoListCtrl::kTimerPreview));
        QCOMPARE(list.PreviewsMade(), 1);
        QCOMPARE(list.LastPreviewed(), 3);
        QCOMPARE(preview.HasPreview(), 1);
        QVERIFY(preview.DrawnRect().isValid());

        // The same file again is not previewed again.
        list.PreviewUpdate();
        QCOMPARE(list.PreviewsMade(), 1);

        // The right button asks for the menu and keeps the selection.
        const QPoint at = list.visualRect(list.Items()->index(1, 0)).center();
        // The click lands on row 1 while row 3 is selected, so a selection that followed the mouse
        // would be seen below.
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(list.selectionModel()->selectedRows().front().row(), 3);

        // Selecting everything clears the preview at once.
        QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
        // Selecting all rows counts as one change, however many rows it adds. No timer tick is run
        // before the next checks, so the clearing must have happened inside the key press.
        QCOMPARE(changed.count(), 4);
        QCOMPARE(list.LastPreviewed(), -1);
        const QImage* shown = preview.DisplayImage();
        QVERIFY(shown);
        QCOMPARE(QColor(shown->pixel(shown->width() / 2, shown->height() / 2)), QColor(grey));
    }

    void previewListKeepsItsValueColumnWide() {
        CQorPreviewListCtrl values;
        values.InsertColumn(0, QStringLiteral("項目"), 80);
        values.InsertColumn(1, QStringLiteral("情報"), 80);
        for (int row = 0; row < 3; ++row) {
            values.InsertItem(row, QStringLiteral("n%1").arg(row));
            values.SetItemText(row, 1, QStringLiteral("v%1").arg(row));
        }
        values.resize(200, 120);
        values.show();
        QVERIFY(QTest::qWaitForWindowExposed(&values));
        // The column was inserted 80 wide, yet must be at least as wide as the screen, so that it
        // fills the control at whatever width. This far exceeds the 200 of the control, and the
        // scroll bar that would normally bring up has to stay hidden.
        QVERIFY(values.columnWidth(1) >= values.screen()->availableGeometry().width());
        QVERIFY(!values.horizontalScrollBar()->isVisible());
        QTest::mouseClick(values.viewport(), Qt::LeftButton, {},
                          values.visualRect(values.Items()->index(1, 0)).center());
        // The list is for reading only: a click on a row selects nothing.
        QVERIFY(values.selectionModel()->selectedRows().isEmpty());
        // Empties the second column only; the rows and the names in the first one stay.
        CQorPreviewListCtrl::ClearPreviewValues(&values);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(values.GetItemText(row, 0), QStringLiteral("n%1").arg(row));
            QVERIFY(values.GetItemText(row, 1).isEmpty());
        }
    }
};

// The controls ask for files through CFileDlgEx, so a scripted plain dialog is enough to drive
// them. A test puts the paths to be chosen into answer_, calls SelectFile, and then looks at
// asked_ and messages_ for what reached the dialog and the message box.
class QtTargetControls : public QObject {
    Q_OBJECT

    struct Asked {
        int calls = 0, folder = -1, multiple = -1;
    } asked_;
    // The next choice of the fake dialog; an empty one stands for cancel. init does not clear it,
    // so each test sets it before SelectFile.
    std::vector<std::string> answer_;
    std::vector<std::pair<std::string, unsigned>> messages_;

private slots:
    void init() {
        asked_ = {};
        messages_.clear();
        // With no browser present, every purpose goes to the plain dialog faked below.
        CFileDlgEx::SetThumbnailDialogFactory({});
        CFileDlgEx::SetPlainDialog([this](std::vector<std::string>& paths, int, int folder, int, int*, int multiple) {
            ++asked_.calls;
            asked_.folder = folder;
            asked_.multiple = multiple;
            paths = answer_;
            return answer_.empty() ? 0 : 1;
        });
        // Starts from the hooks in force and replaces just the message box, so the other ones keep
        // working.
        lumivex::FileIoUi ui = lumivex::GetFileIoUi();
        ui.messageBox = [this](const std::string& text, const std::string&, unsigned type) {
            messages_.emplace_back(text, type);
            return 1;
        };
        lumivex::SetFileIoUi(ui);
    }
    void cleanup() { CFileDlgEx::SetPlainDialog({}); }

    void targetListTakesChosenFilesAndRefusesUnknownOnes() {
        const fs::path dir = MakeFrames();
        const std::string b = (dir / "b.fts").string(), e = (dir / "e.fts").string();
        const std::string junk = (dir / "notes.xyz").string();
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before the list looks at the file.
        std::ofstream(junk) << "text";
        CListTarget list(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize));
        list.Model().m_bShowErrors = 0;
        list.SetRegKey("Dialog\\Batch");

        answer_ = {};
        QCOMPARE(list.SelectFile(0), 0);  // cancelled
        QCOMPARE(list.count(), 0);

        answer_ = {b, junk, e};
        // The result is 0 although b.fts was added: a refused file makes the whole call fail, but
        // does not undo what came before it. A caller cannot take 0 to mean that the list is
        // unchanged.
        QCOMPARE(list.SelectFile(1), 0);
        QCOMPARE(asked_.folder, 1);
        QCOMPARE(asked_.multiple, 1);
        // The file before the refused one stays; the one after is not added.
        QCOMPARE(list.count(), 1);
        // Only the start is compared, as the item's text may go on after the path.
        QVERIFY(list.item(0)->text().startsWith(QString::fromStdString(b)));
        QCOMPARE(int(messages_.size()), 1);
        QVERIFY(messages_[0].first.find(junk) != std::string::npos);
        // The bits under 0xF0 select the icon in a Windows message box type, and 0x30 is the
        // warning icon. The mask leaves the choice of buttons open.
        QCOMPARE(messages_[0].second & 0xF0u, 0x30u);

        // No file of this name was made, and AddFile lists it all the same. It only has to be
        // wider than the first item.
        list.AddFile(e + "-with-a-much-longer-name-than-the-other");
        QFontMetrics metrics(list.font());
        const int widest =
            std::max(metrics.horizontalAdvance(list.item(0)->text()), metrics.horizontalAdvance(list.item(1)->text()));
        QCOMPARE(list.HorizontalExtent(), widest + 5);
        QCOMPARE(list.currentRow(), 0);
        list.setCurrentRow(1);
        QCOMPARE(list.GetCurSel(), 1);
        list.DeleteFileW();
        QCOMPARE(list.count(), 1);
        // The deleted row was the wider one, so the extent must shrink to the remaining text plus
        // 5; a width that only ever grew would fail here.
        QCOMPARE(list.HorizontalExtent(), metrics.horizontalAdvance(list.item(0)->text()) + 5);
    }

    void addDialogOffersTheSourceByMidTime() {
        const fs::path dir = MakeFrames();
        const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize);
        CListTarget source(manager);
        source.Model().m_bShowErrors = 0;
        // Middle times: b 2024-06-15, e 2024-06-16, a 2024-12-31.
        for (const char* name : {"a.fts", "e.fts", "b.fts"}) source.AddFile((dir / name).string());
        CDlgAddList dialog(manager, &source);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("対象画像の追加"));
        auto* shown = qobject_cast<QListWidget*>(dialog.GetDlgItem(CDlgAddList::kListId));
        QVERIFY(shown);
        QStringList texts;
        for (int i = 0; i < shown->count(); ++i) texts << shown->item(i)->text();
        QCOMPARE(texts, (QStringList{QString::fromStdString((dir / "b.fts").string()),
                                     QString::fromStdString((dir / "e.fts").string()),
                                     QString::fromStdString((dir / "a.fts").string())}));
        QCOMPARE(shown->currentRow(), 0);
        QCOMPARE(source.count(), 3);  // the source list is left as it was

        // The row's rectangle and the mouse events need a list that is laid out on screen. The
        // dialog is shown without exec(), so the test goes on and can click in it.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect row = shown->visualItemRect(shown->item(1));
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, row.center());
        // The double click accepts the dialog; the single click before it has already selected the
        // row, as it would with a real mouse.
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        int index = -1;
        // Any pointer that is not null will do and it is never followed. It shows that
        // GetSelectedItem itself writes null when the chosen item is a file and not an open
        // document.
        CLumivexDocInterface* document = reinterpret_cast<CLumivexDocInterface*>(&dialog);
        std::string text;
        dialog.GetSelectedItem(&index, &document, &text);
        QCOMPARE(index, 1);
        QCOMPARE(dialog.GetCurSel(), 1);
        QVERIFY(document == nullptr);
        QCOMPARE(text, (dir / "e.fts").string());
    }

    void chooserAddsOneFileAndWidensItsList() {
        const fs::path dir = MakeFrames();
        CComboImage combo(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize));
        combo.Model().m_bShowErrors = 0;
        combo.SetRegKey("Dialog\\Flat");
        // Much narrower than a full path, so the width of the drop-down list has to come from the
        // text and not from the box.
        combo.resize(60, combo.sizeHint().height());
        answer_ = {(dir / "b.fts").string()};
        QCOMPARE(combo.SelectFile(2), 1);
        QCOMPARE(asked_.folder, 2);
        // Unlike the target list, the chooser asks for a single file.
        QCOMPARE(asked_.multiple, 0);
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.currentIndex(), 0);
        QFontMetrics metrics(combo.font());
        // The margin is 6 here, against 5 in the target list.
        QCOMPARE(combo.DropDownWidth(), metrics.horizontalAdvance(combo.itemText(0)) + 6);
        std::string name, camera, exposure, temperature;
        QCOMPARE(combo.GetSelectedInfo(name, camera, exposure, temperature), 1);
        QCOMPARE(camera, std::string("ATIK 460"));
        // The values are numbered from 0 after the given name, so the only item is stored under
        // FlatFile0.
        combo.UpdateReg("FlatFile", 1);
        std::string stored;
        CRegistry::Read("Dialog\\Flat", "FlatFile0", std::string(), stored);
        QCOMPARE(QString::fromStdString(stored), combo.itemText(0));

        answer_ = {};
        // A cancelled dialog must leave the item chosen earlier in place.
        QCOMPARE(combo.SelectFile(2), 0);
        QCOMPARE(combo.count(), 1);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtInfoLists, QtTargetControls>(argc, argv, "qorthm-lists-qt");
}
#include "test_info_lists.moc"
