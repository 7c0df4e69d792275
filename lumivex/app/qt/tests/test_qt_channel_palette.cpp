// The channel palette offscreen on documents of the document library's
// fixture: the level buttons from an empty store, the edits, up-downs and
// slider moving the document's display levels and telling its first view,
// the level buttons with their undo, a preview dialog that forbids the
// levels, the selector's clicks and the readout, and its first refresh
// kept out of the window's show.
#include "ChannelPalette.h"
#include "DocTestSupport.h"
#include "LevelButtonDialog.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/LevelButtons.h"
#include "lumivex/qt/ImageView.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qord01/qt/HistogramWnd.h"
#include "qorcim/Progress.h"
#include "qordcm/ImageDialogCore.h"
#include "qorreg/Registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace lumivex;

namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "lumivex_app_channel_palette_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

// A preview dialog's flags as the palette reads them.
struct Dialog : ImageDialogCore {
    Dialog(int level, int disp) {
        paletteLevel_ = level;
        paletteDisp_ = disp;
    }
};

class Palette : public doctest::DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        for (int i = 0; i < kLevelButtonCount; ++i) (void)CRegistry::RemoveRegKey(LevelButtonSection(i));
        ChannelPaletteHooks hooks;
        hooks.targetDocument = [this] { return target; };
        hooks.previewDialog = [this] { return dialog; };
        hooks.idle = [this] { ++idles; };
        hooks.levelButtonSettings = [this] { ++settingsOpened; };
        hooks.toggleMask = [this](CLumivexDoc&, int code) { toggles.push_back(code); };
        bar = std::make_unique<CChannelPaletteBar>(hooks);
    }
    void TearDown() override {
        bar.reset();
        DocFixture::TearDown();
    }
    std::shared_ptr<CLumivexDoc> Open() {
        auto doc = list.OpenDocumentFile(Root().string());
        EXPECT_TRUE(doc);
        target = doc.get();
        view = frame.ViewOf(doc.get());
        EXPECT_TRUE(view);
        bar->show();
        QApplication::processEvents();
        return doc;
    }
    template <class T>
    T* Item(int id) {
        return qobject_cast<T*>(bar->Item(id));
    }
    int ViewMessages(std::uint32_t message, msg::WPARAM w) const {
        return int(std::count_if(view->received.begin(), view->received.end(),
                                 [&](const auto& r) { return r.message == message && r.wparam == w; }));
    }
    void Type(int id, const char* text) {
        QLineEdit* edit = Item<QLineEdit>(id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    std::unique_ptr<CChannelPaletteBar> bar;
    doctest::FakeView* view = nullptr;
    CLumivexDoc* target = nullptr;
    ImageDialogCore* dialog = nullptr;
    int idles = 0, settingsOpened = 0;
    std::vector<int> toggles;
};

TEST_F(Palette, LevelButtonsFromAnEmptyStoreAndTheirLayout) {
    const char* titles[6] = {"シャドウ", "中間調", "ハイライト", "σ(3,1)", "σ(1,1)", "σ(1,3)"};
    int width = -1;
    for (int i = 0; i < 6; ++i) {
        QPushButton* b = Item<QPushButton>(CChannelPaletteBar::kLevel0 + i);
        EXPECT_EQ(b->text().toStdString(), titles[i]);
        std::string stored;
        EXPECT_TRUE(CRegistry::Read(LevelButtonSection(i), "Title", std::string(), stored));
        if (width < 0) width = b->width();
        EXPECT_EQ(b->width(), width);
        if (i % 3) EXPECT_EQ(b->x(), Item<QPushButton>(CChannelPaletteBar::kLevel0 + i - 1)->geometry().right() + 1);
    }
    EXPECT_EQ(Item<QPushButton>(CChannelPaletteBar::kSettings)->x(),
              Item<QPushButton>(CChannelPaletteBar::kLevel0 + 2)->x());
    // A renamed button keeps its caption until the reset message.
    ASSERT_TRUE(CRegistry::Write(LevelButtonSection(1), "Title", std::string("Mine")));
    bar->LoadCaptions();
    EXPECT_EQ(Item<QPushButton>(CChannelPaletteBar::kLevel0 + 1)->text().toStdString(), "Mine");
    bar->ResetLevelButtons();
    EXPECT_EQ(Item<QPushButton>(CChannelPaletteBar::kLevel0 + 1)->text().toStdString(), "中間調");
    // The selector holds whole rows; the mask buttons follow it.
    CChannelSelector* sel = bar->Selector();
    EXPECT_EQ((sel->height() - 1) % 5, 0);
    // Item 11871 at 321 dialog units (521 pixels), moved up by the adjustment.
    EXPECT_EQ(Item<QPushButton>(CChannelPaletteBar::kMakeMask)->y(), 521 + sel->GetHeightAdjust());
    // Without a document the levels are off, "設定..." on.
    bar->show();
    EXPECT_FALSE(Item<QLineEdit>(CChannelPaletteBar::kEditMin)->isEnabled());
    EXPECT_FALSE(Item<QPushButton>(CChannelPaletteBar::kLevel0)->isEnabled());
    EXPECT_TRUE(Item<QPushButton>(CChannelPaletteBar::kSettings)->isEnabled());
    QTest::mouseClick(Item<QPushButton>(CChannelPaletteBar::kSettings), Qt::LeftButton);
    EXPECT_EQ(settingsOpened, 1);
    // Without a settings dialog the button is disabled.
    bar->SetLevelButtonSettings({});
    EXPECT_FALSE(Item<QPushButton>(CChannelPaletteBar::kSettings)->isEnabled());
}

// "設定..." runs the settings dialog registered by class name: its reset
// reaches the palette's buttons at once, OK keeps a rename, Cancel puts
// back the titles the dialog found.
TEST_F(Palette, SettingsButtonRunsTheRegisteredLevelButtonDialog) {
    DialogRegistry::Remove(ILevelButtonSettingsDialog::kClassName);
    EXPECT_FALSE(bar->UseLevelButtonDialog());
    QPushButton* settings = Item<QPushButton>(CChannelPaletteBar::kSettings);
    EXPECT_FALSE(settings->isEnabled());
    RegisterDocumentDialog<ILevelButtonSettingsDialog, CDlgCPLevelBtnSetting>(ILevelButtonSettingsDialog::kClassName);
    ASSERT_TRUE(bar->UseLevelButtonDialog());
    bar->show();
    ASSERT_TRUE(settings->isEnabled());
    const auto caption = [&](int i) {
        return Item<QPushButton>(CChannelPaletteBar::kLevel0 + i)->text().toStdString();
    };
    ASSERT_TRUE(CRegistry::Write(LevelButtonSection(1), "Title", std::string("Mine")));
    bar->LoadCaptions();

    // Runs the click with the script acting on the modal dialog.
    const auto run = [&](const std::function<void(CDlgCPLevelBtnSetting&)>& script) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CDlgCPLevelBtnSetting*>(QApplication::activeModalWidget());
            if (!dialog) return;
            ran = true;
            script(*dialog);
        });
        QTest::mouseClick(settings, Qt::LeftButton);
        return ran;
    };
    EXPECT_TRUE(run([&](CDlgCPLevelBtnSetting& dialog) {
        EXPECT_EQ(dialog.TitleEdit(1)->text().toStdString(), "Mine");
        QTest::mouseClick(dialog.ResetButton(), Qt::LeftButton);
        EXPECT_EQ(caption(1), "中間調");
        EXPECT_EQ(dialog.TitleEdit(1)->text().toStdString(), "中間調");
        dialog.TitleEdit(0)->setText("Dark");
        dialog.accept();
    }));
    EXPECT_EQ(caption(0), "Dark");
    EXPECT_EQ(caption(1), "中間調");
    EXPECT_TRUE(run([&](CDlgCPLevelBtnSetting& dialog) {
        dialog.TitleEdit(0)->setText("Other");
        QTest::mouseClick(dialog.ResetButton(), Qt::LeftButton);
        dialog.reject();
    }));
    EXPECT_EQ(caption(0), "Dark");
    // The reset message reaches the palette by its handle.
    EXPECT_EQ(msg::send_message(bar->MessageHandle(), WM_RESET_LEVEL_BUTTONS, 0, 0), 1);
    EXPECT_EQ(caption(0), "シャドウ");
    DialogRegistry::Remove(ILevelButtonSettingsDialog::kClassName);
}

// The histogram's progress runs the event loop, as in the program. Inside
// a window's show Qt walks copies of the widgets' child lists, so an event
// handled there that deletes a child (the main window's layout animations
// end so) leaves it a dangling pointer: the palette's first refresh runs
// once the show has returned.
TEST_F(Palette, FirstRefreshRunsAfterTheWindowsShow) {
    EscapeMonitor::set_event_pump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    struct PumpReset {
        ~PumpReset() { EscapeMonitor::set_event_pump({}); }
    } reset;
    auto doc = list.OpenDocumentFile(Root().string());
    ASSERT_TRUE(doc);
    target = doc.get();
    QWidget window;
    auto* page = new QWidget(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(page);
    CChannelPaletteBar* palette = bar.release();
    (void)new CBarDlgContainer(1033, palette, page);
    bool handled = false;
    QMetaObject::invokeMethod(
        &window, [&handled] { handled = true; }, Qt::QueuedConnection);
    window.show();
    EXPECT_FALSE(handled) << "an event was handled inside the window's show";
    EXPECT_FALSE(palette->Selector()->State().valid);
    QApplication::processEvents();
    EXPECT_TRUE(handled);
    EXPECT_TRUE(palette->Selector()->State().valid);
    EXPECT_TRUE(palette->Item(CChannelPaletteBar::kEditMin)->isEnabled());
}

TEST_F(Palette, EditsUpDownsAndSliderMoveTheDisplayLevels) {
    auto doc = Open();
    CZylImage& image = *doc->m_pImage;
    EXPECT_TRUE(Item<QLineEdit>(CChannelPaletteBar::kEditMin)->isEnabled());
    EXPECT_DOUBLE_EQ(bar->LevelMax(), image.GetLevelMax(0));
    // A typed minimum reaches the image and the first view redraws.
    Type(CChannelPaletteBar::kEditMin, "100");
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 100.0);
    EXPECT_DOUBLE_EQ(bar->LevelMin(), 100.0);
    EXPECT_GE(ViewMessages(WM_LEVEL_PERCENT, 2), 1);
    Type(CChannelPaletteBar::kEditMax, "900");
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), 900.0);
    // The up-downs: 1 for the levels, 0.01 for the gamma.
    QTest::mouseClick(Item<QToolButton>(CChannelPaletteBar::kSpinMin), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), 101.0);
    QTest::mouseClick(Item<QToolButton>(CChannelPaletteBar::kSpinGamma), Qt::LeftButton);
    EXPECT_NEAR(image.GetLevelGamma(0), 1.01, 1e-9);
    EXPECT_EQ(Item<QLineEdit>(CChannelPaletteBar::kEditGamma)->text().toStdString(), "1.01");
    // A thumb dragged: the view draws simply between press and release.
    auto* slider = Item<CMinMaxSlider>(CChannelPaletteBar::kSlider);
    const int width = bar->Histogram()->GetHistogramWidth();
    const int before = idles;
    for (int phase : {2, 3, 4})
        emit slider->Notify(kSliderMessage2, CChannelPaletteBar::kSlider, (phase << 16) | (width / 2), 0);
    EXPECT_EQ(ViewMessages(WM_RENDER_QUIET, 2), 1);
    EXPECT_EQ(ViewMessages(WM_RENDER_QUIET, 4), 1);
    EXPECT_LT(image.GetLevelMax(0), 900.0);
    EXPECT_GT(image.GetLevelMax(0), image.GetLevelMin(0));
    EXPECT_DOUBLE_EQ(bar->LevelMax(), image.GetLevelMax(0));
    EXPECT_EQ(idles, before + 3);
}

// A developed or stacked frame's minimum level is often 0: its edit shows
// "0" as the maximum's shows its value, from the palette's first refresh.
TEST_F(Palette, EditsShowALevelOfZero) {
    auto doc = Open();
    const CZylImage& image = *doc->m_pImage;
    ASSERT_EQ(image.GetLevelMin(0), 0.0);  // the fixture's pixel (0, 0)
    ASSERT_GT(image.GetLevelMax(0), 0.0);
    EXPECT_EQ(Item<QLineEdit>(CChannelPaletteBar::kEditMin)->text().toStdString(), "0");
    EXPECT_EQ(Item<QLineEdit>(CChannelPaletteBar::kEditMax)->text().toDouble(), image.GetLevelMax(0));
    EXPECT_EQ(Item<QLineEdit>(CChannelPaletteBar::kEditGamma)->text().toStdString(), "1");
}

TEST_F(Palette, LevelButtonsAndTheirUndo) {
    auto doc = Open();
    CZylImage& image = *doc->m_pImage;
    const double min0 = image.GetLevelMin(0), max0 = image.GetLevelMax(0);
    EXPECT_FALSE(Item<QPushButton>(CChannelPaletteBar::kUndo)->isEnabled());
    // "中間調" spans the whole range (0 to 1115), "シャドウ" cuts the top.
    QTest::mouseClick(Item<QPushButton>(CChannelPaletteBar::kLevel0 + 1), Qt::LeftButton);
    EXPECT_NEAR(image.GetLevelMin(0), 0.0, 12.0);
    EXPECT_NEAR(image.GetLevelMax(0), 1115.0, 12.0);
    EXPECT_GE(ViewMessages(WM_LEVEL_PERCENT, 2), 1);
    QTest::mouseClick(Item<QPushButton>(CChannelPaletteBar::kLevel0), Qt::LeftButton);
    EXPECT_LT(image.GetLevelMax(0), 1100.0);
    // The image keeps its own settings key.
    EXPECT_NE(image.GetRegKey(), LevelButtonSection(0));
    EXPECT_DOUBLE_EQ(bar->LevelMax(), image.GetLevelMax(0));
    ASSERT_TRUE(Item<QPushButton>(CChannelPaletteBar::kUndo)->isEnabled());
    // Undo brings back the levels from before the first press.
    QTest::mouseClick(Item<QPushButton>(CChannelPaletteBar::kUndo), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(image.GetLevelMin(0), min0);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), max0);
    EXPECT_FALSE(doc->HasLevelMemory(0));
    EXPECT_FALSE(Item<QPushButton>(CChannelPaletteBar::kUndo)->isEnabled());
    // "クリア" and request 202 empty the memory without touching levels.
    QTest::mouseClick(Item<QPushButton>(CChannelPaletteBar::kLevel0 + 2), Qt::LeftButton);
    EXPECT_TRUE(doc->HasLevelMemory(0));
    const double max2 = image.GetLevelMax(0);
    bar->OnPaletteRequest(202);
    EXPECT_FALSE(doc->HasLevelMemory(0));
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), max2);
}

TEST_F(Palette, MaskAndImageKeepTheirOwnMemories) {
    auto doc = Open();
    auto other = list.OpenDocumentFile(Root("mask.fits", 7.f).string());
    ASSERT_TRUE(other);
    target = doc.get();
    doc->m_Mask.SetMask(doc->m_pImage, other->m_pImage);
    ASSERT_TRUE(doc->m_Mask.HaveMask());
    CZylImage& image = *doc->m_pImage;
    CZylImage& mask = *doc->m_Mask.GetZylImage();
    const double imageMax = image.GetLevelMax(0), maskMax = mask.GetLevelMax(0);
    // The mask shown and worked on: a level button fills group 1 only.
    doc->m_nShownChannel = doc->m_nPaletteChannel = -1;
    bar->UpdateChannelPalette(false, false, 1);
    QTest::mouseClick(Item<QPushButton>(CChannelPaletteBar::kLevel0), Qt::LeftButton);
    EXPECT_TRUE(doc->HasLevelMemory(1));
    EXPECT_FALSE(doc->HasLevelMemory(0));
    EXPECT_NE(mask.GetLevelMax(0), maskMax);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), imageMax);
    // The image: its own memory; undo there leaves the mask's alone.
    doc->m_nShownChannel = doc->m_nPaletteChannel = 0;
    bar->UpdateChannelPalette(false, false, 1);
    QTest::mouseClick(Item<QPushButton>(CChannelPaletteBar::kLevel0 + 2), Qt::LeftButton);
    EXPECT_TRUE(doc->HasLevelMemory(0));
    EXPECT_NE(image.GetLevelMax(0), imageMax);
    QTest::mouseClick(Item<QPushButton>(CChannelPaletteBar::kUndo), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(image.GetLevelMax(0), imageMax);
    EXPECT_FALSE(doc->HasLevelMemory(0));
    EXPECT_TRUE(doc->HasLevelMemory(1));
    // The selector's mask box asks the main window to toggle the use.
    const SelectorLayout& layout = bar->Selector()->Layout();
    const Rect& use = layout.rows[1].useBox;
    QTest::mouseClick(bar->Selector(), Qt::LeftButton, {},
                      QPoint((use.left + use.right) / 2, (use.top + use.bottom) / 2));
    EXPECT_EQ(toggles, std::vector<int>{kPaletteMaskUse});
}

TEST_F(Palette, PreviewDialogThatForbidsTheLevels) {
    auto doc = Open();
    Dialog forbids(0, 1);
    dialog = &forbids;
    bar->UpdateChannelPalette(false, false, 1);
    for (int id : {int(CChannelPaletteBar::kEditMin), int(CChannelPaletteBar::kLevel0),
                   int(CChannelPaletteBar::kSettings), int(CChannelPaletteBar::kZoomIn)})
        EXPECT_FALSE(bar->Item(id)->isEnabled()) << id;
    EXPECT_FALSE(bar->Histogram()->isEnabled());
    Dialog allows(1, 1);
    dialog = &allows;
    bar->OnPaletteRequest(201);
    EXPECT_TRUE(bar->Item(CChannelPaletteBar::kEditMin)->isEnabled());
    EXPECT_TRUE(bar->Item(CChannelPaletteBar::kSettings)->isEnabled());
    dialog = nullptr;
}

TEST_F(Palette, SelectorClicksAndReadout) {
    auto doc = Open();
    // A colour image.
    auto colour = std::make_shared<CZylImage>(manager, DataTypeReal32, 8, 6, 3, 1.0, 0.0, 0);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) colour->SetPixelGrayRaw(x, y, float(x * 10 + p * 50), p);
    colour->SetDefaultLevel();
    doc->SetImage(colour);
    bar->UpdateChannelPalette(false, false, 1);
    CChannelSelector* sel = bar->Selector();
    ASSERT_TRUE(sel->State().valid);
    EXPECT_EQ(sel->State().imageKind, kSelectorColour);
    auto centre = [](const Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    // The label of "G" makes green the palette channel; the box of "B"
    // shows blue.
    QTest::mouseClick(sel, Qt::LeftButton, {}, centre(sel->Layout().rows[2].labelArea));
    EXPECT_EQ(doc->m_nPaletteChannel, 2);
    EXPECT_EQ(doc->m_nShownChannel, 0);
    QTest::mouseClick(sel, Qt::LeftButton, {}, centre(sel->Layout().rows[3].displayBox));
    EXPECT_EQ(doc->m_nShownChannel, 3);
    // The picture: the palette row highlighted, the shown row marked.
    const QImage& pic = sel->Picture();
    const QPoint g = centre(sel->Layout().rows[2].labelArea) + QPoint(sel->width() / 3, 0);
    EXPECT_EQ(QColor(pic.pixel(g)), QColor(0x70, 0x70, 0x81));
    EXPECT_EQ(QColor(pic.pixel(centre(sel->Layout().rows[3].displayBox))), QColor(0x6E, 0xD4, 0x6E));
    // A dialog that forbids the choice: label clicks hit nothing.
    Dialog forbids(1, 0);
    dialog = &forbids;
    bar->UpdateChannelPalette(false, true, 1);
    QTest::mouseClick(sel, Qt::LeftButton, {}, centre(sel->Layout().rows[1].labelArea));
    EXPECT_EQ(doc->m_nPaletteChannel, 2);
    dialog = nullptr;
    // The histogram marker: the view is asked for its sample; it refuses,
    // so nothing is marked.
    bar->ShowHistogramMarker(view->handle(), true, {2, 3});
    const auto picks = std::count_if(view->received.begin(), view->received.end(), [](const auto& r) {
        return r.message == WM_SPUIT_PICK && r.lparam == PackPoint({2, 3});
    });
    EXPECT_EQ(picks, 1);
    EXPECT_FALSE(bar->Histogram()->GetHistogramPtr()->IndicatorShown());
    // The readout: a colour pixel's texts painted in their colours.
    const double raw[3] = {10.5, 20.25, 30.0};
    const int bytes[3] = {11, 22, 33};
    bar->ShowPixelInfo({3, 4}, 1, 0.01, raw, bytes, 20.0, 21.5);
    const CChannelPalettePixelInfo& info = bar->Readout()->Info();
    EXPECT_EQ(info.Coordinates(), "(     3,      4)");
    EXPECT_EQ(info.ValueRows(), 4);
    const QImage& out = bar->Readout()->Picture();
    bool red = false;
    for (int y = 0; y < out.height() && !red; ++y)
        for (int x = 0; x < out.width() && !red; ++x) red = QColor(out.pixel(x, y)) == QColor(0xE9, 0x31, 0x3D);
    EXPECT_TRUE(red);
    bar->ClearPixelInfo();
    EXPECT_EQ(info.ValueRows(), 0);
}

}  // namespace
