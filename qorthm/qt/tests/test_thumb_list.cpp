// The thumbnail list on the offscreen platform over astropy-written frames:
// visible slides get thumbnails first and the rest only headers, the fetch
// timer stops by itself, header columns enable when every file is read; a
// slide shows its thumbnail at the computed rectangle; CTRL+wheel changes
// the size level within its bounds, keeps the selection and is persisted.
#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"
#include "qorthm_dialogs/qt/PhotoInfoListCtrl.h"
#include "qorthm_dialogs/qt/ThumbControls.h"
#include "qorthm_dialogs/qt/ThumbListCtrl.h"

#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "QtTestMain.h"

namespace fs = std::filesystem;
using lumivex::CRegistry;

namespace {

// Twenty-four frames are more than the window of the fill test can show, so some slides stay
// outside the viewport, and they make twelve full rows when the list is held to two columns.
constexpr int kFrames = 24;
const char* const kSection = "Dialog\\Thumbnail";

// The frames go into a new folder under LUMIVEX_TEST_TMP, or under the system's temporary folder
// when that is not set. mkdtemp replaces the XXXXXX in the string's own buffer, so tmpl holds the
// real path afterwards. With bad set, the script is asked for one more file, and callers then
// expect kFrames + 1 entries.
fs::path MakeFrames(bool bad = false) {
    fs::path base = fs::temp_directory_path();
    if (const char* t = std::getenv("LUMIVEX_TEST_TMP")) base = t;
    std::string tmpl = (base / "thumbs-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) qFatal("no temporary folder");
    const auto made = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, THM_QT_TEST_DIR "/make_thumb_frames.py", tmpl, std::to_string(kFrames), bad ? "bad" : "good"});
    // A failing script only leaves a warning here; the callers' item counts are what turn it into
    // a test failure.
    if (made.exit_code != 0) qWarning("%s", made.out.c_str());
    return tmpl;
}

// Builds the listing by hand in the order the steps depend on: filter and folder are set before
// EnumFiles reads them, and the sort order is allocated once the number of entries is known. The
// thumbnail box comes from the view, so the callers run Init on the list first. The caller owns
// the result, while the view is given the bare pointer through SetPhotoInfoPtr.
std::unique_ptr<CPhotoInfo> List(const fs::path& dir, const CQorThumbListCtrl& list) {
    auto info = std::make_unique<CPhotoInfo>(lumivex::test::MakeManager(CVmManager::AllocationPolicy::FixedSize));
    info->m_FileFilter.Init(1, 0);
    info->m_FileFilter.SetSelected(0);
    info->m_bSkipHidden = 1;
    const QSize box = list.GetThumbnailSize(1);
    info->m_nThumbWidth = box.width();
    info->m_nThumbHeight = box.height();
    info->m_strFolder = dir.string();
    info->EnumFiles();
    info->InitSortOrder();
    info->AllocSortOrder();
    info->m_nSortMethod = 1;
    info->m_nSortColumn = PhotoInfoColumn::kName;
    info->m_bReSort = 1;
    info->m_bThumbListChanged = 1;
    return info;
}

// An item is a position in the view and m_aData is in listing order; EntryAt translates between
// the two. Indexing m_aData with the item directly would pick the wrong file as soon as sorting
// changes the order.
const CPhotoInfoData& At(const CPhotoInfo& info, int item) {
    return info.m_aData[static_cast<std::size_t>(info.EntryAt(item))];
}

// A slide counts as finished when the state it was last drawn with is its current one. The test
// against 0 is needed because an untouched entry, with both states 0, would otherwise compare as
// drawn.
bool Drawn(const CPhotoInfo& info, int item) {
    const CPhotoInfoData& d = At(info, item);
    return d.nState != 0 && d.nDrawnState == d.nState;
}

// The width column stands in for the columns that come from file headers. The flags are reached
// without naming a list, so they outlive a single view: the first data row of the fill test ends
// with them on, and the next one requires them off before its first tick.
bool HeaderColumnsAvailable() {
    for (const tagPhotoInfoColumn& c : PhotoInfoColumns())
        if (c.nId == PhotoInfoColumn::kWidth) return c.nAvailable != 0;
    return false;
}

// Items whose thumbnail frame is in the viewport, by the view's geometry.
std::vector<int> VisibleItems(const CQorThumbListCtrl& list) {
    std::vector<int> items;
    // The frame is given relative to its cell, so it is moved by the cell's corner. A cell that
    // reaches into the viewport with nothing but its border does not count as visible. visualRect
    // already answers in viewport coordinates, so no scroll offset is added.
    const auto& f = list.Geometry().frame;
    for (int i = 0; i < list.ItemCount(); ++i) {
        const QRect cell = list.visualRect(list.model()->index(i, 0));
        if (QRect(cell.topLeft() + QPoint(f.left, f.top), QSize(f.Width(), f.Height()))
                .intersects(list.viewport()->rect()))
            items.push_back(i);
    }
    return items;
}

// Sends one wheel step with CTRL held; 120 is the usual angle of one notch, and its sign gives the
// direction. The event goes to the viewport, where a Qt scroll area takes its mouse input.
// sendEvent delivers before it returns and does not take ownership, so the event may live on the
// stack and callers can check the result at once.
void Wheel(CQorThumbListCtrl& list, int delta) {
    const QPointF at(20, 20);
    QWheelEvent e(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &e);
}

}  // namespace

class QtThumbList : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row. The size level is stored in
    // the registry by the wheel test, so without the reset the sizes expected elsewhere would
    // depend on the order of the tests.
    void init() {
        QVERIFY(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT));
        QVERIFY(CRegistry::Write(kSection, "ThumbnailSizeLevel", 0, CRegistry::TYPE_INT));
    }

    // Without a pool one slide is finished per tick: the visible ones in
    // view order, then the others, which get headers but no thumbnails.
    void fillsVisibleSlidesFirstThenHeadersOfTheRest_data() {
        QTest::addColumn<bool>("pool");
        QTest::addColumn<bool>("bad");
        QTest::newRow("this thread") << false << false;
        QTest::newRow("pool") << true << false;
        QTest::newRow("pool, an unreadable file") << true << true;
    }
    void fillsVisibleSlidesFirstThenHeadersOfTheRest() {
        QFETCH(bool, pool);
        QFETCH(bool, bad);
        const fs::path dir = MakeFrames(bad);
        CQorThumbListCtrl list;
        list.SetRegKey(kSection);
        list.Init(1, 0);
        auto info = List(dir, list);
        QCOMPARE(info->m_nCount, kFrames + int(bad));
        // The loader exists in every row but is handed to the view just in the pool rows;
        // otherwise the slides are made on this thread. It is told about the new listing before
        // the view starts asking for files.
        CPhotoInfoLoader loader(2);
        loader.NewListing(*info);
        list.SetPhotoInfoPtr(info.get());
        if (pool) list.SetPhotoInfoLoader(&loader);
        list.resize(3 * 202 + 30, 2 * 128 + 10);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.UpdateThumbnail(1);
        // QListView may put off its layout; forcing it here makes the rectangles that VisibleItems
        // reads final.
        list.doItemsLayout();
        QVERIFY(list.IsFetchTimerActive());
        // The visible items are noted before the first tick and in ascending order, so that they
        // can be compared with the beginning of the order of completion.
        const std::vector<int> visible = VisibleItems(list);
        QVERIFY2(visible.size() >= 2 && static_cast<int>(visible.size()) < kFrames,
                 qPrintable(QString::number(visible.size())));
        QVERIFY(!HeaderColumnsAvailable());

        // Records each item once, at the first tick after which it is drawn. The test calls
        // OnTimer itself, so progress does not depend on the clock, and the limit of 500 ticks
        // ends the loop if the timer fails to stop. In the pool rows the wait after every tick
        // keeps that limit from depending on the speed of the threads.
        std::vector<int> order;
        for (int tick = 0; tick < 500 && list.IsFetchTimerActive(); ++tick) {
            list.OnTimer(CQorThumbListCtrl::kTimerFetch);
            if (pool) loader.WaitIdle();
            for (int i = 0; i < list.ItemCount(); ++i)
                if (Drawn(*info, i) && std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
        }
        QVERIFY(!list.IsFetchTimerActive());
        // The unreadable file must be drawn as well, which makes 25 items in the bad row; a file
        // that could not be finished would keep the timer running.
        QCOMPARE(static_cast<int>(order.size()), kFrames + int(bad));
        // The order is compared without the pool alone: with it, several slides can finish between
        // two scans, and the scan would then list them by index. The checks above ensure that
        // order is longer than visible, as std::equal requires.
        if (!pool) QVERIFY(std::equal(visible.begin(), visible.end(), order.begin()));
        for (int i = 0; i < list.ItemCount(); ++i) {
            const CPhotoInfoData& d = At(*info, i);
            const bool seen = std::find(visible.begin(), visible.end(), i) != visible.end();
            // The unreadable file has no header data and no thumbnail, so it is checked for its
            // own state and skips the checks for the others.
            if (d.strName == "zz_bad.fts") {
                QVERIFY(d.nState & PhotoInfoState::kUnreadable);
                continue;
            }
            QVERIFY2(d.nState & PhotoInfoState::kInfoRead, d.strName.c_str());
            QCOMPARE(bool(d.nState & PhotoInfoState::kThumbnailMade), seen);
            QVERIFY(!list.SlideOf(i).isNull());
        }
        // Header columns need every file's header; an unreadable one has none.
        QCOMPARE(HeaderColumnsAvailable(), !bad);
        // The tip names the file.
        QVERIFY(list.TipOf(0).contains(QStringLiteral("f000.fts")));
    }

    // A 100 x 50 picture at level 0: 89 x 44 at (7, 31), the frame's ground
    // around it, each of its pixels where the slide model puts it.
    void slideShowsTheThumbnailAtItsRectangle() {
        CQorThumbListCtrl list;
        list.Init(0, 0);
        CPhotoInfo info(nullptr);
        CPhotoInfoData d;
        // Setting both state bits by hand makes the entry look completely read, so the slide is
        // drawn without a file, a manager or a loader.
        d.nState = PhotoInfoState::kInfoRead | PhotoInfoState::kThumbnailMade;
        d.strName = "x.fts";
        auto pic = std::make_shared<CPhotoPicture>();
        pic->width = 100;
        pic->height = 50;
        // 100 pixels of 3 bytes give 300 bytes a row with no padding, and 50 rows make 15,000
        // bytes.
        pic->stride = 300;
        pic->bits.resize(300 * 50);
        // The bytes lie in the order blue, green, red. The three values differ, so a slide drawn
        // with swapped channels would not give the expected colour (250, 200, 0).
        for (std::size_t i = 0; i < pic->bits.size(); i += 3) {
            pic->bits[i] = 0;        // blue
            pic->bits[i + 1] = 200;  // green
            pic->bits[i + 2] = 250;  // red
        }
        // The picture is attached before the entry is copied into m_aData; setting it on d
        // afterwards would not reach the list.
        d.thumbnail = pic;
        info.m_aData = {d};
        info.m_nCount = 1;
        info.AllocSortOrder();
        info.m_bThumbListChanged = 1;
        list.SetPhotoInfoPtr(&info);
        list.UpdateThumbnail(0);
        const QImage slide = list.SlideOf(0).toImage();
        QCOMPARE(slide.size(), QSize(192, 118));
        // The rectangle keeps the picture's 2:1 shape: at a width of 89 the height is 50 * 89 /
        // 100 = 44.5, shown as 44.
        const QRect inside(7, 31, 89, 44);
        // QRect's right and bottom are the last pixels inside, here 7 + 89 - 1 = 95 and 31 + 44 -
        // 1 = 74. So (95, 74) must still be picture, while (7, 75), one below the bottom left
        // corner, must be ground. Testing both sides of an edge catches a shift by one pixel.
        for (const QPoint p : {inside.topLeft(), inside.bottomRight(), inside.center()})
            QCOMPARE(slide.pixelColor(p), QColor(250, 200, 0));
        for (const QPoint p :
             {inside.topLeft() - QPoint(0, 1), inside.topLeft() - QPoint(1, 0), inside.bottomLeft() + QPoint(0, 1)})
            QCOMPARE(slide.pixelColor(p), QColor(64, 64, 64));
        // Item 1 lies just past the single entry and must give a null bitmap.
        QVERIFY(list.GetDrawBitmap(1, 0).isNull());
    }

    void ctrlWheelChangesTheLevelKeepsTheSelectionAndIsPersisted() {
        const fs::path dir = MakeFrames();
        {
            // The block destroys this view before the stored level is read, so the second view
            // below can learn the level from the registry alone.
            CQorThumbListCtrl list;
            list.SetRegKey(kSection);
            list.Init(1, 0);
            auto info = List(dir, list);
            list.SetPhotoInfoPtr(info.get());
            list.resize(700, 400);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            list.UpdateThumbnail(1);
            list.selectionModel()->select(list.model()->index(3, 0), QItemSelectionModel::Select);
            list.selectionModel()->select(list.model()->index(5, 0), QItemSelectionModel::Select);
            QSignalSpy spy(&list, &CQorThumbListCtrl::thumbSlideSizeChanged);
            Wheel(list, 120);
            QCOMPARE(list.GetThumbnailItemSizeLevel(), 1);
            // The expected sizes fit a factor of 1.2 per level with the fraction dropped. From 192
            // x 118 at level 0, level 1 gives 230.4 x 141.6, level -1 gives 160 x 98.3 and level
            // -2 gives 133.3 x 81.9.
            QCOMPARE(list.GetItemSize(), QSize(230, 141));
            QCOMPARE(list.SlideOf(3).size(), QSize(230, 141));
            QCOMPARE(list.SelectedItems(), (std::vector<int>{3, 5}));
            Wheel(list, 120);
            Wheel(list, 120);  // at the top: stays, still reported
            QCOMPARE(list.GetThumbnailItemSizeLevel(), 2);
            // All three steps so far are reported, although the third changed nothing, so a
            // receiver cannot take the signal as proof of a new size.
            QCOMPARE(spy.count(), 3);
            // From level 2 the six steps go to 1, 0, -1 and -2 and then stay there twice. The
            // single step up that follows leaves -1, which is the value expected in the registry.
            for (int i = 0; i < 6; ++i) Wheel(list, -120);
            QCOMPARE(list.GetThumbnailItemSizeLevel(), -2);
            QCOMPARE(list.GetItemSize(), QSize(133, 81));
            Wheel(list, 120);
            QCOMPARE(list.SelectedItems(), (std::vector<int>{3, 5}));
            // Thumbnails are made at the largest frame whatever the level.
            QCOMPARE(list.GetThumbnailSize(1), QSize(131, 94));
        }
        int stored = 0;
        QVERIFY(CRegistry::Read(kSection, "ThumbnailSizeLevel", 0, &stored, CRegistry::TYPE_INT));
        QCOMPARE(stored, -1);
        CQorThumbListCtrl again;
        // The section is named before Init, as everywhere in these tests, and the new view is at
        // the stored level without a wheel event.
        again.SetRegKey(kSection);
        again.Init(1, 0);
        QCOMPARE(again.GetThumbnailItemSizeLevel(), -1);
        QCOMPARE(again.GetItemSize(), QSize(160, 98));
    }

    // A window narrower than two slides shows two columns and scrolls
    // horizontally to the second; a wide one wraps by itself again.
    void narrowWindowKeepsTwoSlidesAndScrollsHorizontally() {
        const fs::path dir = MakeFrames();
        CQorThumbListCtrl list;
        list.SetRegKey(kSection);
        list.Init(1, 0);
        auto info = List(dir, list);
        list.SetPhotoInfoPtr(info.get());
        const QSize cell = list.gridSize();
        // One and a half cells is room for a single column under ordinary wrapping, so the second
        // column can come only from the two-slide minimum.
        list.resize(cell.width() * 3 / 2, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.UpdateThumbnail(1);
        list.doItemsLayout();
        // These positions move with the scroll bars, so the checks compare them with item 0 or
        // with each other.
        auto at = [&list](int i) { return list.visualRect(list.model()->index(i, 0)).topLeft(); };
        QCOMPARE(list.ItemCount(), kFrames);
        // Item i belongs in column i % 2 and row i / 2; item 5, for example, is in column 1 of row
        // 2.
        for (int i = 0; i < kFrames; ++i)
            QCOMPARE(at(i), at(0) + QPoint((i % 2) * cell.width(), (i / 2) * cell.height()));
        QVERIFY(list.horizontalScrollBar()->maximum() > 0);
        // The contents end below the last row: twelve rows, not twenty-four.
        const int contents = list.verticalScrollBar()->maximum() + list.viewport()->height();
        // Scroll range plus viewport height is the height of the contents. It must reach the
        // bottom of the last row but stay less than one more row beyond it, which rules out a
        // height computed for one column.
        QVERIFY(contents >= at(kFrames - 1).y() + cell.height());
        QVERIFY(contents < at(kFrames - 1).y() + 2 * cell.height());
        list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->maximum());
        const QRect second = list.visualRect(list.model()->index(1, 0));
        QVERIFY(second.left() >= 0);
        QVERIFY(second.left() < list.viewport()->width());
        // The keyboard walks the two columns: right, then down.
        list.setCurrentIndex(list.model()->index(0, 0));
        QTest::keyClick(list.viewport(), Qt::Key_Right);
        // From item 1, down must reach item 3, straight below in the two-column grid; a step in
        // list order would end at item 2.
        QCOMPARE(list.currentIndex().row(), 1);
        QTest::keyClick(list.viewport(), Qt::Key_Down);
        QCOMPARE(list.currentIndex().row(), 3);

        list.resize(cell.width() * 5, 400);
        list.doItemsLayout();
        QCOMPARE(list.horizontalScrollBar()->maximum(), 0);
        // Item 2 is now level with item 0, so more than two columns are shown and the two-column
        // layout has been given up.
        QCOMPARE(at(2).y(), at(0).y());
        QVERIFY(at(2).x() > at(1).x());
        // QListView switches dragging on or off along with its movement and view mode settings, so
        // this is checked after both layouts have been in use.
        QVERIFY(!list.dragEnabled());
    }

    // The preview list names every column and shows the values of the one
    // selected file; two selected files clear it.
    void previewListShowsTheSingleSelectedFile() {
        CQorThumbListCtrl list;
        list.Init(0, 0);
        CPhotoInfo info(nullptr);
        for (const char* name : {"m31.fts", "m42.fts"}) {
            CPhotoInfoData d;
            d.nState = PhotoInfoState::kInfoRead;
            d.strName = name;
            d.nSize = 4096;
            info.m_aData.push_back(d);
        }
        // EnumFiles is not run here, so the count is set by hand. It has to match m_aData before
        // AllocSortOrder is called.
        info.m_nCount = 2;
        info.AllocSortOrder();
        info.m_bThumbListChanged = 1;
        CQorPreviewListCtrl preview;
        // The preview needs both columns before the view fills it: column 0 takes the names and
        // column 1 the values.
        preview.InsertColumn(0, QString());
        preview.InsertColumn(1, QString());
        list.SetPhotoInfoPtr(&info);
        list.SetQorPreviewListCtrl(&preview);
        list.AddHeaderItem();
        QCOMPARE(preview.GetItemCount(), kPhotoInfoColumnCount);
        QCOMPARE(preview.GetItemText(0, 0), QStringLiteral("名前"));
        QCOMPARE(preview.GetItemText(2, 0), QStringLiteral("サイズ"));
        list.UpdateThumbnail(1);
        // The sort order is not taken for granted: with two entries, m42.fts is in row 0 if
        // EntryAt(0) is 1, and in row 1 otherwise.
        const int row = info.EntryAt(0) == 1 ? 0 : 1;  // the row showing m42.fts
        list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
        list.PreviewUpdate();
        QCOMPARE(list.LastPreviewed(), row);
        QCOMPARE(preview.GetItemText(0, 1), QStringLiteral("m42.fts"));
        QCOMPARE(preview.GetItemText(2, 1), QStringLiteral("4,096"));
        list.selectAll();
        list.PreviewUpdate();
        // -1 stands for no previewed file, and the value column must be emptied along with it, or
        // the values of m42.fts would stay on show.
        QCOMPARE(list.LastPreviewed(), -1);
        QCOMPARE(preview.GetItemText(0, 1), QString());
    }

    void emptyFolderStartsNoTimer() {
        CQorThumbListCtrl list;
        list.Init(0, 0);
        CPhotoInfo info(nullptr);
        info.m_bThumbListChanged = 1;
        list.SetPhotoInfoPtr(&info);
        list.UpdateThumbnail(1);
        QCOMPARE(list.ItemCount(), 0);
        QVERIFY(!list.IsFetchTimerActive());
        // With no files at all, "every header is read" would hold trivially; the columns must stay
        // off all the same.
        QVERIFY(!HeaderColumnsAvailable());
    }
};

// The tab bar's faces, the folder combo box's quiet edit field and the
// volumes of the drive list against the kernel's mount table.
class QtThumbControls : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(CRegistry::Write("General", "ColorScheme", 0, CRegistry::TYPE_INT)); }

    void focusedTabIsRaisedTheOtherFlat() {
        // The host is declared first, so the tab bar is destroyed before it and leaves its
        // parent's child list. In the opposite order the parent would delete a child that lives on
        // the stack.
        QWidget host;
        CQorThmTabCtrl tabs(&host);
        tabs.addTab(QStringLiteral("サムネイル"));
        tabs.addTab(QStringLiteral("一覧"));
        tabs.setCurrentIndex(0);
        // No layout manages the bar, so it is given its preferred size by hand for both tabs to
        // fit in the grabbed image.
        tabs.resize(tabs.sizeHint());
        for (int current : {0, 1}) {
            tabs.setCurrentIndex(current);
            const QImage img = tabs.grab().toImage();
            for (int i : {0, 1}) {
                // The face of the first tab is sampled two pixels further right than its rectangle
                // begins; the second tab's rectangle is used as it is.
                const QRect r = tabs.tabRect(i).adjusted(i == 0 ? 2 : 0, 0, 0, 0);
                const bool raised = i == current;
                QCOMPARE(tabs.FaceOf(i).raised, raised);
                QCOMPARE(tabs.FaceOf(i).text, raised ? QColor(196, 196, 196) : QColor(107, 107, 107));
                QCOMPARE(img.pixelColor(r.topLeft() + QPoint(4, 0)),
                         raised ? CQorThmTabCtrl::RaisedLight() : CQorThmTabCtrl::FlatEdge());
                // Some of the text is drawn in the face's colour.
                bool found = false;
                // One pixel of exactly the text colour is enough, because smoothing blends the
                // edges of the glyphs with the ground. The outermost rows and columns are left out
                // so that the edge lines cannot be mistaken for text.
                for (int y = r.top() + 1; y < r.bottom() && !found; ++y)
                    for (int x = r.left() + 1; x < r.right() && !found; ++x)
                        found = img.pixelColor(x, y) == tabs.FaceOf(i).text;
                QVERIFY(found);
            }
        }
        QCOMPARE(tabs.Background(), QColor(40, 40, 40));
    }

    void quietEditReportsNoLength() {
        CFolderComboBox box;
        box.setEditText(QStringLiteral("/data/frames"));
        // The path has 12 characters. The quiet flag changes just the reported length, to 0, and
        // leaves the text in place.
        QCOMPARE(box.Edit()->GetWindowTextLength(), 12);
        box.Edit()->m_bQuiet = 1;
        QCOMPARE(box.Edit()->GetWindowTextLength(), 0);
        QCOMPARE(box.currentText(), QStringLiteral("/data/frames"));
    }

    void drivesAreTheMountedVolumes() {
        std::set<QString> mounts;
        std::ifstream table("/proc/self/mounts");
        for (std::string line; std::getline(table, line);) {
            std::istringstream in(line);
            // The first two fields of a mount line are the device and the mount point. The kernel
            // writes blanks within a path as octal escapes, so one extraction takes the whole
            // field.
            std::string dev, dir;
            in >> dev >> dir;
            mounts.insert(QString::fromStdString(dir));
        }
        CDriveComboBox drives;
        const auto& records = drives.Records();
        QVERIFY(!records.empty());
        // The records end with an entry that has an empty root and type 0. It is not shown, so the
        // combo box has one item fewer than there are records.
        QVERIFY(records.back().root.isEmpty() && records.back().type == 0);
        QCOMPARE(drives.count(), static_cast<int>(records.size()) - 1);
        bool root = false;
        // Writing i + 1 < size() leaves out the closing record without subtracting from an
        // unsigned size.
        for (std::size_t i = 0; i + 1 < records.size(); ++i) {
            // The check runs in one direction: each volume offered must be mounted, but a mount
            // may be missing from the box. Only the root file system is required to appear.
            QVERIFY2(mounts.count(records[i].root), qPrintable(records[i].root));
            QVERIFY(drives.itemText(static_cast<int>(i)).contains(records[i].root));
            root |= records[i].root == QStringLiteral("/");
        }
        QVERIFY(root);
        QCOMPARE(drives.GetSelectedDrive(), records.front().root);
        drives.setCurrentIndex(-1);
        // With no item selected the answer is an empty string, not the last drive chosen.
        QCOMPARE(drives.GetSelectedDrive(), QString());
        QCOMPARE(drives.GetIconToTextLength(), 5);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtThumbList, QtThumbControls>(argc, argv, "qorthm-thumbs-qt");
}
#include "test_thumb_list.moc"
