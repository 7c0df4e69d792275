// The Bayer-to-RGB dialog on the offscreen platform: an image whose pattern
// cannot be detected opens in manual mode with "自動" disabled, choosing it
// anyway gives message 8236 and keeps manual mode, a honeycomb pattern
// enables the directions, an edited development step locks the list, and
// OK develops with the chosen pattern and records its line.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgBayerToRgb.h"
#include "qorimg/ZylImage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace dcmtest;

namespace {

std::shared_ptr<CZylImage> MakeMosaic() {
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, 1, 1.0, 0.0, 1);
    (void)image->SetLevel(0, 0.0, 4095.0, 1.0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            image->SetPixelGrayRaw(x, y, static_cast<float>(100 + 37 * ((x * 7 + y * 3) % 11)), 0);
    image->SetBayerImage(true);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

struct Closer {
    CQorImageDialog& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

}  // namespace

class QtBayerTests : public QObject {
    Q_OBJECT
private slots:
    void registered() {
        bool found = false;
        for (const auto& row : lumivex::dlg::Dialogs())
            found = found || (std::string(row.dialogClass) == "CDlgBayerToRgb" &&
                              dynamic_cast<CDlgBayerToRgb*>(row.make().get()) != nullptr);
        QVERIFY(found);
    }

    void undetectablePatternForcesManualAndDevelopsTheChosenOne() {
        Prompter prompter;
        FakeDoc doc;
        auto image = MakeMosaic();
        CDlgBayerToRgb dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto* automatic = Item<QRadioButton>(dlg, CDlgBayerToRgb::kFilterAuto);
            auto* manual = Item<QRadioButton>(dlg, CDlgBayerToRgb::kFilterManual);
            auto* list = Item<QComboBox>(dlg, CDlgBayerToRgb::kPatternCombo);
            auto* directions = Item<QGroupBox>(dlg, CDlgBayerToRgb::kDirectionGroup);
            QVERIFY(automatic && manual && list && directions);
            QVERIFY(!automatic->isEnabled());
            QVERIFY(manual->isChecked());
            QVERIFY(list->isEnabled());
            QVERIFY(Item<QPushButton>(dlg, CDlgBayerToRgb::kSettingsButton)->isEnabled());
            dlg.onFilterMode(0);
            QVERIFY(manual->isChecked());
            QCOMPARE(list->count(), 8);
            list->setCurrentIndex(4);
            dlg.onPattern(4);
            QVERIFY(directions->isEnabled());
            list->setCurrentIndex(1);
            dlg.onPattern(1);
            QVERIFY(!directions->isEnabled());
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(lumivex::CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        QCOMPARE(int(prompter.texts.size()), 1);
        QCOMPARE(QString::fromStdString(prompter.texts[0]),
                 QString::fromUtf8("カラーフィルタを自動判別できません。\n手動で設定してください。"));
        QVERIFY(QString::fromStdString(dlg.GetScript())
                    .startsWith(QStringLiteral("BayerToRGB Output=Color PixelOrder=GRBG ")));
        QCOMPARE(image->GetPlanes(), 3);
        QVERIFY(!image->IsBayerImage());
    }

    void editedStepLocksThePattern() {
        FakeDoc doc;
        auto image = MakeMosaic();
        CDlgBayerToRgb dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        dlg.SetOperation("bayer_to_rgb");
        bool listEnabled = true;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            listEnabled = Item<QComboBox>(dlg, CDlgBayerToRgb::kPatternCombo)->isEnabled();
        });
        QCOMPARE(dlg.DoModal(), 2);
        QVERIFY(!listEnabled);
        QCOMPARE(image->GetPlanes(), 1);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtBayerTests>(argc, argv, "qord01-qt-bayer"); }
#include "test_qt_bayer.moc"
