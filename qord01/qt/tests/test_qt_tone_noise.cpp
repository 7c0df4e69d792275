// The tone reduction, noise reduction, H-alpha and separation windows and
// the equalisation confirmation on the offscreen platform:
// typed and spun values are clamped at once, the preview and OK run the
// operation with one step and the line, a history step reopens its values,
// and the values are kept in the settings.
#include "DialogFakes.h"
#include "QtFieldInput.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/QorProc.h"
#include "qord01/qt/DlgColorNoiseCut.h"
#include "qord01/qt/DlgHAlpha.h"
#include "qord01/qt/RunnerQuestions.h"
#include "qord01/qt/DlgReduceTone.h"
#include "qord01/qt/DlgSeparation.h"
#include "qorcst/Services.h"
#include "qordcm/QorDoc.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <set>

using namespace dcmtest;

namespace {

// Milliseconds for the QTRY waits on a preview; Qt's own default is 5000.
constexpr int kWait = 20000;

// A ramp over the display range 0..255: every tone count shows exactly.
std::shared_ptr<CZylImage> MakeRamp() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 16, 1, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 256.0, 1.0);
    // The 256 pixels hold 0 to 255, each value once, so the untouched image has 256 different
    // tones. The level window runs from 0 to 256, which gives each value an equal share.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(y * 16 + x), 0);
    return image;
}

// Counts the different pixel values of a 16 by 16 image in plane 0. Values are compared exactly,
// so two tones that differ by a rounding error would count as two.
std::size_t Levels(const CZylImage& image) {
    std::set<float> seen;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) seen.insert(image.GetPixelGrayRaw(x, y, 0));
    return seen.size();
}

// The tone reduction is recorded in the history as "posterize", while the dialog's own script line
// calls it Degradation; this looks for the history name.
int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("posterize") != std::string::npos;
    return n;
}

// Gives null when the control is missing or is not a line edit, so the first use in a test checks
// it.
QLineEdit* Edit(const CDlgReduceTone& dlg) { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgReduceTone::kEdit)); }

// Holds a plain QDialog reference, so the same guard closes each kind of window tested here when a
// check leaves the timer lambda early.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

}  // namespace

class QtToneNoiseTests : public QObject {
    Q_OBJECT
private slots:
    void tableMakesTheDialogs() {
        const auto& rows = lumivex::dlg::Dialogs();
        // A class name without a row gives a null pointer, and the cast of null is null, so a
        // missing row shows as a failed check and not as a crash. The made dialog lives until the
        // end of the checking statement.
        auto find = [&rows](const char* name) {
            const auto it = std::find_if(rows.begin(), rows.end(),
                                         [name](const auto& r) { return std::string(r.dialogClass) == name; });
            return it == rows.end() ? nullptr : it->make();
        };
        QVERIFY(dynamic_cast<CDlgReduceTone*>(find("CDlgReduceTone").get()) != nullptr);
        QVERIFY(dynamic_cast<CDlgColorNoiseCut*>(find("CDlgColorNoiseCut").get()) != nullptr);
        QVERIFY(dynamic_cast<CDlgHAlpha*>(find("CDlgHAlpha").get()) != nullptr);
    }

    // Goes over both ends of the range by typing and over the top by spinning, then lets the last
    // value, 4, go through preview, OK, history, script line and settings.
    void typedAndSpunCountsClampPreviewAndOkRecords() {
        (void)lumivex::CRegistry::RemoveRegKey(lumivex::dlg::ReduceToneModel::kSection);
        // The saved settings were removed just above, so the field must open with its default of
        // 256 and the 4 read at the end comes from this run.
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 16, 5);
        doc.views.push_back(&view);
        auto image = MakeRamp();
        const int before = Steps(*image);
        CDlgReduceTone dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        // The lambda stores what it sees and the comparisons come after DoModeless, since a
        // failing check inside the lambda would leave the lambda but not the test.
        QString opened, high, low, spunUp, spunDown;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* edit = Edit(dlg);
            QVERIFY(edit);
            opened = edit->text();
            edit->selectAll();
            QTest::keyClicks(edit, "300");
            // Leaving the field is what brings the typed number into range here: 300 becomes 256,
            // and 0 becomes 1 below.
            lumivex::test::LeaveField(edit);
            high = edit->text();
            edit->selectAll();
            QTest::keyClicks(edit, "0");
            lumivex::test::LeaveField(edit);
            low = edit->text();
            auto* spin = qobject_cast<lumivex::CDeltaSpin*>(dlg.GetDlgItem(CDlgReduceTone::kSpin));
            QVERIFY(spin);
            // Sets the start value directly, so the step itself is tested: 256 + 1 must stay at
            // 256, and from 5 one step down gives 4.
            edit->setText("256");
            spin->stepBy(1);
            spunUp = edit->text();
            edit->setText("5");
            spin->stepBy(-1);
            spunDown = edit->text();
            // Waits until the preview has brought the ramp down to four tones, so OK is pressed on
            // a finished preview.
            QTRY_COMPARE_WITH_TIMEOUT(Levels(*image), std::size_t(4), kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(opened, QStringLiteral("256"));
        QCOMPARE(high, QStringLiteral("256"));
        QCOMPARE(low, QStringLiteral("1"));
        QCOMPARE(spunUp, QStringLiteral("256"));
        QCOMPARE(spunDown, QStringLiteral("4"));
        QCOMPARE(Levels(*image), std::size_t(4));
        // The preview had already changed the pixels, but OK adds a single step for the whole
        // session.
        QCOMPARE(Steps(*image), before + 1);
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("Degradation Gradation=4"));
        QCOMPARE(QString::fromStdString(dlg.GetCmdText()), QString::fromUtf8("階調減 階調数=4"));
        // Zero is below the smallest count the field allows, so a 4 here has to come from the
        // stored setting.
        int stored = 0;
        lumivex::CRegistry::UpdateReg(lumivex::dlg::ReduceToneModel::kSection, "Tone", 0, stored,
                                      lumivex::CRegistry::TYPE_INT, 0);
        QCOMPARE(stored, 4);
    }

    // Passes stored parameters as the fourth argument of Set, where the other tests pass null, and
    // expects the field to open with their count of 8. Cancel then leaves the history without a
    // step.
    void historyStepReopensItsCount() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 16, 5);
        doc.views.push_back(&view);
        auto image = MakeRamp();
        lumivex::ImageParameters params;
        // The value is stored as a 32-bit integer under the name "step"; the braces keep its type
        // exact.
        params.set("step", std::int32_t{8});
        CDlgReduceTone dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), &params, 1, 1);
        QString shown;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            shown = Edit(dlg)->text();
            dlg.reject();
        });
        (void)dlg.DoModeless();
        QCOMPARE(shown, QStringLiteral("8"));
        QCOMPARE(Steps(*image), 0);
    }
    void noiseCutClampsAndOkHandsTheValues() {
        (void)lumivex::CRegistry::RemoveRegKey(lumivex::dlg::NoiseCutModel::kSection);
        // Takes the place of the noise calculation and keeps the arguments of the latest call. The
        // pixels stay as they are, so this test is about the values handed over and not about the
        // filter's result.
        struct Recorded : lumivex::dlg::NoiseCutCalls {
            int calls = 0;
            double radius = 0, weight = 0;
            int laplacian = 0;
            void NoiseCut(CZylImage&, double, double r, double w, int l, CZylImage*, lumivex::ImageProcExecuteContext*,
                          int) override {
                ++calls;
                radius = r;
                weight = w;
                laplacian = l;
            }
        } rec;
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 16, 5);
        doc.views.push_back(&view);
        auto image = MakeRamp();
        CDlgColorNoiseCut dlg;
        // Set before the dialog gets its image, so that calls from the first preview on go to the
        // recorder. The recorder is declared before the dialog and so outlives it.
        dlg.SetCalls(&rec);
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString strength, blurSlider;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgColorNoiseCut::kEdit[0]));
            QVERIFY(edit);
            edit->selectAll();
            // Strength has an upper limit of 1, so 1.5 must show as 1 after the field is left.
            QTest::keyClicks(edit, "1.5");
            lumivex::test::LeaveField(edit);
            strength = edit->text();
            auto* blur = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgColorNoiseCut::kEdit[1]));
            blur->selectAll();
            QTest::keyClicks(blur, "2.5");
            lumivex::test::LeaveField(blur);
            // The slider holds whole numbers and shows 2 for a blur of 2.5, while the calculation
            // further down still gets 2.5. Moving the slider to match the text must not write its
            // rounded value back.
            blurSlider =
                QString::number(qobject_cast<QSlider*>(dlg.GetDlgItem(CDlgColorNoiseCut::kSlider[1]))->value());
            auto* edge = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgColorNoiseCut::kEdit[2]));
            edge->selectAll();
            // The edge value is kept as 3.7 in the script line and the settings, but the
            // calculation takes an int and gets 3, cut off and not rounded to 4.
            QTest::keyClicks(edge, "3.7");
            lumivex::test::LeaveField(edge);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(strength, QStringLiteral("1"));
        QCOMPARE(blurSlider, QStringLiteral("2"));
        // A preview may have called the calculation before OK did, so the number of calls is not
        // fixed.
        QVERIFY(rec.calls >= 1);
        QCOMPARE(rec.weight, 1.0);
        QCOMPARE(rec.radius, 2.5);
        QCOMPARE(rec.laplacian, 3);
        int denoise = 0;
        for (const auto& l : lumivex::history_script_lines(image->HistoryNode()))
            denoise += l.find("denoise") != std::string::npos;
        // The dialog records its step even though the recorder did no filtering, and it does so
        // once.
        QCOMPARE(denoise, 1);
        // The blank at the end belongs to the expected line.
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("ColorNoiseCut Strength=1 Radius=2.5 EdgeRadius=3.7 "));
        double stored = 0;
        lumivex::CRegistry::UpdateReg(lumivex::dlg::NoiseCutModel::kSection, "RW", 0.0, stored, 0);
        QCOMPARE(stored, 3.7);
    }
    // Types a threshold past the limit, switches the automatic level off, then types 50 and
    // accepts. It checks the clamping, the disabled level controls, the recorded step and two
    // pixels.
    void hAlphaClampsDisablesTheLevelGroupAndRecords() {
        (void)lumivex::CRegistry::RemoveRegKey(lumivex::dlg::HAlphaModel::kSection);
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 16, 5);
        doc.views.push_back(&view);
        auto image = MakeRamp();
        CDlgHAlpha dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString threshold;
        int slider = -1;
        // Start as true, and the slider as -1, so the checks after the dialog fail if the lambda
        // never got as far as reading them.
        bool levelEnabled = true, levelTextEnabled = true;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgHAlpha::kEdit[0]));
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(edit, "150");
            lumivex::test::LeaveField(edit);
            threshold = edit->text();
            slider = qobject_cast<QSlider*>(dlg.GetDlgItem(CDlgHAlpha::kSlider[0]))->value();
            qobject_cast<QCheckBox*>(dlg.GetDlgItem(CDlgHAlpha::kAutoLevel))->setChecked(false);
            levelEnabled = dlg.GetDlgItem(CDlgHAlpha::kEdit[2])->isEnabled();
            levelTextEnabled = dlg.GetDlgItem(CDlgHAlpha::kLevelText)->isEnabled();
            // The first entry was clamped to 100; 50 is the threshold that OK uses, and the pixel
            // values below depend on it.
            edit->selectAll();
            QTest::keyClicks(edit, "50");
            lumivex::test::LeaveField(edit);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(threshold, QStringLiteral("100"));
        QCOMPARE(slider, 100);
        QVERIFY(!levelEnabled);
        QVERIFY(!levelTextEnabled);
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("HAlpha Threshold=50 Brightness=1 AutoLevel=False LevelMag=1.5"));
        const auto head = image->HistoryNode();
        QVERIFY(head);
        QCOMPARE(QString::fromStdString(head->name()), QStringLiteral("halpha_adjustment"));
        // With the automatic level off the history step carries no max_mag, although the script
        // line still writes LevelMag=1.5.
        QVERIFY(!head->params().contains("max_mag"));
        // Below half the range the ramp doubles: 64 of 0..256 becomes about 128.
        QVERIFY(std::abs(image->GetPixelGrayRaw(0, 4, 0) - 128.0f) < 2.0f);
        // The brightest pixel of the ramp, 255, must keep its value; the lower half is doubled
        // without pushing the top past the range.
        QVERIFY(std::abs(image->GetPixelGrayRaw(15, 15, 0) - 255.0f) < 0.5f);
    }

    // Runs the operation through CQorProc once with the question accepted and once refused. Each
    // round has its own image and undo copy, so the second result doesn't depend on the first.
    void equalisationAsksFirstThroughTheRunner() {
        lumivex::dlg::InstallRunnerQuestions();
        for (const bool ok : {true, false}) {
            FakeDoc doc;
            // The ramp is already evenly spread and would hardly show an equalisation. Its pixels
            // are therefore replaced by two clusters: 192 pixels with values 10 to 12 in the upper
            // 12 rows, and 64 pixels with values 200 to 215 below.
            auto image = MakeRamp();
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(y < 12 ? 10 + x % 3 : 200 + x), 0);
            auto undo = std::make_shared<CZylImage>();
            // Filled before the run, the undo copy also serves as the reference for counting
            // changed pixels.
            QVERIFY(undo->CopyImage(*image, {}, nullptr));
            CQorProc runner;
            runner.Set(&doc, image, undo, nullptr, 1);
            runner.SetMode(8);
            QString text, okText;
            // The runner makes the dialog inside Do, so the test has no pointer to it beforehand.
            // The timer is set first, fires in the dialog's modal loop and finds it as the active
            // modal widget.
            QTimer::singleShot(0, [&] {
                auto* dlg = qobject_cast<CDlgHistEql*>(QApplication::activeModalWidget());
                QVERIFY(dlg);
                text = dlg->Text()->text();
                okText = qobject_cast<QPushButton*>(dlg->GetDlgItem(CQorDialog::IDOK))->text();
                QVERIFY(dlg->Icon()->pixmap().isNull() == false);
                if (ok)
                    dlg->accept();
                else
                    dlg->reject();
            });
            QCOMPARE(runner.Do(), ok ? 1 : 0);
            QCOMPARE(text, QString::fromUtf8("ヒストグラム・イコライゼーションを実行します。"));
            QCOMPARE(okText, QString::fromUtf8("OK (記録中)"));
            // Equal values take random ranks, so any one pixel may keep its
            // value: the image as a whole is compared.
            int changed = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    changed += image->GetPixelGrayRaw(x, y, 0) != undo->GetPixelGrayRaw(x, y, 0);
            // Accepted, more than 100 of the 256 pixels must differ from the copy; refused, they
            // must not.
            QCOMPARE(changed > 100, ok);
        }
    }
    // Splits a three-plane image into C, M and Y documents. It first tries a title that clashes
    // with another one, then a free one, and finally compares the new images with values worked
    // out by hand.
    void separationProposesRefusesAndMakesThreeDocuments() {
        struct Doc : FakeDoc {
            ImagePtr image;
            ImagePtr GetImage() override { return image; }
            void SetImage(const ImagePtr& i) override { image = i; }
        };
        // Owns the documents it makes and gives out plain pointers. These stay valid while the
        // vector grows, because the vector moves the unique_ptrs and not the documents.
        struct Factory : IQorDocFactory {
            std::vector<std::unique_ptr<Doc>> docs;
            std::vector<CLumivexDocInterface*> GetDocuments() const override {
                std::vector<CLumivexDocInterface*> out;
                for (const auto& d : docs) out.push_back(d.get());
                return out;
            }
            CLumivexDocInterface* MakeDocument() override {
                docs.push_back(std::make_unique<Doc>());
                docs.back()->title.clear();
                return docs.back().get();
            }
            // Keeps the document in the list, so the count of 3 at the end covers all documents
            // made, including any given up on the way.
            void DiscardDocument(CLumivexDocInterface*) override {}
            void InitialUpdateFrame(CLumivexDocInterface*) override {}
            lumivex::msg::WindowHandle MainWindow() const override { return {}; }
        } factory;
        // The factory is a local object held by pointer, so it is taken out again with null before
        // the test ends; the message handler, which refers to the local list, is cleared with it.
        CQorDoc::SetDocumentFactory(&factory);
        std::vector<std::string> boxes;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            boxes.push_back(text);
            return lumivex::IDOK;
        });
        // The view answers the whole image as its selection, as the
        // program's does without one: nothing is copied back at OK.
        FakeDoc source;
        FakeView view(16, 16, 1);
        source.views.push_back(&view);
        source.title = "M42.fts";
        // Serves as the source of the memory manager; the image to be split is the three-plane one
        // made next.
        auto image = MakeRamp();
        auto colour = std::make_shared<CZylImage>(image->VmManager(), DataTypeReal32, 16, 16, 3, 1.0, 0.0, 1);
        // Planes lie 97 apart, so taking the wrong plane gives a wrong mean. Pixel (1, 2) holds
        // 12, 109 and 206.
        const auto value = [](int x, int y, int p) { return float(10 * x + y + 97 * p); };
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) colour->SetPixelGrayRaw(x, y, value(x, y, p), p);
        const CZylImage* const colourObject = colour.get();
        CDlgSeparation dlg(image->VmManager());
        // Zero selects the CMY separation, as the proposed names and the window title show. It is
        // chosen before Set.
        dlg.SetRgb(0);
        dlg.Set(&source, colour, std::make_shared<CZylImage>(), nullptr, 0, 1);
        QStringList proposed, labels;
        bool stayed = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            for (std::size_t i = 0; i < 3; ++i) {
                proposed << qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgSeparation::kEdit[i]))->text();
                labels << qobject_cast<QLabel*>(dlg.GetDlgItem(CDlgSeparation::kLabel[i]))->text();
            }
            auto* second = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgSeparation::kEdit[1]));
            // Differs from the first title, M42_c.fts, in upper and lower case alone, so the check
            // for equal titles has to ignore case. The box names the first title as it was
            // proposed.
            second->setText("m42_C.FTS");
            dlg.accept();
            // The refused accept must leave the window open for the second title to be typed.
            stayed = dlg.isVisible();
            second->setText("magenta.fts");
            dlg.accept();
        });
        QCOMPARE(dlg.DoModal(), 1);
        lumivex::SetMessageHandler({});
        CQorDoc::SetDocumentFactory(nullptr);
        QCOMPARE(proposed, (QStringList{"M42_c.fts", "M42_m.fts", "M42_y.fts"}));
        QCOMPARE(labels, (QStringList{QString::fromUtf8("C(&C)："), QString::fromUtf8("M(&M)："),
                                      QString::fromUtf8("Y(&Y)：")}));
        QVERIFY(dlg.windowTitle().startsWith(QString::fromUtf8("CMY3色分解")));
        QVERIFY(stayed);
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(boxes[0]),
                 QString::fromUtf8("指定されたタイトルのウィンドウがすで存在します。\nM42_c.fts\n"));
        QCOMPARE(factory.docs.size(), std::size_t(3));
        QCOMPARE(QString::fromStdString(factory.docs[1]->title), QStringLiteral("magenta.fts"));
        QCOMPARE(factory.docs[2]->image->GetPlanes(), 1);
        // The target keeps its pixels; each new image holds its component,
        // the mean of the two other colours.
        QCOMPARE(colour.get(), colourObject);
        QCOMPARE(colour->GetPlanes(), 3);
        // Lists for each component the two planes that make its mean. For pixel (1, 2), C is (109
        // + 206) / 2 = 157.5, M is (12 + 206) / 2 = 109 and Y is (12 + 109) / 2 = 60.5. Whole
        // numbers and halves of this size are exact in a float, so the loop can compare with !=.
        const int others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
        // Mismatches are counted and checked once after the loops: lost for the source image,
        // wrong for the new ones.
        int wrong = 0, lost = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                for (int i = 0; i < 3; ++i) {
                    lost += colour->GetPixelGrayRaw(x, y, i) != value(x, y, i);
                    const float want = (value(x, y, others[i][0]) + value(x, y, others[i][1])) / 2.0f;
                    wrong += factory.docs[std::size_t(i)]->image->GetPixelGrayRaw(x, y, 0) != want;
                }
        QCOMPARE(lost, 0);
        QCOMPARE(wrong, 0);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtToneNoiseTests>(argc, argv, "qord01-qt-tone-noise");
}
#include "test_qt_tone_noise.moc"
