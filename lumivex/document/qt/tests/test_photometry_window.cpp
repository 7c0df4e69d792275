// The photometry window on the offscreen platform: clicks through the tool
// fill its lists and result line, the magnitude follows the exposure edits,
// the report goes to the chosen file, and a standard star without a usable
// flux is marked in its list.
#include "ImageTestSupport.h"
#include "QtTestMain.h"
#include "lumivex/qt/DlgPhotometry.h"
#include "lumivex/qt/PhotometryDialogs.h"

#include "qorimg/ZylImage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QListWidget>

#include <filesystem>
#include <fstream>
#include <vector>
#include <iterator>

using lumivex::CPrcPhotometry;

namespace {

// Sky 10, single-pixel stars: each flux is the star's excess.
std::unique_ptr<CZylImage> Field() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    auto image = std::make_unique<CZylImage>(manager, DataTypeReal32, 100, 100, 1, 1.0, 0.0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) image->SetPixelGrayRaw(x, y, 10.0f, 0);
    image->SetPixelGrayRaw(20, 20, 510.0f, 0);
    image->SetPixelGrayRaw(50, 50, 1010.0f, 0);
    image->SetPixelGrayRaw(80, 80, 4.0f, 0);  // a dip: flux -6
    image->SetDefaultLevel();
    return image;
}

}  // namespace

class PhotometryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void clicksFillTheListsAndTheResult() {
        auto image = Field();
        lumivex::PhotometryWindowTool tool;
        tool.Start();
        QVERIFY(tool.Window() != nullptr);
        lumivex::ApertureSettings semi;
        semi.method = 0;
        semi.starRadius = 3;
        semi.skyInner = 5;
        semi.skyWidth = 2;
        for (const int t : {0, 1, 2}) tool.Set(t).SetSettings(semi);
        tool.Show(nullptr);
        QVERIFY(tool.IsVisible());
        // The first click measures a standard star.
        tool.OnClick(nullptr, {50, 50}, image.get());
        tool.OnClick(nullptr, {80, 80}, image.get());
        lumivex::CDlgPhotometry* w = tool.Window();
        QCOMPARE(w->StandardList()->count(), 2);
        QCOMPARE(w->StandardList()->item(0)->text(), QStringLiteral(" (  50.0,   50.0)      1000   --.---"));
        tool.SetTarget(CPrcPhotometry::kObject);
        tool.OnClick(nullptr, {20, 20}, image.get());
        QCOMPARE(w->ObjectLine(), QStringLiteral(" (  20.0,   20.0)       500"));
        QCOMPARE(w->MagnitudeText(), QStringLiteral(" --.---"));

        // Catalogue magnitudes: the dip stays out of the zero point, marked.
        auto& standard = tool.Set(CPrcPhotometry::kStandard);
        standard.SetStdMagnitude(2, 10.0);
        standard.SetStdMagnitude(5, 9.0);
        w->SetExposures(5, 10);
        w->Refresh(3, false);
        QCOMPARE(w->StandardList()->item(0)->text(), QStringLiteral(" (  50.0,   50.0)      1000   10.000"));
        QVERIFY(w->StandardList()->item(1)->foreground().color() == QColor(Qt::red));
        QVERIFY(w->StandardList()->item(0)->foreground().color() != QColor(Qt::red));
        const double want = 10 + 3 / std::log10(2.5119) - std::log10(2 * 500.0) / std::log10(2.5119);
        QVERIFY(std::abs(w->ObjectMagnitude() - want) < 1e-9);
        QCOMPARE(w->MagnitudeText(), QString::asprintf("%7.3f", want));

        QTemporaryDir temp;
        const std::filesystem::path dir = temp.path().toStdString();
        const auto path = (dir / "result1.csv").string();
        QVERIFY(w->WriteReport(path, true));
        std::ifstream f(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(f)), {});
        QVERIFY(text.rfind("■結果\r\n天体の光度:", 0) == 0);
        QVERIFY(text.find("\"番号\",\"ObjX\"") != std::string::npos);
        QVERIFY(!w->WriteReport((dir / "none" / "r.txt").string(), true));
        tool.Hide();
        QVERIFY(!tool.IsVisible());
    }

    void settingsDetailAndMagnitudeDialogs() {
        auto image = Field();
        lumivex::PhotometryWindowTool tool;
        tool.Start();
        lumivex::CDlgPhotometry* w = tool.Window();
        tool.Show(nullptr);
        tool.SetTarget(CPrcPhotometry::kObject);
        tool.Set(CPrcPhotometry::kObject).SetSettings(lumivex::ApertureSettings{});
        // Settings of the current target's set: the automatic method
        // enables only the search radius; the star radius steps up to one
        // below the sky's inner radius.
        w->runModal = [](QDialog& d) {
            auto* s = qobject_cast<lumivex::CDlgPhotometrySetting*>(&d);
            if (s == nullptr || s->Edit(lumivex::kSpinStarRadius)->isEnabled() ||
                !s->Edit(lumivex::kSpinSearch)->isEnabled())
                return false;
            s->Semi()->click();
            if (!s->Edit(lumivex::kSpinStarRadius)->isEnabled() || s->Edit(lumivex::kSpinSearch)->isEnabled())
                return false;
            for (int i = 0; i < 8; ++i) s->Up(lumivex::kSpinStarRadius)->click();
            return true;
        };
        w->SettingsButton()->click();
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetSettings().method, 0);
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetSettings().starRadius, 9);

        // The object's detail.
        QVERIFY(!w->DetailButton(CPrcPhotometry::kObject)->isEnabled());
        lumivex::ApertureSettings semi;
        semi.method = 0;
        semi.starRadius = 1;
        semi.skyInner = 3;
        semi.skyWidth = 2;
        tool.Set(CPrcPhotometry::kObject).SetSettings(semi);
        tool.OnClick(nullptr, {20, 20}, image.get());
        QVERIFY(w->DetailButton(CPrcPhotometry::kObject)->isEnabled());
        QString method, count, total;
        w->runModal = [&](QDialog& d) {
            auto* t = qobject_cast<lumivex::CDlgPhotometryDetail*>(&d);
            if (t == nullptr) return false;
            method = t->Method()->text();
            count = t->StarField(1)->text();
            total = t->StarField(2)->text();
            return true;
        };
        w->DetailButton(CPrcPhotometry::kObject)->click();
        QCOMPARE(method, QStringLiteral("半自動"));
        QCOMPARE(count, QStringLiteral("9"));      // the 3 x 3 of radius 1
        QCOMPARE(total, QStringLiteral("590.0"));  // 8 x 10 + 510

        // A standard star's magnitude: "abc" stores 0, an empty edit keeps it.
        tool.SetTarget(CPrcPhotometry::kStandard);
        tool.Set(CPrcPhotometry::kStandard).SetSettings(semi);
        tool.OnClick(nullptr, {50, 50}, image.get());
        w->StandardList()->setCurrentRow(0);
        struct Case {
            const char* before;  // the edit as the dialog opens
            const char* typed;
        } cases[] = {{"", "12.5"}, {"12.5", "abc"}, {"0", ""}};
        for (const Case& c : cases) {
            QString before;
            w->runModal = [&](QDialog& d) {
                auto* m = qobject_cast<lumivex::CDlgPhotometryStdMag*>(&d);
                if (m == nullptr) return false;
                before = m->Edit()->text();
                m->Edit()->setText(QString::fromUtf8(c.typed));
                return true;
            };
            w->MagnitudeButton()->click();
            QCOMPARE(before, QString::fromUtf8(c.before));
        }
        QVERIFY(w->StandardList()->item(0)->text().endsWith(QStringLiteral("  0.000")));
    }

    void closingAsksWhileMeasurementsRemain() {
        auto image = Field();
        lumivex::PhotometryWindowTool tool;
        tool.Start();
        lumivex::CDlgPhotometry* w = tool.Window();
        std::vector<std::string> asked;
        bool yes = false;
        w->answer = [&](const std::string& q) {
            asked.push_back(q);
            return yes;
        };
        lumivex::ApertureSettings semi;
        semi.method = 0;
        tool.Set(CPrcPhotometry::kObject).SetSettings(semi);
        tool.Show(nullptr);
        tool.SetTarget(CPrcPhotometry::kObject);
        tool.OnClick(nullptr, {20, 20}, image.get());
        // Declined: the window stays with its star.
        w->reject();
        QVERIFY(tool.IsVisible());
        QCOMPARE(asked, (std::vector<std::string>{"測定結果を削除して、光度測定を終了しますか？"}));
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetMarkCount(), 2);
        // With no bound document holding stars to exclude, nothing is asked.
        QVERIFY(tool.QueryCloseDocument(nullptr));
        yes = true;
        w->reject();
        QVERIFY(!tool.IsVisible());
        QCOMPARE(tool.Set(CPrcPhotometry::kObject).GetMarkCount(), 0);
        QCOMPARE(w->ObjectLine(), QString());
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<PhotometryWindowTest>(argc, argv, "photometry-window");
}

#include "test_photometry_window.moc"
