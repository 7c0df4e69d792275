// The panels' Qt face on the offscreen platform: the host follows the main
// window's central area and switches panels, the two views stay linked, the
// list's delegate paints thumbnails, badges and marks where it says, the
// image-adjustment bar's open and menu buttons reach the host and the main
// window, and the guide browser toggles.
#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <QRegularExpression>

#include "QtTestMain.h"
#include "qorcim/VmManager.h"
#include "qordcm/qt/DlgProgress.h"
#include "qordcm/qt/QorImageView.h"
#include "qorimg/ZylImage.h"
#include "lumivex/CommandByName.h"
#include "qordcm/Environment.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/PrcShift.h"
#include "qorpnl/qt/PanelRawDevFile.h"
#include "qorpnl/qt/Panels.h"
#include "qorpnl/qt/ProcPanel.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;

namespace {

// One manager serves all tests. The static is filled on the first call and each later call returns
// the same pointer, so images made in different tests share one swap folder.
std::shared_ptr<CVmManager> Manager() {
    static const auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        static QTemporaryDir swap;
        // The swap folder is itself a static of the lambda. As a plain local it would be deleted
        // on return, leaving the configuration with a path that is gone. Its construction finishes
        // before m's, so at exit m is released first and the folder is removed after it.
        c->vm_drive = swap.path().toStdString();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

// A one-channel test image whose value grows by one per step right or down and wraps at 256: pixel
// (10, 5) holds 15, pixel (200, 100) holds 300 % 256 = 44. Neighbours differ, so a painted copy
// can be told from a flat background.
std::shared_ptr<CZylImage> Gradient(int w, int h) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float((x + y) % 256), 0);
    // The level range equals the range of the pixel values, 0 to 255, so the gradient spans the
    // whole display range instead of being clipped to one tone.
    image->SetLevel(0, 0.0, 255.0);
    return image;
}

// The packed colours of the list model hold red in the lowest byte, then green, then blue, the
// reverse of the usual 0xRRGGBB. For example 0x3040D8 becomes red 0xD8, green 0x40, blue 0x30.
QColor Colour(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// A panel that records what the list asks of it.
struct FakeOwner : IFileListOwner {
    // Not owned. It has to be set before the list asks for a queued file, because LoadQueuedFile
    // goes through it without a check.
    CImageFileListBox* list = nullptr;
    // The calls in order of arrival. For moves the step is kept and the list type dropped;
    // removedAll holds the type passed, where -1 stands for all lists.
    std::vector<int> selects, moves, removedAll;
    int removedSelected = 0, refreshes = 0, checkChanges = 0, queued = 0;
    // Keyed by the source file's path. A test adds an entry here to make a light frame count as
    // developed.
    std::map<std::string, ProcessedRecord> processed;
    void SelectFile(int type) override { selects.push_back(type); }
    void MovePane(int, int step) override { moves.push_back(step); }
    void RemoveSelectedFiles(int) override { ++removedSelected; }
    void RemoveAllFiles(int type) override { removedAll.push_back(type); }
    void RefreshFiles(bool) override { ++refreshes; }
    // There is no queue behind this fake: the request is counted and the thumbnail is loaded at
    // once, so a test can see from the counter that the list asked for it before going on.
    bool LoadQueuedFile(int, const std::string& path) override {
        ++queued;
        return list->LoadThumbnail(list->Model().IndexOfPath(path));
    }
    bool AllListsEmpty() const override { return false; }
    // Hands out a pointer into the map. Map nodes stay where they are when other entries are
    // added, so the pointer holds until its own entry is erased. Null means that the file has no
    // processed version.
    const ProcessedRecord* Processed(const std::string& path) override {
        const auto it = processed.find(path);
        return it == processed.end() ? nullptr : &it->second;
    }
    GuideLimit Limit() override { return {}; }
    void CheckChanged(int) override { ++checkChanges; }
};

// Makes a file that exists but holds a single byte, enough where only the path or the file time
// matters. The temporary stream closes at the end of its statement, so the file is complete before
// the path is returned.
std::string Touch(const std::filesystem::path& dir, const char* name) {
    std::ofstream(dir / name) << "x";
    return (dir / name).string();
}

// A plate solver that stays busy until a queued event has run, then
// answers with a fixed solution.
struct FakeSolver : CAstrometryInterface {
    // The life of the fake: Start posts an event, IsBusy answers 1 until that event has run, and
    // the result can be read afterwards. A caller that waits without serving events would
    // therefore wait for ever.
    FakeSolver() : CAstrometryInterface(Trabek2) {}
    // Set when the panel releases the solver; the test reads them after,
    // since the panel owns and deletes the solver.
    bool* released = nullptr;
    // Copied from eventRan in the destructor, since eventRan itself is gone once the solver has
    // been deleted.
    bool* eventRanWhenReleased = nullptr;
    // Set to false to play a solver that finishes but finds no solution.
    bool matched = true;
    int calcMaxResolution = -1, calcRetryPolicy = -1, stops = 0;
    std::string catalogue;
    bool eventRan = false;
    // Both pointers are optional. A test that leaves them null gets a solver that reports nothing
    // when it is deleted.
    ~FakeSolver() override {
        if (released) *released = true;
        if (eventRanWhenReleased) *eventRanWhenReleased = eventRan;
    }
    // Out of ten parameters the first and the ninth are kept; the others are accepted and dropped.
    void SetCalcParam(int maxRes, int, double, int, int, int, double, int, int policy, double) override {
        calcMaxResolution = maxRes, calcRetryPolicy = policy;
    }
    void SetRetryAngle(double, double) override {}
    // The comma stores the path first and then returns 1 for success.
    int SetCatalogStar(int, std::string path, int) override { return catalogue = path, 1; }
    int SetImage(CZylImage*, int, lumivex::msg::WindowHandle) override { return 1; }
    void SetImageParam(double, double, double, double) override {}
    int Create() override { return 1; }
    int Start(lumivex::msg::WindowHandle) override {
        // A zero timer fires on the next pass of the event loop, not inside Start. The lambda
        // holds a bare this, so the solver has to stay alive until that event has been delivered.
        QTimer::singleShot(0, [this] { eventRan = true; });
        return 1;
    }
    void Stop() override { ++stops; }
    int WaitForThread() override { return 1; }
    void Destroy() override {}
    int IsCreated() override { return 1; }
    // Depends on the posted event alone, not on time, which keeps the wait as short as the event
    // loop allows and the outcome repeatable.
    int IsBusy() override { return eventRan ? 0 : 1; }
    int IsMatched() const override { return matched ? 1 : 0; }
    int IsDummyMode() const override { return 0; }
    // A rotation of 30.0 and a scale of 2.0 on both axes. The Metcalf test looks for the 30.0 in
    // the saved shift settings and for a changed focal length in the optics settings.
    MatchingResult GetMatchingResult() const override {
        MatchingResult r;
        r.dPositionAngle = 30.0;
        r.dPixelScaleX = r.dPixelScaleY = 2.0;
        return r;
    }
    void GetPosition(double, double, double*, double*) override {}
    void SetLogFileName(const std::string&) override {}
};

// A small 16-bit FITS written by hand: 8 x 6, value x + 10 y.
void WriteFits(const std::string& file) {
    // FITS stores header and data in blocks of 2880 bytes, and the header is made of cards of
    // exactly 80 characters without line ends.
    std::string header;
    // Each card is filled up with blanks to 80 characters, so END gets 77 of them. The value
    // column of the number cards is lined up by hand in the literals and has to stay so when a
    // card is edited.
    for (const char* card :
         {"SIMPLE  =                    T", "BITPIX  =                   16", "NAXIS   =                    2",
          "NAXIS1  =                    8", "NAXIS2  =                    6", "END"})
        header += std::string(card) + std::string(80 - std::strlen(card), ' ');
    // Six cards make 480 bytes; blanks fill the rest of the block. Without them a reader would
    // look for the pixels at the wrong offset.
    header.resize(2880, ' ');
    std::string data;
    // FITS integers are big-endian, so the high byte comes first. It can be a constant 0 because
    // the largest value is 7 + 10 * 5 = 57. Pixel (3, 2) becomes 23, the value that later tests
    // read back.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) data += {char(0), char(x + 10 * y)};
    // The pixels take 8 * 6 * 2 = 96 bytes and zeros fill the block.
    data.resize(2880, '\0');
    // Binary mode matters: a text stream may rewrite bytes that look like line ends, and pixel
    // value 10 is such a byte.
    std::ofstream(file, std::ios::binary) << header << data;
}

// The item texts in their present order, so a comparison checks the sorting as well as the
// content.
std::vector<std::string> Names(CImageFileListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Model().GetCount(); ++i) out.push_back(list.Model().Item(i).text);
    return out;
}

// Qt gives the selected indexes in no promised order, so the rows are sorted before a test
// compares them with a fixed list.
std::vector<int> SelectedRows(CImageFileListBox& list) {
    std::vector<int> rows;
    for (const QModelIndex& i : list.selectionModel()->selectedIndexes()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// QtTest runs each private slot as one test, in the order of declaration. The tests build their
// own widgets but share the manager and the registry, so a setting written by one of them can be
// seen by the next unless it is deleted.
class PanelsQtTests : public QObject {
    Q_OBJECT
private slots:
    void HostFollowsTheCentralAreaAndSwitches() {
        QMainWindow window;
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Declared after the window and so destroyed before it. The host then takes itself off its
        // parent widget; in the other order the window would delete a child that lives on the
        // stack.
        CPanelWnd host(central);
        std::vector<int> shown;
        connect(&host, &CPanelWnd::panelShown, [&](int v) { shown.push_back(v); });
        // Before Create there are no panels and the answer is 0, the same value that later stands
        // for "no panel shown".
        QCOMPARE(host.GetVisiblePanel(), 0);
        QVERIFY(host.Create(Manager(), "/tmp"));
        QCOMPARE(host.geometry(), central->rect());
        window.resize(1200, 800);
        // The new size reaches the central widget, and through it the host, by events. They have
        // to be served before the geometry is compared.
        QApplication::processEvents();
        QCOMPARE(host.geometry(), central->rect());

        host.OnPanelChange(kRawDevPanel, nullptr);
        // Choosing a panel does not by itself make the host visible here; it is shown separately,
        // and GetVisiblePanel then reports the chosen one.
        host.show();
        QCOMPARE(host.GetVisiblePanel(), 1);
        QCOMPARE(shown, std::vector<int>{1});
        QCOMPARE(host.RawDevFrame()->geometry(), host.rect());
        // The RAW panel has its file pane along the bottom and the bar at
        // the right edge.
        QVERIFY(host.RawDevFrame()->FilePane()->isVisibleTo(&host));
        // QRect::right() is left + width - 1, so a bar flush with the edge of a host 1200 wide
        // ends at 1199.
        QCOMPARE(host.RawDevFrame()->Ctrl()->geometry().right(), host.width() - 1);
        host.OnPanelChange(kProcPanel, nullptr);
        QCOMPARE(host.GetVisiblePanel(), 2);
        QCOMPARE(host.ProcFrame()->FilePane(), nullptr);
        // The bar's close button leaves panel display.
        QTest::mouseClick(host.ProcFrame()->Ctrl()->CloseButton(), Qt::LeftButton);
        // The switch from the RAW panel to the processing panel added nothing to the list. The
        // signal tells of entering and leaving panel display, not of a change between two panels.
        QCOMPARE(shown, (std::vector<int>{1, 0}));
        // The main window hides the host: no panel counts as shown, and the
        // next switch enters panel display again.
        host.hide();
        QCOMPARE(host.GetVisiblePanel(), 0);
        host.OnPanelChange(kRawDevPanel, nullptr);
        // Hiding the host sent no signal of its own: the third entry comes from the panel change
        // after it.
        QCOMPARE(shown, (std::vector<int>{1, 0, 1}));
    }

    void ViewsStayLinked() {
        // The base frame is used directly, without the file pane or the tools of a real panel, so
        // the test covers just what the two views share.
        CPanelFrameBase frame(Manager(), "", false, new CDlgPanelCtrlBase("Guide/PanelProc"));
        frame.resize(1200, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Passing no image is allowed and answered with false. The tool buttons stay disabled, as
        // there is nothing to zoom.
        QVERIFY(!frame.SetInImage(nullptr, true, true));
        QVERIFY(!frame.Button(0)->isEnabled());  // nothing shown
        // Much larger than the frame, so that the image can be scrolled at 1:1 and above. The
        // shared pointer is held to the end of the test, because the frame is given the bare
        // pointer.
        const auto image = Gradient(2400, 1800);
        frame.SetSideBySide(true);
        QVERIFY(frame.SetInImage(image.get(), true, true));
        const auto& l = frame.Layout();
        // Two pixels are left free between the views and the rest is halved: an image area 1002
        // wide gives a reference view of 500. The division drops an odd pixel.
        QCOMPARE(l.referenceView.Width(), (l.imageArea.Width() - 2) / 2);
        QCOMPARE(l.processedView.left, l.referenceView.right + 2);
        CQorImageView* proc = frame.ProcessedView();
        CQorImageView* ref = frame.ReferenceView();
        QTest::mouseClick(frame.Button(0), Qt::LeftButton);  // zoom in
        QCOMPARE(ref->Mag(), proc->Mag());
        QTest::mouseClick(frame.Button(2), Qt::LeftButton);  // 1:1
        QCOMPARE(proc->Mag(), 1.0);
        QCOMPARE(ref->Mag(), 1.0);
        // The steps go to the processed view alone, not through the frame's buttons. The reference
        // view has to follow from the link between the views.
        proc->ImageMagUp();
        proc->ImageMagUp();
        proc->ImageMagUp();
        proc->ImageScrollRight();
        QCOMPARE(ref->Centre(), proc->Centre());
        // (1200, 900) is the middle of the 2400 x 1800 image. Without this check the two centres
        // would also be equal if the scrolling had moved neither view.
        QVERIFY(!(proc->Centre() == CPointF(1200, 900)));
        // Code 46 before the processing dialog exists: 0.
        int show = 1;
        QVERIFY(!frame.Proc(46, nullptr, &show));
        // Code 11 takes no arguments and succeeds without a processing dialog, so the failure
        // above belongs to code 46 and not to the frame as a whole.
        QVERIFY(frame.Proc(11, nullptr, nullptr));
        // With the dialog: title, text, range, position, the cancel button
        // and the visibility through the codes.
        QVERIFY(frame.CreateDisposingDialog());
        // Borrowed from the frame, to look at the widgets that the codes below change.
        CDlgDisposing* d = frame.DisposingDialog();
        const std::string title = "処理中", text = "ブロック 3 / 12";
        // Proc takes untyped pointers, so the caller has to match the type that each code expects:
        // a std::string for 48 and 49, an int for 46, 51 and 55, and two ints for 50. The compiler
        // can't catch a mix-up.
        frame.Proc(48, nullptr, const_cast<std::string*>(&title));
        frame.Proc(49, nullptr, const_cast<std::string*>(&text));
        // visible starts at -1, a value that is neither shown nor hidden, so the later checks
        // prove that code 55 wrote its answer.
        int low = 0, high = 12, pos = 3, hidden = 0, visible = -1;
        frame.Proc(50, &low, &high);
        frame.Proc(51, nullptr, &pos);
        frame.Proc(46, nullptr, &hidden);
        QCOMPARE(d->windowTitle(), QString::fromStdString(title));
        QCOMPARE(d->Message()->text(), QString::fromStdString(text));
        QCOMPARE(d->Bar()->maximum(), 12);
        QCOMPARE(d->Bar()->value(), 3);
        QVERIFY(!d->CancelVisible());
        // Code 52 shows the dialog and 53 hides it; 55 reads the state back as 1 or 0.
        frame.Proc(52, nullptr, nullptr);
        QVERIFY(frame.Proc(55, nullptr, &visible));
        QCOMPARE(visible, 1);
        frame.Proc(53, nullptr, nullptr);
        QVERIFY(frame.Proc(55, nullptr, &visible));
        QCOMPARE(visible, 0);
    }

    void DelegatePaintsMarksBadgesAndThumbnails() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        CImageFileListBox list(kLight, Manager());
        list.resize(500, 400);
        // The content is a dummy. The files have to exist, while the pictures come from the reader
        // set below.
        for (const char* n : {"a.jpg", "b.fits", "c.fits"}) std::ofstream(dir / n) << "x";
        // Stands in for the image decoder and chooses by file name: one 8-bit image, one 16-bit
        // image and one that fails, which gives each row a different look.
        list.reader = [](const std::string& path, CZylImage& out) {
            if (path.find("c.fits") != std::string::npos) return false;  // unreadable
            out = *Gradient(300, 200);
            out.SetSourceType(path.find(".jpg") != std::string::npos ? SourceTypeInt8 : SourceTypeInt16);
            out.SetOrgPlanes(1);
            return true;
        };
        for (const char* n : {"a.jpg", "b.fits", "c.fits"}) QVERIFY(list.AddImageFile((dir / n).string(), true) >= 0);
        QVERIFY(list.LoadThumbnail(0));
        QVERIFY(list.LoadThumbnail(1));
        QVERIFY(!list.LoadThumbnail(2));
        // A failed read is remembered in the item. The delegate paints it as an error, and a later
        // LoadThumbnail returns false without trying again.
        QVERIFY(list.Model().Item(2).readFailed);
        int reads = 0;
        // A copy of the former reader. The new one wraps it to count the calls; without the copy
        // it would end up calling itself.
        auto old = list.reader;
        list.reader = [&](const std::string& p, CZylImage& o) { return ++reads, old(p, o); };
        QVERIFY(!list.LoadThumbnail(2));  // not read again
        QCOMPARE(reads, 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Grabbed from the viewport, not from the list, because the item rectangles are given in
        // viewport coordinates. A frame around the list would otherwise shift each sample.
        const QImage shot = list.viewport()->grab().toImage();
        const int line = list.LineHeight();
        // One pixel in from the corner meets the fill of the badge rather than its text, which
        // would give an unpredictable colour.
        auto corner = [&](const QRect& r) { return shot.pixelColor(r.left() + 1, r.top() + 1); };
        for (int row = 0; row < 3; ++row) {
            const QRect item = list.ContentRect(row);
            // An empty rectangle would send the samples below to places outside the row.
            QVERIFY(item.height() > 0);
            const QColor badge = corner(ImageFileListDelegate::BadgeRect(item, line));
            // Row 1, the 16-bit image, has the grey badge. The 8-bit row 0 and the unreadable row
            // 2 have the red one.
            const QColor expected =
                row == 1 ? Colour(ImageFileListModel::kBadgeGrey) : Colour(ImageFileListModel::kBadgeRed);
            QCOMPARE(badge, expected);
            // Light list: no processed record: "未" marks for read items, "!" for the failed one.
            const QRect mark = ImageFileListDelegate::MarkRect(item, line);
            const QColor back = shot.pixelColor(mark.left() + 1, mark.top() + 1);
            // Red for the file that failed to read, yellow for the two that were read but have no
            // processed version.
            QCOMPARE(back, row == 2 ? QColor(0xD8, 0x40, 0x40) : QColor(0xD8, 0xD8, 0x30));
        }
        // The thumbnail: the gradient's pixels, not the background.
        const QRect item0 = list.ContentRect(0);
        // The check column left of the item: the panel's background.
        const QRect row0 = list.visualRect(list.ItemModel().index(0));
        QCOMPARE(shot.pixelColor(row0.left(), row0.top()), Colour(ImageFileListModel::kBack));
        // The content begins to the right of the check column, so the pixel tested above belongs
        // to the column and not to the item.
        QVERIFY(item0.left() > row0.left());
        const QRect thumb = ImageFileListDelegate::ThumbRect(item0, line);
        bool varied = false;
        // The samples run along the middle line from a quarter of the width to the centre, which
        // keeps them off the edges of the thumbnail area, where a picture of another shape may
        // leave the background bare.
        const QColor first = shot.pixelColor(thumb.left() + thumb.width() / 4, thumb.center().y());
        // Counts as a picture as soon as one pixel differs from the first. A flat background would
        // leave varied false.
        for (int x = thumb.left() + thumb.width() / 4; x < thumb.center().x(); ++x)
            varied |= shot.pixelColor(x, thumb.center().y()) != first;
        QVERIFY(varied);
        // The context menu of the light list.
        std::unique_ptr<QMenu> menu(list.BuildMenu(0, false, nullptr));
        QStringList texts;
        // Separators are actions too, but not entries that can be chosen, so they are left out of
        // the texts.
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        QVERIFY(texts.contains(QString::fromUtf8("処理画像フォルダを開く(&R)")));
    }

    void ListClicksKeysAndMenuCommands() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        CImageFileListBox list(kDark, Manager());
        FakeOwner owner;
        owner.list = &list;
        // From here on the list sends its requests to the fake, which records them without
        // removing or moving anything. The three items therefore stay in place through the whole
        // test.
        list.SetOwner(&owner);
        list.resize(400, 300);
        // The false adds the files unchecked, the starting state that the toggles below count
        // from.
        for (const char* n : {"a.fit", "b.fit", "c.fit"}) QVERIFY(list.AddImageFile(Touch(dir, n), false) >= 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Worked out anew at each use, since a layout change moves the rows.
        auto row = [&](int i) { return list.visualRect(list.ItemModel().index(i)); };
        auto checks = [&] {
            std::vector<bool> out;
            for (int i = 0; i < 3; ++i) out.push_back(list.Model().Item(i).checked);
            return out;
        };
        // The check column toggles and leaves the selection alone.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row(0).left() + 2, row(0).center().y()));
        QCOMPARE(checks(), (std::vector<bool>{true, false, false}));
        QCOMPARE(owner.checkChanges, 1);
        // Checking and selecting are separate states: a click two pixels inside the left edge
        // belongs to the check column and leaves the selection empty.
        QVERIFY(SelectedRows(list).empty());
        // The text selects and does not toggle.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row(0).center());
        QCOMPARE(SelectedRows(list), std::vector<int>{0});
        // The list reports a selection with its own type, which lets an owner of several lists
        // clear the others.
        QCOMPARE(owner.selects.back(), kDark);
        QCOMPARE(checks(), (std::vector<bool>{true, false, false}));
        // With two selected, a click on one's box gives both its new state.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, row(1).center());
        QCOMPARE(SelectedRows(list), (std::vector<int>{0, 1}));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row(1).left() + 2, row(1).center().y()));
        // Row 1 goes from off to on, and both selected rows get that new state. Row 0 was on
        // already and stays on: the rows are set to one value, not toggled one by one.
        QCOMPARE(checks(), (std::vector<bool>{true, true, false}));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row(0).left() + 2, row(0).center().y()));
        // Row 0 goes from on to off and takes row 1 along.
        QCOMPARE(checks(), (std::vector<bool>{false, false, false}));
        // The space bar toggles the current item with the same rule.
        QTest::keyClick(&list, Qt::Key_Space);
        QCOMPARE(checks(), (std::vector<bool>{true, true, false}));
        // The keys of the panes and Delete go to the panel.
        for (auto key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Tab, Qt::Key_Backtab}) QTest::keyClick(&list, key);
        // Right and Tab step forwards, Left and Backtab step back. Tab has to be caught by the
        // list, or Qt would use it to move the keyboard focus.
        QCOMPARE(owner.moves, (std::vector<int>{1, -1, 1, -1}));
        QTest::keyClick(&list, Qt::Key_Delete);
        QCOMPARE(owner.removedSelected, 1);
        // The menu's commands.
        list.RunMenuCommand(ImageFileListModel::kCheckAllOn, {});
        QCOMPARE(checks(), (std::vector<bool>{true, true, true}));
        // Setting all the checks asks the owner for a refresh once, not once for each item.
        QCOMPARE(owner.refreshes, 1);
        list.RunMenuCommand(ImageFileListModel::kCheckAllOff, {});
        QCOMPARE(checks(), (std::vector<bool>{false, false, false}));
        QStringList questions;
        bool answer = false;
        // The answer is captured by reference, so the test can change its mind between two
        // commands without setting the callback again.
        list.confirm = [&](const QString& q) { return questions << q, answer; };
        const QString clearAll = QString::fromUtf8("すべてのダーク画像をクリア(&A)");
        list.RunMenuCommand(ImageFileListModel::kClearAll, clearAll);
        QVERIFY(owner.removedAll.empty());  // cancelled
        answer = true;
        list.RunMenuCommand(ImageFileListModel::kClearAll, clearAll);
        list.RunMenuCommand(ImageFileListModel::kClearAllLists, QString::fromUtf8("全リストの画像をクリア(&T)"));
        // The cancelled command left no entry. The confirmed one passes the type of its list, and
        // the command for all lists passes -1.
        QCOMPARE(owner.removedAll, (std::vector<int>{kDark, -1}));
        // The question is made from the menu text: the mnemonic "(&A)" is cut off and the ending
        // "します。" put on. The cancelled command asked as well, so index 2 is the question about all
        // lists.
        QCOMPARE(questions.at(0), QString::fromUtf8("すべてのダーク画像をクリアします。"));
        QCOMPARE(questions.at(2), QString::fromUtf8("全リストの画像をクリアします。"));
        list.RunMenuCommand(ImageFileListModel::kClearSelected, {});
        // The Delete key gave the first removal and the menu command the second; both take the
        // same way to the owner.
        QCOMPARE(owner.removedSelected, 2);
        std::string opened;
        list.openFolder = [&](const std::string& f) { opened = f; };
        list.RunMenuCommand(ImageFileListModel::kOpenProcessedFolder, {});
        QCOMPARE(opened, CEnvironment::GetCompositDir());
        // A re-sort keeps checks and selections with their items.
        list.Model().Item(1).checked = true;
        // c.fit is selected in row 2 while b.fit is checked in row 1, so the sort has a different
        // item to follow for each state.
        list.selectionModel()->select(list.ItemModel().index(2), QItemSelectionModel::ClearAndSelect);
        const std::size_t selectsBefore = owner.selects.size();
        list.RunMenuCommand(ImageFileListModel::kDescending, {});
        QCOMPARE(Names(list), (std::vector<std::string>{"c.fit", "b.fit", "a.fit"}));
        // Row 0 now holds c.fit, which was selected in row 2. A selection kept by row number would
        // have stayed at 2, on a.fit.
        QCOMPARE(SelectedRows(list), std::vector<int>{0});
        QCOMPARE(checks(), (std::vector<bool>{false, true, false}));
        // The sort rebuilds the selection but tells the owner once, so the image on display is not
        // loaded again for each step in between.
        QCOMPARE(owner.selects.size(), selectsBefore + 1);
    }

    void ItemHeightFollowsFontAndRatio() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        CImageFileListBox list(kFlat, Manager());
        list.resize(400, 600);
        QVERIFY(list.AddImageFile(Touch(dir, "f.fit"), true) >= 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const int line = list.LineHeight();
        // The events are served first, because the view takes over a new item height in a later
        // layout pass.
        auto height = [&] {
            QApplication::processEvents();
            return list.visualRect(list.ItemModel().index(0)).height();
        };
        // Three text lines of 1.2 times the font's line height, in whole numbers and in this
        // order: a line of 16 gives 16 * 12 / 10 = 19, times 3 is 57. Multiplying by 3 before
        // dividing would give 57.6 and, for other heights, another whole number.
        QCOMPARE(height(), line * 12 / 10 * 3);
        list.SetUiRatio(1.5);
        // The ratio is applied last and the result rounded to the nearest pixel: 57 * 1.5 = 85.5
        // becomes 86.
        QCOMPARE(height(), int(line * 12 / 10 * 3 * 1.5 + 0.5));
        QFont big = list.font();
        big.setPixelSize(30);
        list.setFont(big);
        // The height is worked out from the font here, after the new font has been set.
        list.UpdateItemHeight();
        const int bigLine = list.LineHeight();
        QVERIFY(bigLine > line);
        QCOMPARE(height(), int(bigLine * 12 / 10 * 3 * 1.5 + 0.5));
    }

    void ProcessedImageReadOnlyWhenItsFileChanged() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        CImageFileListBox list(kLight, Manager());
        FakeOwner owner;
        owner.list = &list;
        list.SetOwner(&owner);
        const std::string source = Touch(dir, "light.cr2");
        const std::string output = Touch(dir, "light_dev.fits");
        QCOMPARE(list.AddImageFile(source, true), 0);
        list.reader = [](const std::string&, CZylImage& out) { return out = *Gradient(300, 200), true; };
        int reads = 0;
        bool readable = true;
        // Answers for the developed file alone and counts just the successful reads, so reads
        // shows how often the image was really loaded.
        list.fullReader = [&](const std::string& path, CZylImage& out) {
            if (path != output || !readable) return false;
            ++reads;
            out = *Gradient(600, 400);
            return true;
        };
        // Not yet developed: nothing to read.
        QVERIFY(!list.LoadProcessedImage(0, false));
        // One request for the thumbnail, even though the processed image itself was missing and
        // the call returned false.
        QCOMPARE(owner.queued, 1);  // the thumbnail came first
        // Now the owner knows of a developed file, and the same call that failed before can find
        // it.
        owner.processed[source].outputPath = output;
        QVERIFY(list.LoadProcessedImage(0, false));
        QCOMPARE(reads, 1);
        // A reference into the model, so the checks below see each later change of the item. It
        // holds as long as no item is added, removed or sorted, and this test does none of that.
        const FileListItem& item = list.Model().Item(0);
        QVERIFY(item.fullImage);
        QCOMPARE(item.guideTime, CImageFileListBox::FileTime(output));
        // Two times are kept for one file: guideTime for the guide value and cacheTime for the
        // display bitmap. After a full load they agree; a guide refresh may move the first ahead
        // of the second.
        QCOMPARE(item.cacheTime, item.guideTime);
        QVERIFY(item.Guide() >= 0);
        QVERIFY(item.record->GetWidth() <= list.ItemHeight());  // bounded by once the item height
        // Unchanged file: neither mode reads again; the display bitmap
        // comes from the cache.
        QVERIFY(list.LoadProcessedImage(0, false));
        QVERIFY(list.LoadProcessedImage(0, true));
        std::string text;
        auto bitmap = list.GetDisplayDIB(0, &text, nullptr);
        // The width of 600 shows that the bitmap comes from the processed image, since the
        // thumbnail's source is 300 wide.
        QVERIFY(bitmap && bitmap->GetWidth() == 600);
        QVERIFY(text.find("light.cr2") != std::string::npos);
        QCOMPARE(reads, 1);
        // A newer file: the guide refresh reads it once, then the display
        // refresh once more (its cache time is still the old one).
        std::filesystem::last_write_time(output, std::filesystem::last_write_time(output) + std::chrono::seconds(5));
        // With true the guide value alone is brought up to date. The first call sees a newer file
        // and reads it, the second finds guideTime current: reads goes from 1 to 2.
        QVERIFY(list.LoadProcessedImage(0, true));
        QVERIFY(list.LoadProcessedImage(0, true));
        QCOMPARE(reads, 2);
        // The guide refresh left cacheTime at the old value, so the display needs one read of its
        // own. The second call finds both times current and reads stays at 3.
        QVERIFY(list.LoadProcessedImage(0, false));
        QVERIFY(list.LoadProcessedImage(0, false));
        QCOMPARE(reads, 3);
        bitmap = list.GetDisplayDIB(0, nullptr, nullptr);
        QVERIFY(bitmap);
        // An unreadable processed file keeps the guide state and the image.
        std::filesystem::last_write_time(output, std::filesystem::last_write_time(output) + std::chrono::seconds(5));
        readable = false;
        // Saved before the failing call, to show that a failure doesn't reset the value.
        const double guide = item.Guide();
        QVERIFY(!list.LoadProcessedImage(0, false));
        QCOMPARE(item.Guide(), guide);
        // The same bitmap object as before, not an equal copy: the failed read left the cache
        // entry alone.
        QVERIFY(list.GetDisplayDIB(0, nullptr, nullptr) == bitmap);
        QVERIFY(!list.GetDisplayDIB(5, &text, nullptr));
        // The index 5 is past the single item. The text still held the file name from an earlier
        // call, and it is emptied along with the null bitmap.
        QVERIFY(text.empty());
    }

    void GroupQueuesThumbnailsAndSelectsOneList() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        QWidget pane;
        // Both lists belong to the pane, which deletes them. The group is declared after the pane
        // and so ends first, while its lists are still alive.
        auto* lights = new CImageFileListBox(kLight, Manager(), &pane);
        auto* darks = new CImageFileListBox(kDark, Manager(), &pane);
        CFileListGroup group;
        group.AddList(lights);
        group.AddList(darks);
        group.SetVisibleCount(2);
        std::vector<std::string> read;
        // Notes the bare file name of each read, so the vector shows the order in which the queue
        // worked.
        auto reader = [&](const std::string& path, CZylImage& out) {
            read.push_back(std::filesystem::path(path).filename().string());
            // Both light frames start from the same gradient. The one pixel changed in b lowers
            // the mean of its 100 x 80 pixels by 50000 / 8000 = 6.25, enough to put it in front
            // when sorted by brightness.
            out = *Gradient(100, 80);
            // b is the darker light frame.
            if (path.find("b.fit") != std::string::npos) out.SetPixelGrayRaw(0, 0, -50000.0f, 0);
            return true;
        };
        lights->reader = darks->reader = reader;
        lights->fullReader = darks->fullReader = reader;
        // Order 4 sorts by brightness, which is not known until the thumbnails have been read.
        // Until then the files stay as they were added.
        lights->Model().SetSortOrder(4);
        const std::string a = Touch(dir, "a.fit"), b = Touch(dir, "b.fit"), d = Touch(dir, "d.fit");
        QCOMPARE(group.AddFile(kLight, a, true), 0);
        QCOMPARE(group.AddFile(kLight, b, true), 1);
        QCOMPARE(group.AddFile(kDark, d, true), 0);
        // Adding reads nothing: the thumbnails wait in the queue.
        QVERIFY(read.empty());
        QCOMPARE(group.Queue().Size(), std::size_t(3));
        QVERIFY(group.TimerActive());
        bool busy = true;
        // While this returns true the queue rests, which keeps thumbnail work from competing with
        // a running job.
        group.busy = [&] { return busy; };
        // The test calls the queue's step itself instead of waiting for the timer, so that it can
        // look at the state after each step.
        group.ProcessQueue();
        QVERIFY(read.empty());
        busy = false;
        group.ProcessQueue();
        // One thumbnail per call, the oldest entry first.
        QCOMPARE(read, std::vector<std::string>{"a.fit"});
        // Taken out of turn, in any letter case; not twice.
        std::string upper = d;
        // Changes the last five characters, "d.fit", and leaves the folder as it is, so the two
        // paths differ in the case of the file name alone.
        upper.replace(upper.size() - 5, 5, "D.FIT");
        QVERIFY(group.LoadQueuedFile(kDark, upper));
        // The first request took the entry out of the queue. The second finds nothing and reads
        // nothing, as the list of reads below confirms.
        QVERIFY(!group.LoadQueuedFile(kDark, d));
        QCOMPARE(read, (std::vector<std::string>{"a.fit", "d.fit"}));
        // The last thumbnail empties the queue and re-sorts by brightness.
        QCOMPARE(Names(*lights), (std::vector<std::string>{"a.fit", "b.fit"}));
        group.ProcessQueue();
        QVERIFY(group.Queue().Empty());
        QCOMPARE(Names(*lights), (std::vector<std::string>{"b.fit", "a.fit"}));
        group.ProcessQueue();
        // The timer outlives the last thumbnail by one step: the call that finds the queue empty
        // stops it.
        QVERIFY(!group.TimerActive());
        // Selecting in one list clears the other and shows the item.
        std::vector<std::pair<int, bool>> shown;
        // Notes the list type and whether there was a bitmap to show; a null bitmap means that the
        // display is to be cleared.
        connect(&group, &CFileListGroup::fileSelected, [&](int type, MruBitmapCache::Bitmap bitmap, const QString&) {
            shown.emplace_back(type, bitmap != nullptr);
        });
        // Row 1 is a.fit since the sort by brightness. It also becomes the caret that the move
        // between the panes returns to.
        lights->setCurrentIndex(lights->ItemModel().index(1));
        darks->selectionModel()->select(darks->ItemModel().index(0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(!lights->selectionModel()->hasSelection());
        QCOMPARE(shown, (std::vector<std::pair<int, bool>>{{kLight, true}, {kDark, true}}));
        // From the dark list onwards wraps to the light list's caret.
        group.MovePane(kDark, +1);
        QVERIFY(!darks->selectionModel()->hasSelection());
        // There are two lists and the dark one is the last, so a step of +1 goes round to the
        // light list. Its selection had been cleared, but its caret was still at row 1.
        QCOMPARE(SelectedRows(*lights), std::vector<int>{1});
        group.RemoveSelectedFiles(kLight);
        // The selected row 1 was a.fit, so the darker b.fit remains.
        QCOMPARE(Names(*lights), std::vector<std::string>{"b.fit"});
        QVERIFY(!group.AllListsEmpty());
        group.RemoveAllFiles(-1);
        QVERIFY(group.AllListsEmpty());
        // Clearing the lists ends with a signal without a bitmap, so that the display doesn't keep
        // an image whose file is no longer listed.
        QCOMPARE(shown.back(), std::make_pair(int(kDark), false));
    }

    void GuideLinksRunCommandsAndHelp() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        std::filesystem::create_directories(dir / "Guide/PanelRawDev");
        std::ofstream(dir / "Guide/PanelRawDev/index.html") << "<a href='lumivex-cmd:menu:ID_FILE_OPEN'>open</a>";
        std::ofstream(dir / "elsewhere.html") << "<a href='lumivex-cmd:menu:ID_APP_EXIT'>exit</a>";
        CDlgPanelCtrlBase bar("Guide/PanelRawDev");
        bar.SetGuideFolder(QString::fromStdString(dir.string()));
        bar.SetGuide(1);
        QStringList commands;
        connect(&bar, &CDlgPanelCtrlBase::commandRequested, [&](const QString& c) { commands << c; });
        // The browser's signal is sent by hand, which runs the link handler without finding the
        // link on the page and clicking it.
        emit bar.GuideBrowser()->anchorClicked(QUrl("lumivex-cmd:menu:ID_FILE_OPEN"));
        // The scheme is cut off and the rest passed on as it stands.
        QCOMPARE(commands, QStringList{"menu:ID_FILE_OPEN"});
        // A page outside the guide folder runs nothing.
        bar.GuideBrowser()->setSource(QUrl::fromLocalFile(QString::fromStdString((dir / "elsewhere.html").string())));
        emit bar.GuideBrowser()->anchorClicked(QUrl("lumivex-cmd:menu:ID_APP_EXIT"));
        // Still the one command from before. The page that holds the link decides, not the link
        // itself: both links have the same form.
        QCOMPARE(commands.size(), 1);

        // The pages next to the program: every command link names a menu
        // command, and the host's bars show them and pass help on.
        QMainWindow window;
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        CPanelWnd host(central);
        QVERIFY(host.Create(Manager(), "/tmp"));
        int help = 0;
        QStringList hostCommands;
        connect(&host, &CPanelWnd::helpRequested, [&] { ++help; });
        connect(&host, &CPanelWnd::commandRequested, [&](const QString& c) { hostCommands << c; });
        // Both panels have their own guide page, and each is checked link by link.
        for (CPanelFrameBase* frame : {host.RawDevFrame(), host.ProcFrame()}) {
            frame->Ctrl()->SetGuide(1);
            QTextBrowser* page = frame->Ctrl()->GuideBrowser();
            QVERIFY(page->source().isLocalFile());
            const QString html = page->toHtml();
            // Captures what follows the scheme up to the closing quote, of either kind, since
            // toHtml writes the page anew and may quote it differently from the source.
            QRegularExpression link("lumivex-cmd:([^\"']+)");
            int links = 0;
            for (auto m = link.globalMatch(html); m.hasNext(); ++links) {
                const QString command = m.next().captured(1);
                QVERIFY2(command.startsWith("menu:"), qPrintable(command));
                // mid(5) drops the "menu:" in front: "menu:ID_PANEL_PROC" is looked up as
                // "ID_PANEL_PROC". A result of 0 means an unknown command, and the message then
                // names the link.
                QVERIFY2(lumivex::FindMenuCommand(command.mid(5).toStdString()) != 0, qPrintable(command));
                emit page->anchorClicked(QUrl("lumivex-cmd:" + command));
            }
            // A page without links would pass the loop above without a single check.
            QVERIFY(links > 0);
            QTest::mouseClick(frame->Ctrl()->findChild<QPushButton*>("PanelHelp"), Qt::LeftButton);
        }
        // One click in each of the two panels, both passed on by the host.
        QCOMPARE(help, 2);
        QVERIFY(hostCommands.contains("menu:ID_PANEL_PROC"));
        QCOMPARE(CDlgPanelCtrlBase::kHelpCommand, 57670);
    }

    void FrameReadsItsImageFromAFile() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        const std::string file = (dir / "small.fits").string();
        WriteFits(file);
        CPanelFrameBase frame(Manager(), "", false, new CDlgPanelCtrlBase("Guide/PanelProc"));
        frame.resize(800, 600);
        // The path overload reads the file itself and keeps the image, so unlike the overload for
        // a ready image it leaves the caller nothing to hold.
        QVERIFY(frame.SetInImage(file, true, true));
        QVERIFY(frame.SourceImage());
        QCOMPARE(frame.SourceImage()->GetWidth(), 8);
        // 3 + 10 * 2 = 23: rows and bytes are read in the right order. Turned upside down, the
        // same place would give 33, and swapped bytes a far larger number.
        QCOMPARE(frame.SourceImage()->GetPixelGrayRaw(3, 2, 0), 23.0);
        QCOMPARE(frame.ProcessedBitmap()->GetHeight(), 6);
        QVERIFY(!frame.SetInImage((dir / "missing.fits").string(), true, true));
        // A failed load also drops the image that was there, so the frame doesn't go on showing a
        // picture that doesn't belong to the path asked for.
        QVERIFY(!frame.SourceImage() && !frame.SourceBitmap());
        // The close button resets the bar's run point.
        frame.Ctrl()->SetRunPointSection("PanelProcTest");
        // Starts from a value other than -1, so the check after the click shows that the button
        // wrote the registry.
        QVERIFY(CRegistry::Write("PanelProcTest", "RunPoint", 3, CRegistry::TYPE_INT));
        QTest::mouseClick(frame.Ctrl()->CloseButton(), Qt::LeftButton);
        std::string stored;
        CRegistry::Read("PanelProcTest", "RunPoint", std::string(), stored);
        // Read back as text: the number is stored as -1, the value for no run point.
        QCOMPARE(stored, std::string("-1"));
    }

    // The bar's two buttons outside its layout: the open button asks about
    // a modified result first and loads the first chosen file through the
    // host; the menu button asks for the program's menu under itself.
    void ProcBarOpensAFileAndAsksForTheMenu() {
        QTemporaryDir tmp;
        const std::string file = (std::filesystem::path(tmp.path().toStdString()) / "small.fits").string();
        WriteFits(file);
        // Each row gives the state and the user's replies, then what is expected. An unmodified
        // result needs no question, so its answer of 0 goes unused.
        const struct {
            bool modified;
            int answer;  // the save question's: 7 no, 2 cancel
            bool chosen;
            bool asked, loaded;
        } cases[] = {
            {false, 0, true, false, true},
            {false, 0, false, false, false},
            {true, 7, true, true, true},
            {true, 2, true, true, false},
        };
        // A new host for each case, since a loaded file or a set flag would carry over into the
        // next one.
        for (const auto& c : cases) {
            QWidget central;
            central.resize(1000, 700);
            central.show();
            CPanelWnd host(&central);
            QVERIFY(host.Create(Manager(), "/tmp"));
            host.OnPanelChange(kProcPanel, nullptr);
            host.show();
            auto* proc = qobject_cast<CPanelProcFrame*>(host.ProcFrame());
            QVERIFY(proc);
            QVERIFY(static_cast<CPanelFrameBase*>(proc)->SetInImage(file, true, true));
            // Kept to compare the address alone. The same file is loaded again, so the content
            // couldn't tell a reload from an image left in place.
            const CZylImage* before = proc->SourceImage();
            proc->Model().SetModified(c.modified);
            int asked = 0, chooser = 0;
            proc->askSave = [&](const QString&) { return ++asked, c.answer; };
            // Two files are offered and the second doesn't exist. The frame has to take the first
            // and leave the other alone; an empty list stands for a cancelled dialog.
            proc->chooseFiles = [&] {
                ++chooser;
                return c.chosen ? std::vector<std::string>{file, "/elsewhere/other.fits"} : std::vector<std::string>{};
            };
            auto* open = qobject_cast<QPushButton*>(proc->ProcCtrl()->Control(2266));
            // The button is hidden but enabled. QPushButton::click() works on a hidden button but
            // does nothing on a disabled one.
            QVERIFY(open && open->isEnabled() && open->isHidden());
            open->click();
            QCOMPARE(asked, c.asked ? 1 : 0);
            // The save question comes first. When it is cancelled with 2, the file dialog doesn't
            // open at all.
            QCOMPARE(chooser, c.answer == 2 ? 0 : 1);
            QCOMPARE(proc->SourceImage() != before, c.loaded);
            // Holds in each case, loaded or not: the image left in place came from the same file.
            QCOMPARE(proc->SourceImage()->GetPixelGrayRaw(3, 2, 0), 23.0);

            QPoint at;
            proc->showMenu = [&](QPoint p) { at = p; };
            auto* menu = qobject_cast<QPushButton*>(proc->ProcCtrl()->Control(2271));
            QVERIFY(menu && menu->isEnabled() && menu->isHidden());
            menu->click();
            // The lower left corner of the button in screen coordinates, where a popup menu opens
            // right below it.
            QCOMPARE(at, menu->mapToGlobal(QPoint(0, menu->height())));
        }
    }

    void RawDevFilePanesCaptionsAndCounts() {
        CPanelRawDevFile files(Manager());
        std::vector<int> codes;
        // Records the code and answers false, as a frame would that handled nothing.
        files.proc = [&](int code, void*, void*) { return codes.push_back(code), false; };
        files.SetPaneCount(5);
        files.resize(1500, 300);
        files.show();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        // Five is the largest number of panes, so there are no more to add.
        QVERIFY(!files.MoreButton()->isEnabled());
        QVERIFY(files.FewerButton()->isEnabled());
        QCOMPARE(files.Band(0)->text(), QString::fromUtf8("ライト ( 0 / 0 )"));
        // Variant 0 is the longest caption, used while each pane has room for it. Higher numbers
        // stand for shorter texts.
        QCOMPARE(files.Rects().libraryVariant, 0);
        QCOMPARE(files.LibraryControl(2)->text(), QString::fromUtf8("フラットライブラリから参照"));
        // Light frames have no library, so pane 0 has no such control and the answer is null. Code
        // that loops over the panes has to start at 1.
        QVERIFY(!files.LibraryControl(0));
        // Without a user-data folder the library controls are disabled.
        QVERIFY(!files.LibraryControl(1)->isEnabled());
        files.SetUserFolder("/tmp/");
        QVERIFY(files.LibraryControl(1)->isEnabled());
        // The dark pane's library box: list disabled, no files counted.
        auto* darkLibrary = qobject_cast<QCheckBox*>(files.LibraryControl(1));
        QVERIFY(darkLibrary);
        // Ticking the box sends the dark frames' source to the library, and the files in the list
        // no longer count.
        darkLibrary->setChecked(true);
        QVERIFY(!files.List(1)->isEnabled());
        QCOMPARE(files.Band(1)->text(), QString::fromUtf8("ダーク ( ライブラリ使用 )"));
        QCOMPARE(files.GetFileCount(1, false), 0);
        // -1 marks a pane that doesn't exist, as opposed to 0 for a pane without files in use.
        QCOMPARE(files.GetFileCount(7, false), -1);
        // A narrow panel: every library caption down to "ライブラリ".
        files.resize(420, 300);
        QApplication::processEvents();
        // Five panes in 420 pixels leave 84 or less for each, so the shortest caption is chosen.
        QCOMPARE(files.Rects().libraryVariant, 3);
        for (int t : {1, 2, 3, 4}) QCOMPARE(files.LibraryControl(t)->text(), QString::fromUtf8("ライブラリ"));
        QVERIFY(std::count(codes.begin(), codes.end(), 11) > 0);  // relayouts refresh the tool buttons
        // Three panes: the others hidden, both buttons enabled.
        QTest::mouseClick(files.FewerButton(), Qt::LeftButton);
        QTest::mouseClick(files.FewerButton(), Qt::LeftButton);
        QCOMPARE(files.PaneCount(), 3);
        QVERIFY(files.List(2)->isVisible() && !files.List(3)->isVisible() && !files.LibraryControl(4)->isVisible());
        QVERIFY(files.MoreButton()->isEnabled());
        // The three panes left share the full width: the third one ends at the panel's edge. This
        // rectangle's right is exclusive, so it is 420 and not 419 as a QRect would say.
        QCOMPARE(files.Rects().list[2].right, 420);
        // The folder button opens the processing-output folder.
        std::string opened;
        files.openFolder = [&](const std::string& f) { opened = f; };
        QTest::mouseClick(files.FolderButton(), Qt::LeftButton);
        QCOMPARE(opened, CEnvironment::GetCompositDir());
    }

    void RawDevFilePanesAddRemoveAndRestore() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        for (const char* n : {"l1.fits", "l2.fits", "d1.fits", "f1.fits", "fd1.fits"}) WriteFits((dir / n).string());
        auto path = [&](const char* n) { return (dir / n).string(); };
        std::vector<std::string> bad;
        // These files are never written, so adding them has to fail.
        for (int i = 0; i < 5; ++i) bad.push_back(path(("bad" + std::to_string(i) + ".xyz").c_str()));
        {
            CPanelRawDevFile files(Manager());
            files.show();
            QVERIFY(QTest::qWaitForWindowExposed(&files));  // restores the (empty) lists
            std::vector<int> codes;
            std::vector<std::string> removed;
            // Plays the frame and notes the codes in order. With code 4 the second argument points
            // to the path of the file removed.
            files.proc = [&](int code, void* first, void* second) {
                codes.push_back(code);
                if (code == 4) removed.push_back(*static_cast<std::string*>(second));
                (void)first;
                return false;
            };
            // A flat dark while no flat is listed keeps the processed lights.
            QVERIFY(files.AddFile(3, path("fd1.fits"), true));
            // Code 14, which discards the processed lights, is missing here: with no flat listed,
            // a flat dark has nothing to act on.
            QCOMPARE(codes, (std::vector<int>{2, 3}));
            codes.clear();
            QVERIFY(files.AddFile(1, path("d1.fits"), true));
            // A dark frame goes into each developed light, so 14 comes between the two other
            // codes.
            QCOMPARE(codes, (std::vector<int>{2, 14, 3}));
            QVERIFY(files.AddFile(2, path("f1.fits"), true));
            codes.clear();
            QVERIFY(files.AddFile(3, path("fd1.fits"), true));  // listed already: notified again
            // The same call as the first one, but a flat is listed by now, and 14 is sent. The
            // result depends on the other lists and not on whether the file is new.
            QCOMPARE(codes, (std::vector<int>{2, 14, 3}));
            QCOMPARE(files.List(3)->Model().GetCount(), 1);
            QVERIFY(files.AddFile(0, path("l2.fits"), false));
            QVERIFY(files.AddFile(0, path("l1.fits"), true));
            // Panes run from 0 to 4.
            QVERIFY(!files.AddFile(5, path("l1.fits"), true));
            // Counts the checked files alone: l1 was added checked and l2 unchecked, which the
            // caption shows as 1 of 2.
            QCOMPARE(files.GetFileCount(0, true), 1);
            QCOMPARE(files.Band(0)->text(), QString::fromUtf8("ライト ( 1 / 2 )"));
            // Thumbnails wait in the queue, none made yet.
            QCOMPARE(files.Group().Queue().Size(), std::size_t(6));
            // No timer tick has been served since the files were added. The six queue entries are
            // the five different files and a second entry for fd1, which was added twice.
            QVERIFY(!files.List(0)->Model().Item(0).HasBitmap());
            // A drop-like batch with five unreadable files: three full paths, then "...".
            std::string message;
            files.report = [&](const std::string& m) { message = m; };
            files.AddFiles(0, bad, true);
            // Five files failed, but the message names three and ends with dots, so a large drop
            // can't grow it beyond the screen.
            QCOMPARE(message,
                     "画像ファイルが読み込めません：\r\n" + bad[0] + "\r\n" + bad[1] + "\r\n" + bad[2] + "\r\n...");
            // The add button's files are named without their folder.
            files.chooseFiles = [&](int) { return std::vector<std::string>{bad[0]}; };
            QTest::mouseClick(files.AddButton(0), Qt::LeftButton);
            QCOMPARE(message, std::string("画像ファイルが読み込めません：\r\nbad0.xyz"));
            // Removing a dark: the processed lights go, the frame drops the file.
            codes.clear();
            files.List(1)->selectionModel()->select(files.List(1)->ItemModel().index(0),
                                                    QItemSelectionModel::ClearAndSelect);
            // Goes through the group, as the list's own Delete key does, so that the notices to
            // the frame are sent as well.
            files.Group().RemoveSelectedFiles(1);
            QCOMPARE(removed, std::vector<std::string>{path("d1.fits")});
            QVERIFY(std::count(codes.begin(), codes.end(), 14) == 1);
            // -1 sorts by name in descending order. It is set last, to be stored with the lists
            // when the panel is destroyed.
            files.List(0)->Model().SetSortOrder(-1);
            // codes and removed were declared after files and are destroyed before it. With the
            // callback still set, a notice sent by the destructor would write to vectors that no
            // longer exist.
            files.proc = {};
        }
        // Destroyed: the lists are stored; a new area restores them (a file
        // gone meanwhile is skipped).
        std::filesystem::remove(dir / "fd1.fits");
        CPanelRawDevFile again(Manager());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The sort order comes back with the lists, without a call to set it.
        QCOMPARE(again.List(0)->Model().GetSortOrder(), -1);
        // Entries come back under the stored descending order.
        QCOMPARE(Names(*again.List(0)), (std::vector<std::string>{"l2.fits", "l1.fits"}));
        QCOMPARE(again.List(0)->Model().Item(0).checked, false);
        // The check belongs to the file and not to the row: l1 was added checked, and it is still
        // checked now that it stands second.
        QCOMPARE(again.List(0)->Model().Item(1).checked, true);
        // d1 was removed before the lists were stored, and so it doesn't return.
        QCOMPARE(again.List(1)->Model().GetCount(), 0);
        QCOMPARE(again.List(2)->Model().GetCount(), 1);
        // fd1 was stored, but its file is gone.
        QCOMPARE(again.List(3)->Model().GetCount(), 0);
        // The queue then makes the thumbnails one per tick.
        again.Group().ProcessQueue();
        // Either item may be first in the queue, so one thumbnail on either of them is enough.
        QVERIFY(again.List(0)->Model().Item(0).HasBitmap() || again.List(0)->Model().Item(1).HasBitmap());
    }

    void RawDevFrameRunsAndKeepsItsRecords() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        std::filesystem::create_directories(dir / "out");
        // Frames that lie on each other: no alignment.
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_PosAlign", 0, CRegistry::TYPE_INT));
        CPanelRawDevFrame frame(Manager(), new CDlgPanelCtrlBase("Guide/PanelRawDev"));
        // Folders are passed with a slash at the end, here and in compositFolder.
        QVERIFY(frame.SetDataFolder((dir / "data").string() + "/"));
        frame.compositFolder = [&] { return (dir / "out").string() + "/"; };
        std::vector<std::string> told;
        frame.inform = [&](const std::string& t) { told.push_back(t); };
        // Answers each question with yes, so that no dialog waits for a user during the run.
        frame.askYesNo = [](const std::string&) { return true; };
        frame.resize(1200, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        std::vector<std::string> lights;
        for (int i = 0; i < 3; ++i) {
            lights.push_back((dir / ("L" + std::to_string(i) + ".fits")).string());
            WriteFits(lights.back());
        }
        // Nothing checked yet: the run stops with the light list's message.
        QCOMPARE(frame.RawDevRun(false).result, 0);
        // The frame told the user once why the run returned 0. The message goes through inform, so
        // the test sees no dialog.
        QCOMPARE(told.size(), std::size_t(1));
        frame.AddFile(lights);
        QCOMPARE(frame.LightList()->Model().GetCount(), 3);
        // Files were added that have no developed version yet. The run below clears this state.
        QVERIFY(frame.DevelopPending());
        const RunOutcome run = frame.RawDevRun(false);
        QCOMPARE(run.result, 1);
        QCOMPARE(run.ok, 3);
        // On failure the summary is printed, which tells more than the empty check would.
        QVERIFY2(run.error.empty(), run.summary.c_str());
        QCOMPARE(frame.Results().size(), std::size_t(1));
        QVERIFY(std::filesystem::exists(frame.Results()[0].first));
        QVERIFY(frame.ProgressCalls() > 0);  // the engine's progress reached the frame
        QVERIFY(!frame.DevelopPending());
        // The frame has to be usable again once the run is over.
        QVERIFY(frame.isEnabled());
        // The developed record of a light, found by its path.
        CRawDevImgInfo record;
        // A copy that isn't const, because Proc takes its arguments as plain untyped pointers.
        std::string path = lights[1];
        QVERIFY(frame.Proc(9, &path, &record));
        const std::string developed = record.strOutPath;
        QVERIFY(std::filesystem::exists(developed));
        // rfind with position 0 tests the start of the name. The dot of the source's name becomes
        // an underscore, L1.fits to L1_fits, so sources that differ by extension alone keep
        // separate results.
        QCOMPARE(std::filesystem::path(developed).filename().string().rfind("L1_fits", 0), std::size_t(0));
        // Removing that light takes its developed file and record along.
        frame.LightList()->selectionModel()->select(frame.LightList()->ItemModel().index(1),
                                                    QItemSelectionModel::ClearAndSelect);
        frame.Files()->RemoveSelectedFiles(kLight);
        QVERIFY(!std::filesystem::exists(developed));
        QVERIFY(!frame.Proc(9, &path, &record));
        // Three lights were developed and one was removed with its file; the engine's own count
        // has to follow the list.
        QCOMPARE(frame.Engine().GetCount(0), std::int64_t(2));
        // A check change in the flat list discards the developed lights.
        int flat = kFlat;
        // Code 8 reports a changed check and its argument names the list. Flats go into each
        // developed light, so none of the two left can be kept.
        QVERIFY(frame.Proc(8, &flat, nullptr));
        QCOMPARE(frame.Engine().GetCount(0), std::int64_t(0));
        QVERIFY(frame.DevelopPending());
        (void)CRegistry::DeleteValue(RawDevSettings::kSection, "RawDevComposit_PosAlign");
    }

    void SolverWaitServesEventsAndCancels() {
        // A queued event runs during the wait and ends it.
        bool done = false;
        QTimer::singleShot(0, [&] { done = true; });
        // The first callback says whether to go on waiting, the second stops the worker, and the
        // third argument points to the cancel flag. True means that the wait ended by itself; the
        // stop callback may be empty and the flag null.
        QVERIFY(WaitServingEvents([&] { return !done; }, {}, nullptr));
        QVERIFY(done);
        // A cancel from a queued event stops the worker once.
        bool cancel = false, running = true;
        int stops = 0;
        QTimer::singleShot(0, [&] { cancel = true; });
        // Stopping sets running to false, which ends the wait. The result is false although the
        // worker has finished, so that the caller can tell a cancel from an end.
        QVERIFY(!WaitServingEvents([&] { return running; }, [&] { ++stops, running = false; }, &cancel));
        QCOMPARE(stops, 1);
        // Nothing to wait for: no loop at all.
        QVERIFY(WaitServingEvents([] { return false; }, {}, nullptr));
    }

    void MetcalfSolvesTheMiddleReference() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        std::filesystem::create_directories(dir / "out");
        QVERIFY(CRegistry::Write(RawDevSettings::kSection, "RawDevComposit_PosAlign", 0, CRegistry::TYPE_INT));
        CPanelRawDevFrame frame(Manager(), new CDlgPanelCtrlBase("Guide/PanelRawDev"));
        QVERIFY(frame.SetDataFolder((dir / "data").string() + "/"));
        frame.compositFolder = [&] { return (dir / "out").string() + "/"; };
        std::vector<std::string> warned;
        frame.warn = [&](const std::string& t) { warned.push_back(t); };
        int questions = 0;
        // Counted as well as answered, because the test later expects a run without any question.
        frame.askYesNo = [&](const std::string&) { return ++questions, true; };
        frame.inform = [](const std::string&) {};
        // No checked light.
        QCOMPARE(frame.MetcalfMatching(), 0);
        // With nothing checked the call stops at once, before a solver is asked for.
        QCOMPARE(warned.back(), std::string("処理すべきファイルがありません。"));
        // Three lights without times of their own: the engine's developed
        // frames carry the file dates in their headers.
        std::vector<std::string> lights;
        for (int i = 0; i < 3; ++i) {
            lights.push_back((dir / ("M" + std::to_string(i) + ".fits")).string());
            WriteFits(lights.back());
            // The three frames lie 0, 1 and 10 hours from now, so M1 is the middle one by order,
            // and also the nearest to the middle of the time span at 5 hours.
            std::filesystem::last_write_time(
                lights.back(), std::filesystem::file_time_type::clock::now() + std::chrono::hours(i == 2 ? 10 : i));
        }
        frame.AddFile(lights);
        QCOMPARE(frame.RawDevRun(true).result, 1);  // developed, not stacked
        // Both live outside the solver, which the panel deletes before the call returns.
        bool released = false, eventRan = false;
        // The panel gets the solver through this factory and owns it from then on. The pointers
        // are set before it is handed over, as the test can't reach it afterwards.
        frame.makeSolver = [&]() -> std::unique_ptr<CAstrometryInterface> {
            auto s = std::make_unique<FakeSolver>();
            s->released = &released;
            s->eventRanWhenReleased = &eventRan;
            return s;
        };
        CPrcShift shift;
        shift.m_nShiftType = 1;  // the motion entered
        // Set to 1 so that the 0 expected below shows a change and not just a default.
        shift.m_nImageFlip = 1;
        // Saved before the call: the panel reads the settings from the store and doesn't see this
        // object.
        shift.Save();
        CPrcOptics before;
        // Just a value to compare with. The fixed pixel scale of the solver leads to another focal
        // length.
        const double focal = before.GetFocLen();
        // Set back to count the questions of the matching alone, without those of the development
        // run.
        questions = 0;
        QCOMPARE(frame.MetcalfMatching(), 1);
        QCOMPARE(questions, 0);
        QVERIFY(released);
        QVERIFY(eventRan);  // the wait served the queued event
        // A new object loads the stored settings; shift still holds the values from before the
        // call.
        CPrcShift after;
        QCOMPARE(after.m_dImageAngle, 30.0);
        // The solver's result replaced the flip entered by the user.
        QCOMPARE(after.m_nImageFlip, 0);
        QVERIFY(CPrcOptics().GetFocLen() != focal);
        // A solver that finds no solution: the user is told.
        frame.makeSolver = [&]() -> std::unique_ptr<CAstrometryInterface> {
            // The two report pointers stay null, so released and eventRan keep their values from
            // the first run.
            auto s = std::make_unique<FakeSolver>();
            s->matched = false;
            return s;
        };
        QCOMPARE(frame.MetcalfMatching(), 0);
        QCOMPARE(warned.back(), std::string("画像マッチングに失敗しました。"));
        (void)CRegistry::DeleteValue(RawDevSettings::kSection, "RawDevComposit_PosAlign");
    }

    void ResultListMenu() {
        CRawDevResultListBox list;
        std::vector<int> deleted;
        list.deleteResults = [&](int i) { deleted.push_back(i); };
        // The enabled states in menu order: delete one, then delete all. The menu is built anew
        // for each look, since its states are fixed when it is made.
        auto states = [&] {
            std::unique_ptr<QMenu> menu(list.BuildMenu(nullptr));
            std::vector<bool> out;
            for (QAction* a : menu->actions()) out.push_back(a->isEnabled());
            return out;
        };
        // Empty: both disabled; choosing nothing changes nothing.
        QCOMPARE(states(), (std::vector<bool>{false, false}));
        list.RunMenuCommand(kResultDeleteAll);
        // The command checks the list itself and doesn't rely on the menu entry being disabled.
        QVERIFY(deleted.empty());
        list.addItem("001 ： 枚数003");
        list.addItem("002 ： 枚数002");
        // There are results but no current row, so deleting all is possible and deleting one
        // isn't.
        QCOMPARE(states(), (std::vector<bool>{false, true}));
        list.setCurrentRow(1);
        QCOMPARE(states(), (std::vector<bool>{true, true}));
        list.RunMenuCommand(kResultDelete);
        list.RunMenuCommand(kResultDeleteAll);
        // The row number for a single result, -1 for all of them. The list itself removes nothing
        // and leaves that to the callback.
        QCOMPARE(deleted, (std::vector<int>{1, -1}));
    }

    void GuideToggle() {
        QTemporaryDir tmp;
        const std::filesystem::path dir = tmp.path().toStdString();
        std::filesystem::create_directories(dir / "Guide/PanelProc");
        std::ofstream(dir / "Guide/PanelProc/index.html") << "<html><body><p>Processing guide</p></body></html>";
        CDlgPanelCtrlBase bar("Guide/PanelProc");
        bar.resize(300, 600);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(!bar.GuideBrowser()->isVisible());
        // Set before the guide is opened, so that the page comes from the temporary folder and not
        // from the one next to the program.
        bar.SetGuideFolder(QString::fromStdString(dir.string()));
        QTest::mouseClick(bar.GuideButton(), Qt::LeftButton);
        QCOMPARE(bar.Guide(), 1);
        QVERIFY(bar.GuideBrowser()->isVisible());
        // The page is compared as plain text, since a browser that is visible could still be
        // empty.
        QVERIFY(bar.GuideBrowser()->toPlainText().contains("Processing guide"));
        QTest::mouseClick(bar.GuideButton(), Qt::LeftButton);
        QCOMPARE(bar.Guide(), 0);
        QVERIFY(!bar.GuideBrowser()->isVisible());
        // The picture is painted scaled in the bottom-right corner.
        QPixmap red(100, 50);
        red.fill(Qt::red);
        // The picture is 100 x 50 and of one colour, so scaling can't change the colour sampled
        // below.
        bar.SetPicture(red);
        const QRect r = bar.PictureRect();
        // The last column of the bar is width - 1, so a right edge at width - 5 leaves four pixels
        // free.
        QCOMPARE(r.right(), bar.width() - 5);
        const QImage shot = bar.grab().toImage();
        QCOMPARE(shot.pixelColor(r.center()), QColor(Qt::red));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so its generated code
// has to be included at the end of this file; without it the program doesn't link.
int main(int argc, char** argv) { return lumivex::test::RunQtTests<PanelsQtTests>(argc, argv, "qorpnl-qt"); }

#include "test_qt_panels.moc"
