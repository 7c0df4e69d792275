// The program's PSF measurement on Gaussian stars of a known width: the
// measured radius near that width, and the result window filled with the command's texts, its median applied as
// the restoration dialogs' radius.
#include "PsfDialog.h"
#include "QtTestMain.h"

#include "qorcim/VmManager.h"
#include "qord01/qt/DlgPsf.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>

// Draws three synthetic stars and checks the measured width, then drives the result window with
// fixed texts and reads back what it left in the registry. One command object serves both halves:
// makePsf takes the image, showDialog takes the texts and runs the callback given when the command
// was made. The texts are not taken from the measurement, so the second half does not depend on
// its figures.
class QtPsfTests : public QObject {
    Q_OBJECT
private slots:
    void measuresAndApplies() {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        auto manager = CVmManager::Create(std::move(c));
        const double sigma = 1.8;
        CZylImage image(manager, DataTypeReal32, 128, 96, 1, 1.0, 0.0, 1);
        const int stars[3][2] = {{30, 30}, {90, 62}, {100, 20}};
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                double v = 100.0;
                for (const auto& s : stars) {
                    const double d2 = double(x - s[0]) * (x - s[0]) + double(y - s[1]) * (y - s[1]);
                    // One pixel from a centre this adds 5000 * exp(-1 / 6.48), about 4285. The
                    // closest two centres are some 43 pixels apart, about 24 sigma, so neighbours
                    // do not widen one another.
                    v += 5000.0 * std::exp(-d2 / (2 * sigma * sigma));
                }
                image.SetPixelGrayRaw(x, y, float(v), 0);
            }
        (void)image.SetLevel(0, 100.0, 5100.0, 1.0);
        const lumivex::PsfCommand command = lumivex::ProgramPsfCommand([](CDlgPsf& dlg) {
            // exec() blocks in its own event loop, so the click and the accept are queued
            // beforehand and run once that loop starts.
            QTimer::singleShot(0, &dlg, [&dlg] {
                dlg.findChild<QPushButton*>(QString::number(CDlgPsf::kApplyMedian))->click();
                dlg.accept();
            });
            dlg.SetMessageSink([](const std::string&) {});
            (void)dlg.exec();
        });
        auto psf = command.makePsf(image);
        QVERIFY(psf);
        for (const auto& s : stars) psf->Add({s[0], s[1]});
        QCOMPARE(psf->GetCount(), 3);
        double median = 0.0, mean = 0.0;
        QVERIFY(psf->GetMedianPSF(median));
        QVERIFY(psf->GetMeanPSF(mean));
        QVERIFY2(std::fabs(median - sigma) < 0.2, std::to_string(median).c_str());
        QVERIFY2(std::fabs(mean - sigma) < 0.2, std::to_string(mean).c_str());

        (void)lumivex::CRegistry::RemoveRegKey("Dialog\\Deconv");
        // The key was removed just before, so a Sigma found afterwards comes from this run; 1.805
        // rather than 1.812 shows that the third text was applied.
        command.showDialog({"3", "1.812", "1.805"});
        std::string text;
        lumivex::CRegistry::UpdateReg("Dialog\\Deconv", "Sigma", std::string(), text, 0);
        QCOMPARE(QString::fromStdString(text), QString("1.805"));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtPsfTests>(argc, argv, "lumivex-app-psf"); }
#include "test_qt_psf.moc"
