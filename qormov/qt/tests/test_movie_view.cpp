// The movie view on the offscreen platform: a SER frame drawn at its own
// size when it fits, shrunk smoothly into a smaller view, centred on black,
// and the failure text in place of a frame that cannot be read.
#include "qormov/qt/MovieView.h"

#include "ImageTestSupport.h"

#include <QTest>

#include "QtTestMain.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

constexpr int kW = 16, kH = 12;

int Value(int x, int y, int frame) { return (10 * x + 7 * y + 40 * frame) % 256; }

// A mono 8-bit SER file of two frames whose pixel (x, y) is Value(x, y, n).
std::string WriteSer() {
    const std::string path = std::string(std::getenv("LUMIVEX_TEST_RUN_DIR")) + "/view.ser";
    std::string bytes = "LUCAM-RECORDER";
    auto int32 = [&bytes](std::int32_t v) {
        for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    for (std::int32_t v : {0, 0, 0, kW, kH, 8, 2}) int32(v);
    bytes.resize(178, '\0');
    for (int n = 0; n < 2; ++n)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) bytes += static_cast<char>(Value(x, y, n));
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

class QtMovieView : public QObject {
    Q_OBJECT
private slots:
    void drawsFramesFittedAndCentred() {
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        CMovieCtrl ctrl(manager);
        ctrl.m_strPath = WriteSer();
        ctrl.Create({});
        QVERIFY(ctrl.Open() == 1);
        MovieView view;
        view.SetMovie(&ctrl);
        QVERIFY(ctrl.SeekFrame(2) == 1);

        // A larger view: the frame at its own size, centred, black around.
        view.resize(40, 30);
        QCOMPARE(view.FrameRect(), QRect(12, 9, kW, kH));
        QImage shot = view.grab().toImage();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 12 && x < 12 + kW && y >= 9 && y < 9 + kH;
                const int want = inside ? Value(x - 12, y - 9, 1) : 0;
                QCOMPARE(qGray(shot.pixel(x, y)), want);
            }

        // Half the size: each drawn pixel is about the mean of its 2 × 2
        // block of frame pixels.
        view.resize(8, 20);
        QCOMPARE(view.FrameRect(), QRect(0, 7, 8, 6));
        shot = view.grab().toImage();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const double mean = (Value(2 * x, 2 * y, 1) + Value(2 * x + 1, 2 * y, 1) + Value(2 * x, 2 * y + 1, 1) +
                                     Value(2 * x + 1, 2 * y + 1, 1)) /
                                    4.0;
                QVERIFY2(std::abs(qGray(shot.pixel(x, 7 + y)) - mean) <= 2.0,
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        QCOMPARE(qGray(shot.pixel(3, 2)), 0);

        // A frame past the end: no picture, the reader's text on black.
        QVERIFY(ctrl.SeekFrame(3) == 0);
        QVERIFY(view.FrameRect().isEmpty());
        view.resize(300, 60);
        shot = view.grab().toImage();
        int lit = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) lit += qGray(shot.pixel(x, y)) > 128;
        QVERIFY(lit > 20);
        view.SetMovie(nullptr);
        QVERIFY(!ctrl.onPicture);
    }
};

int main(int argc, char** argv) { return lumivex::test::RunQtTests<QtMovieView>(argc, argv, "qormov-qt"); }

#include "test_movie_view.moc"
