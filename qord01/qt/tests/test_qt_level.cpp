// The level dialog window on the offscreen platform: its fields drive the
// model, the preview sets the levels, OK leaves one step and the script
// line, Cancel puts the levels back.
#include "DialogFakes.h"
#include "QtTestMain.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgAutoLevel.h"
#include "qorcst/Services.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/PrcSpuit.h"
#include "qord01/qt/DlgLevel.h"
#include "qord01/qt/LevelConfirmations.h"
#include "qord01/qt/HistogramWnd.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <set>

using namespace dcmtest;

namespace {

// The pixels are left unset, and tests that depend on them write their own. The levels 0 to 255
// with gamma 1 are what the dialog's fields start from, so the first minimum shown is 0.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    // One manager, created on the first call, serves the images of all tests here.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) (void)image->SetLevel(p, 0.0, 255.0, 1.0);
    return image;
}

template <class W>
W* Item(const lumivex::CQorDialog& dlg, int id) {
    // Null for an unknown id or a control of another class, and most callers use the result
    // without a check.
    return qobject_cast<W*>(dlg.GetDlgItem(id));
}

// A failed check inside the dialog's loop must not leave the loop running.
struct Closer {
    CDlgLevel& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

// The automatic level's line is named auto_level_adjustment and is not counted. MakeImage has
// already called SetLevel, so callers take the count before the dialog opens and compare against
// that, not against zero.
int SetLevelSteps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("set_level") != std::string::npos;
    return n;
}

}  // namespace

class QtLevelTests : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test slot, so a setting changed by one test cannot reach the
    // next. The write has to return 1, otherwise the slot is not run.
    void init() { QVERIFY(lumivex::CRegistry::Write("History", "Simplify", std::string("yes")) == 1); }

    void tableMakesTheLevelDialog() {
        const auto& rows = lumivex::dlg::Dialogs();
        // Guards the access to rows[0] below. The level dialog is expected in first place, so a
        // new row put before it breaks this test.
        QVERIFY(!rows.empty());
        QCOMPARE(QString(rows[0].dialogClass), QStringLiteral("CDlgLevel"));
        auto made = rows[0].make();
        QVERIFY(dynamic_cast<CDlgLevel*>(made.get()) != nullptr);
        const auto& questions = lumivex::dlg::Questions();
        // The questions have a table of their own; a second entry there must be added here too.
        QCOMPARE(int(questions.size()), 1);
        QCOMPARE(QString(questions[0].dialogClass), QStringLiteral("CDlgGetAutoLevelValue"));
        QVERIFY(dynamic_cast<CDlgGetAutoLevelValue*>(questions[0].make().get()) != nullptr);
    }

    // The histogram, its range labels and the slider span one and the same
    // stretch of the dialog.
    void histogramLabelsAndSliderShareTheirSpan() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        CDlgLevel dlg;
        // The doc and view fakes are declared before the dialog and so are destroyed after it.
        dlg.Set(&doc, MakeImage(1), nullptr, nullptr, 0, 1);
        QRect histogram, slider, start, end;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // Positions are read only after the window is exposed, when its layout has placed the
            // controls.
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            const auto rect = [&dlg](int id) {
                QWidget* w = dlg.GetDlgItem(id);
                // Mapped to the dialog's coordinates, so controls with different parents can be
                // compared. A missing control gives an empty rectangle, which the checks after the
                // loop reject: a histogram of width 0, for instance, is not over 200.
                return w ? QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size()) : QRect();
            };
            histogram = rect(CDlgLevel::kHistogram);
            slider = rect(CDlgLevel::kSlider);
            start = rect(1154);
            end = rect(1155);
            dlg.reject();
        });
        (void)dlg.DoModeless();
        QVERIFY(histogram.width() > 200);
        // Left and right edges are compared one by one; equal widths alone would let the slider
        // sit shifted against the histogram.
        QCOMPARE(slider.left(), histogram.left());
        QCOMPARE(slider.right(), histogram.right());
        QCOMPARE(start.left(), histogram.left());
        QCOMPARE(end.right(), histogram.right());
        // The range labels lie between the two: below the histogram and above the slider.
        QVERIFY(start.top() > histogram.bottom() && start.bottom() < slider.top());
    }

    void typedMinimumPreviewsAndOkRecordsOneStep() {
        // The same run with recording off and on. The levels and the history must come out alike;
        // only the text on OK and the recorded lines differ.
        for (const int recording : {0, 1}) {
            FakeMain main;
            FakeDoc doc;
            FakeView view(16, 12, 5);
            doc.views.push_back(&view);
            auto image = MakeImage(1);
            // Taken after MakeImage, whose own SetLevel may already have left a step.
            const int before = SetLevelSteps(*image);
            CDlgLevel dlg;
            dlg.Set(&doc, image, nullptr, nullptr, recording, 1);
            QString okText;
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                auto* min = Item<QLineEdit>(dlg, CDlgLevel::kEditMin);
                QVERIFY(min);
                QCOMPARE(min->text(), QStringLiteral("0"));
                // Without the selection the digits would join the old text: 12 typed after 0 is
                // not the same input as 12 alone.
                min->selectAll();
                QTest::keyClicks(min, "12");
                // The preview does not come with the keystroke itself, so QTRY_COMPARE keeps the
                // event loop turning until the level arrives or its time runs out.
                QTRY_COMPARE(image->GetLevelMin(0), 12.0);  // the preview set it
                // A second value gives a second preview pass, so the count after OK would show a
                // step left by either of them.
                min->selectAll();
                QTest::keyClicks(min, "20");
                QTRY_COMPARE(image->GetLevelMin(0), 20.0);
                auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK));
                // Read before the click, while the dialog is still open.
                okText = ok->text();
                QTest::mouseClick(ok, Qt::LeftButton);
            });
            QCOMPARE(dlg.DoModeless(), 1);
            QCOMPARE(okText, recording ? QString::fromUtf8("OK (記録中)") : QStringLiteral("OK"));
            QCOMPARE(image->GetLevelMin(0), 20.0);
            // Preview passes leave nothing; OK one step.
            QCOMPARE(SetLevelSteps(*image), before + 1);
            // The step holds the last value, 20, and not the 12 previewed before it.
            QCOMPARE(image->HistoryNode()->params().get("min").get_float64(), 20.0);
            if (recording) {
                // The trailing space belongs to both recorded lines.
                QCOMPARE(QString::fromStdString(dlg.GetScript()), QStringLiteral("Level Min=20 Max=255 Gamma=1 "));
                QCOMPARE(QString::fromStdString(dlg.GetCmdText()),
                         QString::fromUtf8("レベル調整 最小値=20 最大値=255 ガンマ=1 "));
            }
        }
    }

    void thumbsHistogramAndIndicator() {
        // A view that samples the image under a client point and counts its
        // eyedropper menus.
        struct SamplingView : FakeView {
            using FakeView::FakeView;
            // Filled in after construction; a sample message that came before that would
            // dereference null.
            std::shared_ptr<CZylImage> image;
            int menus = 0;
            QPoint lastPoint;
            lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
                // Both messages carry the client point in l: x in the low 16 bits, y in the next
                // 16. 3 | (4 << 16) is the point (3, 4).
                if (m == CDlgLevel::WM_SPUIT_SAMPLE || m == CDlgLevel::WM_SPUIT_MENU)
                    lastPoint = QPoint(int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
                if (m == CDlgLevel::WM_SPUIT_SAMPLE) {
                    // For a sample, w is the address of the caller's CPrcSpuit, and the answer is
                    // written into it as marker 0. The 1 returned reports that a sample was taken.
                    reinterpret_cast<CPrcSpuit*>(w)->Set(*image, CPoint{lastPoint.x(), lastPoint.y()}, 1, 2, 0);
                    return 1;
                }
                // The comma counts the menu first and then returns 0.
                if (m == CDlgLevel::WM_SPUIT_MENU) return ++menus, 0;
                return FakeView::on_message(m, w, l);
            }
        };
        FakeMain main;
        FakeDoc doc;
        SamplingView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        // Column x holds 10 * x in every row, so the values run from 0 to 150 and a sample's value
        // follows from its column alone.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) *image->GetImageAdr(x, y, 0, CZylImage::ModeWrite, nullptr) = float(x * 10);
        view.image = image;
        CPrcSpuit spuit;
        spuit.Set(*image, CPoint{10, 3}, 1, 2, 2);  // marker 3 at the value 100
        CDlgLevel dlg;
        dlg.Set(&doc, image, nullptr, nullptr, 0, 1);
        // Hands over the markers after Set has given the dialog its image.
        dlg.AfterSet(&spuit);
        // Screen points map to the view's client points 100 to the left.
        dlg.SetViewPointMapper([](QPoint screen, QPoint& client) {
            // Screen point (103, 4) becomes client point (3, 4). Point (50, 6) becomes (-50, 6),
            // and the false returned tells the dialog that it lies outside the view.
            client = screen - QPoint(100, 0);
            return client.x() >= 0;
        });
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            auto& model = dlg.Model();
            lumivex::CMinMaxSlider* slider = dlg.Slider();
            QVERIFY(slider);
            // Slider positions and histogram bins share one scale, which is why positions can be
            // passed straight to PosToValue below.
            QCOMPARE(slider->Model().RangeMax(), model.BinCount());
            QCOMPARE(model.BinCount(), 256);
            // Thumb 1 dragged to 100: the minimum, the edit and the preview.
            emit slider->Notify(lumivex::kSliderMessage1, CDlgLevel::kSlider, 100, lumivex::kSliderMoved);
            // The expected minimum comes from the model's own conversion, so the test does not
            // depend on how a bin is scaled.
            const double min = model.PosToValue(100);
            QCOMPARE(model.LevelMin(), min);
            QCOMPARE(slider->CustomGetSliderPos1(), model.ValueToPos(min));
            // The model changes at once, the image only with the delayed preview, hence the wait
            // here and not above.
            QTRY_COMPARE(image->GetLevelMin(0), min);
            // Thumb 4 in the middle of the level thumbs: gamma 1.
            const int mid = (model.ValueToPos(model.LevelMin()) + model.ValueToPos(model.LevelMax())) / 2;
            emit slider->Notify(lumivex::kSliderMessage4, CDlgLevel::kSlider, mid, lumivex::kSliderReleased);
            // The thumb's place from the new gamma is where it was dropped.
            const int lo = model.ValueToPos(model.LevelMin()), hi = model.ValueToPos(model.LevelMax());
            // ValueToPos4 gives a fraction of the span between the level thumbs, so the place is
            // lo plus that fraction of hi - lo. Two positions of slack cover the rounding to whole
            // slider positions.
            QVERIFY(std::abs(lo + lumivex::dlg::LevelModel::ValueToPos4(model.Gamma()) * (hi - lo) - mid) <= 2.0);
            emit slider->Notify(lumivex::kSliderMessage2, CDlgLevel::kSlider, 200, lumivex::kSliderReleased);
            QCOMPARE(model.LevelMax(), model.PosToValue(200));

            // The picture: what the layout renders, with marker 3's line.
            CHistogram& h = dlg.Histogram();
            const QImage& picture = h.MemoryImage();
            // The 256 bins plus one frame column on each side.
            QCOMPARE(picture.size(), QSize(258, 110));
            QCOMPARE(picture.format(), QImage::Format_RGB32);
            // ColumnOf counts without the frame, so column x is painted at x + 1 in the picture.
            // The marker's line is two pixels wide, in two shades of red, and row 80 is well below
            // the labels.
            const int x = h.Layout().ColumnOf(100.0);
            QVERIFY(x > 0);
            QCOMPARE(QColor(picture.pixel(x + 1, 80)), QColor(218, 0, 0));
            QCOMPARE(QColor(picture.pixel(x + 2, 80)), QColor(190, 0, 0));
            // The layout renders again into a plain buffer, row after row: pixel (c, y) is at y *
            // 258 + c. The comparison covers the whole 32-bit value, so the top byte of the raster
            // must match that of Format_RGB32 too.
            std::vector<std::uint32_t> raster;
            h.Layout().Render(raster, 258, 110, false, 0, nullptr, nullptr, false, false);
            // Below the marker labels every pixel is the layout's.
            for (int y = 30; y < 110; ++y)
                for (int c = 0; c < 258; ++c)
                    if (picture.pixel(c, y) != raster[std::size_t(y * 258 + c)]) QFAIL("picture differs");

            // The indicator: the view's sample at the mapped point.
            dlg.OnViewMessage(CDlgLevel::WM_NCMOUSEMOVE, 1, lumivex::msg::LPARAM(103 | (4 << 16)));
            // 103 less the mapper's 100 is 3, and y passes unchanged.
            QCOMPARE(view.lastPoint, QPoint(3, 4));
            QVERIFY(h.IndicatorShown());
            // Same point as before; only the second argument differs. With 1 the indicator
            // appeared, with 2 it goes away.
            dlg.OnViewMessage(CDlgLevel::WM_NCMOUSEMOVE, 2, lumivex::msg::LPARAM(103 | (4 << 16)));
            QVERIFY(!h.IndicatorShown());
            dlg.OnViewMessage(CDlgLevel::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(105 | (6 << 16)));
            // One menu from the right button, at 105 - 100 = 5.
            QCOMPARE(view.menus, 1);
            QCOMPARE(view.lastPoint, QPoint(5, 6));
            // Outside the view: no menu.
            dlg.OnViewMessage(CDlgLevel::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(50 | (6 << 16)));
            // x = 50 maps to -50, the mapper answers false, and the view gets no message.
            QCOMPARE(view.menus, 1);
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
    }

    void histogramControlDrawsItsTarget() {
        CHistogramWnd wnd;
        // 128 columns of histogram and a frame column on each side, which is why the loop below
        // runs from 1 to 128.
        wnd.resize(130, 50);
        QCOMPARE(wnd.Attach(), 1);
        int channel = 0;
        // The first colour is the frame's and the second the background's, as the two pixels
        // checked below show.
        wnd.SetParameter(&channel, Qt::black, Qt::white);
        // Without an image: the background in its frame.
        wnd.UpdateHistogram(true, true, false);
        QCOMPARE(QColor(wnd.Picture().pixel(60, 25)), QColor(Qt::white));
        QCOMPARE(QColor(wnd.Picture().pixel(0, 0)), QColor(Qt::black));
        auto image = MakeImage(1);
        // Values 0 to 240 in steps of 16. Most bins are empty, yet each column still has to show
        // grey on the bottom row.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) *image->GetImageAdr(x, y, 0, CZylImage::ModeWrite, nullptr) = float(x * 16);
        wnd.SetImage(image, nullptr, nullptr);
        // SetImage only marks the histogram as out of date; the UpdateHistogram call that follows
        // calculates it and clears the mark.
        QVERIFY(wnd.Model().IsUpdateHistogram());
        wnd.UpdateHistogram(true, false, true);
        QVERIFY(!wnd.Model().IsUpdateHistogram());
        // The drawer's grey bars: every bin at least on the bottom row.
        for (int x = 1; x <= 128; ++x) QCOMPARE(QColor(wnd.Picture().pixel(x, 49)), QColor(141, 141, 141));
        // Disabled: the disabled colours.
        QCOMPARE(wnd.EnableWindow(0), 1);
        // The expected colour is the bar's grey sent through DisableColor. The mask drops the
        // opaque top byte that QImage::pixel returns.
        QCOMPARE(QColor(wnd.Picture().pixel(60, 49)).rgb() & 0xFFFFFF,
                 QRgb(lumivex::dlg::DisableColor(lumivex::dlg::MakeRgb(141, 141, 141))));
        // With the histogram's drawing turned off the inside shows the background, although an
        // image is set and the control is still disabled.
        wnd.SetUnHistogramDraw(true);
        wnd.UpdateHistogram(false, false, false);
        QCOMPARE(QColor(wnd.Picture().pixel(60, 25)), QColor(Qt::white));
    }

    // The registry key is removed first so that the button works with the default method; settings
    // stored by another test would give other levels.
    void autoLevelButtonSetsTheLevelsAndOkKeepsItsStep() {
        (void)lumivex::CRegistry::RemoveRegKey("PrcAutoLevel");
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        // The 192 pixels take the values 0 to 191 once each, so an upper level near 191 is clearly
        // below the 255 set by MakeImage.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                *image->GetImageAdr(x, y, 0, CZylImage::ModeWrite, nullptr) = float(y * 16 + x);
        CDlgLevel dlg;
        dlg.Set(&doc, image, nullptr, nullptr, 0, 1);
        std::vector<std::string> names;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // A monochrome image has no white balance.
            QVERIFY(!Item<QPushButton>(dlg, CDlgLevel::kWhiteByMode)->isEnabled());
            QVERIFY(!Item<QPushButton>(dlg, CDlgLevel::kWhiteByAverage)->isEnabled());
            QTest::mouseClick(Item<QPushButton>(dlg, CDlgLevel::kAutoLevel), Qt::LeftButton);
            // The stored method's levels (0.05 % and 99.95 % of 0..191).
            QVERIFY(image->GetLevelMax(0) < 255.0);
            // The button changes the image at once, so there is no waiting here. Model and edit
            // must follow, or OK would write the old levels back over the new ones.
            QCOMPARE(dlg.Model().LevelMin(), image->GetLevelMin(0));
            QCOMPARE(dlg.Model().LevelMax(), image->GetLevelMax(0));
            // Compared as numbers, so the way the edit formats its text does not matter.
            QCOMPARE(Item<QLineEdit>(dlg, CDlgLevel::kEditMax)->text().toDouble(), image->GetLevelMax(0));
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        // The automatic level's step stays under the level step.
        for (const auto& l : lumivex::history_script_lines(image->HistoryNode())) names.push_back(l);
        // Must come first: back() and size() - 2 need two lines to exist. The newest step is last.
        QVERIFY(names.size() >= 2);
        QVERIFY(names.back().find("set_level") != std::string::npos);
        QVERIFY(names[names.size() - 2].find("auto_level_adjustment") != std::string::npos);
    }

    void histogramCheckBoxesRedrawTheirForm() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    *image->GetImageAdr(x, y, p, CZylImage::ModeWrite, nullptr) = float(x * 15 + p * 5);
        // The dialog opens on the combined view of the three planes, which the first colour check
        // relies on.
        CDlgLevel dlg;
        dlg.Set(&doc, image, nullptr, nullptr, 0, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            CHistogram& h = dlg.Histogram();
            auto bottomColours = [&] {
                std::set<QRgb> seen;
                const QImage& pic = h.MemoryImage();
                // Skips the frame columns 0 and 257 and reads the lowest row, where the bars
                // begin. The mask drops the top byte so that the set can be written as plain RGB
                // values.
                for (int x = 1; x <= 256; ++x) seen.insert(pic.pixel(x, pic.height() - 1) & 0xFFFFFF);
                return seen;
            };
            // The RGB view: the additive overlay; on the bottom row all three
            // channels add up to the limit 160 in each component.
            QCOMPARE(bottomColours(), (std::set<QRgb>{0xA0A0A0}));
            // Available only while the combined view is shown; choosing a single channel disables
            // it further down.
            auto* bright = Item<QCheckBox>(dlg, CDlgLevel::kCheckBright);
            QVERIFY(bright->isEnabled());
            QTest::mouseClick(bright, Qt::LeftButton);
            QVERIFY(h.Layout().ThreeChannels() == false);
            // One grey for the whole row: the three channels have given way to a single brightness
            // histogram.
            QCOMPARE(bottomColours(), (std::set<QRgb>{0x7D7D7D}));
            // The logarithmic and peak forms go to the drawer's calculation.
            QTest::mouseClick(Item<QCheckBox>(dlg, CDlgLevel::kCheckLog), Qt::LeftButton);
            QTest::mouseClick(Item<QCheckBox>(dlg, CDlgLevel::kCheckPeak), Qt::LeftButton);
            // Checked twice, in the histogram's own flags and in its layout, since a flag that did
            // not reach the layout would change nothing in the picture.
            QCOMPARE(h.m_bLog, 1);
            QCOMPARE(h.m_bShowPeak, 1);
            QVERIFY(h.Layout().Log() && h.Layout().ShowPeak());
            // A single channel: its bars under the others' outlines, no
            // overlay; the brightness box disabled.
            dlg.onChannel(2);
            QVERIFY(!bright->isEnabled());
            // Channel 2 is the second plane, and its green must be among the colours. The outlines
            // of the other channels may add more, so the whole set is not compared. The second
            // check makes sure that the additive grey is gone.
            QVERIFY(bottomColours().count(0x00C500) == 1);
            QVERIFY(bottomColours().count(0xA0A0A0) == 0);
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
    }

    void cancelPutsTheLevelsBack() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        // Three planes, with levels of its own on plane 1 only, so that restoring the wrong
        // plane's levels would show.
        auto image = MakeImage(3);
        (void)image->SetLevel(1, 10.0, 210.0, 1.0);
        const int before = SetLevelSteps(*image);
        CDlgLevel dlg;
        dlg.Set(&doc, image, nullptr, nullptr, 0, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // Channels count from 1 here, as 0 is the combined view: channel 2 is plane 1, and its
            // minimum of 10 appears in the edit.
            dlg.onChannel(2);
            QCOMPARE(Item<QLineEdit>(dlg, CDlgLevel::kEditMin)->text(), QStringLiteral("10"));
            dlg.onEditChanged(lumivex::dlg::LevelModel::Field::Min, 50);
            // Cancel must wait until the preview has reached the image, or there would be nothing
            // to put back and the test would prove nothing.
            QTRY_COMPARE(image->GetLevelMin(1), 50.0);
            dlg.reject();
        });
        QCOMPARE(dlg.DoModeless(), 2);
        QCOMPARE(image->GetLevelMin(1), 10.0);
        QCOMPARE(image->GetLevelMax(1), 210.0);
        // The preview and its undoing leave the number of steps as it was.
        QCOMPARE(SetLevelSteps(*image), before);
    }

    // The automatic levels record their step at once; Cancel takes it back
    // with the levels, whether they moved or the image already had them.
    void cancelAfterTheAutomaticLevelsLeavesTheHistory() {
        (void)lumivex::CRegistry::RemoveRegKey("PrcAutoLevel");
        // The first round lets the automatic levels move the image's levels. In the second they
        // are already in place, so a Cancel that looked only for changed levels would leave the
        // recorded step behind.
        for (const bool alreadyAuto : {false, true}) {
            FakeMain main;
            FakeDoc doc;
            FakeView view(16, 12, 5);
            doc.views.push_back(&view);
            auto image = MakeImage(1);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    *image->GetImageAdr(x, y, 0, CZylImage::ModeWrite, nullptr) = float(y * 16 + x);
            // Gives the history a known step before the dialog opens, so that Cancel has a
            // definite node to return to.
            lumivex::ImageHistoryCommitter(image.get(), lumivex::ImageHistoryCommitter::Type::GenerateImage,
                                           "generated", lumivex::ImageParameters(), nullptr)
                .commit();
            // Levels the automatic ones give already: Cancel finds them unchanged.
            if (alreadyAuto) {
                // The automatic levels are worked out on a clone, and only the two numbers are
                // carried over. Running them on the image itself would already record the step
                // that this test looks for.
                auto copy = std::shared_ptr<CZylImage>(image->Clone());
                CPrcAutoLevel::Do(copy.get(), nullptr, nullptr);
                (void)image->SetLevel(0, copy->GetLevelMin(0), copy->GetLevelMax(0), 1.0);
            }
            // Taken after the levels are prepared, so it includes whatever step the SetLevel above
            // may have left.
            const auto head = image->HistoryNode();
            const double min = image->GetLevelMin(0), max = image->GetLevelMax(0);
            CDlgLevel dlg;
            dlg.Set(&doc, image, nullptr, nullptr, 0, 1);
            QTimer::singleShot(0, &dlg, [&] {
                Closer closer{dlg};
                QTest::mouseClick(Item<QPushButton>(dlg, CDlgLevel::kAutoLevel), Qt::LeftButton);
                // Shows that the step is there before Cancel; otherwise the comparison with head
                // would pass without anything having been taken back.
                QCOMPARE(QString::fromStdString(image->HistoryNode()->name()), QStringLiteral("auto_level_adjustment"));
                dlg.reject();
            });
            QCOMPARE(dlg.DoModeless(), 2);
            // Compares the node itself, not its name or a count, so a new step with the same
            // content would fail. The message tells which of the two rounds it was.
            QVERIFY2(image->HistoryNode() == head, alreadyAuto ? "levels as before" : "levels moved");
            QCOMPARE(image->GetLevelMin(0), min);
            QCOMPARE(image->GetLevelMax(0), max);
        }
    }

    void questionsSayRecordingAndAnswerTheirButtons() {
        struct Case {
            // A factory and not an object, so that a dialog is created only when its case runs.
            std::function<std::unique_ptr<CLevelQuestion>()> make;
            const char* text;
            int recording;
            const char* ok;
            bool accept;
        };
        // The cutoff question is tried with recording on and off, and its OK text follows.
        // CDlgGetAutoLevelValue keeps the plain OK although recording is 1. Both answers occur
        // among the cases.
        const Case cases[] = {
            {[] { return std::make_unique<CDlgLevelCutoff>(); }, "レベルの範囲外の値を切り詰めます。", 1, "OK (記録中)",
             true},
            {[] { return std::make_unique<CDlgLevelCutoff>(); }, "レベルの範囲外の値を切り詰めます。", 0, "OK", false},
            {[] { return std::make_unique<CDlgLevelZeroCut>(); }, "レベル0カットを実行します。", 1, "OK (記録中)",
             false},
            {[] { return std::make_unique<CDlgGetAutoLevelValue>(); },
             "現在のアクティブ画像のレベル調整値を使って\nこれ以降の自動レベル調整を行います。", 1, "OK", true},
        };
        for (const Case& c : cases) {
            auto dlg = c.make();
            // Set before exec, so it is in place when the dialog comes up.
            dlg->m_bRecording = c.recording;
            QString okText;
            bool iconShown = false;
            QTimer::singleShot(0, dlg.get(), [&] {
                auto* ok = qobject_cast<QPushButton*>(dlg->GetDlgItem(CQorDialog::IDOK));
                // A missing button leaves an empty text, which the comparison after exec reports.
                okText = ok ? ok->text() : QString();
                iconShown = !dlg->Icon()->pixmap().isNull();
                if (c.accept)
                    QTest::mouseClick(ok, Qt::LeftButton);
                else
                    dlg->reject();
            });
            const int result = dlg->exec();
            // The result must match the button used, whatever the recording state.
            QCOMPARE(result, c.accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
            QCOMPARE(okText, QString::fromUtf8(c.ok));
            QCOMPARE(dlg->Text()->text(), QString::fromUtf8(c.text));
            QCOMPARE(dlg->windowTitle(), QString::fromUtf8("ルミベクス"));
            QVERIFY(iconShown);
        }
    }

    void autoLevelSettingsShowTheMethodsAndGuardOk() {
        (void)lumivex::CRegistry::RemoveRegKey("PrcAutoLevel");
        std::vector<std::string> messages;
        // The handler answers 1 in place of a message box, which would otherwise wait for a user,
        // and keeps the text for the checks.
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            messages.push_back(text);
            return 1;
        });
        auto image = MakeImage(1);
        CDlgAutoLevel dlg;
        dlg.Set(nullptr, image, nullptr, nullptr, 0, 1);
        QString ratio, median, unit, histogramShadow;
        // Both start with the value that fails, so a lambda that never ran cannot pass the checks.
        bool boxEnabled = true, stillOpen = false;
        QTimer::singleShot(0, &dlg, [&] {
            auto* shadow = Item<QLineEdit>(dlg, CDlgAutoLevel::kEditShadow);
            ratio = shadow->text() + " " + Item<QLineEdit>(dlg, CDlgAutoLevel::kEditHighlight)->text();
            boxEnabled = Item<QCheckBox>(dlg, CDlgAutoLevel::kCheckColourAdjust)->isEnabled();
            // Changing the method loads its own values into the same two edits: 0.05 and 99.95
            // turn into 1 and 3, and the unit becomes σ.
            dlg.onMethod(lumivex::dlg::AutoLevelSettingsModel::kMedian);
            median = shadow->text() + " " + Item<QLineEdit>(dlg, CDlgAutoLevel::kEditHighlight)->text();
            unit = Item<QLabel>(dlg, CDlgAutoLevel::kUnitShadow)->text();
            dlg.onMethod(lumivex::dlg::AutoLevelSettingsModel::kHistogram);
            histogramShadow = shadow->text();
            // Back to the ratio method, since the limits tested next and the values stored by OK
            // are those of the chosen method.
            dlg.onMethod(lumivex::dlg::AutoLevelSettingsModel::kRatio);
            shadow->selectAll();
            // The highlight is 99.95, so 99.99 breaks the rule that the shadow is the smaller one.
            // OK must then show its message and keep the dialog open.
            QTest::keyClicks(shadow, "99.99");  // not below the highlight
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
            // Read between the two clicks on OK; after the second the dialog is closed either way.
            stillOpen = dlg.isVisible();
            shadow->selectAll();
            // A valid shadow, so this second OK closes the dialog, and DoModal returns 1.
            QTest::keyClicks(shadow, "1");
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModal(), 1);
        lumivex::SetMessageHandler({});
        QCOMPARE(ratio, QStringLiteral("0.05 99.95"));
        QVERIFY(!boxEnabled);
        QCOMPARE(median, QStringLiteral("1 3"));
        QCOMPARE(unit, QString::fromUtf8("σ"));
        QCOMPARE(histogramShadow, QStringLiteral("1.1"));
        QVERIFY(stillOpen);
        // Exactly one message: the refused OK reported the fault once and the accepted one said
        // nothing.
        QCOMPARE(int(messages.size()), 1);
        QCOMPARE(QString::fromStdString(messages[0]),
                 QString::fromUtf8("シャドウには、ハイライトより小さい値を入力してください。"));
        // The settings are read back through the class that uses them, not from the dialog, which
        // proves that OK stored them under this key.
        CPrcAutoLevel prc;
        prc.SetRegKey("PrcAutoLevel");
        double low = 0, high = 0;
        int plane = 0, colour = 0, method = -1;
        prc.ReadReg(&low, &high, &plane, &colour, &method);
        QCOMPARE(method, 0);
        // The edit shows per cent, the registry holds a fraction: 1 becomes 0.01.
        QVERIFY(std::abs(low - 0.01) < 1e-12);
        QCOMPARE(dlg.m_bRan, 0);
    }

    void eyedropperPicksThroughTheViewsMessage() {
        std::vector<std::string> messages;
        lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
            messages.push_back(text);
            return 1;
        });
        auto image = MakeImage(1);
        CDlgLevel dlg;
        CPrcSpuit spuit;
        // The window is never shown here; the message is handed straight to OnViewMessage, so no
        // event loop is needed.
        dlg.Set(nullptr, image, nullptr, nullptr, 0, 1);
        dlg.AfterSet(&spuit);
        // Fills the model from the image, whose levels are 0 to 255; the later refusal depends on
        // that maximum.
        dlg.Model().Init(*image, 0, 256);
        // The whole image has one value, so the result does not depend on which pixels around the
        // point are sampled.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, 42.0f, 0);
        spuit.Set(*image, CPoint{3, 3}, 1, 2, lumivex::dlg::LevelModel::kSpuitMin);
        (void)dlg.OnViewMessage(CDlgLevel::WM_DIALOG_SPUIT, 0, 0);
        // The sampled 42 lies below the maximum of 255 and becomes the minimum, in the model and
        // in the edit.
        QCOMPARE(dlg.Model().LevelMin(), 42.0);
        QCOMPARE(Item<QLineEdit>(dlg, CDlgLevel::kEditMin)->text(), QStringLiteral("42"));
        // The marker is used up by the pick, which is why it is set again for the second try.
        QVERIFY(!spuit.Exist(lumivex::dlg::LevelModel::kSpuitMin));
        // 300 lies above the maximum of 255, so this pick has to be refused.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, 300.0f, 0);
        spuit.Set(*image, CPoint{3, 3}, 1, 2, lumivex::dlg::LevelModel::kSpuitMin);
        (void)dlg.OnViewMessage(CDlgLevel::WM_DIALOG_SPUIT, 0, 0);
        lumivex::SetMessageHandler({});
        QCOMPARE(int(messages.size()), 1);
        QCOMPARE(QString::fromStdString(messages[0]),
                 QString::fromUtf8("レベル最小値にはレベル最大値よりも小さな値を指定してください。"));
        // The refused pick leaves the earlier minimum of 42 in place.
        QCOMPARE(dlg.Model().LevelMin(), 42.0);
    }

    void spinsAndRangeCheck() {
        CDlgLevel dlg;
        auto image = MakeImage(1);
        dlg.Set(nullptr, image, nullptr, nullptr, 0, 1);
        // Sets known levels directly, minimum 0, maximum 255 and gamma 1, so the steps below can
        // be checked as exact numbers.
        dlg.Model().InitLevels(false, {0, 0, 0}, {255, 0, 0}, {1, 1, 1}, 0, 256);
        // With Shift the gamma moves by 0.01, from 1 to 1.01. A delta of 0 already counts as a
        // step upwards.
        dlg.onSpin(lumivex::dlg::LevelModel::Field::Gamma, 0, lumivex::ImageDialogCore::kModShift);
        QCOMPARE(dlg.Model().Gamma(), 1.01);
        // The size of the delta is not the size of the step: -3 with Ctrl raises the minimum by 1,
        // from 0 to 1.
        dlg.onSpin(lumivex::dlg::LevelModel::Field::Min, -3, lumivex::ImageDialogCore::kModCtrl);
        QCOMPARE(dlg.Model().LevelMin(), 1.0);
        // The second field now holds the width of the range instead of the maximum: 255 - 1 = 254.
        // Its label changes with it.
        dlg.onUseRange(true);
        QCOMPARE(Item<QLabel>(dlg, CDlgLevel::kLabelMax)->text(), QString::fromUtf8("レンジ(&X)："));
        QCOMPARE(Item<QLineEdit>(dlg, CDlgLevel::kEditMax)->text(), QStringLiteral("254"));
        dlg.onEditChanged(lumivex::dlg::LevelModel::Field::Min, 10);
        // In range mode the width stays fixed and the maximum follows the minimum: 10 + 254 = 264.
        QCOMPARE(dlg.Model().LevelMax(), 264.0);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtLevelTests>(argc, argv, "qord01-qt"); }
#include "test_qt_level.moc"
