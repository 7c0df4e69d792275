// The movie dialog on the offscreen platform, on a SER movie written here:
// caption, texts and enable states at opening, the crop outline painted
// where the box lies in the drawn frame, and the two actions handing their
// documents to the owner.
#include "qormov/qt/DlgMovie.h"

#include "qormov/Movie.h"
#include "qormov/MovieCtrl.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "QtTestMain.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

constexpr int kW = 40, kH = 30, kFrames = 5;

// Mono 8-bit frames: a dim ramp with a bright spot that moves one pixel
// right per frame.
std::string WriteSer() {
    const std::string path = std::string(std::getenv("LUMIVEX_TEST_RUN_DIR")) + "/dialog.ser";
    std::string bytes = "LUCAM-RECORDER";
    auto int32 = [&bytes](std::int32_t v) {
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    for (std::int32_t v : {0, 0, 0, kW, kH, 8, kFrames}) int32(v);
    bytes.resize(178, '\0');
    for (int n = 0; n < kFrames; ++n)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool spot = std::abs(x - 15 - n) <= 1 && std::abs(y - 12) <= 1;
                bytes += static_cast<char>(spot ? 200 : (x + y) % 20);
            }
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

template <class W>
W* Find(QWidget* dialog, const QString& text) {
    for (W* w : dialog->findChildren<W*>())
        if (w->text() == text) return w;
    return nullptr;
}

bool Green(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

}  // namespace

class QtMovieDialog : public QObject {
    Q_OBJECT
private slots:
    void init() {
        lumivex::SetMessageHandler([](const std::string&, unsigned) { return lumivex::IDOK; });
    }
    void cleanup() { lumivex::SetMessageHandler({}); }

    void opensShowsCropAndRunsTheActions() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(WriteSer());
        CDlgMovie dialog(manager, &movie);
        std::vector<std::string> titles;
        std::vector<int> widths;
        dialog.SetDocumentSink([&](const CZylImage& image, const std::string& title) {
            titles.push_back(title);
            widths.push_back(image.GetWidth());
            return true;
        });
        dialog.SetForNewDocument(nullptr, {}, 4);
        QVERIFY(dialog.OpenMovie());
        QCOMPARE(dialog.windowTitle(), QString("動画 [ dialog.ser ]"));
        QVERIFY(Find<QLabel>(&dialog, "1 / 5"));
        QVERIFY(!Find<QPushButton>(&dialog, "|<")->isEnabled());
        QVERIFY(Find<QPushButton>(&dialog, ">|")->isEnabled());
        QVERIFY(!Find<QPushButton>(&dialog, "▶")->isEnabled());  // SER does not play
        QCOMPARE(dialog.Model().Start(), 1);
        QCOMPARE(dialog.Model().End(), kFrames);

        // The 1/2 box around the frame's centre, in a view twice the frame:
        // the frame drawn at its size at (20, 15), the box 20 × 15 at frame
        // (20 − 10, 15 − 7), so the outline's corner lies at (30, 23).
        dialog.show();
        dialog.View()->setFixedSize(2 * kW, 2 * kH);
        QTest::qWait(0);
        auto* crop = dialog.findChild<QComboBox*>();
        QVERIFY(crop->itemText(1) == "1/2 (20x15)");
        crop->setCurrentIndex(1);
        Find<QCheckBox>(&dialog, "切り抜き(&R)：")->setChecked(true);
        QCOMPARE(dialog.View()->FrameRect(), QRect(20, 15, kW, kH));
        QCOMPARE(dialog.Overlay()->OutlineRect(), QRect(30, 23, 20, 15));
        const QImage shot = dialog.View()->grab().toImage();
        QVERIFY(Green(shot.pixel(30, 29)));
        QVERIFY(Green(shot.pixel(49, 29)));
        QVERIFY(Green(shot.pixel(40, 23)));
        QVERIFY(Green(shot.pixel(40, 37)));
        QVERIFY(!Green(shot.pixel(40, 29)));
        QVERIFY(!Green(shot.pixel(29, 29)));
        QVERIFY(!Green(shot.pixel(40, 38)));
        QCOMPARE(dialog.Ctrl()->m_Crop.right - dialog.Ctrl()->m_Crop.left, 20);

        // Frames 2 and 3 as documents: both carry window number 4, which
        // then advances; the images are the crop's size.
        Find<QPushButton>(&dialog, ">")->click();
        Find<QPushButton>(&dialog, "開始(&S)")->click();
        Find<QPushButton>(&dialog, ">")->click();
        Find<QPushButton>(&dialog, "終了(&E)")->click();
        QVERIFY(Find<QLabel>(&dialog, "3 / 5"));
        QCOMPARE(dialog.Grab(), 1);
        QCOMPARE(titles, (std::vector<std::string>{"dialog-2-4.fts", "dialog-3-4.fts"}));
        QCOMPARE(widths, (std::vector<int>{20, 20}));
        QCOMPARE(dialog.GetNewWindowNo(), 5);
        QCOMPARE(dialog.Model().Current(), 2);

        // The stack of the range: one more document, the number advanced.
        titles.clear();
        QCOMPARE(dialog.Composit(), 1);
        QCOMPARE(titles, (std::vector<std::string>{"dialog-100%-5.fts"}));
        QCOMPARE(dialog.GetNewWindowNo(), 6);
        QCOMPARE(movie.GetSize(), 2);
    }

    // An FFmpeg movie plays on the timer to its end, where the end signal
    // stops it; while it plays the range actions are disabled.
    void playsToTheEnd() {
        const std::string path = std::string(std::getenv("LUMIVEX_TEST_RUN_DIR")) + "/play.avi";
        const auto made =
            lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=32x24:rate=25", "-frames:v", "6", "-c:v", "ffv1", path});
        QCOMPARE(made.exit_code, 0);
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie(path);
        CDlgMovie dialog(manager, &movie);
        QVERIFY(dialog.OpenMovie());
        QVERIFY(Find<QLabel>(&dialog, "1 / 6"));
        QVERIFY(Find<QLabel>(&dialog, "00:00:00.00 / 00:00:00.24"));
        QPushButton* play = Find<QPushButton>(&dialog, "▶");
        QVERIFY(play && play->isEnabled());
        play->click();
        QVERIFY(dialog.IsPlaying());
        QVERIFY(!Find<QPushButton>(&dialog, "静止画キャプチャ(&G)")->isEnabled());
        QVERIFY(!Find<QPushButton>(&dialog, "閉じる(&X)")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsPlaying(), 20000);
        QCOMPARE(dialog.Model().Current(), 6);
        QVERIFY(Find<QLabel>(&dialog, "6 / 6"));
        QVERIFY(Find<QPushButton>(&dialog, "静止画キャプチャ(&G)")->isEnabled());
        QVERIFY(!Find<QPushButton>(&dialog, ">|")->isEnabled());
    }

    void aMovieThatCannotOpenSaysSo() {
        std::string said;
        lumivex::SetMessageHandler([&said](const std::string& text, unsigned) {
            said = text;
            return lumivex::IDOK;
        });
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovie movie("/nonexistent/none.avi");
        CDlgMovie dialog(manager, &movie);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(said, std::string("動画ファイル：\n\n/nonexistent/none.avi\n\nを開けません。"));
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtMovieDialog>(argc, argv, "qormov-qt-dialog"); }

#include "test_movie_dialog.moc"
