// The image-adjustment panel on the offscreen platform: blocks reach the
// processed view nearest the pointer first and the view ends up with the
// pixels of one direct engine run, edits send at once and sliders after
// the deferred timer or on release, a save asked for during processing
// runs once on the complete image, and the preset dialog's buttons.
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cstring>
#include <random>

#include "CaptionFit.h"
#include "ThemedLook.h"
#include "QtTestMain.h"
#include "qorbtc/ImgProcAdjust.h"
#include "qorcim/VmManager.h"
#include "qordcm/qt/QorImageView.h"
#include "qorimg/ZylImage.h"
#include "qorpnl/ProcCtrlModel.h"
#include "qorpnl/qt/ProcPanel.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;

namespace {

std::shared_ptr<CVmManager> Manager() {
    static const auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        static QTemporaryDir swap;
        c->vm_drive = swap.path().toStdString();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

std::shared_ptr<CZylImage> Noise(int w, int h, int planes) {
    auto image = std::make_shared<CZylImage>(Manager(), DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(100.0f, 900.0f);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, d(rng), p);
    for (int p = 0; p < planes; ++p) image->SetLevel(p, 100.0, 900.0);
    return image;
}

// The processed image of one direct engine run, as the panel's bitmap.
std::unique_ptr<CZylImage> Direct(const CZylImage& src, CPanelProcFrame& frame) {
    auto source = std::make_unique<CZylImage>();
    auto dst = std::make_unique<CZylImage>();
    (void)source->CopyImage(src, CZylImage::ProgressTarget{}, nullptr);
    CImgProcAdjust engine;
    engine.Init();
    engine.SetParamConst(frame.Model().Constants());
    (void)engine.SetImage(source.get(), dst.get());
    engine.SetImgProcAdjustInfo(frame.Model().Params());
    (void)engine.PreDo(1);
    (void)engine.Do(nullptr, 0);
    return dst;
}

bool SamePixels(const CZylImage& a, const CZylImage& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPlanes() != b.GetPlanes()) return false;
    for (int p = 0; p < a.GetPlanes(); ++p)
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x) {
                const float u = a.GetPixelGrayRaw(x, y, p), v = b.GetPixelGrayRaw(x, y, p);
                if (std::memcmp(&u, &v, sizeof u) != 0) return false;
            }
    return true;
}

std::uint32_t Pixel(CMemoryDIB& dib, int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, dib.GetImageAdr8(x, y), 3);
    return v;
}

struct Shown {
    QWidget window;
    CPanelProcFrame* frame;
    std::vector<QRect> blocks;
    explicit Shown(const std::shared_ptr<CZylImage>& image) {
        window.resize(1300, 800);
        frame = new CPanelProcFrame(Manager(), &window);
        frame->setGeometry(window.rect());
        (void)frame->Create();
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QObject::connect(frame, &CPanelProcFrame::blockShown, [this](const QRect& r) { blocks.push_back(r); });
        if (image) (void)frame->SetInImage(image.get(), false, true);
    }
    template <class T>
    T* Ctrl(int id) {
        return qobject_cast<T*>(frame->ProcCtrl()->Control(id));
    }
};

}  // namespace

class ProcPanelQtTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(lumivex::CRegistry::Write("PanelProcFrame", "PreviewType", std::string("Block")) == 1);
        for (int i = 1; i <= 4; ++i)
            (void)lumivex::CRegistry::Write("PanelProcFrame\\Preset" + std::to_string(i), "Enable", 0,
                                            lumivex::CRegistry::TYPE_BOOL);
    }

    void BlocksNearestThePointerFirstThenTheViewHasTheDirectRun() {
        auto image = Noise(1100, 700, 3);  // 3 x 2 blocks of 367 x 350
        Shown s(image);
        CQorImageView* view = s.frame->ProcessedView();
        view->ImageMagSame();
        view->ImagePosCenter(false);
        const std::uint32_t before = Pixel(*view, 1000, 600);
        // The pointer over the lower right of the image.
        const CPoint at = view->ToControlPos(CPointF(1000, 600));
        QCursor::setPos(view->mapToGlobal(QPoint(at.x, at.y)));
        auto* edit = s.Ctrl<QLineEdit>(2228);  // mid-tone
        QVERIFY(edit && edit->isEnabled());
        edit->selectAll();
        QTest::keyClicks(edit, "0.6");
        QCOMPARE(s.frame->Model().Params().GetParamInfoPtr(9)->dCurrent, 0.6);
        QTRY_COMPARE_WITH_TIMEOUT(int(s.blocks.size()), 6, 60000);
        QVERIFY(s.blocks.front().contains(1000, 600));
        s.frame->Model().EndThread();
        const auto direct = Direct(*image, *s.frame);
        QVERIFY(SamePixels(*s.frame->ProcessedImage(), *direct));
        CPanelMemoryDIB expected;
        QVERIFY(expected.Create(direct->GetWidth(), direct->GetHeight()));
        direct->ToDIB(&expected, nullptr);
        for (const QRect& b : s.blocks) {
            const QPoint c = b.center();
            QCOMPARE(Pixel(*view, c.x(), c.y()), Pixel(expected, c.x(), c.y()));
        }
        QVERIFY(Pixel(*view, 1000, 600) != before);
    }

    void EditsSendAtOnceSlidersLater() {
        auto image = Noise(120, 90, 3);
        Shown s(image);
        auto& model = s.frame->Model();
        // Self flat refuses negative input; shadow keeps it.
        auto* selfFlat = s.Ctrl<QLineEdit>(2220);
        selfFlat->selectAll();
        QTest::keyClicks(selfFlat, "-0.3");
        QCOMPARE(model.Params().GetParamInfoPtr(6)->dCurrent, 0.0);
        auto* shadow = s.Ctrl<QLineEdit>(2224);
        shadow->selectAll();
        QTest::keyClicks(shadow, "-0.3");
        QCOMPARE(model.Params().GetParamInfoPtr(4)->dCurrent, -0.3);
        // The mode radio stores 1.5.
        s.Ctrl<QRadioButton>(2203)->click();
        QCOMPARE(model.Params().GetParamInfoPtr(0)->dCurrent, 1.5);
        QVERIFY(s.Ctrl<QRadioButton>(2203)->isChecked());

        // A slider moved: its edit follows at once, the frame only later.
        auto* slider = s.Ctrl<QSlider>(2243);  // sharpness
        slider->setValue(40);
        QCOMPARE(s.Ctrl<QLineEdit>(2244)->text(), QString("0.4"));
        QCOMPARE(model.Params().GetParamInfoPtr(13)->dCurrent, 0.0);
        QVERIFY(s.frame->ProcCtrl()->SlidePending());
        QTRY_COMPARE_WITH_TIMEOUT(model.Params().GetParamInfoPtr(13)->dCurrent, 0.4, 5000);
        // Released: sent at once.
        slider->setSliderDown(true);
        slider->setValue(70);
        slider->setSliderDown(false);
        QCOMPARE(model.Params().GetParamInfoPtr(13)->dCurrent, 0.7);
        QVERIFY(!s.frame->ProcCtrl()->SlidePending());
        // The spin button's arrow adds 0.01.
        auto* spin = qobject_cast<CQorSpinButton*>(s.frame->ProcCtrl()->Control(2245));
        spin->stepBy(1);
        QCOMPARE(model.Params().GetParamInfoPtr(13)->dCurrent, 0.71);
    }

    // A value typed beyond its row's range is brought into it on Return and
    // when the focus leaves the box: the box, the slider and the frame's
    // record then hold the range's end. Typing itself is left alone.
    void ValuesOutOfRangeAreClampedWhenTypingEnds() {
        Shown s(Noise(120, 90, 3));
        auto& model = s.frame->Model();
        s.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        struct Case {
            int edit, slider, param;
            const char* typed;
            bool byReturn;
            double kept;
        };
        const Case cases[] = {
            {2224, 2223, 4, "30", true, 1.0},      // shadow, -1 .. 1
            {2228, 2227, 9, "999", false, 1.0},    // mid-tone, 0 .. 1
            {2224, 2223, 4, "-7", false, -1.0},    // shadow keeps its sign
            {2244, 2243, 13, "0.25", true, 0.25},  // in range: unchanged
        };
        for (const Case& c : cases) {
            auto* edit = s.Ctrl<QLineEdit>(c.edit);
            edit->setFocus();
            QTRY_VERIFY(edit->hasFocus());
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            QCOMPARE(edit->text(), QString(c.typed));
            if (c.byReturn)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                s.Ctrl<QSlider>(c.slider)->setFocus();
            QTRY_VERIFY(c.byReturn || !edit->hasFocus());
            QCOMPARE(edit->text().toDouble(), c.kept);
            QCOMPARE(s.Ctrl<QSlider>(c.slider)->value(), int(c.kept * 100));
            QCOMPARE(model.Params().GetParamInfoPtr(c.param)->dCurrent, c.kept);
        }
    }

    // Every value box shows its value from the start, 0 included, before
    // any slider has moved.
    void ValueBoxesShowTheirValuesAtOnce() {
        Shown s(Noise(80, 60, 3));
        for (const ProcRow& row : ProcRows()) {
            const auto* p = s.frame->Model().Params().GetParamInfoPtr(row.param);
            QVERIFY(p);
            const QString text = s.Ctrl<QLineEdit>(row.editId)->text();
            QVERIFY2(!text.isEmpty(), row.label);
            QCOMPARE(text.toDouble(), p->dCurrent);
        }
    }

    // Every caption of the bar fits its control in the installed fonts.
    void EveryCaptionFits() {
        Shown s(Noise(80, 60, 3));
        const QStringList cut = lumivex::test::CutCaptions(s.frame->ProcCtrl());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // The frame's narrow tool column: each of its six buttons shows its
    // command's icon with the caption as its tip, and no caption of the
    // frame (the column's and the bar's) is cut.
    void ToolColumnShowsIconsWithCaptionTips() {
        Shown s(Noise(80, 60, 3));
        const char* captions[6] = {"拡大", "縮小", "ピクセル等倍", "画像全体を表示", "画像中央", "元画像を並べて表示"};
        for (int i = 0; i < 6; ++i) {
            auto* b = s.frame->findChild<QToolButton*>(QString("PanelTool%1").arg(2002 + i));
            QVERIFY(b);
            QCOMPARE(b->toolTip(), QString::fromUtf8(captions[i]));
            QVERIFY(!b->icon().isNull());
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QVERIFY(b->iconSize().width() <= b->width() && b->iconSize().height() <= b->height());
        }
        const QStringList cut = lumivex::test::CutCaptions(s.frame);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    void MonochromeAndEmptyEnabling() {
        Shown none(nullptr);
        QVERIFY(!none.Ctrl<QSlider>(2219)->isEnabled());
        QVERIFY(!none.Ctrl<QPushButton>(2258)->isEnabled());
        Shown mono(Noise(80, 60, 1));
        QVERIFY(!mono.Ctrl<QRadioButton>(2202)->isEnabled());
        QVERIFY(!mono.Ctrl<QSlider>(2207)->isEnabled());
        QVERIFY(!mono.Ctrl<QSlider>(2239)->isEnabled());
        QVERIFY(mono.Ctrl<QSlider>(2219)->isEnabled());
        QVERIFY(mono.Ctrl<QSlider>(2255)->isEnabled());
    }

    void SaveDuringProcessingRunsOnceOnTheCompleteImage() {
        auto image = Noise(1100, 700, 3);
        Shown s(image);
        int saves = 0;
        bool complete = false;
        s.frame->saveImage = [&](const CZylImage* img) {
            ++saves;
            complete = SamePixels(*img, *Direct(*image, *s.frame));
            return 0;
        };
        auto* edit = s.Ctrl<QLineEdit>(2236);  // blown highlights
        edit->selectAll();
        QTest::keyClicks(edit, "0.8");
        // Usually the pass is still running and the save waits; either way it
        // runs once, on the complete image.
        QVERIFY(s.frame->Proc(41, nullptr, nullptr));
        QVERIFY(!s.frame->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(saves, 1, 60000);
        QVERIFY(complete);
        QVERIFY(s.frame->isEnabled());
        QVERIFY(!s.frame->IsModified());

        // Edit with nothing pending: handed over at once, then the panel closes.
        int edits = 0, modes = -1;
        s.frame->editImage = [&](const CZylImage*, const std::shared_ptr<CZylImage>*) { return ++edits, 0; };
        s.frame->panelChange = [&](int mode) { modes = mode; };
        QTRY_COMPARE_WITH_TIMEOUT(s.frame->Model().ProcessingCount(), std::int64_t(0), 60000);
        QVERIFY(s.frame->Proc(42, nullptr, nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(edits, 1, 5000);
        QCOMPARE(modes, int(kNoPanel));
        QVERIFY(s.frame->ProcessedImage() == nullptr);
    }

    void PresetDialogAndButtons() {
        Shown s(Noise(60, 40, 3));
        auto& model = s.frame->Model();
        QVERIFY(!s.Ctrl<QPushButton>(2261)->isEnabled());
        model.WriteParams([](CImgProcAdjustInfo& info) {
            info.GetParamInfoPtr(0)->dCurrent = 1.5;
            info.GetParamInfoPtr(6)->dCurrent = 0.5;
        });
        CDlgProcPresetSettings dialog(s.frame);
        const QStringList unthemed = lumivex::test::UnthemedParts(&dialog);
        QVERIFY2(unthemed.isEmpty(), qPrintable(unthemed.join("\n")));
        QStringList asked;
        dialog.ask = [&](const QString& q) { return asked.push_back(q), false; };
        QCOMPARE(dialog.ValueText(4, 1), QString("-"));
        dialog.findChild<QPushButton*>("Ctrl3202")->click();
        QVERIFY(asked.isEmpty());
        QCOMPARE(dialog.ValueText(0, 1), QString::fromUtf8("最頻値"));
        QCOMPARE(dialog.ValueText(4, 1), QString("0.5"));
        QCOMPARE(dialog.ValueText(5, 1), QString("0.0"));
        QCOMPARE(dialog.ValueText(4, 0), QString("-"));
        // Overwriting asks; No keeps the stored values.
        model.WriteParams([](CImgProcAdjustInfo& info) { info.GetParamInfoPtr(6)->dCurrent = 1.0; });
        dialog.findChild<QPushButton*>("Ctrl3202")->click();
        QCOMPARE(asked, QStringList{QString::fromUtf8("プリセット2を上書きしますか？")});
        QCOMPARE(dialog.ValueText(4, 1), QString("0.5"));
        s.frame->ProcCtrl()->UpdatePresetButtons();
        QVERIFY(s.Ctrl<QPushButton>(2261)->isEnabled());
        QVERIFY(!s.Ctrl<QPushButton>(2262)->isEnabled());
        // P2 loads the stored values into the parameters and the controls.
        s.Ctrl<QPushButton>(2261)->click();
        QCOMPARE(model.Params().GetParamInfoPtr(6)->dCurrent, 0.5);
        QCOMPARE(s.Ctrl<QLineEdit>(2220)->text(), QString("0.5"));
        (void)lumivex::CRegistry::Write("PanelProcFrame\\Preset2", "Enable", 0, lumivex::CRegistry::TYPE_BOOL);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<ProcPanelQtTests>(argc, argv, "qorpnl-proc"); }

#include "test_qt_proc_panel.moc"
