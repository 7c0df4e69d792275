// The custom filter window on the offscreen platform: the 81-cell grid by
// its control ids, a typed cell updating the sum, normalise making the
// divisor the sum and read-only, the channel box off on a grey image, the
// file buttons saving and loading through a chosen path with consecutive
// default names, and OK leaving one custom_filter step with the typed
// kernel.
#include "CappedSave.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/qt/DlgCustom.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace dcmtest;

namespace {

// Milliseconds for the QTRY wait on a changed pixel. It is an upper bound: the wait ends as soon
// as the condition holds.
constexpr int kWait = 20000;

// The virtual memory manager is a function static, built on the first call and shared by later
// images. Pixels run from 1000 to 1299 in a pattern that differs between neighbours. At (8, 6) in
// plane 0 the value is 1000 + (296 + 546) % 300 = 1242.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                image->SetPixelGrayRaw(x, y, float(1000 + (x * 37 + y * 91 + p * 13) % 300), p);
    // The upper level of 5000 leaves room above the data: the 1242 at (8, 6) doubled by a centre
    // weight of 2 is 2484, still inside the display range.
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 1000.0, 5000.0, 1.0);
    return image;
}

// The cast gives null when the control is of another class than W, and the grid count below relies
// on that. Other callers use the result at once, so the id and the class must match.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Guards the timer callbacks. A QTRY check that fails returns from the lambda early, and without
// the reject() here the dialog would stay open and DoModeless() would not return. After a click on
// OK or Cancel the dialog is already hidden, so its result is left alone.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Sends real key events, because QLineEdit emits textEdited() for typing but not for setText().
// Selecting everything first makes the first key replace the old number instead of adding to it.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

// The class carries Q_OBJECT inside a .cpp file, so the .moc include at the end of the file has to
// stay or the build fails. Results are gathered in a timer callback while the dialog runs and
// compared once DoModeless() has returned, since a failed QCOMPARE leaves just the function it
// stands in.
class QtCustomTests : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init() before each test function, so values stored under this key by an earlier
    // test or run cannot change what the dialog opens with.
    void init() { (void)lumivex::CRegistry::RemoveRegKey("Dialog\\Custom"); }

    // The expected numbers follow from the opening kernel, whose weights add up to 1 with the 1 in
    // cell 1724. Typing 2 into cell 1700 makes the sum 2 + 1 = 3, and normalising then shows 3 as
    // the divisor too.
    void gridSumNormaliseAndFiles() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        const auto dir = std::filesystem::temp_directory_path() / "qt-custom-files";
        std::filesystem::create_directories(dir);
        CDlgCustom dlg;
        std::vector<std::string> offered;
        // Stands in for the file chooser. It notes the name offered for a save, or a marker for a
        // load, and returns the same path both times, so the load reads what the saves wrote.
        dlg.choosePath = [&](bool save, const std::string& name) {
            offered.push_back(save ? name : std::string("<open>"));
            return (dir / "kept.txt").string();
        };
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        int cells = 0;
        bool channelOff = false, readOnly = false;
        QString sumShown, divisorShown, centreAfterLoad;
        // The timer is armed before DoModeless() and fires from the event loop that call runs. The
        // locals captured by reference are still alive then, as the function does not go on until
        // the dialog closes.
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // An id without a line edit adds 0, so a total of 81 (9 × 9) means that the ids in the
            // list all lead to an edit.
            for (int id : lumivex::dlg::CustomFilterModel::CellIds()) cells += Item<QLineEdit>(dlg, id) != nullptr;
            channelOff = !dlg.GetDlgItem(CDlgCustom::kGroupChannel)->isEnabled();
            Type(Item<QLineEdit>(dlg, 1700), "2");
            sumShown = Item<QLabel>(dlg, CDlgCustom::kStaticSum)->text();
            QTest::mouseClick(Item<QCheckBox>(dlg, CDlgCustom::kCheckNormalize), Qt::LeftButton);
            divisorShown = Item<QLineEdit>(dlg, CDlgCustom::kEditScale)->text();
            readOnly = Item<QLineEdit>(dlg, CDlgCustom::kEditScale)->isReadOnly();
            // Saved twice: consecutive names; then changed and loaded back.
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgCustom::kSave), Qt::LeftButton);
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgCustom::kSave), Qt::LeftButton);
            // The centre is changed after both saves, so the file still holds 1 there. Reading 1
            // after the load shows that the file's weights replaced the typed 5.
            Type(Item<QLineEdit>(dlg, 1724), "5");
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgCustom::kLoad), Qt::LeftButton);
            centreAfterLoad = Item<QLineEdit>(dlg, 1724)->text();
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        // DoModeless() gives 2 after Cancel and 1 after OK, as the next test shows.
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(cells, 81);
        QVERIFY(channelOff);
        QCOMPARE(sumShown, QStringLiteral("3"));
        QCOMPARE(divisorShown, QStringLiteral("3"));
        QVERIFY(readOnly);
        // Two saves and one load. The count is checked before the entries are indexed below.
        QCOMPARE(offered.size(), std::size_t(3));
        int first = 0, second = 0;
        QCOMPARE(std::sscanf(offered[0].c_str(), "filter%d.txt", &first), 1);
        QCOMPARE(std::sscanf(offered[1].c_str(), "filter%d.txt", &second), 1);
        // The two numbers are compared with each other and not with fixed values, so the test does
        // not depend on where the numbering starts.
        QCOMPARE(second, first + 1);
        QCOMPARE(offered[2], std::string("<open>"));
        QCOMPARE(centreAfterLoad, QStringLiteral("1"));
    }

    // A lone centre weight of 2 multiplies each pixel by 2 and needs no neighbours, so the result
    // can be compared exactly: 1242 becomes 2484, and both are whole numbers that a float holds
    // without rounding.
    void typedCellThenOkRecordsTheKernel() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        // Read before the dialog runs, because the preview writes into this same image.
        const float before = float(image->GetPixel(8, 6, 0));
        CDlgCustom dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            Type(Item<QLineEdit>(dlg, 1724), "2");
            // Waits until a preview has reached the image, so that OK is pressed with one already
            // applied. The final value then also shows that the filter is not applied a second
            // time on top of it, which would give 4 × 1242.
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(8, 6, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(float(image->GetPixel(8, 6, 0)), 2.0f * before);
        int steps = 0;
        // Counts the history lines that name the operation. The preview pass must not add a step
        // of its own beside the one from OK.
        for (const auto& l : lumivex::history_script_lines(image->HistoryNode()))
            steps += l.find("custom_filter") != std::string::npos;
        QCOMPARE(steps, 1);
        const auto params = image->HistoryNode()->params();
        // The record holds the kernel cut down to its used part: with nothing but the centre set,
        // the radius is 0 and the array has one weight instead of 81.
        QCOMPARE(params.get("radius").get_int32(), 0);
        QCOMPARE(params.get("filter").get_float64_array(), std::vector<double>{2.0});
        // rfind() with position 0 can match at the very start only, so this is a prefix test.
        QVERIFY(dlg.GetScript().rfind("Custom Matrix=", 0) == 0);
    }

    // 保存(S)... where the file cannot be written: the box names the file and
    // why, the filter saved there before is kept whole, and the dialog stays
    // open with its weights.
    void saveThatCannotBeWrittenShowsWhyAndKeepsTheDialog() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        // Removes the directory with its files when the test ends, whether it passes or not.
        QTemporaryDir dir;
        const std::filesystem::path target = dir.filePath("filter1.txt").toStdString();
        const std::string old = "[General]\nFileOwner=Lumivex\nFileId=CustomFilter\nFileVersion=5.0\n";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the dialog can touch it. Binary mode keeps the line ends as they are
        // for the byte comparison at the end.
        std::ofstream(target, std::ios::binary) << old;
        CDlgCustom dlg;
        dlg.choosePath = [&](bool, const std::string&) { return target.string(); };
        dlg.Set(&doc, MakeImage(1), std::make_shared<CZylImage>(), nullptr, 0, 1);
        lumivex::test::SaveBox box;
        bool open = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            Type(Item<QLineEdit>(dlg, 1700), "2");
            // The click is handed over as a callback, so the save happens inside the helper, which
            // returns what the message box showed.
            box = lumivex::test::SaveIntoCappedFile(
                [&] { QTest::mouseClick(Item<QPushButton>(dlg, CDlgCustom::kSave), Qt::LeftButton); },
                "custom-not-saved");
            // Read before Closer rejects the dialog on leaving the lambda; afterwards isVisible()
            // would be false in any case.
            open = dlg.isVisible() && Item<QLineEdit>(dlg, 1700)->text() == "2";
        });
        (void)dlg.DoModeless();
        LUMIVEX_VERIFY_REFUSED_WRITE_BOX(box, QString::fromStdString(target.string()));
        QVERIFY(open);
        QCOMPARE(lumivex::test::ReadBytes(target), old);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtCustomTests>(argc, argv, "qord01-qt-custom"); }
#include "test_qt_custom.moc"
