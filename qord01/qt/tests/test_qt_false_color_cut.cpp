// The blue halo and false colour removal window on the offscreen platform:
// the table makes it; the pick tool asks the view for its tool; a release
// in the view with a new pick-up point fills the colour; tolerance and
// strength typed and stepped; OK hands the operation the shown values
// (recorded by a stand-in) and the real operation leaves one step.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgFalseColorCut.h"
#include "qorreg/Registry.h"
#include "qorimg/ZylImage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

// The planes differ by 300 * p * (y % 3), so rows 0, 3, 6 and 9 are grey and the others coloured.
// A pick in row 1 therefore gives three different numbers, and a mix-up of planes would show.
std::shared_ptr<CZylImage> MakeImage() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(1000 + 100 * x + 300 * p * (y % 3)), p);
    // The lower level of 1000 is what the dialog takes off a picked pixel, so it must stay in step
    // with the colours expected below.
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 1000.0, 5000.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// Closes a dialog that is still open when the lambda ends, for example because OK did not close
// it. DoModeless then returns and the test fails on its result rather than hanging.
struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

void Type(QLineEdit* edit, const char* text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class QtFalseColorCutTests : public QObject {
    Q_OBJECT
private slots:
    void pickTypeStepThenOk() {
        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\FalseColorCut");
        // Looks for the dialog's class name among the rows of the dialog table, which the rest of
        // the test does not use, since it creates the dialog directly.
        const auto& rows = lumivex::dlg::Dialogs();
        QVERIFY(std::any_of(rows.begin(), rows.end(),
                            [](const auto& r) { return std::string(r.dialogClass) == "CDlgFalseColorCut"; }));
        // Each pass has its own fakes, image and dialog, and the registry key is removed at its
        // end, so values stored by the first pass cannot become the starting values of the second.
        for (bool real : {false, true}) {
            FakeMain main;
            FakeDoc doc;
            FakeView view(16, 12, 3);
            doc.views.push_back(&view);
            auto image = MakeImage();
            CDlgFalseColorCut dlg;
            struct {
                int r = 0, g = 0, b = 0, finals = 0;
                double threshold = 0, weight = 0;
            } last;
            if (!real)
                dlg.SetOperation([&last](CZylImage&, int r, int g, int b, double threshold, double weight, CZylImage*,
                                         lumivex::ImageProcExecuteContext*, int progress) {
                    last.r = r, last.g = g, last.b = b, last.threshold = threshold, last.weight = weight;
                    // Adding progress instead of 1 leaves calls with progress 0 out of the count.
                    // A total of 1 at the end stands for the single run made for OK.
                    last.finals += progress;
                });
            dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
            QString colour[3], strengthShown;
            int rangeSlider = -1, toolMessages = 0;
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                // The click must send one tool message to the view. FakeView keeps the messages in
                // a list, which is searched on the next line.
                Item<QPushButton>(dlg, CDlgFalseColorCut::kPickTool)->click();
                for (const auto& s : view.other) toolMessages += s.message == CDlgFalseColorCut::WM_PICKUP_TOOL;
                // The point is stored in the image first and the dialog is told of the update
                // second, because the update is what makes it look for a new point.
                image->SetPickupPt(CPoint{5, 1});
                dlg.OnUpdateViewState(0);
                for (int i = 0; i < 3; ++i)
                    colour[i] = Item<QLineEdit>(dlg, CDlgFalseColorCut::kEdit[std::size_t(i)])->text();
                // The typed 150 goes past the slider, which stops at 100, while the field's value
                // is kept: the script and the recorded step both carry 150.
                Type(Item<QLineEdit>(dlg, CDlgFalseColorCut::kEdit[3]), "150");
                rangeSlider = Item<QSlider>(dlg, CDlgFalseColorCut::kSliderRange)->value();
                Type(Item<QLineEdit>(dlg, CDlgFalseColorCut::kEdit[4]), "0.5");
                // A negative delta counts upwards, one step being 0.01, so 0.5 becomes 0.51.
                emit Item<lumivex::CDeltaSpin>(dlg, CDlgFalseColorCut::kSpin[4])->deltaPos(-1, false);
                strengthShown = Item<QLineEdit>(dlg, CDlgFalseColorCut::kEdit[4])->text();
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)),
                                  Qt::LeftButton);
            });
            QCOMPARE(dlg.DoModeless(), 1);
            QCOMPARE(toolMessages, 1);
            // (5, 1): 1500, 1800, 2100 over the minimum 1000.
            QCOMPARE(colour[0], QStringLiteral("500"));
            QCOMPARE(colour[1], QStringLiteral("800"));
            QCOMPARE(colour[2], QStringLiteral("1100"));
            QCOMPARE(rangeSlider, 100);
            QCOMPARE(strengthShown, QStringLiteral("0.51"));
            // The colour in the script is the one relative to the lower level, 500,800,1100, not
            // the raw pixel 1500, 1800, 2100.
            QCOMPARE(QString::fromStdString(dlg.GetScript()),
                     QStringLiteral("FalseColorCut Color=500,800,1100 Range=150 Strength=0.51"));
            if (!real) {
                QCOMPARE(last.finals, 1);
                QCOMPARE(last.r, 500);
                QCOMPARE(last.b, 1100);
                // The operation takes the range divided by 100, 150 / 100 = 1.5, while the
                // strength is passed as shown.
                QCOMPARE(last.threshold, 1.5);
                QCOMPARE(last.weight, 0.51);
            } else {
                int steps = 0;
                for (const auto& l : lumivex::history_script_lines(image->HistoryNode()))
                    steps += l.find("false_color_correction") != std::string::npos;
                QCOMPARE(steps, 1);
                QCOMPARE(image->HistoryNode()->params().get("threshold").get_float64(), 150.0);
            }
            (void)lumivex::CRegistry::RemoveRegKey("Dialog\\FalseColorCut");
        }
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtFalseColorCutTests>(argc, argv, "qord01-qt-false-color-cut");
}
#include "test_qt_false_color_cut.moc"
