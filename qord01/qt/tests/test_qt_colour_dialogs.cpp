// The brightness and contrast and the colour balance windows on the
// offscreen platform: typed, spun and slid values drive the models and the
// preview, OK leaves one step and the line, Cancel restores the pixels.
#include "CappedSave.h"
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgBright.h"
#include "qord01/qt/DlgColorBalance.h"
#include "qord01/qt/DlgColorLevelBalance.h"
#include "qord01/qt/DlgColorMatrix.h"
#include "qord01/qt/DlgAutoStretch.h"
#include "qorimg/ImageMask.h"
#include "qord01/qt/DlgAutoStretchFilter.h"
#include "qorcst/Services.h"
#include <QListWidget>
#include "qorreg/Registry.h"
#include <QComboBox>
#include <unistd.h>
#include <QLabel>
#include "qorimg/ImgAutoLevel.h"
#include <QCheckBox>
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorimg/ImgRgbCmpst.h"
#include "qorimg/LentImage.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <sstream>

using namespace dcmtest;
using Field = lumivex::dlg::BrightContModel::Field;

namespace {

// Upper limit in milliseconds for the checks that wait for a preview. They poll and go on as soon
// as the value fits, so a large limit only costs time when a test fails.
constexpr int kWait = 20000;

// Writes no pixels: tests that need a pattern fill it in themselves, and the brightness and
// balance tests count on the image being zero. The level range of 255 is what the percentages of
// the colour balance refer to.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Rejects a dialog that is still open when the driving lambda ends, as after a failed check,
// because DoModal and DoModeless return only once it is closed.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Counts the history lines that mention the operation. Tests compare with the count taken before
// the dialog, so steps the image already had do not disturb them.
int Steps(const CZylImage& image, const char* operation = "brightness_adjustment") {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find(operation) != std::string::npos;
    return n;
}

}  // namespace

class QtBrightTests : public QObject {
    Q_OBJECT
private slots:
    void tableMakesTheDialogs() {
        const auto& rows = lumivex::dlg::Dialogs();
        // Gives an empty pointer for a class missing from the table; the dynamic_cast then gives
        // null too and the check fails without a crash. The dialog made lives until the end of the
        // full expression, long enough for the cast.
        auto find = [&rows](const char* name) {
            const auto it = std::find_if(rows.begin(), rows.end(),
                                         [name](const auto& r) { return std::string(r.dialogClass) == name; });
            return it == rows.end() ? nullptr : it->make();
        };
        QVERIFY(dynamic_cast<CDlgBright*>(find("CDlgBright").get()) != nullptr);
        QVERIFY(dynamic_cast<CDlgColorBalance*>(find("CDlgColorBalance").get()) != nullptr);
        QVERIFY(dynamic_cast<CDlgColorLevelBalance*>(find("CDlgColorLevelBalance").get()) != nullptr);
        QVERIFY(dynamic_cast<CDlgColorMatrix*>(find("CDlgColorMatrix").get()) != nullptr);
        QVERIFY(dynamic_cast<CDlgAutoStretch*>(find("CDlgAutoStretch").get()) != nullptr);
    }

    void autoStretchClampsNeedsASkyAndRecordsOneStep() {
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\AutoStretch");
        std::vector<std::string> boxes;
        // Answers OK to each message at once and keeps its text, so no real box holds up the test.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            boxes.push_back(text);
            return lumivex::IDOK;
        });
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        // The planes lie in separate narrow bands: 20 to 24, 40 to 44 and 60 to 64.
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    image->SetPixelGrayRaw(x, y, float(20 * (p + 1) + (x * 7 + y * 3 + p) % 5), p);
        const int before = Steps(*image, "auto_stretch");
        CDlgAutoStretch dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString red, clearAtStart, right;
        int slider = -1, boxesAtFirstOk = -1;
        bool openAfterFirstOk = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // With no background rectangle set yet there is nothing to clear, so the button has to
            // be off.
            clearAtStart = Item<QPushButton>(dlg, CDlgAutoStretch::kClearBkg)->isEnabled() ? "on" : "off";
            auto* edit = Item<QLineEdit>(dlg, CDlgAutoStretch::kEdit[0]);
            edit->selectAll();
            QTest::keyClicks(edit, "3");
            // The limit is applied when the field is left, not while typing: 3 becomes 2.8 only
            // now.
            lumivex::test::LeaveField(edit);
            red = edit->text();
            slider = Item<QSlider>(dlg, CDlgAutoStretch::kSlider[0])->value();
            // Values arriving from the filter library pass the same limit: the 3.0 for green is
            // recorded as 2.8 in the line at the end.
            dlg.onFilterValueSet(1.1, 3.0, 0.5);
            QTest::mouseClick(Item<QPushButton>(dlg, CQorDialog::IDOK), Qt::LeftButton);
            // Kept from inside the lambda, between the two presses of OK, so the refusal can be
            // told from messages that come later.
            boxesAtFirstOk = int(boxes.size());
            openAfterFirstOk = dlg.isVisible();
            // The rectangle is first stored in the image, and the view message then tells the
            // dialog to read it. In the other order the dialog would still find none.
            image->SetBkgRect(0, CRect{1, 1, 9, 7});
            (void)dlg.OnViewMessage(CDlgAutoStretch::kMsgSetBkgRect, 0, 0);
            right = Item<QLabel>(dlg, CDlgAutoStretch::kBkgStatic[2])->text();
            QTest::mouseClick(Item<QPushButton>(dlg, CQorDialog::IDOK), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        lumivex::SetMessageHandler({});
        QCOMPARE(clearAtStart, QStringLiteral("off"));
        QCOMPARE(red, QStringLiteral("2.8"));
        QCOMPARE(slider, 140);  // the slider stops at 1.4
        QCOMPARE(boxesAtFirstOk, 1);
        QCOMPARE(QString::fromStdString(boxes.at(0)), QString::fromUtf8(lumivex::dlg::AutoStretchModel::kNoBackground));
        QVERIFY(openAfterFirstOk);
        QCOMPARE(right, QStringLiteral("9"));
        // Only the second OK ran; the refused one must not have left a step in the history.
        QCOMPARE(Steps(*image, "auto_stretch"), before + 1);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("AutoStretch Filter=1.1,2.8,0.5 Background=1,1,9,7 Crop=0 Offset=0"));
    }

    // A field the dialog reads as it is typed is checked at OK all the same:
    // an offset of only a point is refused, the dialog stays and the field
    // keeps the keyboard, so the number typed next runs.
    void autoStretchRefusesAnOffsetWithoutANumber() {
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\AutoStretch");
        std::vector<std::string> boxes;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            boxes.push_back(text);
            return lumivex::IDOK;
        });
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    image->SetPixelGrayRaw(x, y, float(20 * (p + 1) + (x * 7 + y * 3 + p) % 5), p);
        // The sky is already in place, so the offset is the one thing left that OK can refuse.
        image->SetBkgRect(0, CRect{1, 1, 9, 7});
        CDlgAutoStretch dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool stayed = false, focused = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            (void)dlg.OnViewMessage(CDlgAutoStretch::kMsgSetBkgRect, 0, 0);
            auto* offset = Item<QLineEdit>(dlg, CDlgAutoStretch::kOffsetEdit);
            offset->setFocus();
            offset->selectAll();
            QTest::keyClicks(offset, ".");
            auto* ok = Item<QPushButton>(dlg, CQorDialog::IDOK);
            // Takes the focus off the offset field first; finding it there again after the refusal
            // then shows that the dialog moved it back.
            ok->setFocus();
            QTest::mouseClick(ok, Qt::LeftButton);
            stayed = dlg.isVisible();
            // The point has to be selected, so the 5 typed next replaces it. Left unselected it
            // would make .5, and the recorded offset would not be 5.
            focused = dlg.focusWidget() == offset && offset->selectedText() == QStringLiteral(".");
            QTest::keyClicks(offset, "5");
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        lumivex::SetMessageHandler({});
        QVERIFY(stayed);
        QVERIFY(focused);
        QCOMPARE(boxes, std::vector<std::string>{"数値を入力してください。"});
        // The filter of 1,1,1 is the default; the settings key was removed at the start so that no
        // values of an earlier run appear here.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("AutoStretch Filter=1,1,1 Background=1,1,9,7 Crop=0 Offset=5"));
    }

    // The background tool's button shows its picture, and the automatic
    // search runs under the wait cursor, which is gone before its message.
    void autoStretchToolIconAndSearchCursor() {
        // One list for both the cursor hook and the message handler, because the test is about
        // their order.
        std::vector<int> cursor;  // +1 begin, -1 end, 0 a message box
        lumivex::SetMessageHandler([&](const std::string&, unsigned) {
            cursor.push_back(0);
            return lumivex::IDOK;
        });
        lumivex::UiNotifier::SetCursorHook([&](bool waiting) { cursor.push_back(waiting ? 1 : -1); });
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        CDlgAutoStretch dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool iconShown = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* tool = Item<QPushButton>(dlg, CDlgAutoStretch::kBgTool);
            iconShown = tool && !tool->icon().isNull() && tool->iconSize().width() >= 16;
            // On its face: the picture's dark sky and the gold of its dashed
            // frame, which nothing else of the button draws.
            if (tool) {
                // Grabs the button as painted, since an icon can be set and still not show. The
                // fixed pixel format makes the colours comparable.
                const QImage face = tool->grab().toImage().convertToFormat(QImage::Format_RGB32);
                int sky = 0, frame = 0;
                for (int y = 0; y < face.height(); ++y)
                    for (int x = 0; x < face.width(); ++x) {
                        const QColor c = face.pixelColor(x, y);
                        // Adds 1 for a pixel whose three channels together differ by less than 24
                        // from the dark sky colour, and otherwise 0: the sums are formed first,
                        // then the comparison, then the addition.
                        sky += std::abs(c.red() - 0x20) + std::abs(c.green() - 0x28) + std::abs(c.blue() - 0x40) < 24;
                        // Gold, or gold blended with the sky at the icon's size.
                        frame += c.red() > 120 && c.red() - c.blue() > 60 && c.green() - c.blue() > 40;
                    }
                // Minimum counts rather than exact ones, because the picture is scaled to the
                // icon's size and its edges blend.
                iconShown = iconShown && sky >= 30 && frame >= 8;
                if (!iconShown) qWarning("the background tool's face: %d sky and %d frame pixels", sky, frame);
            }
            // The search starts and ends within this click, so its three events are in the list
            // before the dialog is rejected.
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgAutoStretch::kAutoBkg), Qt::LeftButton);
            dlg.reject();
        });
        (void)dlg.DoModeless();
        lumivex::SetMessageHandler({});
        lumivex::UiNotifier::SetCursorHook({});
        QVERIFY(iconShown);
        // A frame this small holds no background block: not found.
        QCOMPARE(cursor, (std::vector<int>{1, -1, 0}));
    }

    // A document made by the RGB composite of three star-field planes keeps
    // an undo image of its size and planes that holds no pixels yet: the
    // automatic background is chosen on the composite itself, where the
    // numpy model of the rule finds it, and no message says it found none.
    void autoStretchChoosesTheSkyOfAComposite() {
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\AutoStretch");
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folders.
        const auto dir = std::filesystem::temp_directory_path() / ("qord01-sky-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // The script writes the three planes as raw files into the folder and prints the expected
        // rectangle, so the answer comes from a separate calculation and not from the code under
        // test.
        const auto run = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/sky_field_oracle.py", dir.string()});
        QVERIFY2(run.exit_code == 0, run.out.c_str());
        std::istringstream want(run.out);
        CRect expected{};
        // Four numbers in the order left, top, right, bottom. If one cannot be read, the check
        // fails and shows what the script printed.
        QVERIFY2(want >> expected.left >> expected.top >> expected.right >> expected.bottom, run.out.c_str());
        const int w = 1600, h = 1200;
        std::vector<std::shared_ptr<CZylImage>> planes;
        for (const char* name : {"red", "green", "blue"}) {
            // The small image is made only to reach the manager shared by the images of this file;
            // the plane itself is 1600 x 1200.
            auto plane = std::make_shared<CZylImage>(MakeImage(1)->VmManager(), DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
            std::vector<float> row(std::size_t(w) * h);
            std::ifstream in(dir / (std::string(name) + ".raw"), std::ios::binary);
            in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size() * sizeof(float)));
            // A file shorter than 1600 * 1200 floats would set the stream's fail state here, so a
            // truncated plane cannot slip through as zeros.
            QVERIFY(in.good());
            // Asks for the address of each row anew instead of assuming that the rows lie one
            // behind the other in memory.
            for (int y = 0; y < h; ++y)
                std::copy_n(row.data() + std::size_t(y) * w, w,
                            plane->GetImageAdr(0, y, 0, CZylImage::ModeWrite, nullptr));
            (void)plane->SetLevel(0, 0.0, 20000.0, 1.0);  // a float image of this size always takes its levels
            planes.push_back(std::move(plane));
        }
        // The planes are in memory by now, so the folder can go before the checks that might end
        // the test early.
        std::filesystem::remove_all(dir);
        auto image = std::make_shared<CZylImage>(planes[0]->VmManager(), DataTypeReal32, w, h, 3, 1.0, 0.0, 1);
        lumivex::LentImage<CImgRgbCmpst>(*image)->Do(planes[0].get(), 0, 0, 0, planes[1].get(), 0, 0, 0,
                                                     planes[2].get(), 0, 0, 0, 0, CInterp::BILINEAR, nullptr, nullptr,
                                                     0, std::string());
        // Makes sure the composite took the planes in their order and without displacement: its
        // third plane must hold the blue source at the same place.
        QCOMPARE(image->GetPixelGrayRaw(5, 7, 2), planes[2]->GetPixelGrayRaw(5, 7, 0));
        // A copy that is then emptied keeps its width and its three planes but has no pixels. That
        // is the state to be tested, and the check below confirms it: a search on this image
        // instead of the composite would find no sky.
        auto undo = std::make_shared<CZylImage>(*image);
        undo->EmptyImage();
        QVERIFY(undo->IsEmpty() && undo->GetPlanes() == 3 && undo->GetWidth() == w);

        std::vector<std::string> boxes;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            boxes.push_back(text);
            return lumivex::IDOK;
        });
        FakeMain main;
        FakeDoc doc;
        FakeView view(w, h, 5);
        doc.views.push_back(&view);
        CDlgAutoStretch dlg;
        dlg.Set(&doc, image, undo, nullptr, 1, 1);
        QString left, bottom;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // One click on the automatic button; the two labels are read right after it, and
            // leaving the lambda closes the window through the guard.
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgAutoStretch::kAutoBkg), Qt::LeftButton);
            left = Item<QLabel>(dlg, CDlgAutoStretch::kBkgStatic[0])->text();
            bottom = Item<QLabel>(dlg, CDlgAutoStretch::kBkgStatic[3])->text();
        });
        (void)dlg.DoModeless();
        lumivex::SetMessageHandler({});
        // An empty list means the search gave no message; otherwise the text of the first one
        // becomes the failure's explanation.
        QVERIFY2(boxes.empty(), boxes.empty() ? "" : boxes.front().c_str());
        QVERIFY(image->IsValidBkgRect(0));
        // The rectangle has to be stored in the image itself and not just shown; the labels are
        // then compared with the same numbers.
        QCOMPARE(image->GetBkgRect(0), expected);
        QCOMPARE(left, QString::number(expected.left));
        QCOMPARE(bottom, QString::number(expected.bottom));
    }

    void filterLibraryListButtonsAndSelection() {
        // Cleared first, because a run that broke off could have left entries behind under the
        // same process id.
        const auto data = std::filesystem::temp_directory_path() / ("qord01-filters-" + std::to_string(getpid()));
        std::filesystem::remove_all(data);
        {
            lumivex::ImageDialogCore io;
            lumivex::dlg::FilterLibrary lib;
            lib.SetAppDataPath(lumivex::dlg::FilterLibrary::FolderUnder(data.string()));
            // Saved in the order b, a on purpose: the dialog has to open with a selected and b in
            // the second row.
            QVERIFY(lib.Save(io, "b", {1, 1, 1}));
            QVERIFY(lib.Save(io, "a", {0.5, 1, 2}));
        }
        std::vector<std::string> boxes;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            boxes.push_back(text);
            return lumivex::IDOK;
        });
        CDlgAutoStretchFilter dlg;
        dlg.SetAppDataPath(lumivex::dlg::FilterLibrary::FolderUnder(data.string()));
        dlg.SetFilter({1.2, 1.0, 0.85});
        std::vector<double> chosen;
        // Receives what the read button hands on. The first entry is a, so 0.5, 1 and 2 are
        // expected.
        dlg.Library().filterValuesChosen = [&](double r, double g, double b) { chosen = {r, g, b}; };
        QStringList seen;
        // Starts as true, the value that fails, so the check also catches a lambda that ended
        // before reading the button.
        bool readEnabledAtEnd = true;
        QTimer::singleShot(0, &dlg, [&] {
            auto* list = Item<QListWidget>(dlg, CDlgAutoStretchFilter::kList);
            QVERIFY(list);
            seen << QString::number(list->count()) << Item<QLabel>(dlg, CDlgAutoStretchFilter::kSelectedName)->text()
                 << Item<QLabel>(dlg, CDlgAutoStretchFilter::kCurrentFilter)->text();
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgAutoStretchFilter::kButtonRead), Qt::LeftButton);
            // The second row is b with 1, 1, 1, whose text must replace that of a.
            list->setCurrentRow(1);
            seen << Item<QLabel>(dlg, CDlgAutoStretchFilter::kSelectedFilter)->text();
            auto* name = Item<QLineEdit>(dlg, CDlgAutoStretchFilter::kEditName);
            // The blanks around the name must be removed: the list shows the new entry as "night".
            QTest::keyClicks(name, " night ");
            lumivex::test::LeaveField(name);
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgAutoStretchFilter::kButtonSave), Qt::LeftButton);
            // Saving adds the third entry and also selects it, so the delete that follows acts on
            // night.
            seen << QString::number(list->count()) << list->currentItem()->text();
            // Deleting the last entry selects the first.
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgAutoStretchFilter::kButtonDelete), Qt::LeftButton);
            seen << list->currentItem()->text();
            // Two more deletions after the first empty the list, and with nothing selected the
            // read button has to be off.
            for (int i = 0; i < 2; ++i)
                QTest::mouseClick(Item<QPushButton>(dlg, CDlgAutoStretchFilter::kButtonDelete), Qt::LeftButton);
            readEnabledAtEnd = Item<QPushButton>(dlg, CDlgAutoStretchFilter::kButtonRead)->isEnabled();
            QTest::mouseClick(Item<QPushButton>(dlg, CQorDialog::IDOK), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        lumivex::SetMessageHandler({});
        QCOMPARE(seen, (QStringList{"2", "a", QString::fromUtf8("R ： 1.20  G ： 1.00  B ： 0.85"),
                                    QString::fromUtf8("R ： 1.00  G ： 1.00  B ： 1.00"), "3", "night", "a"}));
        QCOMPARE(chosen, (std::vector<double>{0.5, 1, 2}));
        QVERIFY(!readEnabledAtEnd);
        // The handler answers OK, which lets each deletion go ahead. Reading and saving add no
        // message, so three deletions give three texts.
        QCOMPARE(int(boxes.size()), 3);  // the three confirmations
        std::filesystem::remove_all(data);
    }

    void matrixDefaultsNormalisationPresetsAndOk() {
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\ColorMatrix");
        const auto folder =
            std::filesystem::temp_directory_path() / ("qord01-matrix-presets-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        {
            lumivex::dlg::ColorMatrixHost io;
            lumivex::dlg::ColorMatrixModel preset;
            preset.SetMatrix({1, 0, 0, 0, 1, 0, 0, 0, 1});
            // A strength other than the dialog's 1, so the test can see that loading the preset
            // leaves the strength alone.
            preset.SetStrength(0.2);
            QVERIFY(preset.WriteFile(io, (folder / "Daylight.txt").string()));
        }
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        const int before = Steps(*image, "color_adjustment");
        CDlgColorMatrix dlg;
        // Set before the dialog opens, because the list of presets is already expected to be
        // filled when the lambda runs.
        dlg.SetPresetFolder(folder.string());
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString sums, slider, a12, listed, pattern, strength;
        double m12 = 0, m13 = 0;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // The labels of the three sums have consecutive ids, one per matrix row.
            for (int r = 0; r < 3; ++r) sums += Item<QLabel>(dlg, CDlgColorMatrix::kSumR + r)->text() + " ";
            slider = QString::number(Item<QSlider>(dlg, CDlgColorMatrix::kSliderStrength)->value());
            QVERIFY(Item<QCheckBox>(dlg, CDlgColorMatrix::kCheckNormalize)->isChecked());
            // One change of a11 (typed key by key, "1" alone would already
            // bring the row's others to 0).
            dlg.onEdit(0, 1.5);
            // The id after that of a11 is a12, while the model counts the nine values from 0, so
            // a12 is At(1) and a13 is At(2).
            a12 = Item<QLineEdit>(dlg, CDlgColorMatrix::kEditA11 + 1)->text();
            m12 = dlg.Model().At(1);
            m13 = dlg.Model().At(2);
            auto* combo = Item<QComboBox>(dlg, CDlgColorMatrix::kComboPattern);
            // The list shows the file's name without its extension: Daylight.txt appears as
            // Daylight.
            listed = combo->itemText(0);
            dlg.onPreset(0);
            pattern = Item<QLabel>(dlg, CDlgColorMatrix::kPatternName)->text();
            strength = Item<QLineEdit>(dlg, CDlgColorMatrix::kEditStrength)->text();
            // The slider counts in hundredths, so 50 is recorded as a strength of 0.50; at the
            // opening it stood at 100 for 1.
            dlg.onStrengthSlider(50);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(sums, QStringLiteral("1.0 1.0 1.0 "));
        QCOMPARE(slider, QStringLiteral("100"));
        // The two others keep their proportion and sum to -0.5.
        const double p = -0.5 * -0.027 / (-0.027 - 0.289);
        QCOMPARE(m12, p);
        // With normalisation on, the row has to add up to 1. Since a11 is 1.5, the other two share
        // -0.5: about -0.0427 for a12 and -0.4573 for a13.
        QCOMPARE(m12 + m13, -0.5);
        QCOMPARE(a12, QStringLiteral("-0.0427"));  // seven characters at most
        QCOMPARE(listed, QStringLiteral("Daylight"));
        QCOMPARE(pattern, QStringLiteral("Daylight"));
        QCOMPARE(strength, QStringLiteral("1"));  // a preset sets the matrix only
        QCOMPARE(Steps(*image, "color_adjustment"), before + 1);
        // The matrix is that of the preset, so the edited a11 is gone, while the strength is the
        // one set by the slider afterwards.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("MatrixColor Matrix=1,0,0,0,1,0,0,0,1 Normalize=True Strength=0.50"));
        std::filesystem::remove_all(folder);
    }

    void levelBalanceWhiteBalancePreviewSwitchAndOk() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        // Colours of different means, so that the white balance moves levels.
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    *reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(x, y, p, false, false, nullptr)) =
                        float(30 * (p + 1) + (x + y) % 5);
        // A separate copy balanced directly by the image routine gives the levels that the dialog
        // has to reach through its button.
        auto balanced = std::make_shared<CZylImage>(*image);
        lumivex::LentImage<CImgAutoLevel>(*balanced)->DoAutoWhiteBalanceByAvr();
        // Guards the test itself: if the balance left this level at 255, the comparisons below
        // could not tell a working button from an idle one.
        QVERIFY(balanced->GetLevelMax(1) != 255.0);
        const int before = Steps(*image, "color_level_balance");
        CDlgColorLevelBalance dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        double offMax = 0, wbMax = 0;
        QString red;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            red = Item<QLineEdit>(dlg, CDlgColorLevelBalance::kEdit[0])->text();
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgColorLevelBalance::kButtonAverage), Qt::LeftButton);
            // Kept now, since the preview switch puts other levels into the image straight away.
            wbMax = image->GetLevelMax(1);
            // Preview off brings back the levels of the opening.
            auto* preview = dlg.PreviewCheckBox();
            preview->click();
            offMax = image->GetLevelMax(1);
            // The second click turns the preview on again; without it the slider's effect would
            // not reach the image.
            preview->click();
            // Slider 50 means a factor of 0.5. The factor divides the upper level, so the plane
            // gets brighter or darker through its range: half the factor doubles the level, and
            // the pixels stay as they are.
            Item<QSlider>(dlg, CDlgColorLevelBalance::kSlider[2])->setValue(50);
            QTRY_COMPARE_WITH_TIMEOUT(float(image->GetLevelMax(2)), float(float(balanced->GetLevelMax(2)) / 0.5f),
                                      kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(red, QStringLiteral("1"));
        QCOMPARE(float(wbMax), float(balanced->GetLevelMax(1)));
        QCOMPARE(offMax, 255.0);
        QCOMPARE(Steps(*image, "color_level_balance"), before + 1);
        // The line names the white balance and then only the factors set on top of it, so red and
        // green stay at 1 although their levels have moved.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("ColorLevelBalance WhiteBalance=Average R=1 G=1 B=0.5"));
    }

    void colourBalanceClampsPreviewsAndRecords() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        const int before = Steps(*image, "color_balance");
        CDlgColorBalance dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString red, green;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* edit = Item<QLineEdit>(dlg, CDlgColorBalance::kEdit[0]);
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(edit, "150");
            // Leaving the field brings the typed 150 down to the limit of 100.
            lumivex::test::LeaveField(edit);
            red = edit->text();
            // One percent of plane 0's range of 255.
            QTRY_COMPARE_WITH_TIMEOUT(float(image->GetPixel(2, 2, 0)), 255.0f, kWait);
            // Up at 100 stays at 100.
            Item<lumivex::CDeltaSpin>(dlg, CDlgColorBalance::kSpin[0])->stepBy(1);
            QCOMPARE(edit->text(), QStringLiteral("100"));
            // The slider runs 100 above the value, so 90 means -10.
            Item<QSlider>(dlg, CDlgColorBalance::kSlider[1])->setValue(90);
            green = Item<QLineEdit>(dlg, CDlgColorBalance::kEdit[1])->text();
            // Ten percent of 255 is 25.5, and the zero pixel goes down to -25.5. The float image
            // keeps the negative value instead of stopping at 0.
            QTRY_COMPARE_WITH_TIMEOUT(float(image->GetPixel(2, 2, 1)), float(-10 * 2.55f), kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(red, QStringLiteral("100"));
        QCOMPARE(green, QStringLiteral("-10"));
        // Plane 2 was not touched and must still be zero.
        QCOMPARE(float(image->GetPixel(2, 2, 2)), 0.0f);
        QCOMPARE(Steps(*image, "color_balance"), before + 1);
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("ColorBalance R=100 G=-10 B=0"));
        QCOMPARE(QString::fromStdString(dlg.GetCmdText()), QString::fromUtf8("カラーバランス 赤=100 緑=-10 青=0"));
    }

    void controlsPreviewAndOkRecordsOneStep() {
        FakeMain main;
        FakeDoc doc;
        // The dialog takes its starting channel from here. Channel numbers start at 1 for red,
        // while the image's planes start at 0, so green is channel 2 but plane 1.
        doc.channel = 2;  // the palette shows green
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        const int before = Steps(*image);
        CDlgBright dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString shown, slider;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* edit = Item<QLineEdit>(dlg, CDlgBright::kEditBright);
            QVERIFY(edit);
            QCOMPARE(edit->text(), QStringLiteral("0"));
            // Button 0 of the group stands apart from the single colours, so the offset of 2 is
            // green, like the channel number.
            QVERIFY(Item<QAbstractButton>(dlg, CDlgBright::kRadioRgb + 2)->isChecked());
            edit->selectAll();
            QTest::keyClicks(edit, "150");
            lumivex::test::LeaveField(edit);
            shown = edit->text();
            // The slider stands 100 above the value: the limited brightness of 100 puts it at 200.
            slider = QString::number(Item<QSlider>(dlg, CDlgBright::kSliderBright)->value());
            // The preview reaches the image some time after the edit, so the test waits for the
            // pixel instead of reading it once.
            QTRY_COMPARE_WITH_TIMEOUT(float(image->GetPixel(4, 4, 1)), 100.0f, kWait);
            // The down arrow lowers by one.
            auto* spin = Item<lumivex::CDeltaSpin>(dlg, CDlgBright::kSpinBright);
            QVERIFY(spin);
            spin->stepBy(-1);
            QCOMPARE(edit->text(), QStringLiteral("99"));
            // By the same offset of 100, slider 137 is a contrast of 37.
            Item<QSlider>(dlg, CDlgBright::kSliderContrast)->setValue(137);
            QCOMPARE(Item<QLineEdit>(dlg, CDlgBright::kEditContrast)->text(), QStringLiteral("37"));
            // The contrast leaves this pixel at the 99 that the brightness gave it; the check
            // after OK finds the same value.
            QTRY_COMPARE_WITH_TIMEOUT(float(image->GetPixel(4, 4, 1)), 99.0f, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(shown, QStringLiteral("100"));
        QCOMPARE(slider, QStringLiteral("200"));
        // Only green changed: a zeroed image gains the brightness.
        QCOMPARE(float(image->GetPixel(4, 4, 0)), 0.0f);
        QCOMPARE(float(image->GetPixel(4, 4, 1)), 99.0f);
        QCOMPARE(float(image->GetPixel(4, 4, 2)), 0.0f);
        QCOMPARE(Steps(*image), before + 1);
        // The step holds one value per channel, with 0 for the two that were left alone.
        QCOMPARE(image->HistoryNode()->params().get("brightness").get_float64_array(), (std::vector<double>{0, 99, 0}));
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("BrightCont Brightness=0,99,0 Contrast=0,37,0"));
        QCOMPARE(QString::fromStdString(dlg.GetCmdText()),
                 QString::fromUtf8("明るさ/コントラスト 明るさ=0,99,0 コントラスト=0,37,0"));
    }

    void cancelRecordsNothingAndMonochromeHasNoChannels() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        const int before = Steps(*image);
        CDlgBright dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // Starts as true, so the check for disabled buttons fails if the lambda never reads them.
        bool radios = true;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            radios = Item<QAbstractButton>(dlg, CDlgBright::kRadioRgb)->isEnabled();
            dlg.onEdit(Field::Bright, 30);
            // Waits until the preview has really changed the image; a cancel before that would
            // have nothing to undo and prove nothing.
            QTRY_COMPARE_WITH_TIMEOUT(float(image->GetPixel(1, 1, 0)), 30.0f, kWait);
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QVERIFY(!radios);
        // The original, pixels and history, stays in the undo image for the
        // program to put back.
        QCOMPARE(float(dlg.GetUndoImage()->GetPixel(1, 1, 0)), 0.0f);
        QCOMPARE(Steps(*dlg.GetUndoImage()), before);
    }

    void historyStepOpensPerChannel() {
        FakeMain main;
        FakeDoc doc;
        // Channel 3 is blue, so of the three stored brightness values the last one, -70.5, has to
        // show.
        doc.channel = 3;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        lumivex::ImageParameters params;
        params.set("brightness", std::vector<double>{1, 2, -70.5});
        // A single number beside the list of three: a step may hold either form.
        params.set("contrast", 4.0);
        CDlgBright dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), &params, 0, 1);
        QString bright, slider;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            bright = Item<QLineEdit>(dlg, CDlgBright::kEditBright)->text();
            slider = QString::number(Item<QSlider>(dlg, CDlgBright::kSliderBright)->value());
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(bright, QStringLiteral("-70.5"));
        // At initialisation the value plus 100 is cut toward zero.
        QCOMPARE(slider, QStringLiteral("29"));
    }

    // 保存(V)... of the colour matrix and 登録(W)... of the filter library
    // where the file cannot be written: the box names the file and why,
    // nothing is left, and each dialog stays open as it was.
    void savesThatCannotBeWrittenShowWhyAndKeepTheDialog() {
        // The folders lie below the test program's own temporary root; the two dialogs get
        // separate ones, so each can be checked for leftovers by itself.
        const auto root = lumivex::test::TempRoot() / "colour-full";
        const auto matrices = root / "matrices", filters = root / "filters";
        std::filesystem::create_directories(matrices);
        {
            FakeMain main;
            FakeDoc doc;
            FakeView view(16, 12, 5);
            doc.views.push_back(&view);
            CDlgColorMatrix dlg;
            dlg.SetPresetFolder((root / "presets").string());
            dlg.Set(&doc, MakeImage(3), std::make_shared<CZylImage>(), nullptr, 1, 1);
            lumivex::test::SaveBox box;
            bool open = false;
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                // An edit that differs from the default, so the check after the failed save can
                // see that the model still holds it.
                dlg.onEdit(0, 1.5);
                // Runs the click with writing to files restricted and returns the box that was
                // shown, so the failure happens inside the dialog's own save.
                box = lumivex::test::SaveIntoCappedFile(
                    [&] { QTest::mouseClick(Item<QPushButton>(dlg, CDlgColorMatrix::kButtonSave), Qt::LeftButton); },
                    "colour-matrix-not-saved", QString::fromStdString(matrices.string()), "colormtx1.txt");
                open = dlg.isVisible() && dlg.Model().At(0) == 1.5;
            });
            (void)dlg.DoModeless();
            // The matrix is saved through a file dialog. The filter library below names its file
            // itself, and so no file name is passed there.
            QVERIFY(box.fileDialog);
            LUMIVEX_VERIFY_REFUSED_WRITE_BOX(box, QString::fromStdString((matrices / "colormtx1.txt").string()));
            QVERIFY(open);
            // No partly written file may stay behind; it would turn up later as a broken preset.
            QVERIFY(std::filesystem::is_empty(matrices));
        }
        CDlgAutoStretchFilter dlg;
        dlg.SetAppDataPath(lumivex::dlg::FilterLibrary::FolderUnder(filters.string()));
        dlg.SetFilter({1.2, 1.0, 0.85});
        lumivex::test::SaveBox box;
        bool open = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* name = Item<QLineEdit>(dlg, CDlgAutoStretchFilter::kEditName);
            QTest::keyClicks(name, "night");
            lumivex::test::LeaveField(name);
            box = lumivex::test::SaveIntoCappedFile(
                [&] { QTest::mouseClick(Item<QPushButton>(dlg, CDlgAutoStretchFilter::kButtonSave), Qt::LeftButton); },
                "filter-library-not-saved");
            // The entry must not appear in the list, and the typed name must still be there so
            // that the operator can try again.
            open = dlg.isVisible() && Item<QListWidget>(dlg, CDlgAutoStretchFilter::kList)->count() == 0 &&
                   name->text() == "night";
            dlg.reject();
        });
        (void)dlg.DoModal();
        // The library makes the file name from the entry's name, here night.txt, and the message
        // has to show this full path.
        const auto entry =
            std::filesystem::path(lumivex::dlg::FilterLibrary::FolderUnder(filters.string())) / "night.txt";
        LUMIVEX_VERIFY_REFUSED_WRITE_BOX(box, QString::fromStdString(entry.string()));
        QVERIFY(open);
        QVERIFY(std::filesystem::is_empty(entry.parent_path()));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtBrightTests>(argc, argv, "qord01-qt-colour"); }
#include "test_qt_colour_dialogs.moc"
