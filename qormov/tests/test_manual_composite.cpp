// The manual composite of movie frames: the frame list (sorting both ways,
// check-all, counts, enabling, settings) and the run on SER movies whose
// frames carry their number in a pixel, against numpy's sum, maximum,
// minimum, mean, median and a numpy model of the sigma rule, with the
// history read by Python.
#include "qormov/ManualComposite.h"
#include "qormov/Movie.h"
#include "qormov/MovieComposit.h"
#include "qormov/MovieCtrl.h"

#include "qorcim/Header.h"
#include "qorcim/VmImage.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A movie list of frames with chosen times and values, without pixels.
void FillMovie(CMovie& movie, const std::vector<std::tuple<int, double, double>>& entries) {
    movie.RemoveAll();
    CZylImage empty;
    for (const auto& [frame, time, value] : entries) movie.Add(frame, &empty, time, value);
}

// Joins one column's cells in the current row order, separated by blanks, so a single string
// comparison checks both the sort order and the cell text.
std::string Order(const ManualCompositeListModel& m, int column) {
    std::string s;
    for (const auto& r : m.Rows()) s += (s.empty() ? "" : " ") + r.cells[column];
    return s;
}

TEST(ManualCompositeList, CellsSortingBothWaysChecksAndCounts) {
    CMovie movie;
    // The list starts unsorted, and frames 6 and 7 share the value 0.125 so that sorting by value
    // has a tie to keep in order.
    FillMovie(movie, {{5, 3725.5, 0.25}, {6, 1.0, 0.125}, {12, 59.999, 1.5}, {7, 61.0, 0.125}});
    ManualCompositeListModel m;
    m.Fill(movie);
    EXPECT_EQ(Order(m, 0), "5 6 12 7");
    // 3725.5 s splits into 1 h, 2 min and 5.5 s. 59.999 s is split before it is rounded to two
    // decimals, so it shows as 60.00 seconds and the minute stays 00.
    EXPECT_EQ(Order(m, 1), "01:02:05.50 00:00:01.00 00:00:60.00 00:01:01.00");
    EXPECT_EQ(Order(m, 2), "0.25000 0.12500 1.50000 0.12500");
    EXPECT_EQ(m.GetCheckedCount(), 4);

    // First click: frame numbers and values ascending, times descending;
    // a second click reverses; ties keep their order.
    struct Case {
        int column;
        const char* order;  // frames after the click
    };
    const Case cases[] = {
        {0, "5 6 7 12"}, {0, "12 7 6 5"}, {1, "5 7 12 6"}, {1, "6 12 7 5"}, {2, "6 7 5 12"}, {2, "12 5 6 7"},
    };
    // The directions are static and shared by every list model, so they are set here to make the
    // first click independent of tests that ran earlier.
    ManualCompositeListModel::s_Direction[0] = ManualCompositeListModel::s_Direction[1] =
        ManualCompositeListModel::s_Direction[2] = 1;
    // The clicks build on each other, each sorting the order left by the one before. Before the
    // value clicks the order is 6 12 7 5, so frame 6 precedes frame 7. Both value sorts keep it
    // so: the second gives 12 5 6 7, which is not a plain reversal of 6 7 5 12.
    for (const Case& c : cases) {
        m.SortByColumn(c.column);
        EXPECT_EQ(Order(m, 0), c.order) << c.column;
    }
    // Entries follow their rows.
    EXPECT_EQ(m.Row(m.RowOfEntry(2)).frame, 12);

    // Check-all acts on the selection only.
    struct Check {
        std::vector<int> uncheckFirst, selected;
        const char* checked;  // per row after the button
        int count;
    };
    // An empty selection changes nothing. Rows 0 and 2, both checked, are unchecked; rows 1 and 2,
    // one of them unchecked, both end up checked. In the last case row 3 is unchecked beforehand
    // and lies outside the selection, so it stays that way and row 2 alone remains checked.
    const Check checks[] = {
        {{}, {}, "1111", 4},
        {{}, {0, 2}, "0101", 2},
        {{1}, {1, 2}, "1111", 4},
        {{3}, {0, 1}, "0010", 1},
    };
    for (const Check& c : checks) {
        // Checks carry over from one case to the next, so each case begins with every row checked.
        for (int r = 0; r < m.GetCount(); ++r) m.SetCheck(r, true);
        for (int r : c.uncheckFirst) m.SetCheck(r, false);
        m.CheckAll(c.selected);
        std::string got;
        for (const auto& r : m.Rows()) got += r.checked ? '1' : '0';
        EXPECT_EQ(got, c.checked);
        EXPECT_EQ(m.GetCheckedCount(), c.count);
    }
    // The last case left one row checked. Checking row 0 twice must raise the count once, to 2, so
    // the counter follows changes of state and not calls.
    m.SetCheck(0, true);
    m.SetCheck(0, true);
    EXPECT_EQ(m.GetCheckedCount(), 2);
}

TEST(ManualCompositeList, EnablingSigmaAndSettings) {
    struct Case {
        int rows, extended, posFix, fixMethod, method, clip, mag;
        const char* want;  // radios match ok toggle in out preview sigmaCheck sigmaCtl
    };
    // Without rows only the position-fix radios stay enabled. The second case is not extended and
    // loses zoom and preview; the third has no position fix and loses radios and matching button,
    // and magnitude 0 forbids zooming out. In the fourth, magnitude 3 forbids zooming in, and
    // method 2 switches off both sigma groups although clipping is set.
    const Case cases[] = {
        {0, 1, 1, 0, 0, 0, 1, "100000000"},
        {3, 0, 1, 1, 1, 0, 1, "111100010"},
        {3, 1, 0, 1, 1, 1, 0, "001110111"},
        {3, 1, 1, 0, 2, 1, 3, "101101100"},
    };
    for (const Case& c : cases) {
        ManualCompositeSettings s;
        s.extended = c.extended, s.posFix = c.posFix, s.fixMethod = c.fixMethod, s.method = c.method;
        s.sigmaClipping = c.clip, s.magnitude = c.mag;
        // The flags are collected in the order of the digits in want, so the two lists have to be
        // changed together.
        const auto e = ManualCompositeEnable(c.rows, s);
        std::string got;
        for (bool b : {e.fixRadios, e.matchingButton, e.ok, e.toggle, e.zoomIn, e.zoomOut, e.preview, e.sigmaCheck,
                       e.sigmaControls})
            got += b ? '1' : '0';
        EXPECT_EQ(got, c.want) << c.rows << " " << c.method;
    }
    // Sigma is held between 0.1 and 10. Spinning obeys the same limits: 2.0 goes up by a whole 1.0
    // to 3.0, 9.5 stops at 10 instead of 10.5, and 0.15 going down stops at 0.1.
    EXPECT_DOUBLE_EQ(ManualCompositeSettings::ClampSigma(0), 0.1);
    EXPECT_DOUBLE_EQ(ManualCompositeSettings::ClampSigma(25), 10);
    EXPECT_NEAR(ManualCompositeSettings::SpinSigma(2.0, true, true), 3.0, 1e-12);
    EXPECT_NEAR(ManualCompositeSettings::SpinSigma(0.15, false, false), 0.1, 1e-12);
    EXPECT_NEAR(ManualCompositeSettings::SpinSigma(9.5, true, true), 10.0, 1e-12);

    // Defaults, then a round trip through the settings store.
    ManualCompositeSettings d;
    // Update(0) loads from the settings store and Update(1) saves to it. The values expected here
    // are the ones used when nothing has been stored, so this has to come before the first save.
    d.Update(0);
    EXPECT_EQ(d.posFix, 1);
    EXPECT_EQ(d.interp, 1);
    EXPECT_DOUBLE_EQ(d.sigma, 1.0);
    ManualCompositeSettings w;
    // The values differ from the defaults checked above, for example posFix 0 against 1, so a
    // field that was not saved or loaded would show up after the round trip.
    w.extended = 1, w.posFix = 0, w.fixMethod = 1, w.method = 4, w.interp = 3, w.shift = 1, w.magnitude = 2;
    w.sigmaClipping = 1, w.sigma = 2.5;
    w.Update(1);
    ManualCompositeSettings r;
    r.Update(0);
    EXPECT_EQ(std::tie(r.extended, r.posFix, r.fixMethod, r.method, r.interp, r.shift, r.magnitude, r.sigmaClipping),
              std::tie(w.extended, w.posFix, w.fixMethod, w.method, w.interp, w.shift, w.magnitude, w.sigmaClipping));
    EXPECT_DOUBLE_EQ(r.sigma, 2.5);
    std::string stored;
    // Reads the store directly, because the round trip alone would also pass with another
    // spelling: a zero flag is kept as the word "no".
    lumivex::CRegistry::Read(ManualCompositeSettings::kSection, "PosFix", "", stored);
    EXPECT_EQ(stored, "no");
    // Saves a freshly constructed object over the test values, so that w's choices do not reach
    // settings loaded later.
    ManualCompositeSettings().Update(1);

    // The title takes the file name up to its first dot, so a.b.avi gives "a". A name without a
    // dot contributes nothing, and the title begins with the hyphen.
    EXPECT_EQ(ManualCompositeRun::Title("/m/a.b.avi", 3), "a-3.fts");
    EXPECT_EQ(ManualCompositeRun::Title("/m/noext", 4), "-4.fts");
    int h = 0, mi = 0;
    double s = 0;
    // 7384.25 s is 2 x 3600 + 3 x 60 + 4.25; the fraction stays in the seconds.
    SecToHMS(7384.25, h, mi, s);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(mi, 3);
    EXPECT_DOUBLE_EQ(s, 4.25);
}

// Fixture for runs on real movie files. The movies and the numpy results are made once for the
// suite and shared through dir_, while each test gets its own image manager, message handler and
// opened movies.
class ManualComposite : public ::testing::Test {
protected:
    // Output name, movie, method, frames (1-based), for the numpy script.
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("manualcomposite"));
        // Output name, movie, method, frames (1-based), for the numpy script.
        std::vector<std::string> argv = {LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_manual_movies.py",
                                         dir_->string()};
        // Each string is passed as one argument, and its first word is the name that Floats()
        // later reads. The frame numbers must agree with the unchecked rows in the tests: median5
        // lists 1 2 4 5 6, which matches unchecking rows 2 and 6, that is frames 3 and 7.
        for (const char* c :
             {"add rgb add 1 2 4 5 6 7", "mean rgb mean 1 2 4 5 6 7", "lighten rgb lighten 1 2 4 5 6 7",
              "darken rgb darken 1 2 4 5 6 7", "median rgb median 1 2 4 5 6 7", "median5 rgb median 1 2 4 5 6",
              "sigma0 rgb sigma0-10 1 2 4 5 6 7", "sigma1 rgb sigma1-10 1 2 4 5 6 7",
              "sigma2 rgb sigma2-10 1 2 4 5 6 7", "sigma2b rgb sigma2-15 1 2 4 5 6 7",
              "mono2 mono sigma2-10 1 2 3 4 5 6 7", "sorted rgb add 7 3 2", "only rgb add 4"})
            argv.push_back(c);
        const auto r = lumivex::test::RunChild(argv);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // A star moving by whole pixels, and numpy's sum of its frames moved
        // back onto frame 1.
        const auto s = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_stack_movies.py", dir_->string()});
        ASSERT_EQ(s.exit_code, 0) << s.out;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // Answers every message with 1, so a run can go on without anybody there to reply.
        lumivex::SetMessageHandler([](const std::string&, unsigned) { return 1; });
    }
    void TearDown() override {
        // The sigma type is removed here as well as in the tests, since a failed ASSERT leaves the
        // test body early and would otherwise pass the value on to the next test.
        lumivex::SetMessageHandler({});
        (void)lumivex::CRegistry::DeleteValue(ManualCompositeSettings::kSection, "SigmaCompositType");
    }

    // Reads raw 32-bit floats in the machine's own byte order. The bytes are copied with memcpy
    // because a string's buffer may not be read through a float pointer.
    static std::vector<float> Floats(const std::string& name) {
        const std::string bytes = lumivex::test::ReadBytes(*dir_ / (name + ".f32"));
        std::vector<float> v(bytes.size() / 4);
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
        return v;
    }
    // Compares with values stored plane after plane, and row after row within a plane.
    static void ExpectPixels(const CZylImage& image, const std::vector<float>& want, const std::string& what) {
        const std::size_t plane = std::size_t(image.GetWidth()) * image.GetHeight();
        // The size has to match before want is indexed below. A failed ASSERT returns from this
        // helper but not from the calling test.
        ASSERT_EQ(plane * image.GetPlanes(), want.size()) << what;
        int bad = 0;
        for (int p = 0; p < image.GetPlanes(); ++p)
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) {
                    const double w = want[p * plane + std::size_t(y) * image.GetWidth() + x];
                    const double g = image.GetPixelGrayRaw(x, y, p);
                    // The tolerance is relative, but never tighter than for a value of 1: 600 may
                    // be off by 0.06, while 0.5 may be off by 0.0001. The counter advances only
                    // for pixels outside it, so the first five are reported singly and the rest
                    // are just counted.
                    if (std::abs(g - w) > 1e-4 * std::max(std::abs(w), 1.0) && bad++ < 5)
                        ADD_FAILURE() << what << " at " << x << "," << y << " plane " << p << ": " << g << " vs " << w;
                }
        EXPECT_EQ(bad, 0) << what;
    }
    // An image without a history gives an empty string, so a search for a step name simply finds
    // nothing.
    static std::string History(const CZylImage& image) {
        std::string text;
        if (image.History())
            for (const auto& line : image.History()->serialize_script()) text += line + "\n";
        return text;
    }

    // The movie, its control and its frame list as the movie dialog leaves
    // them.
    struct Movie {
        // The members are destroyed in reverse order, the frame list before the control. A
        // ManualCompositeRun gets plain pointers to both, so the tests declare the Movie first and
        // let it outlive the run.
        std::unique_ptr<CMovieCtrl> ctrl;
        std::unique_ptr<CMovie> movie;
    };
    // Opens the movie and reads its frames from 1 to the given count into the list. EXPECT is used
    // because ASSERT cannot be used in a function that returns a value.
    Movie Open(const char* name, int frames = 7) {
        Movie m;
        m.ctrl = std::make_unique<CMovieCtrl>(manager_);
        m.ctrl->m_strPath = (*dir_ / name).string();
        m.ctrl->m_nPlatform = 3;
        m.ctrl->m_bDisplay = false;
        m.ctrl->Create({});
        EXPECT_EQ(m.ctrl->Open(), 1);
        m.movie = std::make_unique<CMovie>(m.ctrl->m_strPath);
        MoviePreparedKey key;
        EXPECT_EQ(ReadFrameList(*m.ctrl, *m.movie, 1, frames, key, {}, {}), 1);
        return m;
    }
    // The list is freshly filled and unsorted, so row r holds frame r + 1 and {2} leaves out frame
    // 3. The rows are returned by value, since the list model ends with this function.
    static std::vector<ManualCompositeRow> Rows(CMovie& movie, const std::vector<int>& unchecked) {
        ManualCompositeListModel list;
        list.Fill(movie);
        for (int r : unchecked) list.SetCheck(r, false);
        return list.Rows();
    }

    std::shared_ptr<CVmManager> manager_ = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    static fs::path* dir_;
};

fs::path* ManualComposite::dir_ = nullptr;

TEST_F(ManualComposite, EveryMethodAgainstNumpy) {
    struct Case {
        const char* name;
        const char* movie;
        int method, clip, type;
        double sigma;
        std::vector<int> unchecked;  // rows
    };
    // Type -1 means that no type is stored. The sigma2 case then expects the result made for type
    // 2, so that is the default. The median5 case sets clipping but expects a plain median, so
    // clipping must not affect that method. It also has an odd number of frames, five, where the
    // other medians have six.
    const Case cases[] = {
        {"add", "rgb.ser", kMcAdd, 0, -1, 1.0, {2}},         {"mean", "rgb.ser", kMcMean, 0, -1, 1.0, {2}},
        {"lighten", "rgb.ser", kMcLighten, 0, -1, 1.0, {2}}, {"darken", "rgb.ser", kMcDarken, 0, -1, 1.0, {2}},
        {"median", "rgb.ser", kMcMedian, 0, -1, 1.0, {2}},   {"median5", "rgb.ser", kMcMedian, 1, 0, 1.0, {2, 6}},
        {"sigma0", "rgb.ser", kMcMean, 1, 0, 1.0, {2}},      {"sigma1", "rgb.ser", kMcMean, 1, 1, 1.0, {2}},
        {"sigma2", "rgb.ser", kMcMean, 1, -1, 1.0, {2}},     {"sigma2b", "rgb.ser", kMcMean, 1, 2, 1.5, {2}},
        {"mono2", "mono.ser", kMcMean, 1, 2, 1.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored type outlives a pass of the loop, so each case either writes its own or
        // deletes the one left by the case before.
        if (c.type >= 0)
            ASSERT_TRUE(lumivex::CRegistry::Write(ManualCompositeSettings::kSection, "SigmaCompositType", c.type,
                                                  lumivex::CRegistry::TYPE_INT));
        else
            (void)lumivex::CRegistry::DeleteValue(ManualCompositeSettings::kSection, "SigmaCompositType");
        Movie m = Open(c.movie);
        ManualCompositeRun run(m.ctrl.get(), m.movie.get());
        run.rows = Rows(*m.movie, c.unchecked);
        // No alignment, because numpy combines the frames exactly where they lie.
        run.settings.posFix = 0;
        run.settings.method = c.method;
        run.settings.sigmaClipping = c.clip;
        run.settings.sigma = c.sigma;
        std::vector<int> percents;
        run.progress = [&percents](int p) { percents.push_back(p); };
        // CheckValue() creates m_pResult and ImageProc() fills it, so the two have to be called in
        // this order.
        ASSERT_EQ(run.CheckValue(), 1);
        // The levels are noted between the two calls, because ImageProc() changes them for some
        // methods.
        std::vector<double> levels;
        for (int p = 0; p < run.m_pResult->GetPlanes(); ++p) levels.push_back(run.m_pResult->GetLevelMax(p));
        ASSERT_EQ(run.ImageProc(), 1);
        ExpectPixels(*run.m_pResult, Floats(c.name), c.name);
        const int n = 7 - int(c.unchecked.size());
        // For these three methods the maximum level grows with the number of frames stacked: with
        // one row unchecked, n is 6 and each plane's level becomes six times the earlier one.
        if (c.method == kMcAdd || c.method == kMcLighten || c.method == kMcDarken) {
            for (int p = 0; p < run.m_pResult->GetPlanes(); ++p)
                EXPECT_DOUBLE_EQ(run.m_pResult->GetLevelMax(p), n * levels[std::size_t(p)]);
        }
        // Bands of 47 lines: 0-20, 20-40, 40-46.
        if (c.method == kMcMedian || c.clip) {
            // Each figure is the end line of a band as a whole percentage of 47, rounded down:
            // 20/47 gives 42, 40/47 gives 85 and 46/47 gives 97.
            EXPECT_EQ(percents, (std::vector<int>{42, 85, 97}));
        }
    }
}

TEST_F(ManualComposite, AlignmentByCentroidAndByMatching) {
    // Matching to whole pixels, as the star moves, over the 8 pixels it
    // moves at most.
    ASSERT_TRUE(lumivex::CRegistry::Write("PrcMatching", "CalcSubpixel", 0, lumivex::CRegistry::TYPE_BOOL));
    ASSERT_TRUE(lumivex::CRegistry::Write("PrcMatching", "MaxGap", 20, lumivex::CRegistry::TYPE_INT));
    // Both ways of alignment are compared with the same numpy sum. That is possible because the
    // star moves by whole pixels, so moving a frame back needs no values between pixels.
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        Movie m = Open("star.ser", 5);
        ManualCompositeRun run(m.ctrl.get(), m.movie.get());
        run.rows = Rows(*m.movie, {});
        run.settings.posFix = 1;
        run.settings.fixMethod = method;
        run.settings.method = kMcAdd;
        ASSERT_EQ(run.CheckValue(), 1);
        // With the centroid method the result carries a reference point after CheckValue(); with
        // matching it has none. ImageProc() has to clear it, as the last check in this loop shows.
        EXPECT_EQ(bool(run.m_pResult->IsValidStdPt(0)), method == 0);
        ASSERT_EQ(run.ImageProc(), 1);
        ExpectPixels(*run.m_pResult, Floats("star"), "star");
        EXPECT_FALSE(run.m_pResult->IsValidStdPt(0));
    }
    (void)lumivex::CRegistry::DeleteValue("PrcMatching", "CalcSubpixel");
    (void)lumivex::CRegistry::DeleteValue("PrcMatching", "MaxGap");
}

TEST_F(ManualComposite, ResortedListReadsTheCheckedRowsOwnFramesAndRecordsThem) {
    Movie m = Open("rgb.ser");
    ManualCompositeListModel list;
    list.Fill(*m.movie);
    // Direction 0 makes the next click sort frames downwards, whatever an earlier test left in
    // this shared value.
    ManualCompositeListModel::s_Direction[0] = 0;
    list.SortByColumn(0);  // frames 7 .. 1
    for (int r = 0; r < list.GetCount(); ++r) list.SetCheck(r, false);
    list.SetCheck(0, true);                   // frame 7
    // The rows are found by entry, as sorting has moved them: with seven frames in descending
    // order, frame 3 is in row 4 and frame 2 in row 5.
    list.SetCheck(list.RowOfEntry(2), true);  // frame 3
    list.SetCheck(list.RowOfEntry(1), true);  // frame 2
    ManualCompositeRun run(m.ctrl.get(), m.movie.get());
    run.rows = list.Rows();
    run.settings.posFix = 0;
    run.settings.method = kMcAdd;
    run.m_nWindowNo = 4;
    std::vector<std::string> asked;
    // Number 4 is reported as taken, so CheckValue() has to move on to 5 before it asks. The user
    // is asked once, with rgb-5.fts, and the counter is left at 6 for the next window.
    run.isUniqueTitle = [](const std::string& t) { return t != "rgb-4.fts"; };
    run.askTitle = [&asked](std::string& t) {
        asked.push_back(t);
        return true;
    };
    ASSERT_EQ(run.CheckValue(), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"rgb-5.fts"}));
    EXPECT_EQ(run.m_nWindowNo, 6);
    // The reference is the first checked row in list order, here frame 7, and not the earliest
    // frame.
    EXPECT_EQ(run.m_nRefRow, 0);
    // UT to tenths of a second.
    ASSERT_TRUE(lumivex::CRegistry::Write("IO", "FitsSecFrac", 1, lumivex::CRegistry::TYPE_BOOL));
    ASSERT_EQ(run.ImageProc(), 1);
    (void)lumivex::CRegistry::DeleteValue("IO", "FitsSecFrac");
    ExpectPixels(*run.m_pResult, Floats("sorted"), "sorted");
    // 120 is ten times 7 + 3 + 2, the numbers of the checked frames.
    EXPECT_FLOAT_EQ(float(run.m_pResult->GetPixelGrayRaw(0, 0, 0)), 120.0f);
    EXPECT_EQ(run.m_pResult->GetOrgFileName(), "rgb-5.fts");

    // One stacking node: the entry indexes in list order, the method by
    // name; Python reads it.
    const std::string text = History(*run.m_pResult);
    std::size_t steps = 0;
    for (std::size_t at = text.find("movie_custom_stacking"); at != std::string::npos;
         at = text.find("movie_custom_stacking", at + 1))
        ++steps;
    EXPECT_EQ(steps, 1u) << text;
    // The history holds entry indexes counted from 0, so frames 7, 3 and 2 appear as 6, 2 and 1.
    // Their order must be that of the sorted list.
    const std::size_t e6 = text.find("frame=6"), e2 = text.find("frame=2"), e1 = text.find("frame=1");
    ASSERT_NE(e6, std::string::npos) << text;
    ASSERT_NE(e2, std::string::npos) << text;
    ASSERT_NE(e1, std::string::npos) << text;
    EXPECT_TRUE(e6 < e2 && e2 < e1) << text;
    EXPECT_NE(text.find("ADD"), std::string::npos) << text;
    EXPECT_EQ(text.find("composite"), std::string::npos) << text;
    // ast.parse checks that the text is valid Python syntax without running it.
    const auto parsed = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys; ast.parse(sys.argv[1])", text});
    EXPECT_EQ(parsed.exit_code, 0) << parsed.out << text;

    // Time cards from the three frames' stamps, against astropy: from the
    // start of frame 2 to the end of frame 7 (0.2 s frames), three frames
    // of exposure centred there.
    const CHeader* h = run.m_pResult->GetHeader();
    ASSERT_NE(h, nullptr);
    // Stamps count units of 100 ns, so frames are 0.2 s apart. Frame 2 starts at 0.2 s and frame 7
    // ends at 1.4 s, with the middle at 0.8 s. Half of the 0.6 s exposure before that puts
    // DATE-OBS and UT at 0.5 s after the first stamp. The 0.051 s tolerance allows for UT rounded
    // to tenths.
    std::vector<std::string> argv = {LUMIVEX_PYTHON, "-c", R"(
import datetime, sys
from astropy.time import Time, TimeDelta
sys.path.insert(0, sys.argv[1])
from make_ser_files import EPOCH, T0
cards = dict((c[:8].strip(), c[10:].split('/')[0].strip().strip("'").strip()) for c in sys.argv[2:])
stamp = lambda k: Time(EPOCH + datetime.timedelta(microseconds=(T0 + k * 2000000) // 10), scale='utc')
start, end = stamp(1), stamp(6) + TimeDelta(0.2, format='sec')
want = start + (end - start) / 2 - TimeDelta(0.3, format='sec')
got = Time(cards['DATE-OBS'] + 'T' + cards['UT'], scale='utc')
assert abs((got - want).sec) < 0.051, (got.isot, want.isot)
assert abs(float(cards['EXPTIME']) - 0.6) < 0.006, cards
assert abs(float(cards['EXP1TIME']) - 0.2) < 0.002, cards
assert int(cards['COADD']) == 3, cards
)",
                                     SER_TEST_DIR};
    for (const char* k : {"DATE-OBS", "UT", "EXPTIME", "EXP1TIME", "COADD"}) {
        // Find() gives a negative index for a missing card, so this check must come before
        // GetAt(). The script cuts name and value out of the whole card by column.
        ASSERT_GE(h->Find(k), 0) << k;
        argv.push_back(h->GetAt(h->Find(k)));
    }
    const auto times = lumivex::test::RunChild(argv);
    EXPECT_EQ(times.exit_code, 0) << times.out;
}

// The FFmpeg reader on a lossless movie: frame n is flat (8 (n - 1),
// 255 - 8 (n - 1), 128); a list sorted backwards with frames 9, 4 and 2
// checked adds exactly those.
TEST_F(ManualComposite, LosslessMovieThroughFfmpegReadsTheCheckedRowsOwnFrames) {
    const std::string path = (*dir_ / "flat.avi").string();
    // FFV1 is lossless and bgr0 keeps the pixels as RGB, so no colour conversion alters the values
    // and the sums can be compared exactly. The filter's N counts from 0, hence 8 (n - 1) for
    // frame n.
    const auto made =
        lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "color=c=black:s=48x32:r=25,format=rgb24,geq=r='8*N':g='255-8*N':b='128'", "-frames:v",
                                 "10", "-c:v", "ffv1", "-pix_fmt", "bgr0", path});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    Movie m;
    m.ctrl = std::make_unique<CMovieCtrl>(manager_);
    m.ctrl->m_strPath = path;
    m.ctrl->m_nPlatform = 2;
    m.ctrl->m_bDisplay = false;
    m.ctrl->Create({});
    ASSERT_EQ(m.ctrl->Open(), 1);
    m.movie = std::make_unique<CMovie>(path);
    MoviePreparedKey key;
    ASSERT_EQ(ReadFrameList(*m.ctrl, *m.movie, 1, 10, key, {}, {}), 1);
    ManualCompositeListModel list;
    list.Fill(*m.movie);
    ManualCompositeListModel::s_Direction[0] = 0;
    list.SortByColumn(0);
    // Chooses by frame number and not by row, so the choice holds for any sort order.
    for (int r = 0; r < list.GetCount(); ++r)
        list.SetCheck(r, list.Row(r).frame == 9 || list.Row(r).frame == 4 || list.Row(r).frame == 2);
    ManualCompositeRun run(m.ctrl.get(), m.movie.get());
    run.rows = list.Rows();
    run.settings.posFix = 0;
    run.settings.method = kMcAdd;
    ASSERT_EQ(run.CheckValue(), 1);
    ASSERT_EQ(run.ImageProc(), 1);
    // Frames 9, 4 and 2 contribute 8, 3 and 1, together 12: red is 96, green 765 - 96 = 669 and
    // blue 384. Two of the sums exceed 255, so the result must hold more than the 8 bits of the
    // source.
    const double want[3] = {8.0 * (8 + 3 + 1), 3 * 255.0 - 8.0 * (8 + 3 + 1), 3 * 128.0};
    for (int p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(run.m_pResult->GetPixelGrayRaw(0, 0, p), want[p]) << p;
        EXPECT_DOUBLE_EQ(run.m_pResult->GetPixelGrayRaw(47, 31, p), want[p]) << p;
    }
}

TEST_F(ManualComposite, OnlyTheReferenceTitlesCancelAbortAndUntimedFrames) {
    Movie m = Open("rgb.ser");
    // Only one checked row: the result is that frame, its level times 1.
    {
        ManualCompositeRun run(m.ctrl.get(), m.movie.get());
        // Leaves row 3 alone checked, which is frame 4, the single frame in the "only" reference.
        run.rows = Rows(*m.movie, {0, 1, 2, 4, 5, 6});
        run.settings.method = kMcAdd;
        ASSERT_EQ(run.CheckValue(), 1);
        const double level = run.m_pResult->GetLevelMax(0);
        ASSERT_EQ(run.ImageProc(), 1);
        ExpectPixels(*run.m_pResult, Floats("only"), "only");
        EXPECT_DOUBLE_EQ(run.m_pResult->GetLevelMax(0), level);
        EXPECT_FALSE(run.m_pResult->IsValidStdPt(0));
    }
    // A cancelled title gives the number back; no checked row keeps it
    // advanced and makes nothing.
    {
        ManualCompositeRun run(m.ctrl.get(), m.movie.get());
        run.rows = Rows(*m.movie, {});
        run.m_nWindowNo = 2;
        run.askTitle = [](std::string&) { return false; };
        EXPECT_EQ(run.CheckValue(), 0);
        EXPECT_EQ(run.m_nWindowNo, 2);
        // Without the question the title is accepted as it stands, so this call gets past the
        // point where the cancelled one stopped and ends for lack of a checked row. The number
        // goes from 2 to 3.
        run.askTitle = {};
        run.rows = Rows(*m.movie, {0, 1, 2, 3, 4, 5, 6});
        EXPECT_EQ(run.CheckValue(), 0);
        EXPECT_EQ(run.m_nWindowNo, 3);
        EXPECT_FALSE(run.m_pResult);
    }
    // Abort with both answers: nothing recorded; Yes discards the result.
    for (bool discard : {true, false}) {
        // The median works through bands of lines, as its progress figures show, so the abort is
        // tried on it as well as on the plain sum.
        for (int method : {kMcAdd, kMcMedian}) {
            ManualCompositeRun run(m.ctrl.get(), m.movie.get());
            run.rows = Rows(*m.movie, {});
            run.settings.method = method;
            int steps = 0;
            // The run calls pump while it works. The flag stays false for the first two calls and
            // is set from the third on, so the abort arrives after work has begun.
            run.pump = [&]() { run.m_bAbort = ++steps >= 3; };
            std::string question;
            run.ask = [&](const std::string& q) {
                question = q;
                return discard;
            };
            ASSERT_EQ(run.CheckValue(), 1);
            EXPECT_EQ(run.ImageProc(), 0);
            EXPECT_EQ(question, "中断します。\n新規画像を破棄しますか？");
            // Answering yes must leave m_pResult empty; answering no keeps the unfinished image.
            EXPECT_EQ(bool(run.m_pResult), !discard);
            if (run.m_pResult) {
                // The kept image must not claim a stacking step, since the stacking was never
                // completed.
                EXPECT_EQ(History(*run.m_pResult).find("movie_custom_stacking"), std::string::npos);
            }
        }
    }
    // Frames without stamps: no time cards are made up.
    Movie mono = Open("mono.ser");
    ManualCompositeRun run(mono.ctrl.get(), mono.movie.get());
    run.rows = Rows(*mono.movie, {});
    run.settings.method = kMcMean;
    ASSERT_EQ(run.CheckValue(), 1);
    ASSERT_EQ(run.ImageProc(), 1);
    // A negative index from Find() means that the header has no such card.
    EXPECT_LT(run.m_pResult->GetHeader()->Find("COADD"), 0);
    EXPECT_LT(run.m_pResult->GetHeader()->Find("DATE-OBS"), 0);
}

}  // namespace
