// The tone reduction window on the offscreen platform: typed and spun
// counts are clamped at once, the preview and OK posterise to that many
// tones with one step and the line, a history step reopens its count, and
// the count is kept in the settings.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgReduceTone.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <set>

using namespace dcmtest;

namespace {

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
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float(y * 16 + x), 0);
    return image;
}

std::size_t Levels(const CZylImage& image) {
    std::set<float> seen;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) seen.insert(image.GetPixelGrayRaw(x, y, 0));
    return seen.size();
}

int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("posterize") != std::string::npos;
    return n;
}

QLineEdit* Edit(const CDlgReduceTone& dlg) { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(CDlgReduceTone::kEdit)); }

struct Closer {
    QDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

}  // namespace

class QtReduceToneTests : public QObject {
    Q_OBJECT
private slots:
    void tableMakesTheDialog() {
        const auto& rows = lumivex::dlg::Dialogs();
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [](const auto& r) { return std::string(r.dialogClass) == "CDlgReduceTone"; });
        QVERIFY(it != rows.end());
        QVERIFY(dynamic_cast<CDlgReduceTone*>(it->make().get()) != nullptr);
    }

    void typedAndSpunCountsClampPreviewAndOkRecords() {
        (void)lumivex::CRegistry::RemoveRegKey(lumivex::dlg::ReduceToneModel::kSection);
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 16, 5);
        doc.views.push_back(&view);
        auto image = MakeRamp();
        const int before = Steps(*image);
        CDlgReduceTone dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QString opened, high, low, spunUp, spunDown;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* edit = Edit(dlg);
            QVERIFY(edit);
            opened = edit->text();
            edit->selectAll();
            QTest::keyClicks(edit, "300");
            high = edit->text();
            edit->selectAll();
            QTest::keyClicks(edit, "0");
            low = edit->text();
            auto* spin = qobject_cast<lumivex::CDeltaSpin*>(dlg.GetDlgItem(CDlgReduceTone::kSpin));
            QVERIFY(spin);
            edit->setText("256");
            spin->stepBy(1);
            spunUp = edit->text();
            edit->setText("5");
            spin->stepBy(-1);
            spunDown = edit->text();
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
        QCOMPARE(Steps(*image), before + 1);
        QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("Degradation Gradation=4"));
        QCOMPARE(QString::fromStdString(dlg.GetCmdText()), QString::fromUtf8("階調減 階調数=4"));
        int stored = 0;
        lumivex::CRegistry::UpdateReg(lumivex::dlg::ReduceToneModel::kSection, "Tone", 0, stored,
                                      lumivex::CRegistry::TYPE_INT, 0);
        QCOMPARE(stored, 4);
    }

    void historyStepReopensItsCount() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 16, 5);
        doc.views.push_back(&view);
        auto image = MakeRamp();
        lumivex::ImageParameters params;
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
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtReduceToneTests>(argc, argv, "qord01-qt-tone-noise");
}
#include "test_qt_tone_noise.moc"
