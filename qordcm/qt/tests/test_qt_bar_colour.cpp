// The resizable side bar in a real main window, and the colour picker's
// custom colours kept across processes.
#include "QtTestMain.h"

#include "qordcm/CustomColours.h"
#include "qordcm/qt/DlgQorColor.h"
#include "qordcm/qt/ResizableDlgBar.h"

#include "qorreg/Registry.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed on so that the probe runs with this
// process's environment.
extern char** environ;

using namespace lumivex;

namespace {

// Upper limit in milliseconds for the polling checks; they return as soon as their condition
// holds.
constexpr int kWait = 20000;

// The probe's 32 lines: the colours a picker of another process reads from
// the store, then the ones it gives the toolkit's dialog.
std::vector<Colour> ProbeColours() {
    // The process id in the name keeps test runs going on at the same time from sharing one file.
    const std::string out = QDir::temp().filePath("colour-probe-%1.txt").arg(getpid()).toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 1 of the child, so the probe's printf output lands in it.
    // O_TRUNC drops anything left from an earlier call.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string exe = LUMIVEX_COLOUR_PROBE;
    std::vector<char*> argv{exe.data(), nullptr};
    pid_t pid = 0;
    std::vector<Colour> colours;
    // Zero means the child was started. On failure the list stays empty, and the caller's
    // comparison with 32 colours fails.
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // The file is read only after the child has ended, when its buffered output has been
        // flushed.
        waitpid(pid, &status, 0);
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) colours.push_back(static_cast<Colour>(std::stoul(line, nullptr, 16)));
    }
    posix_spawn_file_actions_destroy(&actions);
    std::remove(out.c_str());
    return colours;
}

}  // namespace

// The bar test needs a window that is really laid out, while the colour test needs a second
// process, because the toolkit keeps its custom colours in static storage that would hide what was
// stored.
class BarColourTests : public QObject {
    Q_OBJECT
private slots:
    void dockedBarFollowsTheSeparator() {
        QMainWindow main;
        main.setCentralWidget(new QWidget(&main));
        auto* bar = new CResizableDlgBar("folder", &main, 59422, false, {150, 200});
        bar->setWidget(new QWidget(bar));
        main.addDockWidget(Qt::LeftDockWidgetArea, bar);
        main.resize(800, 600);
        main.show();
        // Sizes and alignment are checked only once the window is exposed and its layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(!bar->isFloating());
        QCOMPARE(bar->Alignment(), ResizableBarModel::CBRS_ALIGN_LEFT);
        QVERIFY(bar->Strip().shown);
        QVERIFY(!bar->Strip().verticalMove);

        // Attached after the first layout, so the signals counted come from the resizing below.
        QSignalSpy resized(bar, &CResizableDlgBar::BarResized);
        QSignalSpy moved(bar, &CResizableDlgBar::ResizeBarMoved);
        const int before = bar->width();
        main.resizeDocks({bar}, {before + 60}, Qt::Horizontal);
        QTRY_COMPARE_WITH_TIMEOUT(bar->width(), before + 60, kWait);
        QVERIFY(!resized.isEmpty());
        // The layout may pass through several sizes, so only the last signal counts. It carries
        // the bar's id, width and height.
        const QList<QVariant> last = resized.last();
        QCOMPARE(last.at(0).toUInt(), 59422u);
        QCOMPARE(last.at(1).toInt(), before + 60);
        QCOMPARE(last.at(2).toInt(), bar->height());
        QVERIFY(!moved.isEmpty());
        // The bar reports how far its edge moved, not the new size: 60 across and 0 down for a bar
        // docked on the left.
        QCOMPARE(moved.last().at(0).toInt(), 60);
        QCOMPARE(moved.last().at(1).toInt(), 0);
        QCOMPARE(bar->Model().DockedSize().cx, before + 60);

        // A drag past the frame's limits is put back inside them.
        main.resizeDocks({bar}, {5000}, Qt::Horizontal);
        // With a window 800 wide the bar may take at most 768. The last condition rules out
        // passing on the old width before the drag has had any effect.
        QTRY_VERIFY_WITH_TIMEOUT(bar->Model().DockedSize().cx <= main.width() - 32 &&
                                     bar->width() <= main.width() - 32 && bar->width() > before + 60,
                                 kWait);

        // A size below the minimum is raised to it (the toolkit keeps its
        // own minimum for the title on top).
        bar->SetDockedSize(10, 10);
        // The model holds the raised size at once, 10 by 10 becoming 32 by 40, while the widget's
        // own width follows through the event loop and is waited for.
        QCOMPARE(bar->Model().DockedSize(), (Size{32, 40}));
        QTRY_VERIFY_WITH_TIMEOUT(bar->width() < before + 60, kWait);
        QVERIFY(bar->width() >= 32);

        // Floating: no strip, the whole client is the contents'; docked
        // again, the strip is back on the inner edge.
        bar->setFloating(true);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->Strip().shown, kWait);
        QCOMPARE(bar->ContentsRect(), (Rect{0, 0, bar->width(), bar->height()}));
        bar->setFloating(false);
        QTRY_VERIFY_WITH_TIMEOUT(bar->Strip().shown, kWait);
        QCOMPARE(bar->Alignment(), ResizableBarModel::CBRS_ALIGN_LEFT);
    }

    void removableDecidesMovingAndFloating() {
        QMainWindow main;
        // Declared after the window so that it is destroyed first and the parent does not delete
        // an object on the stack.
        CResizableDlgBar bar("workflow", &main, 1, true);
        QVERIFY(!(bar.features() & QDockWidget::DockWidgetMovable));
        QVERIFY(!(bar.features() & QDockWidget::DockWidgetFloatable));
        bar.SetRemovable(true);
        QVERIFY(bar.features() & QDockWidget::DockWidgetMovable);
        QVERIFY(bar.features() & QDockWidget::DockWidgetFloatable);
    }

    void customColoursPersistOnlyOnOk() {
        // Removes colours left in the store, so that the first picker starts with sixteen white
        // entries.
        for (int i = 0; i < 16; ++i) (void)CRegistry::DeleteValue("Color", CustomColours::ValueName(i));
        {
            CDlgQorColor first(0x123456);
            QCOMPARE(first.GetColor(), Colour(0x123456));
            for (Colour c : first.CustomColors()) QCOMPARE(c, Colour(0xFFFFFF));
            first.SetCaption("前景色の設定");
            first.show();
            QCOMPARE(first.windowTitle(), QString::fromUtf8("前景色の設定"));
            QVERIFY(first.testOption(QColorDialog::DontUseNativeDialog));
            // These calls change the toolkit's static table, not the picker itself; accepting the
            // dialog is what brings them to the store. The numbers are in 0x00BBGGRR order, so
            // 0x0000FF is red.
            QColorDialog::setCustomColor(0, CDlgQorColor::ToQColor(0x0000FF));
            QColorDialog::setCustomColor(12, CDlgQorColor::ToQColor(0x00FF00));
            QColorDialog::setCustomColor(13, CDlgQorColor::ToQColor(0xFF0000));
            first.accept();
        }
        std::string n, m;
        // Slot 12 is stored under the letter N and slot 13 under M, not in alphabetical order.
        // Stored colours depend on this mapping, so take the names from ValueName.
        CRegistry::Read("Color", "CustomColorN", "", n);
        CRegistry::Read("Color", "CustomColorM", "", m);
        QCOMPARE(QString::fromStdString(n), QStringLiteral("00FF00"));
        QCOMPARE(QString::fromStdString(m), QStringLiteral("FF0000"));
        std::string pos;
        CRegistry::Read(CDlgQorColor::kPositionSection, "Position", "", pos);
        QVERIFY(!pos.empty());

        std::vector<Colour> want(16, 0xFFFFFF);
        want[0] = 0x0000FF;
        want[12] = 0x00FF00;
        want[13] = 0xFF0000;
        std::vector<Colour> both = want;
        // The probe prints the picker's own sixteen colours and then the toolkit's sixteen, so the
        // expected list appears twice.
        both.insert(both.end(), want.begin(), want.end());
        QCOMPARE(ProbeColours(), both);

        {
            CDlgQorColor second;
            second.show();
            // Changes only this process's table. After Cancel a new process must still read the
            // earlier colours from the store.
            QColorDialog::setCustomColor(0, CDlgQorColor::ToQColor(0x777777));
            second.reject();
        }
        QCOMPARE(ProbeColours(), both);
        // The next picker of this process starts from the store again.
        CDlgQorColor third;
        // The table still held 0x777777 from the cancelled picker, so reading 0x0000FF shows that
        // constructing a picker reloads it.
        QCOMPARE(CDlgQorColor::FromQColor(QColorDialog::customColor(0)), Colour(0x0000FF));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<BarColourTests>(argc, argv, "qordcm-bar"); }

#include "test_qt_bar_colour.moc"
