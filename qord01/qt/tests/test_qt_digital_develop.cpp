// The digital development window on the offscreen platform: the interactive
// opening, the gamma slider of the after-development mode, several preview
// passes and OK leaving exactly one step, Cancel leaving none.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/qt/DlgDigitalDvlp.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

constexpr int kWait = 20000;

std::shared_ptr<CZylImage> MakeImage(int planes) {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(10 + 7 * x + 3 * y + 20 * p), p);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("digital_development_misc") != std::string::npos;
    return n;
}

}  // namespace

class QtDigitalDevelopTests : public QObject {
    Q_OBJECT
private slots:
    void previewsThenOkLeaveOneStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        const float before = float(image->GetPixel(5, 5, 0));
        CDlgDigitalDvlp dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString highlight, edgeShown, gammaEnd, gammaLow;
        bool developOn = false, maskOn = false;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            highlight = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditHighLight)->text();
            edgeShown = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditEdge)->text();
            developOn = Item<QCheckBox>(dlg, CDlgDigitalDvlp::kCheckDevelop)->isChecked();
            maskOn = dlg.GetDlgItem(CDlgDigitalDvlp::kGroupMask)->isEnabled();
            auto* edge = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditEdge);
            edge->selectAll();
            QTest::keyClicks(edge, "2");
            // The gamma on, after the development: the slider's ends.
            auto* gamma = Item<QCheckBox>(dlg, CDlgDigitalDvlp::kCheckGamma);
            if (!gamma->isChecked()) gamma->click();
            auto* after = Item<QCheckBox>(dlg, CDlgDigitalDvlp::kCheckGammaAfter);
            if (!after->isChecked()) after->click();
            auto* slider = Item<QSlider>(dlg, CDlgDigitalDvlp::kSliderGamma);
            slider->setValue(slider->maximum());
            gammaEnd = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditGamma)->text();
            slider->setValue(slider->minimum());
            gammaLow = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditGamma)->text();
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(5, 5, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        QCOMPARE(highlight, QStringLiteral("255"));
        QCOMPARE(edgeShown, QStringLiteral("0"));
        QVERIFY(developOn);
        QVERIFY(maskOn);
        QCOMPARE(gammaEnd, QStringLiteral("2.5"));
        QCOMPARE(gammaLow, QStringLiteral("0.8"));
        QCOMPARE(Steps(*image), 1);
        const auto& p = image->HistoryNode()->params();
        QCOMPARE(p.get("edge").get_float64(), 2.0);
        QCOMPARE(p.get("gamma").get_float64(), 0.8);
        QVERIFY(p.get("post_gamma").get_bool());
        QCOMPARE(QString::fromStdString(dlg.GetScript()),
                 QStringLiteral("DDP LevelMin=0 LevelMax=255 HighLight=255 Edge=2 RMask=R GMask=G BMask=B Gamma=0.8 "
                                "GammaAfterDDP=True"));
    }

    void cancelLeavesNoStepAndTheLevels() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        const float before = float(image->GetPixel(5, 5, 0));
        CDlgDigitalDvlp dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        bool channelOn = true, maskOn = true;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            channelOn = dlg.GetDlgItem(CDlgDigitalDvlp::kGroupChannel)->isEnabled();
            maskOn = dlg.GetDlgItem(CDlgDigitalDvlp::kGroupMask)->isEnabled();
            auto* edge = Item<QLineEdit>(dlg, CDlgDigitalDvlp::kEditEdge);
            edge->selectAll();
            QTest::keyClicks(edge, "3");
            QTRY_VERIFY_WITH_TIMEOUT(float(image->GetPixel(5, 5, 0)) != before, kWait);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDCANCEL)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QVERIFY(!channelOn);
        QVERIFY(!maskOn);
        // The original, pixels and history, stays in the undo image for the
        // program to put back; the display levels are back already.
        QCOMPARE(Steps(*dlg.GetUndoImage()), 0);
        QCOMPARE(float(dlg.GetUndoImage()->GetPixel(5, 5, 0)), before);
        QCOMPARE(image->GetLevelMin(0), 0.0);
        QCOMPARE(image->GetLevelMax(0), 255.0);
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtDigitalDevelopTests>(argc, argv, "qord01-qt-digital-develop");
}
#include "test_qt_digital_develop.moc"
