// The guide-error, non-local-means, nebula smoothing, star removal, star
// sharpening and star enhance windows on the offscreen platform: typed
// values (a negative angle among them), the enabling rules, the channel
// radios with a fake palette, one history step per OK and none after
// Cancel, and every recorded statement parsing as Python.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "ChildProcess.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/qt/DlgGuideErrorCanceller.h"
#include "qord01/qt/DlgNebulaSmooth.h"
#include "qord01/qt/DlgNlMeansDenoise.h"
#include "qord01/qt/DlgStarEnhance.h"
#include "qord01/qt/DlgStarRemoval.h"
#include "qord01/qt/DlgStarSharp.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>

using namespace dcmtest;

namespace {

// A 24 by 20 image with a repeating pattern of 1000 to 1299 and a single star-like pixel of 4800
// at (12, 10) in each plane. The levels 1000 to 5000 cover both.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    // One manager serves all images of the run; the static is initialised on the first call only.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 24, 20, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x)
                image->SetPixelGrayRaw(x, y, float(1000 + (x * 37 + y * 91 + p * 13) % 300), p);
    for (int p = 0; p < planes; ++p) image->SetPixelGrayRaw(12, 10, 4800.0f, p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 1000.0, 5000.0, 1.0);
    return image;
}

// The cast yields null for a control of another type, so ask for a class the control really has;
// QAbstractButton fits radios, check boxes and push buttons alike.
template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Makes sure that DoModeless comes back however the lambda ends. If the window has already been
// closed by OK or reject, it is no longer visible and the destructor does nothing.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// Looks for the name as a substring of each history line, so steps of other operations on the same
// image aren't counted.
int Steps(const CZylImage& image, const char* name) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode())) n += l.find(name) != std::string::npos;
    return n;
}

// Every statement of the image's history parses as Python.
bool ParsesAsPython(const CZylImage& image) {
    // The directory is deleted when this object goes out of scope, which is after the child has
    // finished with the file.
    QTemporaryDir temp;
    const std::filesystem::path dir = temp.path().toStdString();
    {
        // The inner block closes the stream, and so flushes it, before the child opens the file.
        // Without it Python could read a file cut short.
        std::ofstream out(dir / "history.py");
        for (const auto& l : lumivex::history_script_lines(image.HistoryNode())) out << l << '\n';
    }
    const auto run = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, "-c", "import ast,sys; ast.parse(open(sys.argv[1]).read())", (dir / "history.py").string()});
    // ast.parse checks the syntax and runs nothing; a syntax error ends Python with a non-zero
    // code. An empty history would pass too, so the tests also count the steps.
    return run.exit_code == 0;
}

// The field is not left afterwards, so the windows have to take the value from the keystrokes
// themselves. Typing -30 passes through "-" and "-3", neither of which may spoil the final value.
void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// For push buttons only: a radio or check box would fail the cast, which is why those are reached
// through Item and click().
void Click(const lumivex::CQorDialog& dlg, int id) {
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(id)), Qt::LeftButton);
}

}  // namespace

class QtStarDialogTests : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and removes the stored settings of the windows used here, so each test
    // starts from defaults whatever the previous one saved.
    void init() {
        for (const char* s : {"Dialog\\GuideErrorCanceller", "Dialog\\NlMeansDenoise", "Dialog\\NebulaSmooth",
                              "Dialog\\StarRemoval", "Dialog\\StarSharpFilter", "Dialog\\StarEnhanceFilter"})
            (void)lumivex::CRegistry::RemoveRegKey(s);
    }

    void guideErrorTakesATypedNegativeAngle() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(24, 20, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        CDlgGuideErrorCanceller dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString slider;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // The field after the size is the angle. Its slider counts from -180, so -30 shows as
            // position -30 + 180 = 150.
            Type(Item<QLineEdit>(dlg, CDlgGuideErrorCanceller::kEditSize + 1), "-30");
            slider = QString::number(Item<QSlider>(dlg, CDlgGuideErrorCanceller::kSliderSize + 1)->value());
            // Above the limit on purpose: 25 is held as 20, and the script has Size=20 as well.
            Type(Item<QLineEdit>(dlg, CDlgGuideErrorCanceller::kEditSize), "25");
            Click(dlg, CQorDialog::IDOK);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(slider, QStringLiteral("150"));
        QCOMPARE(dlg.Model().angle, -30.0);
        QCOMPARE(dlg.Model().size, 20.0);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("GuideErrorCanceller Size=20 Angle=-30 Mul=1 Strength=1"));
        QCOMPARE(Steps(*image, "guide_error_correction"), 1);
        QVERIFY(ParsesAsPython(*image));
    }

    void nlMeansOverlayFollowsTheMaskAndCancelRecordsNothing() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(24, 20, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        CDlgNlMeansDenoise dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // The starting values are the failing ones, so the test can't pass if the lambda never
        // gets to run.
        bool offFirst = true, onAfter = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            offFirst = Item<QCheckBox>(dlg, CDlgNlMeansDenoise::kCheckOverlay)->isEnabled();
            Item<QCheckBox>(dlg, CDlgNlMeansDenoise::kCheckShowMask)->click();
            onAfter = Item<QCheckBox>(dlg, CDlgNlMeansDenoise::kCheckOverlay)->isEnabled();
            // The lowest slider position stands for a strength of 0.1, not 0.
            Item<QSlider>(dlg, CDlgNlMeansDenoise::kSliderStrength)->setValue(0);
            dlg.reject();
        });
        (void)dlg.DoModeless();
        QVERIFY(!offFirst);
        QVERIFY(onAfter);
        QCOMPARE(dlg.Model().strength, 0.1);
        QCOMPARE(Steps(*image, "nl_means_denoise"), 0);
    }

    void nebulaChannelsAndOneStepPerOk() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(24, 20, 5);
        doc.views.push_back(&view);
        // The window opens on the document's channel, so the radius typed first goes to record 1.
        doc.channel = 1;
        auto image = MakeImage(3);
        CDlgNebulaSmooth dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString gShown;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            Type(Item<QLineEdit>(dlg, CDlgNebulaSmooth::kEditRadius), "2.5");
            // Switches to channel 2, which has its own record: the field shows that channel's 1
            // instead of the 2.5 just typed. The choice is also written back to the document.
            Item<QAbstractButton>(dlg, CDlgNebulaSmooth::kRadioRgb + 2)->click();
            gShown = Item<QLineEdit>(dlg, CDlgNebulaSmooth::kEditRadius)->text();
            Click(dlg, CQorDialog::IDOK);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(gShown, QStringLiteral("1"));
        QCOMPARE(dlg.Model().values.records[1].radius, 2.5);
        QCOMPARE(doc.channel, 2);
        QCOMPARE(Steps(*image, "nebula_smoothing"), 1);
        // The three channels are recorded in one step, with the radius as an array. The 2.5 comes
        // first in the script, followed by the untouched 1 of the other two.
        QVERIFY(image->HistoryNode()->params().get("radius").is_float64_array());
        QVERIFY(ParsesAsPython(*image));
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("NebulaSmooth Radius=2.5,1,1 Mask=Small,Small,Small Threshold=1,1,1"));
    }

    void starRemovalResetKeepsTheFlags() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(24, 20, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        CDlgStarRemoval dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool methodOff = false, methodOn = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            methodOff = !Item<QAbstractButton>(dlg, CDlgStarRemoval::kRadioUnscreen)->isEnabled();
            // Creating a star image is what makes the method radios meaningful, so this click
            // enables them.
            Item<QCheckBox>(dlg, CDlgStarRemoval::kCheckCreateStars)->click();
            methodOn = Item<QAbstractButton>(dlg, CDlgStarRemoval::kRadioUnscreen)->isEnabled();
            Type(Item<QLineEdit>(dlg, CDlgStarRemoval::kEditEdge), "150");
            // Reset puts the edge value back to 35 but leaves the check box as it was clicked. The
            // window stays open after it, so reject has to close it.
            Click(dlg, CDlgStarRemoval::kReset);
            dlg.reject();
        });
        (void)dlg.DoModeless();
        QVERIFY(methodOff);
        QVERIFY(methodOn);
        QCOMPARE(dlg.Model().edgeDetection, 35);
        QCOMPARE(dlg.Model().createStars, 1);
    }

    void starSharpAndEnhanceRecordOnce() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(24, 20, 5);
        doc.views.push_back(&view);
        // Both windows work on this one image, so the second opens on a history that already holds
        // star_sharp. Each count looks for its own name and must be 1.
        auto image = MakeImage(1);
        {
            CDlgStarSharp dlg;
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            bool radiosOff = false;
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                // With a single plane there are no colour channels to choose, so the radio for the
                // first one is off and the values go to record 0.
                radiosOff = !Item<QAbstractButton>(dlg, CDlgStarSharp::kRadioRgb + 1)->isEnabled();
                Type(Item<QLineEdit>(dlg, CDlgStarSharp::kEditThreshold), "60");
                Click(dlg, CQorDialog::IDOK);
            });
            QCOMPARE(dlg.DoModeless(), 1);
            QVERIFY(radiosOff);
            QCOMPARE(dlg.Model().values.records[0].threshold, 60.0);
            QCOMPARE(Steps(*image, "star_sharp"), 1);
        }
        {
            CDlgStarEnhance dlg;
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                Type(Item<QLineEdit>(dlg, CDlgStarEnhance::kEditMag), "4.5");
                Click(dlg, CQorDialog::IDOK);
            });
            QCOMPARE(dlg.DoModeless(), 1);
            QCOMPARE(dlg.Model().values.records[0].mag, 4.5);
            QCOMPARE(Steps(*image, "star_enhance"), 1);
        }
        // Checked once at the end, when the history holds the lines of both windows.
        QVERIFY(ParsesAsPython(*image));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtStarDialogTests>(argc, argv, "qord01-qt-star-dialogs");
}
#include "test_qt_star_dialogs.moc"
