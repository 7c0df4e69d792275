// The pixel-information windows on the offscreen platform: a shown box
// fills the fields and colours the extremes, the rows and columns follow
// the image and the settings, the statistic buttons set the value mode and
// open the pop-up, and the windows take and keep their corners.
#include "ImageTestSupport.h"
#include "QtTestMain.h"
#include "ThemedLook.h"
#include "lumivex/qt/DlgPixelInfo.h"

#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using lumivex::CPrcPixelInfo;
using lumivex::PixelInfoWindowTool;

namespace {

// Makes a 20 by 10 image whose values follow from their place: 100 + x + 10 * y + plane, so (3, 3)
// in plane 0 holds 133 and (5, 5) holds 155. The expected texts in the tests rest on this formula.
// The manager is static, so it is made once and shared by the images of all the tests.
std::unique_ptr<CZylImage> Image(int planes) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    auto image = std::make_unique<CZylImage>(manager, DataTypeReal32, 20, 10, planes, 1.0, 0.0, 0);
    for (int q = 0; q < planes; ++q)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) image->SetPixelGrayRaw(x, y, float(100 + x + 10 * y + q), q);
    // One bright pixel replaces the 144 at (4, 4), in plane 0 only; a box must cover it to get the
    // high maximum.
    image->SetPixelGrayRaw(4, 4, 65535.0f, 0);
    return image;
}

}  // namespace

class PixelInfoWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so corners stored by one test cannot place the
    // windows of the next.
    void init() { (void)lumivex::CRegistry::RemoveRegKey("PixelInfo"); }

    void aShownBoxFillsTheFields() {
        PixelInfoWindowTool tool;
        tool.Create(nullptr);
        QVERIFY(!tool.IsAnyVisible());
        auto grey = Image(1);
        // The right and bottom edges are exclusive: 3 to 6 covers columns and rows 3, 4 and 5,
        // hence nine pixels ending at (5, 5).
        tool.ShowRect(nullptr, grey.get(), {3, 3, 6, 6});
        lumivex::CDlgPixelInfo* d = tool.Dialog(0);
        QVERIFY(d->isVisible());
        // In the themed dialogs' look.
        const QStringList unthemed = lumivex::test::UnthemedParts(d);
        QVERIFY2(unthemed.isEmpty(), qPrintable(unthemed.join("\n")));
        QCOMPARE(d->Status()->text(), QStringLiteral(" (3, 3)-(5, 5) 9 ピクセル"));
        QCOMPARE(d->Field(lumivex::kInfoMaximum, 0)->text(), QStringLiteral("65535.0"));
        // The smallest value lies at the box's top left corner: 100 + 3 + 10 * 3.
        QCOMPARE(d->Field(lumivex::kInfoMinimum, 0)->text(), QStringLiteral("133.0"));
        // The maximum at the over-count threshold takes its colour (RGB 233, 49, 61).
        QCOMPARE(d->Field(lumivex::kInfoMaximum, 0)->palette().color(QPalette::Text), QColor(233, 49, 61));
        QVERIFY(d->Field(lumivex::kInfoMinimum, 0)->palette().color(QPalette::Text) != QColor(73, 106, 248));
        // One row for a grey image, without the median and deviation columns.
        QVERIFY(d->Field(lumivex::kInfoMean, 0)->isVisibleTo(d));
        // isVisibleTo asks whether the field itself is hidden inside the dialog, whether or not
        // the dialog is on screen.
        QVERIFY(!d->Field(lumivex::kInfoMean, 1)->isVisibleTo(d));
        QVERIFY(!d->Field(lumivex::kInfoMedian, 0)->isVisibleTo(d));
        const QSize greySize = d->size();

        auto colour = Image(3);
        tool.SetShowDeviation(nullptr, true);
        tool.ShowRect(nullptr, colour.get(), {0, 0, 2, 2});
        QVERIFY(d->Field(lumivex::kInfoMean, 2)->isVisibleTo(d));
        QVERIFY(d->Field(lumivex::kInfoDeviation, 2)->isVisibleTo(d));
        // The deviation stands where the median stands in the full layout.
        const int devOnly = d->Field(lumivex::kInfoDeviation, 0)->x();
        const QSize devSize = d->size();
        QVERIFY(devSize.height() > greySize.height());
        QVERIFY(devSize.width() > greySize.width());
        tool.SetShowMedian(nullptr, true);
        tool.ShowRect(nullptr, colour.get(), {0, 0, 2, 2});
        QCOMPARE(d->Field(lumivex::kInfoMedian, 0)->x(), devOnly);
        QVERIFY(d->Field(lumivex::kInfoDeviation, 0)->x() > devOnly);
        // Each optional column adds the same width. The first difference also spans the change
        // from one row to three, so the extra rows must not widen the dialog.
        QCOMPARE(d->size().width() - devSize.width(), devSize.width() - greySize.width());

        // Closing hides the dialog without destroying it, as the pointer is used again below.
        tool.CloseAll();
        QVERIFY(!d->isVisible());
        QVERIFY(!tool.IsAnyVisible());
    }

    void buttonsSetTheValueModeAndCaptionCloseLetsGo() {
        PixelInfoWindowTool tool;
        std::vector<int> menus;
        tool.SetMenuHandler([&](int menu, QPoint) { menus.push_back(menu); });
        tool.Create(nullptr);
        auto grey = Image(1);
        tool.ShowPixel(nullptr, grey.get(), {1, 1}, 3);
        lumivex::CDlgPixelInfo* d = tool.Dialog(0);
        QCOMPARE(tool.GetValueMode(), 1);
        struct Case {
            // The mode starts at 1, so the minimum comes last: the clicks go 1, 0, 2, 1 and each
            // one has to change the mode.
            int column, mode;
        } cases[] = {{lumivex::kInfoMaximum, 0}, {lumivex::kInfoMean, 2}, {lumivex::kInfoMinimum, 1}};
        for (const Case& c : cases) {
            d->Button(c.column)->click();
            QCOMPARE(tool.GetValueMode(), c.mode);
        }
        // The pop-up has the same number whichever statistic was clicked.
        QCOMPARE(menus, (std::vector<int>{1105, 1105, 1105}));
        // Closing the widget itself, not through the tool, must still reach the tool's own window
        // state.
        d->close();
        QVERIFY(!tool.Window(0).IsVisible());
    }

    void windowsTakeAndKeepTheirCorners() {
        (void)lumivex::CRegistry::Write("PixelInfo", "Dialog02", std::string("-10,-5"));
        (void)lumivex::CRegistry::Write("PixelInfo", "Dialog03", std::string("-5000,10"));
        {
            // The corners are written before this tool exists because its windows take them up on
            // Create. The block ends its life before the registry is read back.
            PixelInfoWindowTool tool;
            tool.Create(nullptr);
            // A slightly negative corner is a valid place and is kept as stored.
            QCOMPARE(tool.Dialog(2)->pos(), QPoint(-10, -5));
            // Unsaved windows cascade from the centre; one far off is centred.
            QCOMPARE(tool.Dialog(1)->pos(), tool.Dialog(0)->pos() + QPoint(10, 10));
            // The rejected corner leads to the same place as window 0, without the cascade's
            // offset for its index.
            QCOMPARE(tool.Dialog(3)->pos(), tool.Dialog(0)->pos());
            tool.Dialog(5)->move(33, 44);
            tool.SaveAll();
        }
        std::string text;
        (void)lumivex::CRegistry::Read("PixelInfo", "Dialog05", std::string(), text);
        QCOMPARE(QString::fromStdString(text), QStringLiteral("33,44"));
        // A second tool has only the registry to learn the corner from.
        PixelInfoWindowTool again;
        again.Create(nullptr);
        QCOMPARE(again.Dialog(5)->pos(), QPoint(33, 44));
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<PixelInfoWindowsTest>(argc, argv, "pixel-info-windows");
}

#include "test_pixel_info_windows.moc"
