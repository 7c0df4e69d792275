// The movie dialog's model (crop box, range, texts, titles, the
// evaluation-limit selection against numpy) and the automatic stacking of
// a range: SER movies of a star moving by whole pixels, stacked against
// numpy's sum of the frames moved back, with the history read by Python;
// the focus values of the frame pass against a numpy model of the box
// around each frame's centroid.
#include "qormov/Movie.h"
#include "qormov/MovieComposit.h"
#include "qormov/MovieCtrl.h"
#include "qormov/MovieDialogModel.h"

#include "qorcim/FITSHistoryParser.h"
#include "qorcim/Header.h"
#include "qorcim/Progress.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/VmImage.h"
#include "qorfts/Fits.h"
#include "qorcst/Services.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Puts the four edges in one string, so a failed comparison prints the whole rectangle instead of
// a single edge.
std::string Rect(const SerRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Checks the box in frame coordinates first, then its mapping to and from a picture drawn at
// another size and position.
TEST(CropBox, SizesCentresAndDisplayMapping) {
    struct Case {
        int mode, cx, cy;
        const char* frame;
    };
    // A 300 × 200 frame: boxes of 200 × 132, 150 × 100, 100 × 66, 75 × 50,
    // moved inside the frame when the centre is near an edge.
    const Case cases[] = {
        {-1, 10, 10, "0,0,300,200"},      {0, 150, 100, "50,34,250,166"},  {1, 150, 100, "75,50,225,150"},
        {2, 150, 100, "100,67,200,133"},  {3, 150, 100, "113,75,188,125"}, {1, 0, 0, "0,0,150,100"},
        {1, 299, 199, "150,100,300,200"}, {3, 500, -40, "225,0,300,50"},
    };
    CropBox box;
    box.SetFrameSize(300, 200);
    // The heights are not plainly rounded: two thirds of 200 is 133.3 and gives 132, one third is
    // 66.7 and gives 66.
    EXPECT_EQ(box.ModeTexts(),
              (std::vector<std::string>{"2/3 (200x132)", "1/2 (150x100)", "1/3 (100x66)", "1/4 (75x50)"}));
    for (const Case& c : cases) {
        box.SetSizeMode(c.mode);
        box.SetCenter(c.cx, c.cy);
        // Mode -1 is the whole frame wherever the centre lies. Mode 3 at (150, 100) starts at 150
        // - 37 = 113 and ends at 113 + 75 = 188. A centre outside the frame, such as (500, -40),
        // moves the box to the edge without shrinking it: 225 to 300 and 0 to 50.
        EXPECT_EQ(Rect(box.FrameRect()), c.frame) << c.mode << " " << c.cx << "," << c.cy;
    }
    // Drawn at half size with an offset: the box halves and shifts.
    box.SetSizeMode(1);
    box.SetCenter(150, 100);
    const SerRect fit{10, 20, 160, 120};
    // The fit is 150 wide for a frame of 300, so the scale is 0.5. The left edge is 10 + 75 / 2 =
    // 47.5 and the right one 10 + 225 / 2 = 122.5, both rounded up; top and bottom are exactly 20
    // + 25 and 20 + 75.
    EXPECT_EQ(Rect(box.DisplayRect(fit)), "48,45,123,95");
    int fx = 0, fy = 0;
    // Display column 85 is 75 pixels into the fit and covers frame columns 150 and 151. The
    // expected 151 agrees with scaling the middle of the pixel, 75.5 * 2; the row goes the same
    // way, 50.5 * 2 = 101.
    ASSERT_TRUE(box.DisplayToFrame(fit, 85, 70, &fx, &fy));
    EXPECT_EQ(fx, 151);
    EXPECT_EQ(fy, 101);
    EXPECT_FALSE(box.DisplayToFrame(fit, 9, 70, &fx, &fy));
    // The right edge of the fit is exclusive: 160 is already outside, as 9 is on the left, where
    // the fit starts at 10.
    EXPECT_FALSE(box.DisplayToFrame(fit, 160, 70, &fx, &fy));
}

// Follows one model through a chain of range edits, where each step depends on the start, end and
// current frame left by the one before.
TEST(MovieDialogModel, RangeTextsAndEnables) {
    MovieDialogModel m;
    // 3725.5 seconds are 1 hour, 2 minutes and 5.5 seconds, which gives the total text below.
    m.Open(250, 3725.5, true);
    EXPECT_EQ(m.FrameText(), "1 / 250");
    EXPECT_EQ(m.TotalText(), "01:02:05.50");
    EXPECT_EQ(m.TimeText(61.25), "00:01:01.25 / 01:02:05.50");
    // A negative time is shown as zero and not with a sign.
    EXPECT_EQ(m.TimeText(-2.0), "00:00:00.00 / 01:02:05.50");
    // After Open the range is the whole movie.
    EXPECT_EQ(m.RangeCount(), 250);
    m.SetCurrent(40);
    EXPECT_TRUE(m.SetEndHere());
    m.SetCurrent(60);
    // With the end at 40, a start at 60 would turn the range round. The call returns false and
    // keeps the old start, and the matching button is disabled for the same reason.
    EXPECT_FALSE(m.SetStartHere());  // past the end
    EXPECT_FALSE(m.Enables(false, true, false, false).setStart);
    m.SetCurrent(30);
    EXPECT_TRUE(m.SetStartHere());
    // Both ends count: 30 to 40 is 40 - 30 + 1 = 11 frames.
    EXPECT_EQ(m.RangeCount(), 11);
    m.SetCurrent(20);
    EXPECT_FALSE(m.SetEndHere());  // before the start
    m.ClearRange();
    EXPECT_EQ(m.Start(), 1);
    EXPECT_EQ(m.End(), 250);
    // A current frame beyond the movie is held at the last frame.
    m.SetCurrent(999);
    EXPECT_EQ(m.Current(), 250);

    // Enables: a one-frame movie, playing, crop and limit switches.
    MovieDialogModel one;
    one.Open(1, 0, false);
    EXPECT_EQ(one.TimeText(0.5), "- / -");
    auto e = one.Enables(false, false, false, true);
    // A single frame leaves nowhere to step or play to, so these are off, while grabbing and
    // setting the range still work. The flags are joined with ||, so one that is wrongly on fails
    // the line.
    EXPECT_FALSE(e.first || e.prev || e.next || e.last || e.play || e.cropControls);
    EXPECT_TRUE(e.grab && e.manual && e.setStart && e.setEnd && e.limitControls && e.slider);
    // Even 10 % of one frame, 0.1 + 0.5 truncated to 0, is raised to 1, so each entry names one
    // frame.
    for (const std::string& entry : one.EvalLimitEntries()) EXPECT_NE(entry.find("[ 1 枚 ]"), std::string::npos);
    e = m.Enables(true, true, true, true);
    // With the four switches on, play is the one control checked here that stays enabled.
    EXPECT_TRUE(e.play);
    EXPECT_FALSE(e.grab || e.slider || e.close || e.cropControls || e.limitControls || e.first);

    MovieDialogModel five;
    five.Open(5, 1, true);
    const auto entries = five.EvalLimitEntries();
    ASSERT_EQ(entries.size(), 9u);
    // The counts follow trunc(5 * percent / 100 + 0.5): 10 % gives 0.5 + 0.5 = 1, 50 % gives 2.5 +
    // 0.5 = 3 and 90 % gives 4.5 + 0.5 = 5.
    EXPECT_EQ(entries[0], "10 % [ 1 枚 ]");
    EXPECT_EQ(entries[4], "50 % [ 3 枚 ]");
    EXPECT_EQ(entries[8], "90 % [ 5 枚 ]");
}

// The minus sign counts as a digit, so -7 takes 2, and zero takes 1.
TEST(MovieDialogModel, DigitsAndTitles) {
    struct Digits {
        int value, digits;
    };
    for (const Digits& d :
         {Digits{0, 1}, Digits{9, 1}, Digits{10, 2}, Digits{9999, 4}, Digits{10000, 5}, Digits{-7, 2}, Digits{-12, 3}})
        EXPECT_EQ(MovieDialogModel::GetDigits(d.value), d.digits) << d.value;
    // The name is cut at its first dot, so "2026" goes too. The frame number is padded to the
    // digits of the frame count: 1500 has four, hence 0007.
    EXPECT_EQ(MovieDialogModel::FrameTitle("/data/moon.2026.avi", 7, 1500, 3), "moon-0007-3.fts");
    EXPECT_EQ(MovieDialogModel::FrameTitle("jupiter.ser", 12, 12, 1), "jupiter-12-1.fts");
    EXPECT_EQ(MovieDialogModel::FrameTitle("/a.b/noext", 1, 5, 2), "-1-2.fts");
    // A stack title carries the limit in per cent where a frame title has the frame number.
    EXPECT_EQ(MovieDialogModel::StackTitle("/x/moon.avi", 100, 3), "moon-100%-3.fts");
}

TEST(MovieDialogModel, MemoryCheckBeforeCapture) {
    struct Case {
        std::uint64_t available;
        int w, h;
        std::int64_t fit;
    };
    // A frame needs 24 bytes per pixel. The first case has room for 7 frames of 100 × 50 plus 5
    // bytes, and the rest is dropped. A width of 0 must give 0 and not a division by zero. The
    // last case is 14,929,920,000 bytes, which needs 64-bit arithmetic throughout.
    for (const Case& c : {Case{24ull * 100 * 50 * 7 + 5, 100, 50, 7}, Case{1ull << 40, 0, 480, 0},
                          Case{1000, 640, 480, 0}, Case{24ull * 1920 * 1080 * 300, 1920, 1080, 300}})
        EXPECT_EQ(MovieDialogModel::FramesThatFit(c.available, c.w, c.h), c.fit) << c.w << "x" << c.h;
    // Needing exactly what fits is not short of memory: the text is empty.
    EXPECT_EQ(MovieDialogModel::MemoryShortText(7, 7), "");
    EXPECT_EQ(
        MovieDialogModel::MemoryShortText(10, 3),
        "10枚のフレームをキャプチャしようとしていますが、\n空きメモリ量から判断すると約3枚しかキャプチャできません。"
        "\n選択フレーム数を減らしてください。");
}

// The numpy model: the b = trunc(limit m / 100 + 0.5) (at least 1) best
// values, ties with the last of them kept.
TEST(MovieDialogModel, LimitSelectionAgainstNumpy) {
    // The lists are chosen for ties (four equal values, runs of 8 and 3), unsorted input and a
    // single element.
    const std::vector<std::vector<double>> lists = {
        {3, 1, 4, 1, 5}, {2, 2, 2, 2}, {9, 8, 8, 8, 7, 6, 5, 4, 3, 2, 1}, {0.5}, {1, 2, 3, 3, 3, 4, 4, 5, 6, 7}};
    std::ostringstream code;
    // The numbers become Python source. A locale with a decimal comma would turn 0.5 into two list
    // elements.
    code.imbue(std::locale::classic());
    code << "import numpy as np\nfor v in [";
    for (const auto& l : lists) {
        code << "[";
        for (double x : l) code << x << ",";
        code << "],";
    }
    // For 3, 1, 4, 1, 5 at 50 %, b = int(2.5 + 0.5) = 3. The sorted values 1, 1, 3, 4, 5 at index
    // 5 - 3 = 2 give the threshold 3, so the line printed is 10101. For four equal values b is 1
    // at 10 %, but the threshold 2 keeps all four.
    code << "]:\n for p in range(10, 101, 10):\n  a = np.array(v); m = len(a)\n"
            "  b = max(int(p * m / 100.0 + 0.5), 1)\n  t = np.sort(a)[m - min(m, b)]\n"
            "  print(''.join('1' if x >= t else '0' for x in a) if p < 100 else '1' * m)\n";
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", code.str()});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream lines(r.out);
    for (const auto& l : lists)
        for (int p = 10; p <= 100; p += 10) {
            std::string want;
            // Python printed one line per list and percentage, so these loops must run in the same
            // order: lists outside, 10 to 100 inside.
            lines >> want;
            std::string got;
            for (int u : MovieDialogModel::SelectByLimit(l, p)) got += char('0' + u);
            EXPECT_EQ(got, want) << p;
        }
}

// Shares one directory of generated movies among its tests, while each test gets its own image
// manager. The tests take the same path: open a movie, read a range into a CMovie, then Prepare
// and Run a CMovieComposit on both.
class MovieStacking : public ::testing::Test {
protected:
    // Python makes the movies and the expected sums once for the suite; a failure prints the
    // script's output.
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("moviestack"));
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_stack_movies.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    static void TearDownTestSuite() {
        // This frees the path object alone; nothing here removes the directory from the disk.
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // Answers each message with 1, so a test does not depend on a handler left by another one.
        lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    }
    void TearDown() override { lumivex::SetMessageHandler({}); }

    static std::string File(const char* name) { return (*dir_ / name).string(); }
    // Copies the raw bytes into floats, so the file must hold 32-bit floats in the byte order of
    // this machine. A tail shorter than four bytes is ignored.
    static std::vector<float> Floats(const char* name) {
        const std::string bytes = lumivex::test::ReadBytes(*dir_ / name);
        std::vector<float> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        return v;
    }
    // The settings go in before Open, which chooses the reader from them. Platform 3 takes the SER
    // reader and tries no other. A failed open is reported, but the control is still returned,
    // since a function with a return value cannot use ASSERT_EQ.
    std::unique_ptr<CMovieCtrl> Open(const char* name) {
        auto ctrl = std::make_unique<CMovieCtrl>(manager_);
        ctrl->m_strPath = File(name);
        ctrl->m_nPlatform = 3;
        ctrl->m_bDisplay = false;
        ctrl->Create({});
        EXPECT_EQ(ctrl->Open(), 1);
        return ctrl;
    }
    // Compares each plane with the same single-plane model. The tolerance is relative, with a
    // floor for small values: 0.05 at 500, but 0.0001 at 0. An assertion that fails in here leaves
    // this helper, not the calling test.
    static void ExpectPixels(const CZylImage& image, const std::vector<float>& want) {
        ASSERT_EQ(std::size_t(image.GetWidth()) * image.GetHeight(), want.size());
        for (int p = 0; p < image.GetPlanes(); ++p)
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) {
                    const double w = want[std::size_t(y) * image.GetWidth() + x];
                    ASSERT_NEAR(image.GetPixelGrayRaw(x, y, p), w, 1e-4 * std::max(std::abs(w), 1.0))
                        << x << "," << y << " plane " << p;
                }
    }
    static std::vector<std::string> Script(const CZylImage& image) {
        return image.History() ? image.History()->serialize_script() : std::vector<std::string>{};
    }
    // Copes with an image that has no header; Find gives a negative index when the keyword is
    // absent.
    static bool HasCard(const CZylImage& image, const char* keyword) {
        return image.GetHeader() && image.GetHeader()->Find(keyword) >= 0;
    }

    std::shared_ptr<CVmManager> manager_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    static fs::path* dir_;
};

fs::path* MovieStacking::dir_ = nullptr;

TEST_F(MovieStacking, WholeRangeEqualsNumpySumWithHistoryAndCards) {
    auto ctrl = Open("star.ser");
    CMovie movie(File("star.ser"));
    MoviePreparedKey key;
    ASSERT_EQ(ReadFrameList(*ctrl, movie, 1, 5, key, {}, {}), 1);
    ASSERT_EQ(movie.GetSize(), 5);
    CZylImage frame1;
    ASSERT_TRUE(ctrl->GrabFrame(0, 1, nullptr, &frame1, "", 0));
    // The level maximum of each plane of one frame, kept to check below that stacking scales it
    // with the number of frames.
    std::vector<double> levels;
    for (int p = 0; p < frame1.GetPlanes(); ++p) levels.push_back(frame1.GetLevelMax(p));

    CMovieComposit stack(ctrl.get(), &movie);
    stack.m_nWindowNo = 3;
    std::vector<int> percents;
    stack.progress = [&percents](int p, const std::string&) { percents.push_back(p); };
    ASSERT_EQ(stack.Prepare(), 1);
    ASSERT_TRUE(stack.Run());
    EXPECT_EQ(stack.m_strTitle, "star-100%-3.fts");
    // The number 3 went into the title, and the next free one is left for the following stack.
    EXPECT_EQ(stack.m_nWindowNo, 4);
    // Five frames give four reports in steps of 20, and there is no report of 100.
    EXPECT_EQ(percents, (std::vector<int>{20, 40, 60, 80}));
    const CZylImage& result = *stack.m_pResult;
    EXPECT_EQ(result.GetOrgFileName(), "star-100%-3.fts");
    ExpectPixels(result, Floats("star.f32"));
    // The maximum grows with the sum: five frames added give five times that of frame 1.
    for (int p = 0; p < result.GetPlanes(); ++p) EXPECT_DOUBLE_EQ(result.GetLevelMax(p), 5 * levels[std::size_t(p)]);

    // One stacking step naming the range, readable as Python.
    const auto script = Script(result);
    std::string text;
    int steps = 0;
    for (const auto& line : script) {
        text += line + "\n";
        // Adds 1 for each line that names the step. Stacking must appear as one movie step, with
        // no additive step for the single additions.
        steps += line.find("movie_stacking") != std::string::npos;
    }
    EXPECT_EQ(steps, 1) << text;
    EXPECT_NE(text.find("select"), std::string::npos) << text;
    EXPECT_EQ(text.find("additive_stack"), std::string::npos) << text;
    // ast.parse checks the syntax without running the script.
    const auto parsed = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys; ast.parse(sys.argv[1])", text});
    EXPECT_EQ(parsed.exit_code, 0) << parsed.out << text;

    // Time cards from the stamps of the five frames, cards of frame 1.
    const CHeader* h = result.GetHeader();
    ASSERT_NE(h, nullptr);
    ASSERT_GE(h->Find("COADD"), 0);
    // The spaces around the 5 keep a count such as 15 or 50 from matching.
    EXPECT_NE(h->GetAt(h->Find("COADD")).find(" 5 "), std::string::npos);
    for (const char* k : {"INSTRUME", "TELESCOP", "OBSERVER"}) EXPECT_TRUE(HasCard(result, k)) << k;
}

TEST_F(MovieStacking, FramesOutOfUseUntimedFramesAndTitles) {
    auto ctrl = Open("star_nostamp.ser");
    CMovie movie(File("star_nostamp.ser"));
    MoviePreparedKey key;
    ASSERT_EQ(ReadFrameList(*ctrl, movie, 1, 5, key, {}, {}), 1);
    // Flags are changed after the read, which sets them to 1, and before Prepare, which looks for
    // the reference frame. Frames 2 to 4 remain.
    movie.GetAt(0).use = 0;
    movie.GetAt(4).use = 0;
    CMovieComposit stack(ctrl.get(), &movie);
    // The limit does not choose frames at this stage: three stay in use although 40 % of five
    // would be fewer. It appears in the title.
    stack.m_nLimit = 40;
    stack.m_nWindowNo = 7;
    // Declares the title with number 7 as taken. The stack has to go on to 8, and leaves 9 as the
    // next number.
    stack.isUniqueTitle = [](const std::string& t) { return t != "star_nostamp-40%-7.fts"; };
    ASSERT_EQ(stack.Prepare(), 1);
    // The reference is the first entry in use, index 1, since entry 0 was switched off.
    EXPECT_EQ(stack.m_nRefIndex, 1);
    EXPECT_EQ(stack.m_nInUse, 3);
    ASSERT_TRUE(stack.Run());
    EXPECT_EQ(stack.m_strTitle, "star_nostamp-40%-8.fts");
    EXPECT_EQ(stack.m_nWindowNo, 9);
    ExpectPixels(*stack.m_pResult, Floats("star-2-4.f32"));
    // No frame gives a time: no time cards are made up.
    EXPECT_FALSE(HasCard(*stack.m_pResult, "COADD"));
    EXPECT_FALSE(HasCard(*stack.m_pResult, "DATE-OBS"));

    // Nothing in use: no result, the window number as before.
    for (int i = 0; i < movie.GetSize(); ++i) movie.GetAt(i).use = 0;
    CMovieComposit none(ctrl.get(), &movie);
    none.m_nWindowNo = 5;
    // Prepare fails before a result is made or a window number is used up.
    EXPECT_EQ(none.Prepare(), 0);
    EXPECT_EQ(none.m_nWindowNo, 5);
    EXPECT_FALSE(none.m_pResult);
}

TEST_F(MovieStacking, AbortRecordsNothingAndTheListKeyFollowsRangeAndCrop) {
    auto ctrl = Open("star.ser");
    CMovie movie(File("star.ser"));
    MoviePreparedKey key;
    ASSERT_EQ(ReadFrameList(*ctrl, movie, 1, 5, key, {}, {}), 1);
    CMovieComposit stack(ctrl.get(), &movie);
    int frames = 0;
    // The first call sets the flag to false and the second to true, so the run is stopped after it
    // has begun.
    stack.pump = [&]() { stack.m_bAbort = ++frames >= 2; };
    ASSERT_EQ(stack.Prepare(), 1);
    EXPECT_FALSE(stack.Run());
    // The result image still exists after an abort, but its history must not claim a finished
    // stack.
    for (const auto& line : Script(*stack.m_pResult)) EXPECT_EQ(line.find("movie_stacking"), std::string::npos);

    // The same key reuses the list as it stands; another crop reads again.
    movie.GetAt(2).use = 0;
    EXPECT_EQ(ReadFrameList(*ctrl, movie, 1, 5, key, {}, {}), 1);
    EXPECT_EQ(movie.GetAt(2).use, 0);
    ctrl->m_Crop = SerRect{4, 4, 36, 30};
    EXPECT_EQ(ReadFrameList(*ctrl, movie, 1, 5, key, {}, {}), 1);
    EXPECT_EQ(movie.GetAt(2).use, 1);
    // The crop runs from 4 to 36, so the new images are 32 wide.
    EXPECT_EQ(movie.GetAt(2).image.GetWidth(), 32);
    // An aborted pass empties the list and forgets the key.
    int read = 0;
    // The callback asks to stop on its second call, when part of the range has already been read.
    EXPECT_EQ(ReadFrameList(*ctrl, movie, 2, 5, key, [&read]() { return ++read == 2; }, {}), 0);
    EXPECT_EQ(movie.GetSize(), 0);
    // Were the key to match still, the next call would take the emptied list for a finished one.
    EXPECT_FALSE(key.Matches(2, 5, ctrl->m_Crop));
    EXPECT_EQ(ReadFrameList(*ctrl, movie, 2, 5, key, {}, {}), 1);
    EXPECT_EQ(movie.GetSize(), 4);
    EXPECT_EQ(movie.GetAt(0).frame, 2);
}

// Records what a frame pass reports.
class RecordingProgress : public lumivex::Progress {
public:
    // One list for percentages, texts, begin and end, so that their order is tested as well.
    std::vector<std::string> calls;
    void initialize() override { calls.push_back("begin"); }
    void update(int percent) override { calls.push_back(std::to_string(percent)); }
    void finalize() override { calls.push_back("end"); }
    void message(const std::string& text) override { calls.push_back(text); }
    // This sink never asks to stop; in the test below the abort comes from the callback.
    bool escape() override { return false; }
};

// argv: taps of both sigmas, the margin, the box's half sides, then per
// frame "file w h planes". Each frame's value: the brightness-weighted
// centroid rounded, the box around it pulled in by the margin inside the
// image, and the mean absolute difference of the two blurs (mirrored
// edges) over it, averaged over the planes.
const char* kFocusModel = R"(
import sys, numpy as np
narrow = [float(v) for v in sys.argv[1].split(',')]
wide = [float(v) for v in sys.argv[2].split(',')]
margin, hw, hh = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
def blur(a, taps):
    r = len(taps) // 2
    p = np.pad(a, ((r, r), (0, 0)), mode='reflect')
    a = sum(t * p[i:i + a.shape[0], :] for i, t in enumerate(taps))
    p = np.pad(a, ((0, 0), (r, r)), mode='reflect')
    return sum(t * p[:, i:i + a.shape[1]] for i, t in enumerate(taps))
for frame in sys.argv[6:]:
    f, w, h, planes = frame.split(":")
    w, h, planes = int(w), int(h), int(planes)
    img = np.fromfile(f, dtype=np.float32).reshape(planes, h, w).astype(np.float64)
    lum = img.sum(axis=0)
    y, x = np.mgrid[0:h, 0:w]
    cx = int((lum * x).sum() / lum.sum() + 0.5); cy = int((lum * y).sum() / lum.sum() + 0.5)
    x0, x1 = max(margin, cx - hw + margin), min(w - margin, cx + hw - margin)
    y0, y1 = max(margin, cy - hh + margin), min(h - margin, cy + hh - margin)
    v = 0.0
    for p in range(planes):
        d = blur(img[p], narrow) - blur(img[p], wide)
        v += np.abs(d[y0:y1, x0:x1]).mean() / planes if x1 > x0 and y1 > y0 else 0.0
    print(repr(v))
)";

// Passes the taps of the library's own kernel to the model, so the comparison is about blurring
// and averaging and not about how a kernel is built. Nine significant digits bring a float back
// unchanged.
std::string TapText(float sigma) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(9);
    for (const float t : MakeGaussianKernel1D(sigma).weights) s << (s.tellp() > 0 ? "," : "") << t;
    return s.str();
}

// The frames' focus values against the model, with and without a crop (the
// box's half sides stay those of the 48 × 40 frame: 12 and 10), and what
// the pass reports to its progress sink, also when it is aborted.
TEST_F(MovieStacking, FocusValuesOfThePassAgainstNumpy) {
    using lumivex::CRegistry;
    (void)CRegistry::RemoveRegKey("Eval");
    // The pass takes its two sigmas from the registry. They must match the taps handed to the
    // model, TapText(1) and TapText(2), and be written before the first pass.
    ASSERT_EQ(CRegistry::Write("Eval", "Min", std::string("1")), 1);
    ASSERT_EQ(CRegistry::Write("Eval", "Max", std::string("2")), 1);
    const SerRect crops[] = {{}, {4, 4, 36, 30}};
    for (const SerRect& crop : crops) {
        SCOPED_TRACE(crop.right);
        auto ctrl = Open("star.ser");
        ctrl->m_Crop = crop;
        CMovie movie(File("star.ser"));
        MoviePreparedKey key;
        auto progress = std::make_shared<RecordingProgress>();
        // The last argument is the share of the frame that gives the half sides: 0.25 of 48 is 12
        // and 0.25 of 40 is 10.
        ASSERT_EQ(ReadFrameList(*ctrl, movie, 1, 5, key, {}, progress, 0.25), 1);
        ASSERT_EQ(movie.GetSize(), 5);
        EXPECT_EQ(
            progress->calls,
            (std::vector<std::string>{"begin", "20", "動画フレーム取得中... (1 / 5)", "40",
                                      "動画フレーム取得中... (2 / 5)", "60", "動画フレーム取得中... (3 / 5)", "80",
                                      "動画フレーム取得中... (4 / 5)", "100", "動画フレーム取得中... (5 / 5)", "end"}));
        // The order must match the model's sys.argv, where "-c" is element 0. With the margin of 2
        // on each side, the box of 24 × 20 is averaged over 20 × 16 pixels when it lies clear of
        // the edges.
        std::vector<std::string> argv{LUMIVEX_PYTHON, "-c", kFocusModel, TapText(1), TapText(2), "2", "12", "10"};
        for (int i = 1; i <= 5; ++i) {
            CZylImage frame;
            ASSERT_TRUE(ctrl->GrabFrame(0, i, nullptr, &frame, "", 0));
            // Planes outermost, then rows, then columns: the layout the model's reshape(planes, h,
            // w) expects.
            std::vector<float> v;
            for (int p = 0; p < frame.GetPlanes(); ++p)
                for (int y = 0; y < frame.GetHeight(); ++y)
                    for (int x = 0; x < frame.GetWidth(); ++x) v.push_back(frame.GetPixelGrayRaw(x, y, p));
            // The crop's right edge in the name (0 or 36) keeps the files of the two rounds apart.
            const fs::path file = *dir_ / ("focus-" + std::to_string(crop.right) + "-" + std::to_string(i) + ".f32");
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before Python opens it.
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
            // The model splits this at the colons into exactly four fields, so the path itself
            // must contain none.
            argv.push_back(file.string() + ":" + std::to_string(frame.GetWidth()) + ":" +
                           std::to_string(frame.GetHeight()) + ":" + std::to_string(frame.GetPlanes()));
        }
        const auto run = lumivex::test::RunChild(argv);
        ASSERT_EQ(run.exit_code, 0) << run.out;
        std::istringstream want(run.out);
        want.imbue(std::locale::classic());
        double previous = 0;
        for (int i = 0; i < 5; ++i) {
            double w = 0;
            ASSERT_TRUE(want >> w);
            const double got = movie.GetAt(i).value;
            // The tolerance is relative, one part in 100,000 of the model's value.
            EXPECT_NEAR(got, w, 1e-5 * std::abs(w)) << "frame " << i + 1;
            EXPECT_GT(got, previous);  // the star brightens from frame to frame
            previous = got;
            EXPECT_TRUE(movie.GetAt(i).image.IsEmpty());  // no pixels are kept
        }
    }

    // An aborted pass ends its progress too.
    auto ctrl = Open("star.ser");
    CMovie movie(File("star.ser"));
    MoviePreparedKey key;
    auto progress = std::make_shared<RecordingProgress>();
    EXPECT_EQ(ReadFrameList(
                  *ctrl, movie, 1, 5, key, [] { return true; }, progress),
              0);
    // The callback asks to stop at once, yet frame 1 is still reported, and "end" follows so that
    // a progress display is closed.
    EXPECT_EQ(progress->calls, (std::vector<std::string>{"begin", "20", "動画フレーム取得中... (1 / 5)", "end"}));
    (void)CRegistry::RemoveRegKey("Eval");
}

}  // namespace

namespace {

TEST_F(MovieStacking, ReplayOfA16BitSerReadsTheByteOrderTheStackWasMadeWith) {
    // Stacked with the byte order inverted (as the header's flag needs for
    // these little-endian samples), replayed after the dialog's box was
    // turned off: the replay still reads the samples as the stack did.
    auto ctrl = std::make_unique<CMovieCtrl>(manager_);
    // Set up by hand instead of through Open(), because the byte order has to be set before the
    // control opens the file.
    ctrl->m_strPath = File("star16.ser");
    ctrl->m_nPlatform = 3;
    ctrl->m_bDisplay = false;
    ctrl->m_bInvertByteOrder = 1;
    ctrl->Create({});
    ASSERT_EQ(ctrl->Open(), 1);
    CMovie movie(File("star16.ser"));
    MoviePreparedKey key;
    ASSERT_EQ(ReadFrameList(*ctrl, movie, 1, 5, key, {}, {}), 1);
    for (int i = 0; i < movie.GetSize(); ++i) movie.GetAt(i).use = 1;
    CMovieComposit stack(ctrl.get(), &movie);
    ASSERT_EQ(stack.Prepare(), 1);
    ASSERT_TRUE(stack.Run());
    // Stores the opposite of what the stack used. A replay that took this setting would read the
    // samples the wrong way round and differ below.
    ASSERT_EQ(lumivex::CRegistry::Write("Dialog\\Movie", "InvImageEndian", 0, lumivex::CRegistry::TYPE_BOOL), 1);
    // The result is kept and the key removed before the assertions, so a failed one does not leave
    // the setting behind for other tests.
    const auto again = ReplayMovieStacking(manager_, *stack.m_pResult->History()->node());
    (void)lumivex::CRegistry::RemoveRegKey("Dialog\\Movie");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->GetWidth(), stack.m_pResult->GetWidth());
    ASSERT_EQ(again->GetHeight(), stack.m_pResult->GetHeight());
    // Counting unequal pixels gives one failure with a number instead of one for each pixel.
    std::size_t differ = 0;
    for (int y = 0; y < again->GetHeight(); ++y)
        for (int x = 0; x < again->GetWidth(); ++x)
            differ += again->GetPixelGrayRaw(x, y, 0) != stack.m_pResult->GetPixelGrayRaw(x, y, 0);
    EXPECT_EQ(differ, 0u);
}

// Follows a stacking step from memory through a saved file to a replay, then checks that the
// choice of frames makes a difference and that a step without it is refused.
TEST_F(MovieStacking, StepNamesTheFramesStackedAndItsReplayGivesTheSavedPixels) {
    auto ctrl = Open("star.ser");
    ctrl->m_Crop = SerRect{2, 2, 46, 38};
    CMovie movie(File("star.ser"));
    MoviePreparedKey key;
    ASSERT_EQ(ReadFrameList(*ctrl, movie, 1, 5, key, {}, {}), 1);
    // What a limit left in use: not a run from the range's start.
    for (int i = 0; i < movie.GetSize(); ++i) movie.GetAt(i).use = i == 1 || i == 3 || i == 4;
    CMovieComposit stack(ctrl.get(), &movie);
    stack.m_nLimit = 60;
    ASSERT_EQ(stack.Prepare(), 1);
    ASSERT_TRUE(stack.Run());

    // The step says which frames, from which file, through which box.
    const auto head = stack.m_pResult->History()->node();
    const auto* node = dynamic_cast<const lumivex::MultipleSourceNode*>(head.get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->entries().size(), 1u);
    const lumivex::ImageParameters& select = node->entries()[0].params;
    // The step stores frame numbers, which start at 1, and not indexes into the list.
    EXPECT_EQ(select.get("frames").as_int32_array(), (std::vector<std::int32_t>{2, 4, 5}));
    EXPECT_EQ(select.get("crop").as_int32_array(), (std::vector<std::int32_t>{2, 2, 46, 38}));
    EXPECT_EQ(select.get("limit").as_int32(), 60);
    EXPECT_EQ(select.get("start").as_int32(), 1);
    EXPECT_EQ(select.get("count").as_int32(), 5);
    // The path is recorded as absolute, although the control may have been given another form.
    EXPECT_EQ(select.get("file").get_string(), fs::absolute(File("star.ser")).u16string());

    // Saved, opened again: the step read back from the file stacks the
    // same frames onto the saved pixels, bit for bit.
    const fs::path saved = lumivex::test::MakeTempDir("moviestack-replay") / "stack.fits";
    ASSERT_EQ(CFits::Write(stack.m_pResult.get(), saved, 0), 0);
    CZylImage reopened;
    ASSERT_EQ(CFits::Read(manager_, &reopened, saved, 1, 0, nullptr, CFits::Method::AUTO, 1), 0);
    lumivex::FITSHistoryParser parser(lumivex::FITSHistoryParser::FITS_CARD);
    // The step is rebuilt from the cards of the reopened file, so details lost in writing or
    // parsing them would show in the replay.
    ASSERT_TRUE(parser.parse(reopened.GetHeader()->Records()));
    const auto read = parser.node();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->name(), "movie_stacking");
    const auto again = ReplayMovieStacking(manager_, *read);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->GetWidth(), reopened.GetWidth());
    ASSERT_EQ(again->GetHeight(), reopened.GetHeight());
    ASSERT_EQ(again->GetPlanes(), reopened.GetPlanes());
    std::size_t differ = 0;
    for (int p = 0; p < again->GetPlanes(); ++p)
        for (int y = 0; y < again->GetHeight(); ++y)
            for (int x = 0; x < again->GetWidth(); ++x)
                differ += again->GetPixelGrayRaw(x, y, p) != reopened.GetPixelGrayRaw(x, y, p);
    EXPECT_EQ(differ, 0u);
    // ... and differs from the stack of the whole range, which the range
    // alone would have replayed.
    ReadFrameList(*ctrl, movie, 1, 5, key, {}, {});
    // The range and crop are unchanged, so the call above keeps the list with its flags; they have
    // to be set to 1 here to stack the whole range.
    for (int i = 0; i < movie.GetSize(); ++i) movie.GetAt(i).use = 1;
    CMovieComposit whole(ctrl.get(), &movie);
    ASSERT_EQ(whole.Prepare(), 1);
    ASSERT_TRUE(whole.Run());
    double change = 0;
    for (int y = 0; y < again->GetHeight(); ++y)
        for (int x = 0; x < again->GetWidth(); ++x)
            change += std::abs(whole.m_pResult->GetPixelGrayRaw(x, y, 0) - again->GetPixelGrayRaw(x, y, 0));
    // Without a clear difference, the equality above could not tell a replay of three frames from
    // one of five.
    EXPECT_GT(change, 1.0);

    // A step of an older history, with the range only, cannot be replayed.
    lumivex::ImageParameters range;
    // This step has neither the frame list nor the file and crop that the current one records.
    range.set("start", std::int32_t(1));
    range.set("count", std::int32_t(5));
    CZylImage old;
    old = *stack.m_pResult;
    // The commit adds the step on top of the copied history, so node() below returns this one and
    // not the complete step beneath it.
    lumivex::StackHistoryCommitter(&old, "movie_stacking", {}, nullptr).custom("select", range).commit();
    EXPECT_FALSE(ReplayMovieStacking(manager_, *old.History()->node()));
}

}  // namespace
