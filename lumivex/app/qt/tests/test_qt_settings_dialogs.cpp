// The level-button settings dialog and the environment settings dialog
// offscreen, on the run's private settings.
#include "EnvironmentDialog.h"
#include "LevelButtonDialog.h"

#include "lumivex/LevelButtons.h"
#include "qorcim/VmManager.h"
#include "qorcim/WindowMessage.h"
#include "qord01/qt/DlgAutoLevel.h"
#include "qordbt/qt/ComboDirectory.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "QtTestMain.h"

using namespace lumivex;

namespace {

// Row texts: method, shadow, unit, highlight, unit, colour, correction.
std::vector<QString> RowTexts(const CDlgCPLevelBtnSetting& d, int row) {
    // Collects the seven summary labels of one row in column order, so that a whole row can be
    // compared with a list in a single check.
    std::vector<QString> t;
    for (int c = 0; c < 7; ++c) t.push_back(d.Summary(row, c)->text());
    return t;
}

// Reads the title from the registry and not from the edit field, which lets a test tell a stored
// rename from one that is merely displayed. The default handed in is an empty string.
std::string StoredTitle(int button) {
    std::string title;
    (void)CRegistry::Read(LevelButtonSection(button), kLevelButtonTitle, std::string(), title);
    return title;
}

// The palette's side of the reset message.
struct FakePalette : msg::MessageTarget {
    int resets = 0;
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM, msg::LPARAM) override {
        // Other messages get 0 and leave the counter alone, so resets counts reset requests and
        // nothing else.
        if (message != WM_RESET_LEVEL_BUTTONS) return 0;
        ++resets;
        // The defaults are written before the reply goes back, so the dialog finds them in the
        // registry when it refreshes its rows after the reset.
        PrepareLevelButtonSettings(true);
        return 1;
    }
};

// A mount table with pseudo file systems and an escaped blank, and the free
// space of its places.
std::string MountFixture() {
    // The run directory must be in the environment before this is called: getenv gives null for an
    // unset name, and a path cannot be built from null.
    const std::filesystem::path file = std::filesystem::path(std::getenv("LUMIVEX_TEST_RUN_DIR")) / "mounts";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before its path is handed to the dialog.
    std::ofstream(file) << "/dev/sda1 / ext4 rw,relatime 0 0\n"
                           "proc /proc proc rw 0 0\n"
                           "tmpfs /run tmpfs rw 0 0\n"
                           "sysfs /sys sysfs rw 0 0\n"
                           "/dev/sdb1 /media/Big\\040Disk ext4 rw 0 0\n";
    return file.string();
}

FreeSpaceQuery FakeFree(const std::string& path) {
    // Sizes are kept in MiB and turned into bytes on return: 10000 becomes 10000 << 20 =
    // 10485760000. The big disk holds 6 << 20 = 6291456 MiB, which is 6 TiB, so the values need 64
    // bits.
    static const std::map<std::string, std::uint64_t> kMiB = {
        {"/", 10000}, {"/run", 100}, {"/media/Big Disk", std::uint64_t(6) << 20}};
    const auto it = kMiB.find(path);
    // A place that is not in the table, such as "/gone", gets a default-made result instead of one
    // flagged true with a size.
    if (it == kMiB.end()) return {};
    return {true, it->second << 20};
}

// Supplies the starting members for both environment tests; the second one overrides the drives
// and the core count. Several later checks depend on these exact figures, so a change here has to
// be carried into them.
EnvironmentMembers SomeMembers() {
    EnvironmentMembers m;
    m.m_bFitsBottomUp = 1;
    m.m_nUndoTiming = 1;
    m.m_strVmDrive = "/media/Big Disk";
    // The swap lies on a different place from m_strVmDrive. That matters for the disk size: the
    // 8000 shown at first comes from the 10000 MiB of "/" and not from the far larger chosen
    // drive.
    m.m_strSwapDrive = "/";
    // Above the 8000 that "/" allows but below the limit of 50000, so the size shown on opening
    // has to come down from the stored one.
    m.m_nMaxDiskMB = 9000;
    m.m_nMaxDiskLimit = 50000;
    m.m_nMemoryRatio = 70;
    m.m_nCores = 2;
    m.m_nParallelMode = 1;
    m.m_dToolbarSize = 1.5;
    m.m_dPanelSize = 1.25;  // none of the entries
    m.m_nStartupMode = 2;
    m.m_strCompositDir = "/data/stacks/";
    m.m_strDefaultCompositDir = "/home/u/data/";
    return m;
}

template <class W>
W* Item(const CDlgEnvironment& d, int id) {
    // The cast gives null both for an unknown id and for a control of another type. qFatal then
    // ends the whole run, so callers can use the result without a check.
    W* w = qobject_cast<W*>(d.Control(id));
    if (!w) qFatal("no control %d", id);
    return w;
}

}  // namespace

// Each test first writes the registry values it relies on, then opens a dialog, works its controls
// directly and compares three things: what the controls show, what the dialog returns, and what
// the registry holds afterwards. Qt Test runs the private slots in the order they are declared,
// and they share one registry, so a new test must set its own starting state as these do.
class QtSettingsDialogs : public QObject {
    Q_OBJECT
private slots:
    void levelButtonRowsShowTheSectionsAndCancelPutsAllBack() {
        PrepareLevelButtonSettings(true);
        // These edits must come before the dialog is constructed: it shows them in its rows and
        // puts back the state it found when it is cancelled.
        LevelButtonRecord histogram = ReadLevelButton(5);
        histogram.method = 3;
        histogram.levelColor = 1;
        histogram.low = 0.25;
        histogram.high = 12.5;
        WriteLevelButton(5, histogram);
        LevelButtonRecord ratio = ReadLevelButton(2);
        ratio.low = 0.01;
        ratio.plane = 1;
        WriteLevelButton(2, ratio);

        // Declared ahead of both dialogs, so it is destroyed after them and the handle they were
        // given stays valid for as long as they live.
        FakePalette palette;
        CDlgCPLevelBtnSetting dialog(nullptr, palette.handle());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("レベルボタン設定"));
        // The title fields have ids ten apart: row 3 is found at kTitleEdit + 3 * 10.
        QCOMPARE(dialog.GetDlgItem(CDlgCPLevelBtnSetting::kTitleEdit + 30), dialog.TitleEdit(3));
        QCOMPARE(dialog.TitleEdit(0)->text(), QString::fromUtf8("シャドウ"));
        const std::vector<QString> expected[] = {{"割合", "0.0", "%", "95.0", "%", "輝度で調整", "－"},
                                                 {"割合", "1.0", "%", "120.0", "%", "RGB各プレーンで調整", "－"},
                                                 {"標準偏差(中央値)", "3.0", "σ", "1.0", "σ", "輝度で調整", "－"},
                                                 {"ヒストグラム", "0.25", "", "12.5", "", "輝度で調整", "なし"}};
        // The table rows that match the expected lists above, in the same order. Rows 2 and 5
        // carry the edits made at the start and rows 0 and 3 show defaults. A ratio is shown as a
        // percentage, so the stored 0.01 reads "1.0", while the histogram's 0.25 is shown as it
        // stands and without a unit.
        const int rows[] = {0, 2, 3, 5};
        for (int i = 0; i < 4; ++i) {
            std::vector<QString> want;
            for (const QString& s : expected[i]) want.push_back(QString::fromUtf8(s.toUtf8()));
            QCOMPARE(RowTexts(dialog, rows[i]), want);
        }

        // A rename is stored at once; the reset goes through the palette.
        dialog.TitleEdit(1)->setText(QString::fromUtf8("薄明"));
        QCOMPARE(StoredTitle(1), std::string("薄明"));
        dialog.ResetButton()->click();
        // Exactly one message must reach the palette; the checks that follow show the dialog
        // reloading both titles and summaries from the defaults written there.
        QCOMPARE(palette.resets, 1);
        QCOMPARE(dialog.TitleEdit(1)->text(), QString::fromUtf8("中間調"));
        QCOMPARE(dialog.Summary(5, 0)->text(), QString::fromUtf8("標準偏差(中央値)"));
        QCOMPARE(dialog.Summary(2, 1)->text(), QString("95.0"));

        // Cancel: the titles and settings the dialog found, the reset undone.
        dialog.reject();
        QCOMPARE(StoredTitle(1), std::string("中間調"));
        const LevelButtonRecord back5 = ReadLevelButton(5), back2 = ReadLevelButton(2);
        // Row 5 showed the default method after the reset, so finding method 3 again proves that
        // cancelling writes back the earlier record and does not just leave the registry as it is.
        QCOMPARE(back5.method, 3);
        QCOMPARE(back5.levelColor, 1);
        QCOMPARE(back5.high, 12.5);
        QCOMPARE(back2.low, 0.01);
        QCOMPARE(back2.plane, 1);

        // A second opening, made by class name as the palette makes it,
        // renamed and closed with OK, keeps the rename.
        RegisterDocumentDialog<ILevelButtonSettingsDialog, CDlgCPLevelBtnSetting>(
            ILevelButtonSettingsDialog::kClassName);
        // The class has to be registered under this name first, since the factory finds it by that
        // name.
        std::unique_ptr<ILevelButtonSettingsDialog> made =
            DialogRegistry::Make<ILevelButtonSettingsDialog>(ILevelButtonSettingsDialog::kClassName);
        QVERIFY(made);
        made->Setup(palette.handle());
        // The factory returns the interface, but the title fields belong to the concrete class. A
        // reference cast throws std::bad_cast if another class was made, so no null check is
        // needed.
        auto& again = dynamic_cast<CDlgCPLevelBtnSetting&>(*made);
        again.show();
        again.TitleEdit(4)->setText("S1");
        again.accept();
        QCOMPARE(StoredTitle(4), std::string("S1"));
        // The caption is looked up separately from the stored title, and must follow the rename
        // too.
        QCOMPARE(LevelButtonCaption(4), std::string("S1"));
    }

    void levelButtonSettingsRunTheAutoLevelDialogOnTheRowsSection() {
        // The previous test leaves button 4 renamed to "S1" and may leave changed records, so this
        // one starts from the defaults again.
        PrepareLevelButtonSettings(true);
        CDlgCPLevelBtnSetting dialog;
        QString title;
        std::string section;
        // The runner stands in for running the settings dialog modally. It is called during the
        // button click below, so title and section are filled by the time they are compared.
        dialog.SetAutoLevelRunner([&](CDlgAutoLevel& auto_) {
            auto_.show();
            title = auto_.windowTitle();
            section = auto_.Model().Section();
            auto* shadow = qobject_cast<QLineEdit*>(auto_.GetDlgItem(CDlgAutoLevel::kEditShadow));
            // A failing QVERIFY returns from this lambda and not from the test. OnOK would then be
            // skipped, and the test would go on to the comparisons after the click.
            QVERIFY(shadow);
            // The typed keys replace the selection; without it "2.5" would be inserted into the
            // text already there.
            shadow->selectAll();
            QTest::keyClicks(shadow, "2.5");
            auto_.OnOK();
        });
        dialog.show();
        QCOMPARE(dialog.Summary(1, 1)->text(), QString("0.0"));
        dialog.SettingsButton(1)->click();
        // Rows count from 0 but the title counts from 1, so row 1 opens the settings of button 2.
        QCOMPARE(title, QString::fromUtf8("レベルボタン2設定"));
        QCOMPARE(section, LevelButtonSection(1));
        // The row shows what the settings dialog stored.
        QCOMPARE(dialog.Summary(1, 1)->text(), QString("2.5"));
        QCOMPARE(dialog.Summary(0, 1)->text(), QString("0.0"));
        dialog.reject();
        // The inner dialog had already stored 2.5 through its own OK. Cancelling the outer dialog
        // undoes that as well, back to the 0.0 found on opening.
        QCOMPARE(ReadLevelButton(1).low, 0.0);
    }

    void environmentDialogShowsTheMembersAndThePlacesOfTheMountTable() {
        (void)CRegistry::Write(kCullRatioSection, kCullRatioValue, 4.0);
        std::vector<std::string> told, warned, opened;
        CDlgEnvironment dialog(nullptr);
        // With the mount table, free space and processor count supplied here, the expected places
        // and the "1 to 4" in the core messages do not depend on the machine. The three callbacks
        // collect refusals, folder warnings and opened folders separately, so a message sent the
        // wrong way shows up.
        dialog.SetServices({MountFixture(), FakeFree, [] { return 4; },
                            [&](const std::string& t) { told.push_back(t); },
                            [&](const std::string& t) { warned.push_back(t); },
                            [&](const std::string& d) {
                                opened.push_back(d);
                                return true;
                            }});
        dialog.SetMembers(SomeMembers());
        dialog.show();
        QComboBox* drive = dialog.DriveBox();
        QStringList places;
        for (int i = 0; i < drive->count(); ++i) places << drive->itemText(i);
        // Not every pseudo file system is dropped: proc and sysfs are left out, but the tmpfs on
        // /run stays. The order is that of the table, and later steps choose a place by its index
        // here.
        QCOMPARE(places, (QStringList{"/", "/run", "/media/Big Disk"}));
        QCOMPARE(drive->currentText(), QString("/media/Big Disk"));
        QVERIFY(drive->isEnabled());
        QVERIFY(Item<QCheckBox>(dialog, CDlgEnvironment::kDriveCheck)->isChecked());
        // The swap's place "/" holds 10000 MiB: 8000 may go to the swap.
        QCOMPARE(dialog.DiskSizeEdit()->text(), QString("8000"));
        QCOMPARE(dialog.DiskSizeEdit()->maxLength(), 7);
        QCOMPARE(Item<QComboBox>(dialog, CDlgEnvironment::kMemoryRatio)->currentIndex(), 1);
        QCOMPARE(dialog.CoresEdit()->text(), QString("2"));
        QVERIFY(dialog.CoresEdit()->isEnabled());
        QVERIFY(Item<QRadioButton>(dialog, CDlgEnvironment::kParallelManual)->isChecked());
        QVERIFY(Item<QRadioButton>(dialog, CDlgEnvironment::kUndoBeforePreview)->isChecked());
        QVERIFY(Item<QCheckBox>(dialog, CDlgEnvironment::kFitsBottomUp)->isChecked());
        // The slider runs against the ratio: position = 10 - ratio, so 4.0 sits at 6. Further
        // down, position 9 is stored as 1.0.
        QCOMPARE(dialog.CullRatioSlider()->value(), 6);
        QCOMPARE(Item<QComboBox>(dialog, CDlgEnvironment::kToolbarSize)->currentIndex(), 1);
        // A size that matches no entry leaves the box without a selection instead of moving to the
        // nearest one. The check after OK shows that 1.25 survives this.
        QCOMPARE(Item<QComboBox>(dialog, CDlgEnvironment::kPanelSize)->currentIndex(), -1);
        QCOMPARE(Item<QComboBox>(dialog, CDlgEnvironment::kStartupMode)->currentText(),
                 QString::fromUtf8("詳細編集モード"));
        QCOMPARE(dialog.FolderBox()->GetDirName(), std::string("/data/stacks/"));

        // Each refusal keeps the dialog open with the entry.
        struct Refusal {
            const char* row;
            int place;  // drive index, -1 none
            const char* disk;
            const char* cores;
            std::string message;
        };
        // Each row breaks one rule and keeps its other entries acceptable, so the message can be
        // traced to that rule. For /run the bound is 8/10 of 100, so 81 is refused with 80 named.
        // On the big disk 8/10 is about 5033164 MiB, so the configured limit of 50000 is reached
        // first and a different message names it.
        const Refusal refusals[] = {
            {"no place chosen", -1, "10", "2",
             "仮想記憶ディスクドライブの指定チェックボックスをクリアするか、またはドライブを選択してください。"},
            {"more than the place's 8/10", 1, "81", "2",
             "指定された仮想記憶ディスクサイズが大きすぎます。80以下の数値を入力してください。"},
            {"not a number", 0, "", "2",
             "指定された仮想記憶ディスクサイズが大きすぎます。8000以下の数値を入力してください。"},
            {"above the limit on a 6 TiB disk", 2, "50001", "2",
             "仮想記憶ディスクには0以上50000以下の値を入力してください。"},
            {"no cores", 2, "100", "0", "割当てコア数には1以上4以下の値を入力してください。"},
            {"more cores than processors", 2, "100", "5", "割当てコア数には1以上4以下の値を入力してください。"},
        };
        for (const Refusal& r : refusals) {
            // Emptied for each row, because the check below compares the whole list: exactly one
            // message may be told per attempt.
            told.clear();
            drive->setCurrentIndex(r.place);
            dialog.DiskSizeEdit()->setText(r.disk);
            dialog.CoresEdit()->setText(r.cores);
            dialog.accept();
            QVERIFY2(told == std::vector<std::string>{r.message}, r.row);
            QVERIFY2(dialog.isVisible(), r.row);
        }

        // Spins clamp to the limit and the processors.
        dialog.DiskSizeEdit()->setText("49999");
        dialog.OnSpin(CDlgEnvironment::kDiskSpin, -1);
        dialog.OnSpin(CDlgEnvironment::kDiskSpin, -1);
        QCOMPARE(dialog.DiskSizeEdit()->text(), QString("50000"));
        dialog.OnSpin(CDlgEnvironment::kDiskSpin, 1);
        QCOMPARE(dialog.DiskSizeEdit()->text(), QString("49999"));
        dialog.CoresEdit()->setText("4");
        // The core count has its ceiling at the 4 processors reported by the service, and its spin
        // runs in the same direction.
        dialog.OnSpin(CDlgEnvironment::kCoresSpin, -1);
        QCOMPARE(dialog.CoresEdit()->text(), QString("4"));
        dialog.OnSpin(CDlgEnvironment::kCoresSpin, 1);
        QCOMPARE(dialog.CoresEdit()->text(), QString("3"));
        // 自動 puts the processor count back and locks the count.
        Item<QRadioButton>(dialog, CDlgEnvironment::kParallelAuto)->click();
        // The count had been spun down to 3, so the 4 seen here was put back by the click.
        QCOMPARE(dialog.CoresEdit()->text(), QString("4"));
        QVERIFY(!dialog.CoresEdit()->isEnabled());

        // The folder is made when missing, else the creation failure is told.
        const std::string made = std::string(std::getenv("LUMIVEX_TEST_RUN_DIR")) + "/stacks/new";
        dialog.FolderBox()->SetChooser([&](QWidget*, const std::string&) { return made; });
        Item<QPushButton>(dialog, CDlgEnvironment::kBrowse)->click();
        Item<QPushButton>(dialog, CDlgEnvironment::kOpenFolder)->click();
        QCOMPARE(opened.size(), std::size_t{1});
        QVERIFY(std::filesystem::is_directory(made));
        // Directories cannot be created under /proc, whoever runs the test, so this path forces
        // the failure. The count of opened folders staying at 1 shows that opening is not tried
        // after it.
        dialog.FolderBox()->SetChooser([](QWidget*, const std::string&) { return std::string("/proc/none/x"); });
        Item<QPushButton>(dialog, CDlgEnvironment::kBrowse)->click();
        Item<QPushButton>(dialog, CDlgEnvironment::kOpenFolder)->click();
        QCOMPARE(warned, (std::vector<std::string>{"フォルダを作成できませんでした。"}));
        QCOMPARE(opened.size(), std::size_t{1});

        // The available size exactly is taken; OK fills the members and
        // writes the cull ratio.
        told.clear();
        drive->setCurrentIndex(0);
        // The upper bound itself is allowed: 8/10 of 10000 is 8000, which passes, whereas 81
        // against a bound of 80 was refused above.
        dialog.DiskSizeEdit()->setText("8000");
        Item<QComboBox>(dialog, CDlgEnvironment::kMemoryRatio)->setCurrentIndex(0);
        Item<QRadioButton>(dialog, CDlgEnvironment::kUndoBeforeDialog)->setChecked(true);
        dialog.CullRatioSlider()->setValue(9);
        // The box still holds the folder that failed, so the good one is selected again. It is
        // listed with a trailing slash; if the text were not found, findText would give -1 and the
        // folder check after OK would catch it.
        dialog.FolderBox()->setCurrentIndex(dialog.FolderBox()->findText(QString::fromStdString(made + "/")));
        dialog.accept();
        QVERIFY(told.empty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const EnvironmentMembers& m = dialog.Members();
        QCOMPARE(m.m_strVmDrive, std::string("/"));
        QCOMPARE(m.m_nMaxDiskMB, 8000u);
        QCOMPARE(m.m_nMemoryRatio, 80);
        QCOMPARE(m.m_nCores, 4);
        // Automatic mode is stored as 0, together with the processor count that the click put into
        // the field.
        QCOMPARE(m.m_nParallelMode, 0);
        QCOMPARE(m.m_nUndoTiming, 0);
        QCOMPARE(m.m_dPanelSize, 1.25);
        QCOMPARE(m.m_dToolbarSize, 1.5);
        QCOMPARE(m.m_strCompositDir, made + "/");
        double cull = 0;
        // The default of 0.0 differs from the expected 1.0, and the return value of 1 confirms
        // that a stored value was read.
        QCOMPARE(CRegistry::Read(kCullRatioSection, kCullRatioValue, 0.0, &cull), 1);
        QCOMPARE(cull, 1.0);
        // The recent folders went to the dialog's section, the default among them.
        std::vector<std::string> recent;
        // The recent folders are kept under numbered names, CompositBaseDir0 to CompositBaseDir4.
        // Their order is left open: the checks below ask just whether the two folders are among
        // them.
        for (int i = 0; i < 5; ++i) {
            std::string dir;
            if (CRegistry::Read(CDlgEnvironment::kSection, "CompositBaseDir" + std::to_string(i), std::string(), dir))
                recent.push_back(dir);
        }
        QVERIFY(std::find(recent.begin(), recent.end(), "/home/u/data/") != recent.end());
        QVERIFY(std::find(recent.begin(), recent.end(), made + "/") != recent.end());
    }

    void environmentDialogWithAVanishedPlaceOrCancelChangesNothing() {
        (void)CRegistry::Write(kCullRatioSection, kCullRatioValue, 10.0);
        std::vector<std::string> told;
        // The block memory's swap folder lies on the fixture's "/".
        CDlgEnvironment dialog(CVmManager::Create());
        // A single processor is reported, which is what disables the parallel choice. The last two
        // callbacks are null because this test presses neither folder button.
        dialog.SetServices({MountFixture(), FakeFree, [] { return 1; },
                            [&](const std::string& t) { told.push_back(t); }, nullptr, nullptr});
        EnvironmentMembers m = SomeMembers();
        // "/gone" is not in the fixture's mount table, so the drive box has no entry to select for
        // it.
        m.m_strVmDrive = "/gone";
        // Left empty so that the dialog must work out the swap's place from the manager it was
        // given; the other environment test has no manager and names the place itself.
        m.m_strSwapDrive.clear();
        m.m_nCores = 1;
        dialog.SetMembers(m);
        dialog.show();
        QCOMPARE(dialog.Members().m_strSwapDrive, std::string("/"));
        // The size still comes down from 9000 to 8000, because it is the swap's place that counts
        // here and not the vanished drive.
        QCOMPARE(dialog.DiskSizeEdit()->text(), QString("8000"));
        // Ticked, nothing selected; one processor: no parallel choice.
        QVERIFY(Item<QCheckBox>(dialog, CDlgEnvironment::kDriveCheck)->isChecked());
        QCOMPARE(dialog.DriveBox()->currentIndex(), -1);
        QVERIFY(!Item<QRadioButton>(dialog, CDlgEnvironment::kParallelAuto)->isEnabled());
        QVERIFY(!dialog.CoresEdit()->isEnabled());
        QCOMPARE(dialog.CullRatioSlider()->value(), 0);
        dialog.accept();
        QCOMPARE(told.size(), std::size_t{1});
        // With the box ticked and nothing selected, OK is refused just as in the first row of the
        // refusal table, so the dialog can still be cancelled below.
        QVERIFY(told[0].find("ドライブを選択してください") != std::string::npos);
        // Unticked the place needs none; Cancel leaves the cull ratio.
        Item<QCheckBox>(dialog, CDlgEnvironment::kDriveCheck)->setChecked(false);
        QVERIFY(!dialog.DriveBox()->isEnabled());
        // By the same 10 - position rule this would be stored as 5.0, so the 10.0 read after the
        // cancel shows that moving the slider writes nothing.
        dialog.CullRatioSlider()->setValue(5);
        dialog.reject();
        double cull = 0;
        (void)CRegistry::Read(kCullRatioSection, kCullRatioValue, 0.0, &cull);
        QCOMPARE(cull, 10.0);
        // Neither the refused OK nor the cleared tick box has touched the members: the place given
        // at the start is still there, though it no longer exists.
        QCOMPARE(dialog.Members().m_strVmDrive, std::string("/gone"));
    }
};

int main(int argc, char** argv) {
    // The test class is declared in a .cpp file, so the moc output included below has to be part
    // of this same source for its Q_OBJECT code to link.
    return lumivex::test::RunQtTests<QtSettingsDialogs>(argc, argv, "qt-settings-dialogs");
}

#include "test_qt_settings_dialogs.moc"
