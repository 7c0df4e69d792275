// The batch hot and cool pixel removal dialog on the offscreen platform: a
// typed threshold is clamped and moves its slider, neither side chosen shows
// 11350, and OK corrects every listed image in place and closes the dialog.
#include "QtTestMain.h"

#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qordbt/BatchText.h"
#include "qordbt/qt/DlgBatchNoiseCut.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

namespace {

using namespace lumivex::bt;

// Hands its image to the dialog and keeps the modified flag, by which the tests tell a run that
// changed the document from one that was refused.
class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool modified = false;
    ImagePtr GetImage() override { return image; }
    void SetModifiedFlag(bool m) override { modified = m; }
};

// Makes a three-plane frame whose background lies between 1000 and 1010, with one outlier in plane
// 0. At (6, 5) the pattern alone would give 1000 + 57 % 11 = 1002, so the hot value stands far
// above its neighbours.
std::shared_ptr<CZylImage> Frame(const std::shared_ptr<CVmManager>& manager, float hot) {
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(1000 + (x * 7 + y * 3) % 11), p);
    image->SetPixelGrayRaw(6, 5, hot, 0);
    return image;
}

}  // namespace

class QtDlgBatchNoiseCutTests : public QObject {
    Q_OBJECT
private slots:
    // Follows one dialog through typing, a refused OK and a successful run. The order matters, as
    // the threshold typed early on is the one used by the run at the end.
    void thresholdsChecksAndRun() {
        (void)lumivex::CRegistry::RemoveRegKey(BatchNoiseCut::kSection);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
        Doc a, b;
        a.image = Frame(manager, 9000.0f);
        b.image = Frame(manager, 8000.0f);
        CDlgBatchNoiseCut dialog(manager);
        dialog.Set(&a, a.image, nullptr, nullptr, 0, 1);
        dialog.show();
        dialog.TargetList()->AddImage(&a);
        dialog.TargetList()->AddImage(&b);
        dialog.UpdateStatus();
        // A colour dialog image: the colour-filter group is off.
        QVERIFY(!dialog.GetDlgItem(CDlgBatchNoiseCut::kChkCFA)->isEnabled());
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CDlgBatchNoiseCut::kEdtHot));
        edit->setText("250");
        // setText does not emit textEdited, so the signal is sent by hand to make the dialog react
        // as it does to typing. The 250 is then cut to 200 in the field itself, and the slider
        // stands at 100.
        emit edit->textEdited("250");
        QCOMPARE(edit->text(), QString("200"));
        QCOMPARE(qobject_cast<QSlider*>(dialog.GetDlgItem(CDlgBatchNoiseCut::kSldHot))->value(), 100);
        edit->setText("20");
        emit edit->textEdited("20");

        auto* hot = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CDlgBatchNoiseCut::kChkHot));
        auto* cool = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CDlgBatchNoiseCut::kChkCool));
        // Both sides start checked, so one click on each leaves neither chosen.
        hot->click();
        cool->click();
        QVERIFY(!dialog.GetDlgItem(CDlgBatchNoiseCut::kSldHot)->isEnabled());
        {
            // Kept in its own block so that it collects the boxes of this refused OK and is gone
            // before the run below.
            dcmtest::Prompter prompter;
            dialog.OnOK();
            QCOMPARE(prompter.texts.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(prompter.texts[0]), QString::fromStdString(LoadString(IDS_NO_HOT_OR_COOL)));
            QVERIFY(dialog.isVisible());
        }
        hot->click();
        dialog.OnOK();
        QVERIFY(!dialog.isVisible());
        QVERIFY(a.modified && b.modified);
        // The limit of 2000 lies well between the background, at most 1010, and the hot values
        // 8000 and 9000. It proves the correction without fixing the exact replacement value.
        QVERIFY(a.image->GetPixelGrayRaw(6, 5, 0) < 2000.0f);
        QVERIFY(b.image->GetPixelGrayRaw(6, 5, 0) < 2000.0f);
    }

    // A threshold field that holds no number is refused at OK, as the
    // exchanges' fields are: one box, the dialog stays, nothing is run;
    // a field of the side not chosen is not looked at.
    void aThresholdWithoutANumberIsRefused() {
        // Text that can stand in the field while a number is still being typed: nothing, a lone
        // sign, a lone decimal point and a space.
        const char* const texts[] = {"", "-", ".", " "};
        for (const char* text : texts) {
            // Four texts on two sides give eight rounds. Each has a new dialog and image and
            // cleared settings, because a round ends with a run that closes the dialog.
            for (const bool hotSide : {true, false}) {
                // Names the round in the failure message, as the checks below share the same lines
                // for all eight.
                const QString row = QStringLiteral("%1 side, text \"%2\"").arg(hotSide ? "hot" : "cool", text);
                (void)lumivex::CRegistry::RemoveRegKey(BatchNoiseCut::kSection);
                auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
                Doc a;
                a.image = Frame(manager, 9000.0f);
                CDlgBatchNoiseCut dialog(manager);
                dialog.Set(&a, a.image, nullptr, nullptr, 0, 1);
                dialog.show();
                dialog.TargetList()->AddImage(&a);
                dialog.UpdateStatus();
                auto* hot = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CDlgBatchNoiseCut::kChkHot));
                auto* cool = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CDlgBatchNoiseCut::kChkCool));
                // Both sides are switched on whatever the defaults are, so the refusal comes from
                // the text and not from a side left out.
                if (!hot->isChecked()) hot->click();
                if (!cool->isChecked()) cool->click();
                auto* edit = qobject_cast<QLineEdit*>(
                    dialog.GetDlgItem(hotSide ? CDlgBatchNoiseCut::kEdtHot : CDlgBatchNoiseCut::kEdtCool));
                edit->setText(text);
                emit edit->textEdited(text);
                {
                    dcmtest::Prompter prompter;
                    dialog.OnOK();
                    // Compares the whole list, so a second box or another message fails as well.
                    QVERIFY2(prompter.texts == std::vector<std::string>{"数値を入力してください。"}, qPrintable(row));
                    QVERIFY2(dialog.isVisible(), qPrintable(row));
                    // 9000 is exact in a float, so an untouched pixel can be compared for
                    // equality.
                    QVERIFY2(!a.modified && a.image->GetPixelGrayRaw(6, 5, 0) == 9000.0f, qPrintable(row));
                }
                // The same text on the side not chosen does not hold the run.
                (hotSide ? hot : cool)->click();
                // The side with the bad text is now off and the other still has its own threshold,
                // so the run goes through and the dialog closes.
                dialog.OnOK();
                QVERIFY2(!dialog.isVisible(), qPrintable(row));
            }
        }
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtDlgBatchNoiseCutTests>(argc, argv, "qordbt-noisecut");
}

#include "test_qt_dlg_batch_noise_cut.moc"
