// The main window on the offscreen platform: menus, tool bars against their
// tables, the side bar, the layout across restarts, the status panes, the
// dark look as painted, the composite folder at close and the endpoint.
#include "qordcm/qt/ResizableDlgBar.h"
#include "lumivex/qt/MainFrame.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/Services.h"
#include "qorreg/Registry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <QTest>

#include "QtTestMain.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

using namespace lumivex;
namespace fs = std::filesystem;

namespace {

// The buttons of each tool-bar resource, 0 for a separator.
const std::map<int, std::vector<int>> kExpectedBars = {
    {1106,
     {57601, 0,     23402, 23403, 0,     23019, 0,     57603, 57604, 0,     23033, 23049, 0,     22821, 0,     22771,
      22857, 23011, 23025, 23073, 22869, 0,     22792, 23027, 22795, 23089, 0,     22777, 23079, 22806, 22843, 0,
      22779, 23007, 22808, 0,     23004, 23028, 22990, 23006, 0,     57602, 23017, 57609, 57606, 22993, 0,     57634,
      22999, 57637, 0,     23020, 22931, 22932, 0,     23029, 24030, 24016, 24024, 22842, 22923, 0,     22859, 22864,
      22865, 0,     22844, 23308, 23099, 22915, 24029, 23313, 23012, 0,     22839, 22840, 23037, 23042, 23038, 23039,
      23041, 23087, 23043, 23044, 23045, 0,     23305, 23100, 24028, 23026, 23311, 23013, 23091, 22989, 0,     22936,
      0,     23074, 23075, 24027, 24031, 22911, 0,     22997, 22913, 22862, 22897, 23098, 23014, 24010, 24019, 0,
      57650, 57652, 57651, 22772, 22773, 0,     23031, 23304, 57664}},
    {1107, {57601, 0, 23402, 23403, 0, 23019, 0, 57603, 57604, 22867, 0, 22791, 57607, 0, 57643, 0, 23033, 0, 57600}},
    {1108, {23036, 23035, 23093, 22949, 22952, 22951, 23080, 23092, 23105, 23102, 22970,
            22971, 22972, 22973, 22960, 22968, 22961, 23000, 22962, 22963, 22826, 22825}},
    {1109, {23076, 0,     22813, 0,     22793, 22796, 0,     22798, 22799, 0, 22831, 22829,
            22830, 22797, 0,     22801, 22802, 0,     23025, 0,     22827, 0, 22821}},
    {1110, {22808, 22804, 0, 22777, 0, 22807, 22806, 22843, 0, 22810}},
    {1111, {22771, 0, 22832, 22887, 0, 22833}},
    {1112, {22775, 0, 22792, 22858, 0, 22795}},
    {1113, {23001, 22779, 23007, 0, 23004, 22990, 23006, 0, 23028, 0, 22910, 0, 23002, 0, 22860, 22869}},
};

// Drops the alpha byte so that pixels compare with plain RGB literals: an opaque 0xFF282828
// becomes 0x282828. A value made with qRgb() carries alpha too and needs the same mask.
QRgb PixelAt(const QImage& img, QPoint p) { return img.pixel(p) & 0xFFFFFF; }

// Puts a menu into a comparable list: 0 for a separator, -1 for an entry that opens a submenu,
// otherwise the command id held in the action's data.
std::vector<int> MenuIds(QMenu* m) {
    std::vector<int> ids;
    for (QAction* a : m->actions()) ids.push_back(a->isSeparator() ? 0 : a->menu() ? -1 : a->data().toInt());
    return ids;
}

}  // namespace

// Each test makes its own frames after init() has emptied the registry sections. Within one test
// the registry persists, so closing a frame and making another in a new block plays a restart of
// the program.
class QtMainFrame : public QObject {
    Q_OBJECT
private:
    // Returns null when Create() fails. The QTest macros return without a value and cannot be used
    // here, so the callers check the pointer.
    std::unique_ptr<CMainFrame> MakeFrame() {
        auto f = std::make_unique<CMainFrame>();
        if (!f->Create()) return nullptr;
        f->resize(900, 650);
        return f;
    }

    // The frame shown at 900 x 700 with small children of these titles, in
    // that order (the last one active).
    static bool SmallChildren(CMainFrame& f, std::initializer_list<const char*> titles,
                              std::vector<CChildFrame*>& children) {
        f.resize(900, 700);
        f.show();
        if (!QTest::qWaitForWindowExposed(&f)) return false;
        ChildCaptionInfo info;
        for (const char* title : titles) {
            info.title = title;
            children.push_back(f.AddChildFrame(new QWidget, &info));
            // Much smaller than the client area, so a command that merely moved the windows
            // without resizing them would be noticed by the tests of cascade and tiles.
            children.back()->resize(120, 90);
        }
        return true;
    }

    fs::path Base() const { return fs::path(base_.path().toStdString()); }

    // Both folders live as long as the test object, so files left in them are seen by later tests.
    // data_ takes the user data, base_ the composite folders.
    QTemporaryDir data_;
    QTemporaryDir base_;

private slots:
    void initTestCase() {
        QVERIFY(data_.isValid() && base_.isValid());
        // Has to happen before init() touches the registry for the first time and before a frame
        // looks up its user data folder.
        setenv("XDG_DATA_HOME", data_.path().toUtf8().constData(), 1);
    }

    void init() {
        // Clears what an earlier test stored. Without "General" there is no start count and no
        // colour scheme, so a test begins as a first start in the dark scheme unless it writes
        // otherwise.
        for (const char* k : {"General", "ControlBar", "DlgBar", "Dialog", "Exchange", "Color"})
            (void)CRegistry::RemoveRegKey(k);
        // Must follow the loop, which removes the whole "General" section.
        QVERIFY(CRegistry::Write("General", "CompositBaseDir", Base().string()) == 1);
        // Fixes the answer to "not held", so the layout tests do not depend on the real keyboard.
        CMainFrame::SetShiftKeyProbe([] { return false; });
        // The hooks outlive a test, and those set below capture locals of their test by reference.
        // Emptying them here keeps a later frame from calling into variables that are gone.
        CMainFrame::SetFolderChooser({});
        SetMessageHandler({});
    }

    void userDataFolderAndMenuBar() {
        auto f = MakeFrame();
        QVERIFY(f);
        const fs::path user = fs::path(data_.path().toStdString()) / "Orlenwick" / "lumivex10";
        // Appending an empty element adds a trailing separator, and fs::path tells "a/b/" from
        // "a/b", so this also checks that the folder is returned with its separator.
        QCOMPARE(f->UserDataFolder(), user / "");
        for (const char* sub : {"WorkFlow", "AutoStretchFilterLibrary", "Python"})
            QVERIFY(fs::is_directory(user / sub));

        const QStringList expected = {"ファイル(&F)", "編集(&E)",       "設定(&S)",     "画像(&I)",     "合成(&G)",
                                      "階調(&O)",     "範囲選択(&C)",   "フィルタ(&L)", "画像復元(&R)", "バッチ(&B)",
                                      "ツール(&T)",   "ウィンドウ(&W)", "ヘルプ(&H)"};
        QStringList titles;
        for (QAction* a : f->menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, expected);
        QMenu* file = f->MenuPopup("ファイル(&F)");
        QVERIFY(file);
        QCOMPARE(file->actions().front()->data().toInt(), 57600);
        QCOMPARE(file->actions().front()->text(), QString("新規作成(&N)..."));
        QCOMPARE(file->actions().front()->shortcut(), QKeySequence("Ctrl+N"));
        QCOMPARE(MenuIds(f->MenuPopup("画像復元(&R)")), (std::vector<int>{23002, 22936}));
        // This title is not among those of the menu bar, so MenuPopup() has to find popups nested
        // below the top level as well.
        QMenu* rotate = f->MenuPopup("画像回転(&O)");
        QVERIFY(rotate);
        QCOMPARE(MenuIds(rotate), (std::vector<int>{22831, 22829, 22830, 22797}));
        // One action per command, shared by menu and bars; no handler: disabled.
        QCOMPARE(f->CommandAction(57601), file->actions()[1]);
        QVERIFY(!f->CommandAction(57601)->isEnabled());
        QVERIFY(!f->CommandAction(22771)->isEnabled());
        // Enabled without any handler set by the test: the frame serves this command, the side
        // bar's toggle, itself.
        QVERIFY(f->CommandAction(23049)->isEnabled());
        QVERIFY(!f->CommandAction(57601)->icon().isNull());
        bool ran = false;
        // Setting a handler is what enables the action; trigger() on a disabled one would not run
        // anything.
        f->SetCommandHandler(57601, [&] { ran = true; });
        QVERIFY(f->CommandAction(57601)->isEnabled());
        f->CommandAction(57601)->trigger();
        QVERIFY(ran);
    }

    void windowListBeyondNineChildren() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        for (int i = 1; i <= 11; ++i) {
            auto* view = new QWidget;
            view->setWindowTitle(QString("New%1.fts").arg(i));
            // With a null info the child takes its caption from the view's window title, which is
            // how the names reach the window list.
            f->AddChildFrame(view, nullptr);
        }
        // The list comes in creation order, so windows[i] is the child named New(i+1).fts and
        // windows[3] is New4.fts.
        const auto windows = f->MdiArea()->subWindowList();
        QCOMPARE(windows.size(), 11);
        f->MdiArea()->setActiveSubWindow(windows[3]);
        f->FillWindowMenu();
        f->FillWindowMenu();  // rebuilt, not appended
        QMenu* w = f->MenuPopup("ウィンドウ(&W)");
        QStringList list;
        QAction* checked = nullptr;
        for (QAction* a : w->actions()) {
            const int id = a->data().toInt();
            // The Window menu also holds fixed commands. The id range picks out the entries made
            // for children and the "More windows" one, which has the last id.
            if (id >= kFirstMdiChildId && id <= kMoreWindowsId) {
                list << a->text();
                if (a->isChecked()) checked = a;
            }
        }
        // Eleven children give nine numbered entries and one for the rest. A second fill that
        // appended would give twenty.
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.front(), QString("&1 New1.fts"));
        QCOMPARE(list[8], QString("&9 New9.fts"));
        QCOMPARE(list.back(), QString("&More windows..."));
        QVERIFY(checked);
        QCOMPARE(checked->text(), QString("&4 New4.fts"));
        // Choosing an entry activates its child.
        for (QAction* a : w->actions())
            if (a->data().toInt() == kFirstMdiChildId + 6) emit w->triggered(a);
        // Offset 6 from the first child id is the seventh entry, thus windows[6]. The test emits
        // the menu's own triggered signal, so the choice is handled at the menu and needs no
        // handler on the action.
        QCOMPARE(f->MdiArea()->activeSubWindow(), windows[6]);
    }

    void toolBarsMatchTheirTablesHiddenOnFirstStart() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        // Holds because init() removed the stored count; a layout from an earlier start would make
        // the hidden bars below visible.
        QCOMPARE(f->StartCount(), 0);
        // Keyed by object name, since that identifies a bar independently of its index. The number
        // is the key into kExpectedBars.
        const std::map<std::string, std::pair<int, QString>> classes = {
            {"CBarMain", {1106, "メイン"}}, {"CBarFile", {1107, "ファイル"}},          {"CBarImage", {1109, "画像"}},
            {"CBarTone", {1110, "階調"}},   {"CBarFilter", {1113, "フィルタ/ツール"}}, {"CBarComposit", {1112, "合成"}},
            {"CBarLevel", {1111, "レベル"}}};
        int seen = 0;
        // ToolBar() returns null past the last bar, which ends the loop. The count in seen then
        // catches a missing bar, which the loop alone would not notice.
        for (std::size_t i = 0; f->ToolBar(i); ++i) {
            CQorToolBar* bar = f->ToolBar(i);
            const auto it = classes.find(bar->objectName().toStdString());
            QVERIFY2(it != classes.end(), qPrintable(bar->objectName()));
            QCOMPARE(bar->windowTitle(), it->second.second);
            QCOMPARE(bar->ButtonIds(), kExpectedBars.at(it->second.first));
            QVERIFY2(!bar->isVisible(), qPrintable(bar->objectName()));
            QCOMPARE(f->toolBarArea(bar), Qt::TopToolBarArea);
            // Bar 1111 may be docked at the top or bottom only; the others may go to any side.
            const Qt::ToolBarAreas areas =
                it->second.first == 1111 ? (Qt::TopToolBarArea | Qt::BottomToolBarArea) : Qt::AllToolBarAreas;
            QCOMPARE(bar->allowedAreas(), areas);
            QCOMPARE(bar->iconSize(), QSize(16, 15));
            ++seen;
        }
        QCOMPARE(seen, 7);
        const auto mainIds = f->ToolBar(0)->ButtonIds();
        // Separators are 0 in the list and are left out of the count.
        QCOMPARE(std::count_if(mainIds.begin(), mainIds.end(), [](int id) { return id != 0; }), 98);
        CBarEdit* edit = f->EditBar();
        QVERIFY(edit);
        QCOMPARE(edit->windowTitle(), QString("編集"));
        QCOMPARE(edit->ButtonIds(), kExpectedBars.at(1108));
        QVERIFY(!edit->isVisible());
        // The edit bar is a dock widget that floats from the start and has no dock area allowed,
        // so it cannot be docked by dragging.
        QVERIFY(edit->isFloating());
        QCOMPARE(edit->allowedAreas(), Qt::NoDockWidgetArea);
        // Shown, the bars lie in three rows at the top: main; file, level,
        // tone; image, filter, composite, each row left to right.
        std::map<std::string, CQorToolBar*> byName;
        for (std::size_t i = 0; f->ToolBar(i); ++i) {
            byName[f->ToolBar(i)->objectName().toStdString()] = f->ToolBar(i);
            f->ToolBar(i)->show();
        }
        // The tool bar layout is worked out in the event loop; geometries read before this would
        // still be those of hidden bars.
        QApplication::processEvents();
        const std::vector<std::vector<std::string>> rows = {
            {"CBarMain"}, {"CBarFile", "CBarLevel", "CBarTone"}, {"CBarImage", "CBarFilter", "CBarComposit"}};
        // Rows are recognised by position alone: the same top within a row, a greater top than the
        // row before, and rising left edges. Starting at -1 lets a bar at coordinate 0 pass.
        int lastTop = -1;
        for (const auto& row : rows) {
            const int top = byName[row[0]]->geometry().top();
            QVERIFY2(top > lastTop, row[0].c_str());
            int lastLeft = -1;
            for (const auto& name : row) {
                QCOMPARE(byName[name]->geometry().top(), top);
                QVERIFY2(byName[name]->geometry().left() > lastLeft, name.c_str());
                lastLeft = byName[name]->geometry().left();
            }
            lastTop = top;
        }
        // Hides the bars again so that the toggle below begins unchecked with its bar out of
        // sight.
        for (auto& [name, bar] : byName) bar->hide();
        // The settings menu's toggles show a bar and follow it.
        QAction* toggle = f->CommandAction(22809);
        QVERIFY(toggle->isEnabled() && !toggle->isChecked());
        toggle->trigger();
        QVERIFY(f->ToolBar(1)->isVisible());
        QVERIFY(toggle->isChecked());
    }

    void colourCommandsSetTheChosenColour() {
        auto f = MakeFrame();
        QVERIFY(f);
        struct Case {
            int command;
            QString title;
            // No value stands for a picker that was cancelled.
            std::optional<Colour> answer;
        };
        const Case cases[] = {{22826, "前景色の設定", 0x123456},
                              {22826, "前景色の設定", std::nullopt},
                              {22825, "背景色の設定", 0x0000FF},
                              {22825, "背景色の設定", std::nullopt}};
        for (const Case& c : cases) {
            const bool draw = c.command == 22826;
            // Read anew for each case, so a cancelled case is compared with what the case before
            // it set: the second one starts from and must keep 0x123456.
            const Colour before = draw ? f->GetDrawColor() : f->GetBackColor();
            std::vector<std::pair<Colour, QString>> asked;
            // Replaced in each round because the lambda refers to that round's case and list. It
            // records the start colour and the title it was asked with.
            f->SetColourPicker([&](Colour start, const QString& title) {
                asked.emplace_back(start, title);
                return c.answer;
            });
            QAction* a = f->CommandAction(c.command);
            QVERIFY(a && a->isEnabled());
            a->trigger();
            // One question per command; without this check a second, repeated question would go
            // unnoticed.
            QCOMPARE(asked.size(), std::size_t(1));
            QCOMPARE(asked[0].first, before);
            QCOMPARE(asked[0].second, c.title);
            QCOMPARE(draw ? f->GetDrawColor() : f->GetBackColor(), c.answer.value_or(before));
        }
    }

    void iconSizeFollowsTheConfiguredSize() {
        // Width 16 with height 20 is not used as stored: the size comes out as 16 x 15. The pair
        // 32 and 30 is taken as it is.
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeX", 16, CRegistry::TYPE_INT) == 1);
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeY", 20, CRegistry::TYPE_INT) == 1);
        QCOMPARE(ToolBarIconSize(nullptr), QSize(16, 15));
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeX", 32, CRegistry::TYPE_INT) == 1);
        QVERIFY(CRegistry::Write("General", "ToolbarImageSizeY", 30, CRegistry::TYPE_INT) == 1);
        QCOMPARE(ToolBarIconSize(nullptr), QSize(32, 30));
        // Made after the values are stored, as the bars are expected to have the configured size
        // from creation.
        auto f = MakeFrame();
        QVERIFY(f);
        QCOMPARE(f->ToolBar(0)->iconSize(), QSize(32, 30));
        // Red is transparent in the bars' images.
        const QImage strip = MakeToolBarStrip(ToolBarTable()[0], false);
        QCOMPARE(strip.pixel(0, 0) & 0xFFFFFF, QRgb(0xFF0000));
        // Cuts the first button's cell out of the strip. Its corner, red in the strip, has alpha 0
        // here, while the point (16, 15) in the middle of 32 x 30 belongs to the picture.
        const QImage cell = ToolBarCell(strip, 0, QSize(32, 30));
        QCOMPARE(cell.size(), QSize(32, 30));
        QCOMPARE(qAlpha(cell.pixel(0, 0)), 0);
        QVERIFY(qAlpha(cell.pixel(16, 15)) > 0);
    }

    void swatchesTakeTheColoursWhileEnabled() {
        auto f = MakeFrame();
        QVERIFY(f);
        CBarEdit* edit = f->EditBar();
        // An empty function takes the handler away and so disables the command. Both swatch
        // commands must be off for DrawColorSwatches() to report that it painted nothing.
        f->SetCommandHandler(kDrawColorCommand, {});
        f->SetCommandHandler(kBackColorCommand, {});
        QVERIFY(!edit->DrawColorSwatches());  // both swatch buttons disabled: nothing painted
        // An empty lambda, unlike {}, is a handler and enables the command again. From here on
        // SetDrawColor() has a swatch to paint.
        f->SetCommandHandler(kDrawColorCommand, [] {});
        f->SetDrawColor(MakeColour(10, 200, 30));
        QCOMPARE(f->GetDrawColor(), MakeColour(10, 200, 30));
        // Asked for at 16 x 15, so (7, 7) lies in the middle of the swatch.
        const QImage icon = f->CommandAction(kDrawColorCommand)->icon().pixmap(QSize(16, 15)).toImage();
        QCOMPARE(PixelAt(icon, QPoint(7, 7)), qRgb(10, 200, 30) & 0xFFFFFF);
        // The cell's red is the button face, not transparency.
        QCOMPARE(PixelAt(icon, QPoint(0, 0)), QRgb(0x282828));
    }

    void sideBarDockFoldersAndStoredValues() {
        // Stored before the frame exists, because the side bar picks its folder and width while it
        // is being set up.
        QVERIFY(CRegistry::Write(CSideBar::kSection, "InitialFolder", std::string("操作ガイド")) == 1);
        QVERIFY(CRegistry::Write(CSideBar::kSection, "SidebarWidth", 180, CRegistry::TYPE_INT) == 1);
        {
            auto f = MakeFrame();
            QVERIFY(f);
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.get()));
            CSideBar* side = f->SideBar();
            QCOMPARE(side->windowTitle(), QString("クイックアクセスバー"));
            QCOMPARE(f->dockWidgetArea(side), Qt::RightDockWidgetArea);
            QCOMPARE(side->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
            QCOMPARE(side->FolderCount(), 3);
            QCOMPARE(side->FolderName(0), QString("チャンネルパレット"));
            QCOMPARE(side->FolderName(1), QString("ヒストリー"));
            QCOMPARE(side->FolderName(2), QString("操作ガイド"));
            QCOMPARE(side->SelectedFolder(), 2);
            QCOMPARE(side->Title(), QString("操作ガイド"));
            // The dock gets its width only once the layout has run, so the comparison is retried
            // while events are processed.
            QTRY_COMPARE(side->width(), 180);
            // A header click selects its folder; the headers sit below the page.
            QTest::mouseClick(side->Header(1), Qt::LeftButton);
            QCOMPARE(side->SelectedFolder(), 1);
            QCOMPARE(side->Title(), QString("ヒストリー"));
            // Both positions are mapped into the side bar, since each widget's own coordinates
            // start at 0. The greater y is the lower one.
            QVERIFY(side->Header(0)->mapTo(side, QPoint(0, 0)).y() > side->Page(1)->mapTo(side, QPoint(0, 0)).y());
            // CTRL+N on the guide page runs the new-document command.
            int newDocs = 0;
            // Needed before the key press: without a handler the command is disabled and the
            // shortcut would do nothing.
            f->SetCommandHandler(57600, [&] { ++newDocs; });
            side->SelectFolder(2, false);
            side->GuidePage()->setFocus();
            QTest::keyClick(side->GuidePage(), Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(newDocs, 1);
            QAction* toggle = f->CommandAction(23049);
            QVERIFY(toggle->isChecked());
            toggle->trigger();
            QVERIFY(!side->isVisible());
            QVERIFY(!toggle->isChecked());
            toggle->trigger();
            QVERIFY(side->isVisible());
            QVERIFY(toggle->isChecked());
            QAction* status = f->CommandAction(59393);
            QVERIFY(status->isChecked());
            status->trigger();
            // isHidden() asks whether the status bar itself was hidden, whatever the state of its
            // window.
            QVERIFY(f->GetStatusBar()->isHidden() && !status->isChecked());
            status->trigger();
            QVERIFY(!f->GetStatusBar()->isHidden() && status->isChecked());
            // Folder 2 was the stored one. Choosing 0 just before the close shows that the
            // selection at closing time is written, not the one from the start.
            side->SelectFolder(0, false);
            f->close();
        }
        std::string folder;
        // The defaults, 0 and an empty string, differ from the expected values, so entries that
        // were never stored cannot pass.
        int width = 0;
        CRegistry::Read(CSideBar::kSection, "InitialFolder", std::string(), folder);
        CRegistry::Read(CSideBar::kSection, "SidebarWidth", 0, &width, CRegistry::TYPE_INT);
        QCOMPARE(folder, std::string("チャンネルパレット"));
        QCOMPARE(width, 180);
        // A name that matches no folder selects the first; a width beyond the
        // window's less 4 gives the default.
        QVERIFY(CRegistry::Write(CSideBar::kSection, "InitialFolder", std::string("none")) == 1);
        QVERIFY(CRegistry::Write(CSideBar::kSection, "SidebarWidth", 5000, CRegistry::TYPE_INT) == 1);
        auto g = MakeFrame();
        QVERIFY(g);
        QCOMPARE(g->SideBar()->SelectedFolder(), 0);
        // For a window 900 wide the largest width accepted is 896, so the stored 5000 is dropped
        // for the default.
        QCOMPARE(g->SideBar()->StoredWidth(900), g->SideBar()->DefaultWidth());
    }

    void layoutAcrossRestartsAndWithShift() {
        {
            auto f = MakeFrame();
            QVERIFY(f);
            f->show();
            // Both changes lead away from the first arrangement, in which the file bar is hidden
            // and the side bar is at the right. A layout that was not restored therefore shows at
            // once.
            f->ToolBar(1)->show();
            f->addDockWidget(Qt::LeftDockWidgetArea, f->SideBar());
            f->close();
        }
        // The frames made below are not shown, so isVisible() would be false for any bar.
        // isVisibleTo() tells whether the bar would appear if its window did.
        auto visibleFileBar = [](CMainFrame& f) { return f.ToolBar(1)->isVisibleTo(&f); };
        {
            auto f = MakeFrame();
            QVERIFY(f);
            // The first close counted one start, and with a count above 0 the stored layout is
            // loaded.
            QCOMPARE(f->StartCount(), 1);
            QVERIFY(visibleFileBar(*f));
            QCOMPARE(f->dockWidgetArea(f->SideBar()), Qt::LeftDockWidgetArea);
            QVERIFY(!f->ToolBar(0)->isVisibleTo(f.get()));
            f->close();
        }
        // SHIFT held at start: the last layout is not loaded; held at close:
        // this run's layout is not saved.
        CMainFrame::SetShiftKeyProbe([] { return true; });
        {
            auto f = MakeFrame();
            QVERIFY(f);
            QVERIFY(!visibleFileBar(*f));
            QCOMPARE(f->dockWidgetArea(f->SideBar()), Qt::RightDockWidgetArea);
            f->close();
        }
        CMainFrame::SetShiftKeyProbe([] { return false; });
        {
            auto f = MakeFrame();
            QVERIFY(f);
            QVERIFY(visibleFileBar(*f));
            QCOMPARE(f->dockWidgetArea(f->SideBar()), Qt::LeftDockWidgetArea);
            f->close();
        }
        // A stored layout that does not parse leaves the first arrangement.
        QVERIFY(CRegistry::Write("ControlBar", "State", std::string("not a layout")) == 1);
        {
            auto g = MakeFrame();
            QVERIFY(g);
            QVERIFY(!visibleFileBar(*g));
            QCOMPARE(g->toolBarArea(g->ToolBar(1)), Qt::TopToolBarArea);
        }
        // A first start never loads a stored layout.
        QVERIFY(CRegistry::Write("General", "LumivexCount", 0, CRegistry::TYPE_INT) == 1);
        // With the count written back to 0, this frame is a first start again.
        auto f = MakeFrame();
        QVERIFY(f);
        QVERIFY(!visibleFileBar(*f));
    }

    void statusPanesProgressAndClientReset() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        CQorStatusBar* status = f->GetStatusBar();
        // There are two panes; an index past them gives null.
        QVERIFY(status->Pane(0) && status->Pane(1) && !status->Pane(2));
        QVERIFY(status->Pane(1)->width() >= CQorStatusBar::kDefaultPaneWidth + CQorStatusBar::kPane1Extra);
        QVERIFY(!status->Progress()->isVisible());
        status->ShowProgress(true);
        QVERIFY(status->Progress()->isVisible());
        // The progress bar has no place of its own but lies over pane 0, and so has to follow it
        // when the window is resized further down.
        QCOMPARE(status->Progress()->geometry(), status->Pane(0)->geometry());
        QCOMPARE(status->Progress()->minimum(), 0);
        QCOMPARE(status->Progress()->maximum(), 100);
        // SetProgressPos() returns the position it replaces: 0 at first, then the 40 set by this
        // call.
        QCOMPARE(status->SetProgressPos(40), 0);
        QCOMPARE(status->SetProgressPos(70), 40);
        f->resize(700, 500);
        QTRY_COMPARE(status->Progress()->geometry(), status->Pane(0)->geometry());
        status->ShowProgress(false);
        QVERIFY(!status->Progress()->isVisible());

        f->SetStatusPaneText(1, "x=10 y=20");
        QCOMPARE(status->PaneText(1), QString("x=10 y=20"));
        QWidget* client = f->MdiArea()->viewport();
        // Built by hand and sent straight to the MDI viewport, so the result does not depend on
        // where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), client->mapToGlobal(QPointF(30, 30)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(client, &move);
        // Moving over the empty client area resets the pane to a single blank, not to an empty
        // text.
        QCOMPARE(status->PaneText(1), QString(" "));
    }

    void newChildrenCascade() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        ChildCaptionInfo info;
        info.title = "M42.fts";
        CChildFrame* first = f->AddChildFrame(new QWidget, &info);
        info.title = "M31.fts";
        CChildFrame* second = f->AddChildFrame(new QWidget, &info);
        // One cascade step is the height of a caption plus the frame's width, so each window
        // leaves the caption of the one behind it in view.
        const int step = second->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, second) +
                         second->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, second);
        QVERIFY(step > 0);
        QCOMPARE(first->pos(), QPoint(0, 0));
        QCOMPARE(second->pos(), QPoint(step, step));
        // The cascade starts again at the corner once it has gone down a
        // third of the client area.
        const int places = f->MdiArea()->viewport()->height() / (3 * step) + 1;
        QVERIFY(places > 2);
        CChildFrame* last = second;
        // Two children exist already, so the loop goes on at place 2. Its last child has the index
        // places, the first that no longer fits and wraps to the corner.
        for (int i = 2; i <= places; ++i) last = f->AddChildFrame(new QWidget, &info);
        QCOMPARE(last->pos(), QPoint(0, 0));
    }

    // The image window's own close key: Ctrl+F4 closes the active child
    // (Ctrl+W is the File menu's, not the window's).
    void ctrlF4ClosesTheImageWindow() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->resize(700, 500);
        f->show();
        // Waits for the window to be active, not merely exposed, as key presses and focus need an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        ChildCaptionInfo info;
        info.title = "a.fits";
        auto* view = new QWidget;
        // A plain QWidget does not take keyboard focus by default, and the shortcut is to be
        // tested from inside the image view.
        view->setFocusPolicy(Qt::StrongFocus);
        // The child is deleted by its close. The QPointer turns null then, which tells a destroyed
        // window from a hidden one.
        QPointer<CChildFrame> child = f->AddChildFrame(view, &info);
        QVERIFY(child);
        f->MdiArea()->setActiveSubWindow(child);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        bool closeMarked = false;
        // Every entry of the system menu must be free of Ctrl+W, while it is enough for one to
        // carry the property that marks the close entry.
        for (QAction* a : child->systemMenu()->actions()) {
            QVERIFY(!a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
            closeMarked = closeMarked || a->property(CChildFrame::kSystemCloseProperty).toBool();
        }
        QVERIFY(closeMarked);
        QTest::keyClick(view, Qt::Key_F4, Qt::ControlModifier);
        // Deletion after a close comes through the event loop, so the pointer is polled.
        QTRY_VERIFY(child.isNull());
    }

    // "重ねて表示" with three small children: each as large as the client
    // allows with the last one's corner at the client's, in their stacking
    // order, the active one last and on top.
    void cascadeKeepsTheWindowsLarge() {
        auto f = MakeFrame();
        QVERIFY(f);
        std::vector<CChildFrame*> children;
        QVERIFY(SmallChildren(*f, {"a.fits", "b.fits", "c.fits"}, children));
        // Activating the first child raises it above the other two; the expected order below rests
        // on this.
        f->MdiArea()->setActiveSubWindow(children[0]);
        f->CommandAction(57650)->trigger();
        const QWidget* client = f->MdiArea()->viewport();
        const int step = children[0]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, children[0]) +
                         children[0]->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, children[0]);
        // The third window begins at two steps, so this size puts its corner exactly on the
        // client's. A client of 900 x 600 with a step of 24 gives 852 x 552.
        const QSize size(client->width() - 2 * step, client->height() - 2 * step);
        // Guards the comparison below: the windows must really have grown from 120 x 90, and not
        // match a tiny computed size.
        QVERIFY(size.width() > client->width() / 2 && size.height() > client->height() / 2);
        // Stacking order before: b, c, then a (activated last).
        const std::vector<CChildFrame*> order{children[1], children[2], children[0]};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(order[std::size_t(i)]->geometry(), QRect(QPoint(i * step, i * step), size));
        }
        QCOMPARE(f->MdiArea()->activeSubWindow(), children[0]);
        QCOMPARE(f->MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), children[0]);
    }

    // The two tiles and the icon row: three windows, the active one first,
    // side by side or one above the other; a minimized one keeps the foot.
    void tilesAndIconsArrangeWhatTheySay() {
        auto f = MakeFrame();
        QVERIFY(f);
        std::vector<CChildFrame*> children;
        QVERIFY(SmallChildren(*f, {"a.fits", "b.fits", "c.fits", "d.fits"}, children));
        // A minimized window takes no tile; it is there to make the tiles leave room for the icon
        // row. The first child has to be activated afterwards, as the fourth was active until now.
        children[3]->showMinimized();
        f->MdiArea()->setActiveSubWindow(children[0]);
        const QWidget* client = f->MdiArea()->viewport();
        // Front to back: a (active), c, b.
        const std::vector<CChildFrame*> order{children[0], children[2], children[1]};
        f->CommandAction(57652)->trigger();  // side by side
        // Whole pixels: a client 900 wide gives tiles of 300, and a remainder stays unused at the
        // right.
        const int width = client->width() / 3;
        // Taken from the first tile rather than computed, because the height of the icon row
        // depends on the style. The next check bounds it.
        const int height = order[0]->height();
        QVERIFY(height > client->height() / 2 && height < client->height());  // the icon row kept
        for (int i = 0; i < 3; ++i) QCOMPARE(order[std::size_t(i)]->geometry(), QRect(i * width, 0, width, height));
        f->CommandAction(57651)->trigger();  // one above the other
        const int rowHeight = order[0]->height();
        // Three rows must fit and still fill more than half of the height, which leaves room for
        // the icon row without fixing its size.
        QVERIFY(3 * rowHeight <= client->height() && 3 * rowHeight > client->height() / 2);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(order[std::size_t(i)]->geometry(), QRect(0, i * rowHeight, client->width(), rowHeight));
        QCOMPARE(f->MdiArea()->activeSubWindow(), children[0]);
        // The icon moved away is put back at the foot's left.
        children[3]->move(300, 40);
        f->CommandAction(57649)->trigger();
        // QRect::bottom() is the last row inside, so an icon resting on the foot ends at height -
        // 1.
        QCOMPARE(children[3]->geometry().bottomLeft(), QPoint(0, client->height() - 1));
        QVERIFY(children[3]->isMinimized());
    }

    void darkSchemeAsPainted() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QCOMPARE(f->GetMdiBackgroundColour(), CMainFrame::kMdiBackgroundDark);
        ChildCaptionInfo info;
        info.title = "M42.fts";
        CChildFrame* first = f->AddChildFrame(new QWidget, &info);
        info.title = "M31.fts";
        CChildFrame* second = f->AddChildFrame(new QWidget, &info);
        // Placed side by side, so that neither window covers the other's caption where it is
        // sampled.
        first->setGeometry(0, 0, 300, 200);
        second->setGeometry(320, 0, 300, 200);
        f->MdiArea()->setActiveSubWindow(second);
        // Lets the repaint after the change of the active child happen before the picture is
        // taken.
        QTest::qWait(20);
        const QImage img = f->grab().toImage();
        // With this environment variable set, the grabbed picture is also saved to the path it
        // names.
        if (const char* dump = std::getenv("LUMIVEX_FRAME_GRAB")) img.save(dump);
        const qreal dpr = img.devicePixelRatio();
        // Maps a widget's point into the window and scales it to device pixels: (10, 3) becomes
        // (20, 6) at a ratio of 2.
        auto at = [&](QWidget* w, QPoint local) {
            return PixelAt(img, (QPointF(w->mapTo(f.get(), local)) * dpr).toPoint());
        };
        QMenuBar* bar = f->menuBar();
        // Inside the first entry, clear of its label.
        const QRect entry = bar->actionGeometry(bar->actions().front());
        QCOMPARE(at(bar, entry.topLeft() + QPoint(1, 1)), QRgb(0x282828));
        CQorStatusBar* status = f->GetStatusBar();
        QCOMPARE(at(status, QPoint(status->width() / 3, status->height() / 2)), QRgb(0x282828));
        QWidget* client = f->MdiArea()->viewport();
        // Five pixels above the foot and thus below both children, which are 200 high.
        QCOMPARE(at(client, QPoint(client->width() / 2, client->height() - 5)), QRgb(0x101010));
        // The active child's caption band, clear of its text and buttons, and
        // the other's.
        QCOMPARE(at(second, QPoint(second->width() - 100, 3)), QRgb(0x4E4E4E));
        QCOMPARE(at(first, QPoint(first->width() - 100, 3)), QRgb(0x343434));
    }

    void boxOverTheWindowKeepsTheSchemesText() {
        // A box made with the window as parent, as every box is once the
        // window is active, draws its text as a box without a parent does.
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Counts the pixels of the label that have exactly the scheme's text colour and those that
        // are pure black. Blended pixels at the edges of letters fall in neither count, which is
        // why the counts are compared and not a share of the area.
        auto textPixels = [](QWidget* parent) {
            CQorMessageBox box(parent, "ERROR: 該当するメニューが見つかりません", MB_OK | MB_ICONWARNING);
            box.show();
            QApplication::processEvents();
            QRect text;
            for (QLabel* l : box.findChildren<QLabel*>())
                if (l->property(kControlIdProperty).toInt() == CQorMessageBox::kTextId) text = l->geometry();
            // The box paints its background under the label.
            const QImage img = box.grab(text).toImage();
            int scheme = 0, black = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    scheme += PixelAt(img, {x, y}) == QRgb(0xC4C4C4);
                    black += PixelAt(img, {x, y}) == QRgb(0x000000);
                }
            box.close();
            return std::pair{scheme, black};
        };
        const auto alone = textPixels(nullptr);
        // Makes sure that text was drawn at all; two empty pictures would otherwise compare as
        // equal.
        QVERIFY(alone.first > 20);
        QCOMPARE(alone.second, 0);
        QCOMPARE(textPixels(f.get()), alone);
        // A floating bar is a window of its own, and the box's parent while
        // the bar is the active window.
        for (QDockWidget* d : {static_cast<QDockWidget*>(f->SideBar()), f->FolderBar(), f->WorkFlowBar(),
                               static_cast<QDockWidget*>(f->EditBar())}) {
            // Floating makes the dock a top-level window, so the box gets a parent other than the
            // main window and must still look the same.
            d->setFloating(true);
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            QCOMPARE(textPixels(d), alone);
        }
    }

    void lightSchemeMakesNoDarkAdjustment() {
        // Written before the frame is made. init() leaves the scheme unset, which means dark.
        QVERIFY(CRegistry::Write("General", "ColorScheme", 1, CRegistry::TYPE_INT) == 1);
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QCOMPARE(f->GetMdiBackgroundColour(), CMainFrame::kMdiBackgroundLight);
        QVERIFY(f->menuBar()->styleSheet().isEmpty());
        const QImage img = f->grab().toImage();
        QWidget* client = f->MdiArea()->viewport();
        const QPoint p = (QPointF(client->mapTo(f.get(), client->rect().center())) * img.devicePixelRatio()).toPoint();
        // Compared with the dark value only.
        QVERIFY(PixelAt(img, p) != QRgb(0x101010));
    }

    void childCaption() {
        auto f = MakeFrame();
        QVERIFY(f);
        auto* plain = new QWidget;
        plain->setWindowTitle("New1.fts");
        // No info is given, so the caption is the view's own title and nothing is added to it.
        CChildFrame* noImage = f->AddChildFrame(plain, nullptr);
        QCOMPARE(noImage->windowTitle(), QString("New1.fts"));
        ChildCaptionInfo info;
        info.title = "M42.fts";
        info.windowNumber = 2;
        info.kind = ImageKind::Color;
        info.zoomScale = GetZoomScale(0);
        info.hasFileMask = true;
        info.maskInUse = false;
        info.maskReversed = true;
        info.maskPath = "/masks/m.fts";
        CChildFrame* child = f->AddChildFrame(new QWidget, &info);
        // Built from the fields above: the window number after the colon, the kind, the zoom, then
        // the mask with "反転" for reversed and "オフ" for not in use. The mask's path is cut to its
        // file name.
        QCOMPARE(child->windowTitle(), QString("M42.fts:2 カラー (66.7%) [マスク(反転,オフ):m.fts*]"));
        // Handing out New2.fts moves the counter on to the next number, which the following line
        // reads as 3.
        QCOMPARE(f->GetNewDocumentTitle(), std::string("New2.fts"));
        QCOMPARE(f->NewDocumentCounter(), 3);
    }

    void compositFolderAtCreationAndClose() {
        fs::path own;
        // A stale folder of an instance that is gone, and a foreign name.
        fs::create_directories(Base() / "Composit" / "20000101001");
        fs::create_directories(Base() / "Composit" / "notes");
        {
            auto f = MakeFrame();
            QVERIFY(f);
            QVERIFY(f->Composit());
            own = f->Composit()->Path();
            QCOMPARE(own.parent_path(), Base() / "Composit");
            QVERIFY(IsCompositFolderName(own.filename().string()));
            QCOMPARE(f->Environment().GetCompositDir(), own.string());
            // Nested empty folders must count as nothing worth keeping, so the close asks no
            // question and removes the whole tree.
            fs::create_directories(own / "empty" / "sub");
            QVERIFY(f->close());  // only the lock and empty folders: no question
        }
        QVERIFY(!fs::exists(own));
        QVERIFY(!fs::exists(Base() / "Composit" / "20000101001"));
        QVERIFY(fs::exists(Base() / "Composit" / "notes"));
        int count = 0;
        CRegistry::Read("General", "LumivexCount", 0, &count, CRegistry::TYPE_INT);
        QCOMPARE(count, 1);

        // With images in it: Cancel keeps the program running, No removes it,
        // Yes copies it to the chosen folder first.
        std::vector<int> answers = {IDCANCEL, IDNO};
        std::vector<std::string> asked;
        SetMessageHandler([&](const std::string& text, unsigned type) {
            asked.push_back(text);
            // The low four bits hold the button set and the icon flags lie above them. A wrong set
            // adds an entry to the list, so the count below fails.
            if ((type & 0xF) != MB_YESNOCANCEL) asked.push_back("wrong buttons");
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        {
            auto f = MakeFrame();
            QVERIFY(f);
            own = f->Composit()->Path();
            // The temporary stream is destroyed at the end of the statement, so the file is
            // written and closed before the frame looks for images.
            std::ofstream(own / "stack.fts") << "x";
            // The Cancel case: close() reports false, and the folder, its image and its lock are
            // all as before. The same frame can then be closed again with the answer No.
            QVERIFY(!f->close());
            QVERIFY(fs::exists(own / "stack.fts"));
            QVERIFY(f->Composit()->IsLocked());
            QVERIFY(f->close());
        }
        QCOMPARE(asked.size(), std::size_t(2));
        QCOMPARE(asked[0], std::string("コンポジット処理で生成された処理画像フォルダを保存しますか？"));
        QVERIFY(!fs::exists(own));

        const fs::path saved = Base() / "saved";
        // The message handler set earlier still refers to this vector, so refilling it is enough
        // for the next question.
        answers = {IDYES};
        std::string chooserTitle;
        // Stands in for the folder dialog. The folder it returns has not been created by the test,
        // so it has to come into being when the images are copied.
        CMainFrame::SetFolderChooser([&](QWidget*, const std::string& title) {
            chooserTitle = title;
            return saved.string();
        });
        {
            auto f = MakeFrame();
            QVERIFY(f);
            own = f->Composit()->Path();
            std::ofstream(own / "stack.fts") << "x";
            QVERIFY(f->close());
        }
        QCOMPARE(chooserTitle, std::string("処理画像フォルダ保存"));
        QVERIFY(fs::exists(saved / "stack.fts"));
        QVERIFY(!fs::exists(own));
    }

    // Every question comes first: a cancelled composite question asks no
    // document, and documents that refuse leave the folder and its lock.
    void closeAsksTheCompositFolderBeforeTheDocuments() {
        std::vector<int> answers;
        // Shared by both handlers, so it records not just which questions were asked but also in
        // what sequence.
        std::vector<std::string> order;
        SetMessageHandler([&](const std::string&, unsigned) {
            order.push_back("composit");
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        auto f = MakeFrame();
        QVERIFY(f);
        const fs::path own = f->Composit()->Path();
        std::ofstream(own / "stack.fts") << "x";
        bool documentsClose = false;
        // Its result is read from documentsClose at each call, so the cases below can change it
        // without setting a new handler.
        f->SetCloseDocumentsHandler([&] {
            order.push_back("documents");
            return documentsClose;
        });
        struct Case {
            int answer;
            bool documentsClose;
            bool closed;
            std::vector<std::string> order;
        };
        // The cases run on one frame and the order matters: the first two leave it open, and only
        // the last may close it.
        const Case cases[] = {
            {IDCANCEL, true, false, {"composit"}},
            {IDNO, false, false, {"composit", "documents"}},
            {IDNO, true, true, {"composit", "documents"}},
        };
        for (const Case& c : cases) {
            answers = {c.answer};
            order.clear();
            documentsClose = c.documentsClose;
            QCOMPARE(f->close(), c.closed);
            QCOMPARE(order, c.order);
            // The image is to be there exactly when the frame stayed open. This catches a folder
            // removed before the documents had agreed.
            QCOMPARE(fs::exists(own / "stack.fts"), !c.closed);
            if (!c.closed) {
                QVERIFY(f->Composit()->IsLocked());
            }
        }
        QVERIFY(!fs::exists(own));
        // The handler refers to the vectors of this test and must not outlast them.
        SetMessageHandler({});
    }

    void contextMenuOfTheClientAreaFollowsTheToolMode() {
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QWidget* client = f->MdiArea()->viewport();
        // A popup menu is a top-level widget of its own, so it is looked for among the
        // application's windows. Null means that none is open.
        auto shownMenu = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) return m;
            return static_cast<QMenu*>(nullptr);
        };
        QCOMPARE(f->GetCursorMode(), 3);
        QTest::mouseClick(client, Qt::RightButton, {}, QPoint(20, 20));
        QMenu* hand = shownMenu();
        QVERIFY(hand);
        QCOMPARE(hand->actions().front()->data().toInt(), 23094);
        QCOMPARE(hand->actions().back()->menu()->title(), QString::fromUtf8("カーソル"));
        hand->close();
        // Waits until the first menu has gone, so that it cannot be taken for the next one.
        QTRY_VERIFY(!shownMenu());
        // The normal mode's menu holds the menu bar's own commands.
        f->SetCursorMode(0);
        QMenu* normal = f->ShowContextMenu(QPoint(30, 30));
        QVERIFY(normal);
        // Compares pointers: the context menu holds the same action object as the menu bar, so its
        // enabled and checked states cannot differ.
        QCOMPARE(normal->actions().front()->menu()->actions().front(), f->CommandAction(57600));
        normal->close();
        f->SetCursorMode(17);
        // A tool mode without a context menu gives null.
        QVERIFY(!f->ShowContextMenu(QPoint(30, 30)));
    }

    // Two windows hold their folders as two instances would: closing one
    // removes only its own.
    void twoInstancesKeepTheirOwnFolders() {
        // Both frames are alive at the same time, so the second must pick another folder name
        // beside the first instead of taking over its folder.
        auto a = MakeFrame();
        auto b = MakeFrame();
        QVERIFY(a && b);
        const fs::path pa = a->Composit()->Path();
        const fs::path pb = b->Composit()->Path();
        QVERIFY(pa != pb);
        QCOMPARE(pa.parent_path(), pb.parent_path());
        QVERIFY(a->close());
        QVERIFY(!fs::exists(pa));
        // The other window's lock has to stay, since it is what marks that folder as in use.
        QVERIFY(fs::exists(pb / ".lock"));
        QVERIFY(b->close());
        QVERIFY(!fs::exists(pb));
    }

    void compositBaseThatCannotBeMadeFallsBackToUserData() {
        // An ordinary file in the place of the base folder makes it impossible to create a folder
        // below it.
        std::ofstream(Base() / "blocker") << "x";
        QVERIFY(CRegistry::Write("General", "CompositBaseDir", (Base() / "blocker").string()) == 1);
        auto f = MakeFrame();
        QVERIFY(f);
        QCOMPARE(f->Composit()->Base(), f->UserDataFolder().string());
        QCOMPARE(f->Environment().GetCompositBaseDir(), f->UserDataFolder().string());
        // base_ is shared by all tests, so the file is taken away again.
        fs::remove(Base() / "blocker");
    }

    void endpointForThisUserOnly() {
        auto f = MakeFrame();
        QVERIFY(f);
        const QString name = f->ExchangeEndpoint();
        QVERIFY(!name.isEmpty());
        // The endpoint lies in the user's runtime directory, and the same name is stored under
        // "Exchange" for other programs to find.
        QVERIFY(name.startsWith(QString::fromUtf8(std::getenv("XDG_RUNTIME_DIR"))));
        std::string stored;
        CRegistry::Read("Exchange", "hWnd", std::string(), stored);
        QCOMPARE(QString::fromStdString(stored), name);
        struct stat st {};
        QCOMPARE(::stat(name.toUtf8().constData(), &st), 0);
        // Masks the permission bits of group and others, which must all be off: 0600 gives 0,
        // while 0660 would give 060.
        QCOMPARE(st.st_mode & 077, 0u);

        QList<QByteArray> received;
        f->SetExchangeHandler([&](const QByteArray& line) { received << line; });
        QLocalSocket client;
        client.connectToServer(name);
        QVERIFY(client.waitForConnected(5000));
        // Two commands in one write: the receiver has to split them at the line ends and pass each
        // on without its newline.
        client.write("menu:ID_FILE_OPEN\nproc:invert\n");
        QVERIFY(client.waitForBytesWritten(5000));
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received[0], QByteArray("menu:ID_FILE_OPEN"));
        QCOMPARE(received[1], QByteArray("proc:invert"));
        // An endless line is cut off, not buffered.
        QLocalSocket flood;
        flood.connectToServer(name);
        QVERIFY(flood.waitForConnected(5000));
        // 200 KB without a line end. The server is expected to drop the connection, and the
        // handler must not see any part of it.
        flood.write(QByteArray(200 * 1024, 'x'));
        QTRY_COMPARE(flood.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.size(), 2);
        QVERIFY(f->close());
        // Closing removes the stored name, so Read() reports that there is none and nobody is sent
        // to an endpoint that is gone.
        QVERIFY(!CRegistry::Read("Exchange", "hWnd", std::string(), stored));
    }

    // A line with a NUL would run the part before it (the settings it
    // travels through end their texts there): it is answered 0 and runs
    // nothing, and the next line is served.
    void endpointRefusesALineWithANul() {
        auto f = MakeFrame();
        QVERIFY(f);
        QList<QByteArray> run;
        f->SetExchangeCommandHandler([&](const QByteArray& line) {
            // Records what really ran; the returned 7 is sent back to the client as its reply,
            // which tells an executed line from a refused one.
            run << line;
            return 7;
        });
        QLocalSocket client;
        client.connectToServer(f->ExchangeEndpoint());
        QVERIFY(client.waitForConnected(5000));
        // The length is given because the text contains a NUL, at which the constructor would
        // otherwise stop. 16 characters, the NUL and 12 more make the first line of 29 bytes; the
        // second adds 12, giving 41.
        client.write(QByteArray("menu:ID_APP_EXIT\0proc:invert\nproc:invert\n", 41));
        QVERIFY(client.waitForBytesWritten(5000));
        QByteArray reply;
        // The replies may arrive in pieces, so they are gathered until both line ends are there.
        QTRY_VERIFY((reply += client.readAll()).count('\n') == 2);
        QCOMPARE(reply, QByteArray("0\n7\n"));
        QCOMPARE(run, (QList<QByteArray>{"proc:invert"}));
        QVERIFY(f->close());
    }

    void endpointClientLeavesWhileItsCommandRuns() {
        auto f = MakeFrame();
        QVERIFY(f);
        const QString name = f->ExchangeEndpoint();
        QVERIFY(!name.isEmpty());
        // Held by pointer so that the handler can destroy the socket while its own command is
        // still running.
        auto leaving = std::make_unique<QLocalSocket>();
        QLocalSocket other;
        QByteArray otherReply;
        QList<QByteArray> run;
        // "box" stands for a command with a modal box: a nested event loop in
        // which the client leaves and another one is served.
        f->SetExchangeCommandHandler([&](const QByteArray& line) {
            run << line;
            if (line != "box") return 7;
            QEventLoop nested;
            // The timer can fire only once the nested loop runs, so the client leaves in the
            // middle of the command and not before it.
            QTimer::singleShot(0, &nested, [&] {
                leaving->disconnectFromServer();
                leaving.reset();
                other.connectToServer(name);
                QVERIFY(other.waitForConnected(5000));
                other.write("second\n");
            });
            // The nested loop is the context object, so the connection ends with it and cannot
            // touch it later.
            QObject::connect(&other, &QLocalSocket::readyRead, &nested, [&] {
                otherReply += other.readAll();
                // Leaves the loop 50 ms after the reply is complete, so events still pending from
                // the client that left are handled inside the nested loop.
                if (otherReply.endsWith('\n')) QTimer::singleShot(50, &nested, &QEventLoop::quit);
            });
            nested.exec();
            // This result has no one to go to, as the client that asked is gone by now. The
            // endpoint must survive that.
            return 1;
        });
        leaving->connectToServer(name);
        QVERIFY(leaving->waitForConnected(5000));
        leaving->write("box\n");
        QVERIFY(leaving->waitForBytesWritten(5000));
        // Both commands have run: the second was served while the first had not yet returned.
        QTRY_COMPARE(run.size(), 2);
        QCOMPARE(run, (QList<QByteArray>{"box", "second"}));
        QCOMPARE(otherReply, QByteArray("7\n"));
        // The endpoint goes on serving.
        QLocalSocket third;
        third.connectToServer(name);
        QVERIFY(third.waitForConnected(5000));
        third.write("after\n");
        QTRY_VERIFY(third.canReadLine() || third.waitForReadyRead(100));
        QCOMPARE(third.readLine(), QByteArray("7\n"));
        QVERIFY(f->close());
    }

    void resizableBarsComeBackAtTheirSize() {
        QVERIFY(CRegistry::Write("DlgBar", "Folder", 1, CRegistry::TYPE_BOOL) == 1);
        QVERIFY(CRegistry::Write("DlgBar", "WorkFlow", 1, CRegistry::TYPE_BOOL) == 1);
        // A count above 0 keeps the frames from being first starts, which do not load a stored
        // layout.
        QVERIFY(CRegistry::Write("General", "LumivexCount", 3, CRegistry::TYPE_INT) == 1);
        CMainFrame::SetShiftKeyProbe([] { return false; });
        // Both bars are needed as the resizable class, to reach the sizes kept in their model.
        auto bars = [](CMainFrame& f) {
            return std::pair{static_cast<CResizableDlgBar*>(f.FolderBar()),
                             static_cast<CResizableDlgBar*>(f.WorkFlowBar())};
        };
        {
            auto f = MakeFrame();
            QVERIFY(f);
            f->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.get()));
            auto [folder, workflow] = bars(*f);
            // As the user's drags of the strip and the floating frame do.
            f->resizeDocks({folder}, {263}, Qt::Horizontal);
            QTRY_COMPARE(folder->width(), 263);
            // This bar floats, so it is resized as a window in both directions. The folder bar is
            // docked, and only its width is set, through the main window.
            workflow->resize(251, 333);
            QTRY_COMPARE(workflow->size(), QSize(251, 333));
            QVERIFY(f->close());
        }
        auto f = MakeFrame();
        QVERIFY(f);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        auto [folder, workflow] = bars(*f);
        QTRY_COMPARE(folder->width(), 263);
        // The model is checked besides the widget, because it holds the docked and the floating
        // size separately.
        QCOMPARE(folder->Model().DockedSize().cx, 263);
        QTRY_COMPARE(workflow->size(), QSize(251, 333));
        QCOMPARE(workflow->Model().FloatingSize().cx, 251);
        QCOMPARE(workflow->Model().FloatingSize().cy, 333);
        // The layout is laid out again: the restored sizes stay.
        f->resize(f->width() + 40, f->height());
        QTRY_COMPARE(folder->width(), 263);
        QVERIFY(f->close());
        QVERIFY(CRegistry::Write("DlgBar", "WorkFlow", 0, CRegistry::TYPE_BOOL) == 1);
    }

    void folderBarToggleAndOpen() {
        QVERIFY(CRegistry::Write("DlgBar", "Folder", 1, CRegistry::TYPE_BOOL) == 1);
        {
            auto f = MakeFrame();
            QVERIFY(f);
            // The frame is not shown in this test, so visibility is asked relative to it.
            QVERIFY(f->FolderBar()->isVisibleTo(f.get()));
            QCOMPARE(f->dockWidgetArea(f->FolderBar()), Qt::LeftDockWidgetArea);
            QCOMPARE(f->FolderBar()->allowedAreas(), Qt::LeftDockWidgetArea);
            QVERIFY(f->CommandAction(23020)->isChecked());
            f->CommandAction(23020)->trigger();
            QVERIFY(!f->FolderBar()->isVisibleTo(f.get()));
            QVERIFY(!f->CommandAction(23020)->isChecked());
            std::vector<std::string> opened;
            f->SetOpenFileHandler([&](const std::string& p) { opened.push_back(p); });
            std::ofstream(Base() / "m42.fts") << "x";
            std::ofstream(Base() / "notes.txt") << "x";
            // A file is passed to the handler only when it exists and is of a kind the program
            // opens. The text file and the missing one give false, and the list below shows that
            // the handler was not called for them.
            QVERIFY(f->OpenFromFolderTree((Base() / "m42.fts").string()));
            QVERIFY(!f->OpenFromFolderTree((Base() / "notes.txt").string()));
            QVERIFY(!f->OpenFromFolderTree((Base() / "missing.fts").string()));
            QCOMPARE(opened, std::vector<std::string>{(Base() / "m42.fts").string()});
            QVERIFY(f->close());
        }
        // Both the variable and the default are 1, so 0 can come only from the value stored after
        // the toggle hid the bar.
        int shown = 1;
        CRegistry::Read("DlgBar", "Folder", 1, &shown, CRegistry::TYPE_BOOL);
        QCOMPARE(shown, 0);
    }

    void idleHooksRunWhenAsked() {
        auto f = MakeFrame();
        QVERIFY(f);
        std::vector<long> counts;
        f->Idle().Add([&](long n) {
            counts.push_back(n);
            // True asks for another pass. Passes 0 and 1 ask for one and pass 2 does not, so there
            // are three calls.
            return n < 2;
        });
        f->RequestIdle();
        QTRY_COMPARE(counts.size(), std::size_t(3));
        QCOMPARE(counts, (std::vector<long>{0, 1, 2}));
        // Gives a fourth pass the time to happen, which the retrying comparison above could not
        // have noticed.
        QTest::qWait(20);
        QCOMPARE(counts.size(), std::size_t(3));  // no more passes once no hook asks
        QCOMPARE(f->HtmlHelpTopic(kHelpDefaultTopic), kHelpDefaultTopic);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtMainFrame>(argc, argv, "frame-run"); }

#include "test_qt_main_frame.moc"
