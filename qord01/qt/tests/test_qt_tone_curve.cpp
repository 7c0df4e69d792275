// The tone-curve dialog on the offscreen platform: the radios that leave the arrows alone, one
// step at OK after the preview passes, none after Cancel.
#include "CappedSave.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "QtTestMain.h"
#include "TestSupport.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorcim/ImageHistoryNode.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/qt/Dialogs.h"
#include "qord01/qt/DlgToneCurve.h"
#include "qord01/qt/NoKeyRadio.h"
#include "qorcve/qt/ToneCurveWidget.h"
#include "qorcst/Services.h"
#include "qordcm/PrcSpuit.h"
#include "qordcm/Script.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace dcmtest;

namespace {

// Builds a 16 by 12 image whose pixels are whole numbers from 0 to 255, with the levels of each
// plane set to 0..255. A pixel is (x * 16 + y * 5 + p * 40) % 256, so (3, 2) in plane 0 is 48 + 10
// = 58. The planes differ by 40 (modulo 256), which lets a test tell which one was read or
// changed.
std::shared_ptr<CZylImage> MakeImage(int planes) {
    // The static makes one manager on the first call, and later images of this test program share
    // it.
    static auto manager = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = std::filesystem::temp_directory_path().string();
        return CVmManager::Create(std::move(c));
    }();
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, 16, 12, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, 0.0, 255.0, 1.0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image->SetPixelGrayRaw(x, y, float((x * 16 + y * 5 + p * 40) % 256), p);
    }
    return image;
}

// Counts history lines that contain the step name; a line adds 0 or 1 however often the name
// occurs in it. Callers compare with a count taken before the dialog ran.
int Steps(const CZylImage& image) {
    int n = 0;
    for (const auto& l : lumivex::history_script_lines(image.HistoryNode()))
        n += l.find("tone_curve_adjustment") != std::string::npos;
    return n;
}

// A failing QVERIFY or QTRY_VERIFY returns from the timer lambda at once, and without this guard
// the dialog would stay open and DoModeless would go on waiting. The visibility test keeps it from
// rejecting a dialog that OK or reject has already closed.
struct Closer {
    CDlgToneCurve& d;
    ~Closer() {
        if (d.isVisible()) d.reject();
    }
};

}  // namespace

class QtToneCurveTests : public QObject {
    Q_OBJECT
private slots:
    void tableHasTheDialog() {
        bool found = false;
        for (const auto& row : lumivex::dlg::Dialogs())
            if (QString(row.dialogClass) == QStringLiteral("CDlgToneCurve")) {
                // The cast looks at the real type of the object the row makes, so a row with the
                // right class name but another dialog fails. The made object lives until the end
                // of this statement, long enough for the null test.
                found = dynamic_cast<CDlgToneCurve*>(row.make().get()) != nullptr;
            }
        QVERIFY(found);
    }

    // Qt's plain radio buttons under one parent are exclusive, and an arrow key moves both focus
    // and check mark to a neighbour. This test holds CNoKeyRadio to the opposite: after Right and
    // Down the first button keeps both.
    void radiosLeaveTheArrows() {
        QWidget box;
        auto* a = new CNoKeyRadio(QStringLiteral("RGB"), &box);
        auto* b = new CNoKeyRadio(QStringLiteral("R"), &box);
        // Puts the second button to the right of the first, so the Right key has a neighbour it
        // could go to.
        b->move(60, 0);
        a->setChecked(true);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Right);
        QTest::keyClick(a, Qt::Key_Down);
        QVERIFY(a->isChecked());
        QVERIFY(!b->isChecked());
        QVERIFY(a->hasFocus());
    }

    // Changes two curve sets with previews in between, presses OK, then checks the one recorded
    // step, its parameters, the script line and a replay of that line.
    void okRecordsOneStepAfterPreviews() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        const int before = Steps(*image);
        CDlgToneCurve dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 1, 1);
        const float original = image->GetPixelGrayRaw(3, 2, 0);
        // The zero timer fires once DoModeless runs its event loop, so the lambda works on the
        // open dialog. It may capture the locals by reference because DoModeless returns before
        // they go out of scope.
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // Set 0 is RGB and set 1 is R, as the recorded names below show: preset 1 here ends up
            // as preset_r SQRT, and preset 2 on set 0 as preset LOG.
            dlg.onChannel(1);
            dlg.onPreset(1);
            // The preview doesn't come at once, so this keeps events running until the pixel
            // differs. Going on without waiting would not prove that a preview ran before OK.
            QTRY_VERIFY(image->GetPixelGrayRaw(3, 2, 0) != original);
            dlg.onChannel(0);
            dlg.onPreset(2);
            QTRY_VERIFY(dlg.Model().Preset(0) == 2);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(CQorDialog::IDOK)), Qt::LeftButton);
        });
        QCOMPARE(dlg.DoModeless(), 1);
        // At least one preview has changed the pixels by now, yet the count grows by one: previews
        // leave no step of their own.
        QCOMPARE(Steps(*image), before + 1);
        const auto& params = image->HistoryNode()->params();
        QCOMPARE(QString::fromStdString(params.get("preset").get_enum_value_name()), QStringLiteral("LOG"));
        QCOMPARE(QString::fromStdString(params.get("preset_r").get_enum_value_name()), QStringLiteral("SQRT"));
        const std::string line = dlg.GetScript();
        QCOMPARE(QString::fromStdString(line),
                 QStringLiteral("ToneCurve PresetRGB=Log PresetR=Sqrt PresetG=Linear PresetB=Linear"));

        // The same line replayed without a window gives the same pixels.
        auto replayed = MakeImage(3);
        // The host is found by the command word, which SplitCmd also cuts off the line; the rest
        // goes to ScriptProc. The three script calls run in the order before, parameters, after,
        // and each must answer 1.
        auto host = lumivex::dlg::FindReplayDialog("ToneCurve")->make();
        host->Set(nullptr, replayed, nullptr, nullptr, 0, 1);
        std::string command, p;
        QVERIFY(CScript::SplitCmd(line, command, p) == 1);
        QVERIFY(host->PreScriptProc() == 1);
        QVERIFY(host->ScriptProc(p) == 1);
        QVERIFY(host->AfterScriptProc() == 1);
        // QCOMPARE allows floats a tiny relative difference, so this asks for equal pixels within
        // rounding, in all three planes.
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    QCOMPARE(replayed->GetPixelGrayRaw(x, y, c), image->GetPixelGrayRaw(x, y, c));
    }

    // Works through one open dialog: the preview settings, the histogram choice, a picked point, a
    // refused curve file, and a save and load. Later steps build on the three points the pick
    // leaves in the G set.
    void histogramsAndEyedropperPoint() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        CDlgToneCurve dlg;
        CPrcSpuit spuit;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // The test keeps the eyedropper object itself, so it can store a sample in it and
        // afterwards see that the dialog took the sample out.
        dlg.AfterSet(&spuit);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            // The preview's amount and mode follow the image's memory.
            QVERIFY(!doc.redraws.empty());
            // The expected pair is worked out from the image's own allocation policy, so the check
            // holds whichever policy the default configuration gives.
            const bool blocks = image->GetVmImage()->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
            QCOMPARE(doc.redraws.back(), blocks ? std::make_pair(512, 1) : std::make_pair(40, 0));
            const auto& control = dlg.Curve()->Model();
            // The RGB set of a colour image: the three colour histograms.
            QCOMPARE(control.HistogramPlane(), -1);
            QVERIFY(!control.HistogramGrey());
            // Set 2 is G and reads plane 1: the colour sets come after RGB, so their number is one
            // above their plane.
            dlg.onChannel(2);
            QCOMPARE(control.HistogramPlane(), 1);
            // A pick of 51 on the 0..255 levels puts a point at 0.2 on the G set.
            CZylImage flat(*image);
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 16; ++x) flat.SetPixelGrayRaw(x, y, 51.0f, p);
            // The flat copy gives 51 wherever it is sampled and leaves the edited image alone. 51
            // / 255 = 0.2 is the expected position.
            spuit.Set(flat, CPoint{3, 3}, 1, 2, CDlgToneCurve::kSpuitPoint);
            (void)dlg.OnViewMessage(CDlgToneCurve::WM_DIALOG_SPUIT, 0, 0);
            QVERIFY(!spuit.Exist(CDlgToneCurve::kSpuitPoint));
            // The new point joins the two end points and sits between them at index 1. The RGB set
            // still has two, so the pick went to the chosen set alone.
            QCOMPARE(dlg.Model().PointCount(2), 3);
            QCOMPARE(dlg.Model().PointX(2, 1), 0.2f);
            QCOMPARE(dlg.Model().PointCount(0), 2);

            // A curve file of another owner: the message, and nothing read.
            const auto dir = lumivex::test::TempRoot() / "tone-files";
            std::filesystem::create_directories(dir);
            const std::string other = (dir / "other.txt").string();
            // FileId and FileVersion match the curve file written in the save test below, so the
            // owner is what differs here. The temporary stream closes at the end of this
            // statement, which puts the text on disk before LoadCurves opens it.
            std::ofstream(other) << "[General]\nFileOwner=Other\nFileId=ToneCurve\nFileVersion=4.0\n"
                                    "[G]\nPreset=1\nNum=2\nPos0=0,0\nPos1=1,1\n";
            std::vector<std::string> messages;
            lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
                messages.push_back(text);
                return 1;
            });
            QVERIFY(!dlg.LoadCurves(other));
            // The handler refers to the local message list, so it is taken out while that list
            // still exists.
            lumivex::SetMessageHandler({});
            QCOMPARE(int(messages.size()), 1);
            QCOMPARE(QString::fromStdString(messages[0]),
                     QString::fromUtf8("ファイルの種類またはバージョンが正しくありません。"));
            // The refused file holds two points for G. Had it been read, the count would have
            // dropped from 3 to 2.
            QCOMPARE(dlg.Model().PointCount(2), 3);
            // Saved and loaded back through the dialog.
            const std::string mine = (dir / "curve1.txt").string();
            QVERIFY(dlg.SaveCurves(mine));
            // The reset brings G back to two points, so the three found after loading must come
            // from the file.
            dlg.onReset();
            QCOMPARE(dlg.Model().PointCount(2), 2);
            QVERIFY(dlg.LoadCurves(mine));
            QCOMPARE(dlg.Model().PointCount(2), 3);
            dlg.reject();
        });
        (void)dlg.DoModeless();
    }

    void pointerMarksThePixelAndRightButtonAsksForTheMenu() {
        // A view that samples the image under a client point and counts its
        // tone-curve eyedropper menus.
        struct SamplingView : FakeView {
            using FakeView::FakeView;
            std::shared_ptr<CZylImage> image;
            int menus = 0;
            QPoint lastPoint;
            // Stands in for the view's side of the eyedropper messages. The low 16 bits of l are x
            // and the next 16 are y; for a sample, w carries the address of the CPrcSpuit to fill.
            // The answer is 1 when a pixel was stored and 0 when the point is right of the image.
            lumivex::msg::LRESULT on_message(std::uint32_t m, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
                if (m == CDlgToneCurve::WM_SPUIT_SAMPLE || m == CDlgToneCurve::WM_SPUIT_MENU)
                    lastPoint = QPoint(int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
                if (m == CDlgToneCurve::WM_SPUIT_SAMPLE) {
                    if (lastPoint.x() >= image->GetWidth()) return 0;  // off the image
                    reinterpret_cast<CPrcSpuit*>(w)->Set(*image, CPoint{lastPoint.x(), lastPoint.y()}, 1, 2, 0);
                    return 1;
                }
                if (m == CDlgToneCurve::WM_SPUIT_MENU) return ++menus, 0;
                return FakeView::on_message(m, w, l);
            }
        };
        FakeMain main;
        FakeDoc doc;
        SamplingView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        // Green runs on its own level window: 40 .. 240.
        (void)image->SetLevel(1, 40.0, 240.0, 1.0);
        view.image = image;
        CDlgToneCurve dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // Screen points map to the view's client points 100 to the left.
        dlg.SetViewPointMapper([](QPoint screen, QPoint& client) {
            client = screen - QPoint(100, 0);
            return client.x() >= 0;
        });
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            const auto& control = dlg.Curve()->Model();
            // Sends a mouse move with the hit code and the point packed as x | (y << 16). Hit code
            // 1 is the Win32 client area; 2 is the caption.
            const auto move = [&](int hit, int x, int y) {
                (void)dlg.OnViewMessage(CDlgToneCurve::WM_NCMOUSEMOVE, hit, lumivex::msg::LPARAM(x | (y << 16)));
            };
            struct Case {
                int set, x, y;
                float input;
            };
            // Pixel (3, 4): red 68, green 108, blue 148 on the image's
            // levels; the RGB set reads the brightness of the three.
            const float grey = [&] {
                CPrcSpuit s;
                s.Set(*image, CPoint{3, 4}, 1, 2, 0);
                float v[4];
                s.Get(&v[0], &v[1], &v[2], &v[3], 0);
                return v[0];
            }();
            for (const Case& c : {Case{2, 3, 4, (108.f - 40.f) / 200.f}, Case{1, 3, 4, 68.f / 255.f},
                                  Case{3, 3, 4, 148.f / 255.f}, Case{0, 3, 4, grey / 255.f}}) {
                // The set is chosen before the move, because the marker is expected on the scale
                // of the set that is current when the move arrives.
                dlg.onChannel(c.set);
                move(1, 100 + c.x, c.y);
                QCOMPARE(view.lastPoint, QPoint(c.x, c.y));
                QVERIFY2(control.Marker().has_value(), qPrintable(QString::number(c.set)));
                QVERIFY(std::abs(*control.Marker() - c.input) < 1e-6f);
            }
            // A view that samples nothing leaves the marker where it was.
            move(1, 100 + 20, 4);
            // Client x is 20 here, beyond the width of 16, so the view answers 0 and the marker
            // from the last case must stay.
            QVERIFY(control.Marker().has_value());
            // Off the client area, or off the view: the marker goes.
            move(2, 103, 4);
            QVERIFY(!control.Marker().has_value());
            // Brings the marker back, so that its absence after the next move comes from the
            // mapper's refusal and not from the step before.
            move(1, 103, 4);
            QVERIFY(control.Marker().has_value());
            move(1, 50, 4);
            QVERIFY(!control.Marker().has_value());
            // The right button over the view asks it for its menu there.
            (void)dlg.OnViewMessage(CDlgToneCurve::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(105 | (6 << 16)));
            QCOMPARE(view.menus, 1);
            QCOMPARE(view.lastPoint, QPoint(5, 6));
            (void)dlg.OnViewMessage(CDlgToneCurve::WM_NCRBUTTONUP, 0, lumivex::msg::LPARAM(50 | (6 << 16)));
            // Screen x 50 lies off the view, so no second menu is asked for and the count stays at
            // 1.
            QCOMPARE(view.menus, 1);
            // The views show the handle's menu while the dialog takes picks.
            QCOMPARE(dlg.SpuitMenuType(), 3);
            dlg.reject();
        });
        (void)dlg.DoModeless();
    }

    // 保存(S)... where the file cannot be written: the box names the file
    // and why, the dialog stays open with its curves, and the curve file
    // saved there before is kept whole.
    void saveThatCannotBeWrittenShowsWhyAndKeepsTheDialog() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(3);
        const auto dir = lumivex::test::TempRoot() / "tone-full";
        std::filesystem::create_directories(dir);
        const auto target = dir / "curve1.txt";
        const std::string old = "[General]\nFileOwner=Lumivex\nFileId=ToneCurve\nFileVersion=4.0\n";
        // Binary mode keeps the newlines as they are, so the byte comparison at the end is exact
        // on any platform.
        std::ofstream(target, std::ios::binary) << old;
        CDlgToneCurve dlg;
        dlg.Set(&doc, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        // These results live outside the lambda so that they can be checked after the dialog has
        // closed.
        lumivex::test::SaveBox box;
        bool open = false;
        int points = 0;
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            dlg.onPreset(1);
            points = dlg.Model().PointCount(0);
            auto* save = qobject_cast<QPushButton*>(dlg.GetDlgItem(CDlgToneCurve::kSave));
            // The click is handed over as a callback, so the save runs while the helper has its
            // write limit in place.
            box = lumivex::test::SaveIntoCappedFile([&] { QTest::mouseClick(save, Qt::LeftButton); },
                                                    "tone-curve-not-saved", QString::fromStdString(dir.string()),
                                                    "curve1.txt");
            open = dlg.isVisible() && dlg.Model().PointCount(0) == points;
        });
        (void)dlg.DoModeless();
        QVERIFY(box.fileDialog);
        LUMIVEX_VERIFY_REFUSED_WRITE_BOX(box, QString::fromStdString(target.string()));
        QVERIFY(open);
        QCOMPARE(lumivex::test::ReadBytes(target), old);
    }

    // With one plane there is no colour set to choose, so the R button must be disabled. The
    // preview has to show before Cancel, otherwise the undo check would prove nothing.
    void cancelLeavesNoStep() {
        FakeMain main;
        FakeDoc doc;
        FakeView view(16, 12, 5);
        doc.views.push_back(&view);
        auto image = MakeImage(1);
        const int before = Steps(*image);
        const float original = image->GetPixelGrayRaw(5, 5, 0);
        CDlgToneCurve dlg;
        auto undo = std::make_shared<CZylImage>();
        dlg.Set(&doc, image, undo, nullptr, 0, 1);
        QTimer::singleShot(0, &dlg, [&] {
            Closer closer{dlg};
            QVERIFY(!dlg.Channels()->button(1)->isEnabled());
            dlg.onPreset(1);
            QTRY_VERIFY(image->GetPixelGrayRaw(5, 5, 0) != original);
            dlg.onDirection(0);
            dlg.reject();
        });
        (void)dlg.DoModeless();
        QCOMPARE(Steps(*image), before);
        // The document takes the image back from the undo copy, which the
        // previews left as it was.
        QCOMPARE(undo->GetPixelGrayRaw(5, 5, 0), original);
    }
};

// The test class is declared in a .cpp file, so the code moc makes for it is included after the
// class.
int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtToneCurveTests>(argc, argv, "qord01-qt-tone"); }
#include "test_qt_tone_curve.moc"
