// The batch Bayer-to-RGB dialog on the offscreen platform: the pattern
// combo follows the filter choice, the colour-adjustment values are shown,
// and a run over a list with an image that is no raw mosaic develops the
// mosaic, shows the summary and closes the dialog.
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qordbt/qt/DlgBatchBayerToRgb.h"
#include "qordcm/QorDoc.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QtTest>

namespace {

using namespace lumivex::bt;

// Holds the image for the dialog and records the modified flag, so the test can tell which
// documents the run changed.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool modified = false;
    ImagePtr GetImage() override { return image; }
    std::string GetPathName() const override { return "/data/" + title; }
    void SetModifiedFlag(bool m) override { modified = m; }
};

// Makes a one-plane frame of 16 by 12 pixels with values from 100 to 1913. Pixel (1, 0), for
// example, gets 100 + 37 * 7 = 359. The two test images have the same pixels and differ just in
// the Bayer flag.
std::shared_ptr<CZylImage> Frame(const std::shared_ptr<CVmManager>& manager, bool bayer) {
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(100 + 37 * ((x * 7 + y * 3) % 50)), 0);
    image->SetBayerImage(bayer);
    return image;
}

}  // namespace

class QtDlgBatchBayerTests : public QObject {
    Q_OBJECT
private slots:
    // The stored settings are removed before the dialog is built, because the checks on the
    // automatic default must not depend on what an earlier run kept.
    void patternFollowsTheChoiceAndARunShowsTheSummary() {
        (void)lumivex::CRegistry::RemoveRegKey(BayerBatch::kSection);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        CDlgBatchBayerToRgb dialog(manager);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("ベイヤー・RGB変換：バッチ"));
        auto* pattern = qobject_cast<QComboBox*>(dialog.GetDlgItem(CDlgBatchBayerToRgb::kCmbPattern));
        QCOMPARE(pattern->count(), 8);
        QVERIFY(!pattern->isEnabled());  // automatic by default
        QVERIFY(!dialog.GetDlgItem(CDlgBatchBayerToRgb::kBtnSettings)->isEnabled());
        QVERIFY(!dialog.StateText(0).isEmpty());
        // A real click, so that the dialog's own handler has to enable the combo and carry the
        // choice into the model.
        qobject_cast<QAbstractButton*>(dialog.GetDlgItem(2712))->click();  // manual
        QVERIFY(pattern->isEnabled());
        QCOMPARE(dialog.Model().m_nFilterManual, 1);

        Doc plain, mosaic;
        plain.title = "plain.fts";
        plain.image = Frame(manager, false);
        mosaic.title = "mosaic.fts";
        mosaic.image = Frame(manager, true);
        // The image that is no mosaic is listed first, so the run has to get past it to reach the
        // one it can develop.
        dialog.TargetList()->AddImage(&plain);
        dialog.TargetList()->AddImage(&mosaic);
        // Called after the list is filled, so that the controls follow it. The settings button was
        // off while the list was empty.
        dialog.UpdateStatus();
        QVERIFY(dialog.GetDlgItem(CDlgBatchBayerToRgb::kBtnSettings)->isEnabled());
        // Must exist before OnOK, since it collects the text of the box that the run shows.
        dcmtest::Prompter prompter;
        dialog.OnOK();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(int(prompter.texts.size()), 1);
        QVERIFY(QString::fromStdString(prompter.texts[0]).contains(QString::fromUtf8("[1 ： plain.fts]")));
        QVERIFY(mosaic.modified && !plain.modified);
        // The test never assigns a new image to the document, so three planes here mean that the
        // one-plane mosaic was developed in place.
        QCOMPARE(mosaic.image->GetPlanes(), 3);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtDlgBatchBayerTests>(argc, argv, "qordbt-bayer"); }

#include "test_qt_dlg_batch_bayer.moc"
