// The pinpoint histogram view's picture on the offscreen platform against a
// numpy model of its bars, grid, marker columns, pixel mark and curve; a
// very wide control and an empty histogram; the labels of a recomputation
// and of a redraw.
#include "ChildProcess.h"
#include "QtTestMain.h"

#include "qord01/qt/PinpointHistogramView.h"
#include "qordcm/NumberText.h"
#include "qorimg/ZylImage.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

// In the table displayHeight is a switch and not a height: 0 asks for the hump and its real peak,
// a negative value for counts that are all zero. A pixel of -1 lies below the range in the cases
// that use it, so no pixel mark is expected there.
struct Case {
    const char* name;
    int width, height;
    double low, high;
    int displayHeight;
    double m1, m2, m3, pixel;
    bool curve;
};

// Writes the inputs and the drawn picture to a temporary directory and lets a Python script judge
// them. The result is empty on agreement and otherwise a text for the failure message. The
// directory is removed on return, so the child has to be finished by then.
std::string CheckAgainstModel(const Case& c, CPinpointHistogramView& view, const std::vector<int>& counts,
                              const std::vector<double>& curve) {
    QTemporaryDir temp;
    const std::filesystem::path dir = temp.path().toStdString();
    {
        // The numbers in the C locale whatever the run's locale.
        std::ostringstream t;
        t.imbue(std::locale::classic());
        // Seventeen significant digits bring a double back exactly, so the model works with the
        // same numbers as the view.
        t.precision(17);
        // The values have no names in the file; their order is the agreement with the script and
        // has to change on both sides together.
        t << c.width << ' ' << c.height << '\n'
          << c.low << ' ' << c.high << ' ' << c.displayHeight << '\n'
          << c.m1 << ' ' << c.m2 << ' ' << c.m3 << ' ' << c.pixel << '\n';
        for (int v : counts) t << v << ' ';
        t << '\n';
        // Without a curve this leaves an empty last line.
        for (double v : curve) t << v << ' ';
        t << '\n';
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the child starts.
        std::ofstream(dir / "case.txt") << t.str();
    }
    // Size and format are checked first because the raw dump below relies on four bytes per pixel.
    const QImage& img = view.MemoryImage();
    if (img.width() != c.width || img.height() != c.height || img.format() != QImage::Format_RGB32)
        return "picture of the wrong size or format";
    {
        // The dump has no header: the first case gives 258 * 120 * 4 = 123840 bytes, and the
        // dimensions stand in case.txt. The enclosing block closes the file before the script
        // reads it.
        std::ofstream raw(dir / "picture.raw", std::ios::binary);
        for (int y = 0; y < img.height(); ++y)
            raw.write(reinterpret_cast<const char*>(img.constScanLine(y)), std::streamsize(img.width()) * 4);
    }
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/qt/tests/pinpoint_view_oracle.py",
                                 (dir / "case.txt").string(), (dir / "picture.raw").string()});
    if (run.exit_code != 0) return "model disagrees:\n" + run.out;
    return {};
}

}  // namespace

class QtPinpointViewTests : public QObject {
    Q_OBJECT
private slots:
    void pictureAgainstModel() {
        // In the first two cases 258 pixels leave 256 columns for a range of 256, one unit per
        // column. The wide control has 2998 columns for 65535 units, about 21.9 each. In "markers
        // outside", -0.5 and 1.5 fall beyond both ends, while the pixel value 1 sits exactly on
        // the upper one.
        const Case cases[] = {
            {"histogram and markers", 258, 120, 100, 356, 0, 130, 228, 300, 200.5, false},
            {"with curve", 258, 120, 100, 356, 0, 130, 228, 300, -1, true},
            {"markers outside", 200, 90, 0, 1, 0, -0.5, 1.5, 0.5, 1, false},
            {"wide control", 3000, 64, 0, 65535, 0, 1000, 30000, 64000, 12000, true},
            {"empty histogram", 300, 80, 0, 10, -1, 2, 5, 8, 3, true},
        };
        for (const Case& c0 : cases) {
            Case c = c0;
            QWidget control;
            control.resize(c.width, c.height);
            CPinpointHistogramView view;
            // Attach returns the number of histogram columns, the control's width less 2, and the
            // counts below must have that many entries.
            QCOMPARE(view.Attach(&control), c.width - 2);
            std::vector<int> counts(std::size_t(c.width - 2));
            int peak = 0;
            for (std::size_t i = 0; i < counts.size(); ++i) {
                // A smooth hump with a quiet floor.
                const double u = (double(i) - counts.size() * 0.35) / (counts.size() * 0.12);
                // The hump peaks at 35 percent of the width. With 256 columns that is near column
                // 90, whose count is 904; column 0 is far enough away to stay at the floor of 5.
                counts[i] = c.displayHeight < 0 ? 0 : int(5 + 900 * std::exp(-u * u));
                peak = std::max(peak, counts[i]);
            }
            // This has to follow the loop, which finds the peak. The script receives the adjusted
            // height, since c is a copy of the table's entry.
            c.displayHeight = c.displayHeight < 0 ? 0 : peak;
            view.Layout().SetRange(c.low, c.high);
            view.Layout().SetCounts(counts, c.displayHeight);
            std::vector<double> curve;
            if (c.curve)
                for (int k = 0; k < 4096; ++k) curve.push_back(std::pow(k / 4095.0, 0.45));
            view.SetToneCurve(curve);
            // With no image and the flag at 0, the view draws from the range and counts put into
            // its layout above.
            view.Draw(nullptr, 0, 0, nullptr, nullptr, 0, c.m1, c.m2, c.m3, c.pixel);
            const std::string problem = CheckAgainstModel(c, view, counts, curve);
            QVERIFY2(problem.empty(), (std::string(c.name) + ": " + problem).c_str());
        }
    }

    void recomputeWritesLabelsRedrawKeepsThem() {
        static auto manager = [] {
            auto cfg = CVmManagerConfiguration::DefaultConfiguration();
            cfg->vm_drive = std::filesystem::temp_directory_path().string();
            return CVmManager::Create(std::move(cfg));
        }();
        CZylImage image(manager, DataTypeReal32, 40, 30, 1, 1.0, 0.0, 1);
        // The values run from 1000 to at most 1499, well inside the range 900 to 1600 drawn below,
        // so no pixel is lost at the ends.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) image.SetPixelGrayRaw(x, y, float(1000 + (x * 7 + y * 13) % 500), 0);
        QWidget control;
        control.resize(202, 100);
        CPinpointHistogramView view;
        QCOMPARE(view.Attach(&control), 200);
        // Start values that no number label can equal, so the checks show that both labels were
        // written.
        std::string lo = "x", hi = "y";
        view.Draw(&image, 900.0, 1600.0, &lo, &hi, 1, 1000, 1200, 1400, -1);
        CFltPtrCtrl f;
        // The second argument is the width of one column, (1600 - 900) / 200 = 3.5.
        QCOMPARE(lo, f.Str(900.0, 700.0 / 200));
        QCOMPARE(hi, f.Str(1600.0, 700.0 / 200));
        QVERIFY(view.Layout().DisplayHeight() > 0);
        long total = 0;
        for (int v : view.Layout().Counts()) total += v;
        // Each of the 1200 pixels must be counted once, in one column or another.
        QCOMPARE(total, 40L * 30L);
        // A deep copy, so that the next drawing cannot change the picture kept for comparison.
        const QImage first = view.MemoryImage().copy();
        // A redraw keeps the stored range and counts and leaves the labels.
        lo = "keep", hi = "keep";
        // The flag is 0 here, and the range 0 to 1 is deliberately wrong: had it been used, the
        // picture would differ from the first one.
        view.Draw(&image, 0.0, 1.0, &lo, &hi, 0, 1000, 1200, 1400, -1);
        QCOMPARE(lo, std::string("keep"));
        QCOMPARE(hi, std::string("keep"));
        QVERIFY(view.MemoryImage() == first);
        // Its own curve given back changes nothing.
        view.SetToneCurve({0.0, 0.5, 1.0});
        view.SetToneCurve(view.ToneCurve());
        QCOMPARE(view.ToneCurve(), (std::vector<double>{0.0, 0.5, 1.0}));
        // Without a control nothing is drawn.
        CPinpointHistogramView bare;
        // Even with the flag asking for a recomputation, the picture stays null.
        bare.Draw(&image, 0, 1, &lo, &hi, 1, 0, 0, 0, -1);
        QVERIFY(bare.MemoryImage().isNull());
    }
};

int main(int argc, char** argv) {
    return lumivex::test::RunQtTests<QtPinpointViewTests>(argc, argv, "qord01-qt-pinpoint-view");
}
#include "test_qt_pinpoint_view.moc"
