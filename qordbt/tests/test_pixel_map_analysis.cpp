// The pixel-mapping analysis against numpy on frames whose height is not a
// multiple of the band, its analysis file in another locale and on hostile
// input, the map file, and the graph layout's picking against a numpy model.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "WriteFailures.h"
#include "qordbt/BatchText.h"
#include "qordbt/PixelMapAnalysis.h"
#include "qordbt/PixelSeries.h"
#include "qordbt/ScatterLayout.h"

#include "qorimg/ZylImage.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace lumivex::bt;
using Outcome = PixelMapAnalysis::Outcome;

// Shared by the images read here and by the map made from them; built on first use and kept for
// the whole process.
std::shared_ptr<CVmManager> Manager() {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    return manager;
}

constexpr const char* kOracle = LUMIVEX_SOURCE_DIR "/qordbt/tests/pixel_map_oracle.py";
// 450 rows make three bands with the last one short, and 13 * 450 = 5850 records per analysis. The
// record of pixel (x, y) has the index y * kW + x.
constexpr int kW = 13, kH = 450, kFrames = 5;

// Gives null when the file cannot be read, which is how the tests hand the analysis a missing
// frame.
std::shared_ptr<CZylImage> Read(const std::string& path) {
    auto image = std::make_shared<CZylImage>();
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    int autoLevel = 0;
    if (CZylImageIO::ReadFile(Manager(), image.get(), path, &param, DataTypeReal32, &autoLevel, 0, 0) != 1)
        return nullptr;
    return image;
}

// Binary mode keeps the CR characters, which the line-end counts and whole-text comparisons depend
// on.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary as well, so the line ends and null bytes of a test text reach the file unaltered. The
// temporary stream is closed at the end of the statement, before the file is read back.
void WriteAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The frames are made once for the suite and only read by the tests. The tests share that folder,
// so each one writes its results under names of its own.
class PixelMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("pixmap"));
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, kOracle, "frames", dir_->string(),
                                                std::to_string(kFrames), std::to_string(kW), std::to_string(kH)});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    static std::string P(const std::string& name) { return (*dir_ / name).string(); }
    // Two digits with a leading zero: frame 3 is f03.fts.
    static std::string Frame(int m) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.fts", m);
        return P(name);
    }
    // The frames as the dialog's target list gives them: read each time.
    static PixelMapAnalysis::FrameReader Files(std::vector<std::string> paths) {
        // The list is captured by value because the reader is called after the argument is gone. A
        // row must be below the length of the list; there is no range check.
        return [paths](int row) { return Read(paths[std::size_t(row)]); };
    }
    static std::vector<std::string> Frames(int n) {
        std::vector<std::string> paths;
        for (int m = 0; m < n; ++m) paths.push_back(Frame(m));
        return paths;
    }
    // The five statistics of every record as float32, for the oracle.
    static std::string Dump(const std::vector<PixelAnalysisRecord>& records, const std::string& name) {
        // Each record becomes 20 bytes in the byte order of the machine: median, deviation, mean,
        // minimum, maximum. The script depends on this order. The defect mark is not written. The
        // stream closes on return, so the file is complete before the child process opens it.
        std::ofstream out(P(name), std::ios::binary);
        for (const auto& r : records)
            for (float v : {r.median, r.deviation, r.mean, r.minimum, r.maximum})
                out.write(reinterpret_cast<const char*>(&v), sizeof v);
        return P(name);
    }
    static inline fs::path* dir_ = nullptr;
};

// The number of bands held per pass trades memory for repeated reading and must not change any
// statistic, so the three settings are checked against the same reference.
TEST_F(PixelMap, StatisticsOfEveryBandMatchNumpy) {
    // One band per pass (the frames read for every band), two, and all.
    for (int bands : {1, 2, 0}) {
        PixelMapAnalysis a;
        a.SetBandsPerPass(bands);
        int pumps = 0, reads = 0;
        a.SetEventPump([&] { ++pumps; });
        const auto files = Files(Frames(kFrames));
        // The comma operator counts the call before the frame is read.
        ASSERT_EQ(a.Analyse(kFrames, [&](int row) { return ++reads, files(row); }), Outcome::Done);
        // One read comes on top of the passes, and each pass reads all five frames. Three bands
        // take three passes one at a time, two passes in pairs and one pass together: 16, 11 and 6
        // reads.
        EXPECT_EQ(reads, 1 + kFrames * (bands == 1 ? 3 : bands == 2 ? 2 : 1)) << bands;
        EXPECT_EQ(a.Width(), kW);
        EXPECT_EQ(a.Height(), kH);
        ASSERT_EQ(a.Records().size(), std::size_t(kW * kH));
        EXPECT_GE(pumps, 3);  // before each of the three bands
        EXPECT_EQ(a.DefectCount(), 0);
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, kOracle, "stats", dir_->string(), std::to_string(kFrames), Dump(a.Records(), "rec.bin")});
        EXPECT_EQ(r.exit_code, 0) << bands << ": " << r.out;
    }
}

TEST_F(PixelMap, OneAndTwoFramesAndRefusedFrames) {
    PixelMapAnalysis one;
    ASSERT_EQ(one.Analyse(1, Files({Frame(0)})), Outcome::Done);
    const auto frame = Read(Frame(0));
    // The first pixel, one inside the first row and the last of the frame: index 5849 is x = 12, y
    // = 449.
    for (int i : {0, 7, kW * kH - 1}) {
        const auto& r = one.Records()[std::size_t(i)];
        // With a single frame the median, minimum and maximum are all the sample itself, and the
        // deviation is exactly 0 rather than the result of a division by zero.
        const float v = frame->GetPixelGrayRaw(i % kW, i / kW, 0);
        EXPECT_EQ(r.median, v);
        EXPECT_EQ(r.minimum, v);
        EXPECT_EQ(r.maximum, v);
        EXPECT_EQ(r.deviation, 0.0f);
    }
    // Given in descending order, so the result does not come from input that happens to be sorted.
    // With an even count the median is not averaged: 7 and 3 give 7, not 5.
    float two[] = {7.0f, 3.0f};
    EXPECT_EQ(PixelStatistics(two, 2).median, 7.0f);  // the upper middle

    dcmtest::Prompter prompter;
    PixelMapAnalysis odd;
    // The frame of another size comes second, since the first one sets the size the others must
    // have.
    EXPECT_EQ(odd.Analyse(2, Files({Frame(0), P("odd.fts")})), Outcome::SizeDiffers);
    ASSERT_EQ(prompter.texts.size(), 1u);
    EXPECT_EQ(prompter.texts[0], "サイズの異なる画像が含まれます。処理を中止します。");
    EXPECT_EQ(odd.Analyse(2, Files({Frame(0), P("missing.fts")})), Outcome::NoImage);
    // With a count of 0 the reader is not needed, so its empty list is never indexed.
    EXPECT_EQ(odd.Analyse(0, Files({})), Outcome::NoFrames);

    // An abort requested through the pump stops at the next check.
    PixelMapAnalysis aborted;
    // Set by hand so that the last check can show that the analysis itself takes the processing
    // state back when it is aborted.
    aborted.SetProcessing(true);
    aborted.SetEventPump([&] { aborted.RequestAbort(); });
    EXPECT_EQ(aborted.Analyse(kFrames, Files(Frames(kFrames))), Outcome::Aborted);
    EXPECT_FALSE(aborted.IsProcessing());
}

TEST_F(PixelMap, AnalysisFileRoundTripInAnyLocale) {
    PixelMapAnalysis a;
    ASSERT_EQ(a.Analyse(kFrames, Files(Frames(kFrames))), Outcome::Done);
    // The pixels (3, 5) and (10, 201), marked so that the defect column has something to carry
    // through the file.
    for (int i : {5 * kW + 3, 201 * kW + 10}) a.Records()[std::size_t(i)].defect = 1;
    const std::vector<std::string> files = Frames(kFrames);
    const std::string csv = P("analysis.csv");
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because the next setlocale call may overwrite the text the returned pointer refers
    // to.
    const std::string saved = old ? old : "C";
    // German writes a decimal comma, which would split each value of a comma-separated line in
    // two. The test needs this locale to be installed.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const Outcome written = a.WriteCsv(csv, files);
    // Restored before the outcome is asserted, so that a failed save does not leave the German
    // locale to later tests.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(written, Outcome::Done);

    const std::string text = ReadAll(csv);
    EXPECT_EQ(text.rfind("# file = " + files[0] + "\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n# x, y, min, max, mean, median, variance\r\n0,0,"), std::string::npos);
    EXPECT_EQ(text.find(',', text.find("\r\n0,0,") + 5), text.find("\r\n0,0,") + 5);  // no decimal comma
    // Five file lines, one column header and 5850 records make 5856 lines. The same number of CR
    // characters shows that none of them ends in a bare LF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kFrames + 1 + kW * kH);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), kFrames + 1 + kW * kH);
    EXPECT_NE(text.find("\r\n3,5,"), std::string::npos);

    PixelMapAnalysis b;
    std::vector<std::string> listed;
    std::string row0;
    // The callback is asked for the size of a listed frame, against which the records are then
    // checked. Here it reads the frame and reports failure if it cannot.
    ASSERT_EQ(b.ReadCsv(csv, listed,
                        [&](const std::string& path, int& w, int& h) {
                            row0 = path;
                            auto image = Read(path);
                            if (!image) return false;
                            w = image->GetWidth(), h = image->GetHeight();
                            return true;
                        }),
              Outcome::Done);
    EXPECT_EQ(row0, files.back());  // the last file line becomes row 0
    // The whole list comes back in reverse of the order it was written in, so a caller must not
    // match rows to the old list by index.
    EXPECT_EQ(listed, std::vector<std::string>(files.rbegin(), files.rend()));
    ASSERT_EQ(b.Records().size(), a.Records().size());
    EXPECT_EQ(b.DefectCount(), 2);
    for (std::size_t i = 0; i < a.Records().size(); ++i) {
        const auto &x = a.Records()[i], &y = b.Records()[i];
        // The file holds rounded decimals, so the values return only approximately. A value kept
        // to one decimal can be off by 0.05 and one kept to two by 0.005; the bounds lie just
        // above that. The defect mark has to be exact.
        ASSERT_NEAR(x.minimum, y.minimum, 0.051) << i;
        ASSERT_NEAR(x.maximum, y.maximum, 0.051) << i;
        ASSERT_NEAR(x.mean, y.mean, 0.0051) << i;
        ASSERT_NEAR(x.median, y.median, 0.051) << i;
        ASSERT_NEAR(x.deviation, y.deviation, 0.00051) << i;
        ASSERT_EQ(x.defect, y.defect) << i;
    }

    // An aborted save leaves no file behind.
    PixelMapAnalysis c;
    ASSERT_EQ(c.Analyse(1, Files({Frame(0)})), Outcome::Done);
    c.SetEventPump([&] { c.RequestAbort(); });
    EXPECT_EQ(c.WriteCsv(P("aborted.csv"), {Frame(0)}), Outcome::Aborted);
    EXPECT_FALSE(fs::exists(P("aborted.csv")));
    // A folder that does not exist is not created; the save reports that it cannot open the file.
    EXPECT_EQ(c.WriteCsv(P("nofolder/x.csv"), {Frame(0)}), Outcome::CannotOpen);
}

// A save that cannot be completed, aborted or with no room for the file,
// leaves an earlier analysis of that name as it was and nothing beside it;
// the failure gives the file front's code and the system's error.
TEST_F(PixelMap, ASaveThatCannotBeCompletedKeepsTheEarlierFile) {
    PixelMapAnalysis a;
    ASSERT_EQ(a.Analyse(kFrames, Files(Frames(kFrames))), Outcome::Done);
    const fs::path folder = fs::path(P("kept"));
    fs::create_directories(folder);
    const fs::path csv = folder / "analysis.csv";
    const std::string earlier = "# an earlier analysis\r\n";
    std::ofstream(csv, std::ios::binary) << earlier;
    // Checks the folder as well as the content: a partly written file left under another name
    // would appear as a second entry.
    const auto unchanged = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        return ReadAll(csv.string()) == earlier && names == std::vector<std::string>{"analysis.csv"};
    };
    a.SetEventPump([&] { a.RequestAbort(); });
    EXPECT_EQ(a.WriteCsv(csv.string(), {Frame(0)}), Outcome::Aborted);
    EXPECT_TRUE(unchanged()) << "aborted";
    // Both steps are needed before the second save: the pump would ask for an abort again, and the
    // earlier request has to be cleared.
    a.SetEventPump({});
    a.ClearAbort();
    // The size limit applies to a whole process, so it is set in a child and the test process can
    // go on writing files. The child reports through its return value and stderr.
    const auto outcome = lumivex::test::RunInChild([&] {
        // The limit is the length of the earlier text, 23 bytes, which the new analysis exceeds.
        if (!lumivex::test::CapFileSize(earlier.size())) return lumivex::test::kConditionUnavailable;
        const Outcome written = a.WriteCsv(csv.string(), {Frame(0)});
        // EFBIG is the system's error for a write beyond the file size limit.
        if (written != Outcome::CannotOpen || a.LastWriteCode() != 5 || a.LastWriteError() != EFBIG) {
            std::fprintf(stderr, "capped: outcome %d, code %d, error %d\n", int(written), a.LastWriteCode(),
                         a.LastWriteError());
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(outcome, lumivex::test::ChildOutcome::Passed);
    EXPECT_TRUE(unchanged()) << "capped";
}

// A file that does not fit the listed frame is refused with a message, and
// the analysis keeps what it held.
TEST_F(PixelMap, HostileAnalysisFilesAreRefused) {
    const std::string file = "# file = " + Frame(0) + "\r\n";
    const std::string head = file + "# x, y, min, max, mean, median, variance\r\n";
    // A complete set of 5850 valid records, all with defect 0. Most of the cases below spoil it in
    // one place, so that a refusal can be traced to that one fault.
    std::string good;
    for (int i = 0; i < kW * kH; ++i)
        good += std::to_string(i % kW) + "," + std::to_string(i / kW) + ",1.0,2.0,1.50,1.5,0.5000,0\r\n";
    const std::string second = "1,0,1.0,2.0,1.50,1.5,0.5000,0\r\n";
    // Cutting here drops the record of pixel (0, 0), which a case then replaces with its own line
    // or leaves out.
    const std::size_t firstEnd = good.find('\n') + 1;
    // A valid record has eight fields; with decimal commas the same record falls into thirteen.
    // The binary text is given with its length because it starts with a null byte, which would
    // otherwise end it at once.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"short line", head + "0,0,1.0,2.0,1.50,1.5,0.5000\r\n" + good.substr(firstEnd)},
        {"long line", head + "0,0,1.0,2.0,1.50,1.5,0.5000,0,9\r\n" + good.substr(firstEnd)},
        {"not a number", head + "0,0,1.0,x,1.50,1.5,0.5000,0\r\n" + good.substr(firstEnd)},
        {"decimal comma", head + "0,0,1,0,2,0,1,50,1,5,0,5000,0\r\n" + good.substr(firstEnd)},
        {"a record short", head + good.substr(firstEnd)},
        {"a record more", head + good + second},
        {"position out of order", head + second + good.substr(firstEnd)},
        {"no column header", file + good},
        {"no file line", std::string("# x, y, min, max, mean, median, variance\r\n") + good},
        {"nothing", ""},
        {"binary", std::string("\0\xff,,\n#\n,", 8)},
    };
    PixelMapAnalysis a;
    ASSERT_EQ(a.Analyse(1, Files({Frame(0)})), Outcome::Done);
    // The mark tells the held analysis from the files, whose records all have defect 0: if any of
    // them were taken over, the count would drop from 1.
    a.Records()[0].defect = 1;
    const auto sizeOf = [](const std::string& path, int& w, int& h) {
        auto image = Read(path);
        if (!image) return false;
        w = image->GetWidth(), h = image->GetHeight();
        return true;
    };
    for (const auto& c : cases) {
        WriteAll(P("hostile.csv"), c.text);
        // Starts with an entry of its own, so the test sees whether a refused file clears or
        // extends the caller's list.
        std::vector<std::string> listed{"kept"};
        dcmtest::Prompter prompter;
        EXPECT_NE(a.ReadCsv(P("hostile.csv"), listed, sizeOf), Outcome::Done) << c.what;
        EXPECT_EQ(listed, std::vector<std::string>{"kept"}) << c.what;
        EXPECT_EQ(a.Records().size(), std::size_t(kW * kH)) << c.what;
        EXPECT_EQ(a.DefectCount(), 1) << c.what;
        // The message is required only for texts that begin with a file line; for the others the
        // refusal alone is checked.
        if (c.text.find("# file") == 0) EXPECT_EQ(prompter.texts.size(), 1u) << c.what;
    }
    // The same lines with plain LF ends and spaces read.
    std::string lf = head + good;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    WriteAll(P("lf.csv"), lf);
    std::vector<std::string> listed;
    EXPECT_EQ(a.ReadCsv(P("lf.csv"), listed, sizeOf), Outcome::Done);
    // The mark set above is gone, so a file that is accepted does replace the held records.
    EXPECT_EQ(a.DefectCount(), 0);
    EXPECT_EQ(a.Records()[5].median, 1.5f);
}

TEST_F(PixelMap, MapHoldsTheCheckedPixelsOnOnePlane) {
    PixelMapAnalysis a;
    ASSERT_EQ(a.Analyse(kFrames, Files(Frames(kFrames))), Outcome::Done);
    // The pixels (3, 5), (10, 201) and (0, 449), the last at the start of the bottom row.
    const std::vector<int> checked{5 * kW + 3, 201 * kW + 10, 449 * kW};
    for (int i : checked) a.Records()[std::size_t(i)].defect = 1;
    auto row0 = Read(Frame(0));
    std::vector<PixelMapAnalysis::Source> sources;
    // No image is passed with the source, only its path.
    for (const auto& f : Frames(kFrames)) sources.push_back({nullptr, f});
    auto map = a.MakeMap(Manager(), *row0, sources);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetPlanes(), 1);
    EXPECT_EQ(map->GetLevelMax(0), 255.0);
    ASSERT_EQ(CZylImageIO::WriteImageFile(map.get(), P("map.fts"), 0), 1);
    std::vector<std::string> args{LUMIVEX_PYTHON, kOracle, "map", P("map.fts"), std::to_string(kW), std::to_string(kH)};
    // The script gets the record indices and works out the expected map from them and the size.
    for (int i : checked) args.push_back(std::to_string(i));
    const auto r = lumivex::test::RunChild(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;

    // The nine characters replaced are the ones Windows does not allow in file names, so the
    // camera text can become part of one.
    EXPECT_EQ(PixelMapAnalysis::CameraText("A\\B/C:D*E?F\"G<H>I|J"), "A_B_C_D_E_F_G_H_I_J");
    EXPECT_EQ(PixelMapAnalysis::CountText(3, 1000000), "3/1000000 (0.0003%)");
    const std::string name = PixelMapAnalysis::DefaultName("PixelMap", "EOS", 0, "fts");
    // Time 0 falls on 1 January 1970 or on 31 December 1969, depending on the local time zone.
    // Only the length and the leading 19 are the same in both.
    EXPECT_EQ(name.size(), std::string("PixelMap_EOS_19700101.fts").size());
    EXPECT_EQ(name.rfind("PixelMap_EOS_19", 0), 0u);
}

TEST_F(PixelMap, GraphPickingMatchesANumpyModel) {
    PixelMapAnalysis a;
    ASSERT_EQ(a.Analyse(kFrames, Files(Frames(kFrames))), Outcome::Done);
    // Written before any point is placed: the script gets the statistics alone and has to find the
    // positions by itself.
    const std::string records = Dump(a.Records(), "graph.bin");
    const int w = 400, h = 300;
    for (int log : {0, 1})
        for (const auto& [scale, scaleText] : {std::pair<double, const char*>{1.0, "1"}, {2.5, "2.5"}}) {
            // Measure takes the axis ranges from the records and must come before PlaceAll, which
            // writes graphX and graphY into them. Each pass overwrites the positions of the one
            // before, so the corners below are read only after placing.
            ScatterLayout layout(w, h);
            layout.Measure(a.Records(), log != 0);
            EXPECT_EQ(layout.LogHorizontal(), log != 0);
            (void)layout.PlaceAll(a.Records(), scale);
            // Whole areas, and boxes whose corners sit on points of the
            // cloud, so that every edge cuts through it.
            const auto& p = a.Records()[7];
            const auto& q = a.Records()[300];
            // Five rectangles of four numbers each. The second runs from lower right to upper
            // left, like a box dragged backwards, so the picking has to accept corners in either
            // order.
            std::vector<int> corners{0,        0,        w - 1,    h - 1,    300,      200,     60,
                                     40,       p.graphX, p.graphY, w - 1,    h - 1,    0,       0,
                                     p.graphX, p.graphY, q.graphX, q.graphY, p.graphX, p.graphY};
            std::vector<std::string> args{
                LUMIVEX_PYTHON,      kOracle, "picks", std::to_string(w), std::to_string(h), scaleText,
                std::to_string(log), records};
            for (int c : corners) args.push_back(std::to_string(c));
            const auto r = lumivex::test::RunChild(args);
            ASSERT_EQ(r.exit_code, 0) << r.out;
            std::istringstream lines(r.out);
            std::string line;
            // The script prints one line per rectangle with the picked indices separated by
            // spaces. A rectangle without points gives an empty line, which still has to be read
            // to keep the two sides in step.
            for (std::size_t k = 0; k < corners.size() / 4; ++k) {
                ASSERT_TRUE(std::getline(lines, line));
                const int* c = corners.data() + 4 * k;
                std::string got;
                for (int i : ScatterLayout::Pick(a.Records(), c[0], c[1], c[2], c[3]))
                    got += (got.empty() ? "" : " ") + std::to_string(i);
                EXPECT_EQ(got, line) << "log " << log << " scale " << scale << " rectangle " << k;
            }
        }
    // The planted hot pixels lie apart from the cloud: a box over the high
    // medians holds them alone.
    ScatterLayout layout(w, h);
    layout.Measure(a.Records(), true);
    (void)layout.PlaceAll(a.Records(), 1.0);
    int x = 0, y = 0;
    // The marked pixel (3, 5) is one of the planted ones; its place gives the left edge of the
    // box, two pixels of slack included.
    ASSERT_TRUE(layout.Place(a.Records()[5 * kW + 3], 1.0, x, y));
    EXPECT_EQ(x, w - 5);  // on the axis end, inside the control
    EXPECT_EQ(ScatterLayout::Pick(a.Records(), x - 2, 0, w - 1, h - 1),
              (std::vector<int>{5 * kW + 3, 201 * kW + 10, 449 * kW}));
}

TEST(ScatterLayoutTest, GuardedScalesAndSkippedPoints) {
    const int w = 200, h = 100;
    ScatterLayout layout(w, h);
    // An ordinary point, one without deviation, one whose median is not a number and one with a
    // negative median.
    std::vector<PixelAnalysisRecord> records(4);
    records[0].median = 0.5f, records[0].deviation = 0.25f;
    records[1].median = 1.0f, records[1].deviation = 0.0f;
    records[2].median = std::nanf(""), records[2].deviation = 0.1f;
    records[3].median = -0.5f, records[3].deviation = 0.5f;
    // The logarithm is only a request here; the ranges of the data decide whether an axis uses it.
    layout.Measure(records, true);
    // Medians and deviations up to 1: both axes drawn linear.
    EXPECT_FALSE(layout.LogHorizontal());
    EXPECT_FALSE(layout.LogVertical());
    // The NaN of record 2 does not spoil the maximum.
    EXPECT_EQ(layout.MedianMax(), 1.0);
    (void)layout.PlaceAll(records, 1.0);
    EXPECT_EQ(records[1].graphX, layout.GetGraphX(1.0, 1.0));
    EXPECT_EQ(records[1].graphY, h - 55);  // a deviation of 0
    // The plot is 200 - 70 = 130 wide and starts at 65. A median of 0.5 out of 1 gives 65 + 65 =
    // 130.
    EXPECT_EQ(records[0].graphX, int(std::trunc((w - 70) * 0.5)) + 65);
    // The plot is 100 - 65 = 35 high and starts at 10. A deviation of 0.25 out of 0.5 gives 17.5,
    // cut to 17, so y is 27.
    EXPECT_EQ(records[0].graphY, int(std::trunc((h - 65) * 0.5)) + 10);
    EXPECT_EQ(records[2].graphX, ScatterLayout::kNoPosition);  // not finite: not drawn
    // Even a box this large leaves out the record without a position. The negative median is kept,
    // because a linear axis can place it.
    EXPECT_EQ(ScatterLayout::Pick(records, -1000000, -1000000, 1000000, 1000000), (std::vector<int>{0, 1, 3}));
    for (const auto& t : layout.VerticalTicks()) EXPECT_TRUE(std::isfinite(double(t.at)));
    EXPECT_EQ(layout.HorizontalTicks(1.0).size(), 1u);

    // A logarithmic horizontal axis: a negative median has no position.
    records[1].median = 1000.0f;
    layout.Measure(records, true);
    EXPECT_TRUE(layout.LogHorizontal());
    int x = 0, y = 0;
    EXPECT_FALSE(layout.Place(records[3], 1.0, x, y));
    // 1, 10, 100 and 1000, the largest median's tick on the axis end.
    const auto ticks = layout.HorizontalTicks(1.0);
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_EQ(ticks[3].label, "1000");
    EXPECT_EQ(ticks[3].at, w - 5);
    // 100 lies two of three decades along: 130 * 2 / 3 is 86.67, cut to 86, so the tick stands at
    // 151.
    EXPECT_EQ(ticks[2].at, int(std::trunc((w - 70) * 2.0 / 3.0)) + 65);
}

TEST(PixelCheckTest, SeriesRangeTextsAndGrid) {
    PixelSeriesModel model;
    // The five values are minimum, maximum, mean, median and deviation, followed by the check
    // mark.
    model.AddPixel(7, 7, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    model.AddPixel(8, 8, 0, 100.0f, 100.0f, 100.0f, 100.0f, 0.0f, 1);
    model.AddPixel(9, 9, 0, 96.7f, 3012.4f, 1000.25f, 120.04f, 3.96f, 1);
    EXPECT_EQ(model.CheckedCount(), 2);
    EXPECT_EQ(PixelSeriesModel::CountText(model.CheckedCount(), 3), "2 / 3");
    EXPECT_EQ(PixelSeriesModel::ItemText(model.Rows()[2]), "9, 0");
    // Minimum and maximum are cut to whole numbers, so 96.7 shows as 96. The others are rounded to
    // one decimal: 3.96 becomes 4.0.
    EXPECT_EQ(PixelSeriesModel::StatisticsText(model.Rows()[2]),
              "最小:96  最大:3012  平均:1000.2 中央値:120.0 標準偏差:4.0");

    // A pixel that is 0 in all frames has no range to scale by, so a fixed one from -10 to 10 is
    // used.
    const SeriesLayout zero(model.Rows()[0], 200, 100);
    EXPECT_EQ(zero.Low(), -10.0);
    EXPECT_EQ(zero.High(), 10.0);
    // Equal minimum and maximum are spread by a factor of 1.05 to either side: 100 / 1.05 = 95.238
    // and 100 * 1.05 = 105.
    const SeriesLayout flat(model.Rows()[1], 200, 100);
    EXPECT_NEAR(flat.Low(), 95.238, 1e-3);
    EXPECT_NEAR(flat.High(), 105.0, 1e-9);
    SeriesLayout wide(model.Rows()[2], 200, 100);
    // A left margin of 40 leaves 160 of the width of 200, so five frames stand 40 apart and the
    // last one touches the right edge. Margins of 10 above and below put the values between 90 and
    // 10, with the high end on top.
    wide.SetMargins(40, 10, 10);
    EXPECT_EQ(wide.GetSeriesX(0, 5), 40);
    EXPECT_EQ(wide.GetSeriesX(4, 5), 200);
    EXPECT_EQ(wide.GetSeriesX(1, 5), 40 + 40);
    EXPECT_EQ(wide.GetSeriesX(0, 1), 40);  // one frame: at the left margin
    EXPECT_EQ(wide.GetSeriesY(wide.High()), 10);
    EXPECT_EQ(wide.GetSeriesY(wide.Low()), 90);
    // The lines start at the low end and not at a round number: 96.7, 1096.7 and 2096.7. The next,
    // 3096.7, would lie above the maximum.
    const auto grid = wide.GridValues();  // range 2915.7: every 1000
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_NEAR(grid[2], 96.7 + 2000, 1e-3);
    // The line at 10 would fall on the high end itself and is left out.
    EXPECT_EQ(zero.GridValues(), (std::vector<double>{-10.0, 0.0}));  // range 20: every 10
}

TEST(PixelCheckTest, RubberBandFollowsTheMouseInsideTheControl) {
    RubberBand band;
    // Valid positions run from 0 to 99 across and from 0 to 49 down.
    band.SetSize(100, 50);
    band.Press(10, 20);
    EXPECT_TRUE(band.HasSelection() && band.Dragging());
    band.Release();
    EXPECT_TRUE(band.HasSelection());  // a click selects one point
    EXPECT_EQ(band.EndX(), 10);
    EXPECT_EQ(band.EndY(), 20);
    EXPECT_FALSE(band.Move(30, 30));  // no drag after the release
    band.Press(10, 20);
    // A drag that leaves the control goes on, with its end held at the nearest edge: 500 becomes
    // 99 and -7 becomes 0.
    EXPECT_TRUE(band.Move(500, -7));
    EXPECT_EQ(band.EndX(), 99);
    EXPECT_EQ(band.EndY(), 0);
    band.Release();
    // Position 100 is the first one outside. A press there also drops the selection made before.
    band.Press(100, 10);  // outside: no selection
    EXPECT_FALSE(band.HasSelection());
}

}  // namespace
