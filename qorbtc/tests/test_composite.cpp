// The composite stage without alignment: every stacking method against
// numpy's float64 stacks of frames that astropy wrote, the band and
// keep-all choices of the sorting methods, a stack larger than the memory,
// the dark-corrected average against numpy's float32 sums, the lists with
// their log lines, frame reading and result writing.
#include "qorbtc/ImgRawDevComposit.h"

#include "LogTestSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "platform/CLocaleText.h"
#include "qorimg/ImgInterpolation.h"
#include "qorios/ZylImageIO.h"
#include "qorsys/QorSys.h"
#include "qorthm/DarkLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using lumivex::text::format_c;

namespace {

using lumivex::test::Texts;

namespace fs = std::filesystem;
using Ptr = std::shared_ptr<CZylImage>;
using Policy = CVmManager::AllocationPolicy;

// The protected stacking entries, reached as the driver reaches them.
class Composite : public CImgRawDevComposit {
public:
    using CImgRawDevComposit::CalcComposit;
    using CImgRawDevComposit::CImgRawDevComposit;
    using CImgRawDevComposit::SortComposit;
    using CImgRawDevComposit::WriteImageToFile;
};

// The order is part of the tests: index j pairs each name with the j-th start minute and exposure
// listed in the method test. The mixed case matters too, because alpha and Charlie start in the
// same minute and only a comparison without case puts alpha first.
const char* const kNames[] = {"Delta", "alpha", "Charlie", "bravo", "echo"};
// Width and height of the frames in modes 1 and 3. At 23 lines, a band height of 22 leaves a last
// band of one line and a height of 7 gives bands of 7, 7, 7 and 2.
constexpr int kW = 31, kH = 23;

fs::path Oracle() { return lumivex::test::SourceRoot() / "qorbtc/tests/composite_oracle.py"; }

// One folder per oracle mode, made once for the whole program.
const fs::path& OracleDir(const std::string& mode) {
    // References into a std::map stay valid when other keys are added, so a caller may hold the
    // returned path while another mode is made.
    static std::map<std::string, fs::path> dirs;
    auto it = dirs.find(mode);
    if (it != dirs.end()) return it->second;
    fs::path dir = lumivex::test::MakeTempDir("composite-" + mode);
    const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, Oracle().string(), dir.string(), mode});
    // The function returns a value, so ASSERT_EQ cannot be used here. After a failed run the
    // folder is still remembered, and later callers fail on their own checks instead of running
    // the script again.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return dirs.emplace(mode, dir).first->second;
}

// Reads raw 8-byte doubles in the machine's byte order until a read comes up short. A missing file
// gives an empty vector, which shows up as a size mismatch in the comparison that follows.
std::vector<double> ReadDoubles(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<double> v;
    double d = 0.0;
    while (in.read(reinterpret_cast<char*>(&d), sizeof d)) v.push_back(d);
    return v;
}

// Planes x rows x columns, as numpy's arrays.
std::vector<double> Pixels(const CZylImage& image) {
    // x runs fastest, so pixel (x, y) of plane p lands at (p * height + y) * width + x. With 31 x
    // 23 frames, plane 1 begins at element 713.
    std::vector<double> v;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) v.push_back(image.GetPixelGrayRaw(x, y, p));
    return v;
}

// The tolerance is relative above magnitude 1 and absolute below it: a wanted 2000 may be off by
// 0.02, a wanted 0.1 by 0.00001. Reporting stops after five bad elements so that a wrong stack
// does not flood the output. A size mismatch leaves this function only, and the calling test goes
// on.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int bad = 0;
    for (std::size_t i = 0; i < got.size() && bad < 5; ++i)
        if (std::abs(got[i] - want[i]) > 1e-5 * std::max(1.0, std::abs(want[i]))) {
            ADD_FAILURE() << what << " element " << i << ": " << got[i] << " vs " << want[i];
            ++bad;
        }
}

// The four position pointers keep their defaults, which the list log prints as Pos(NULL). Tests
// that place frames set them afterwards.
CImgRawDevCompositImgInfo FileRecord(const fs::path& path) {
    CImgRawDevCompositImgInfo r;
    r.nIO = RAWDEVCOMPOSIT_IMG_IO_FILE;
    r.strPath = path.string();
    return r;
}

// The record shares ownership of the image, so a stack written through it is seen by whoever holds
// the same pointer. A null image is accepted here, and one test uses that to provoke the refusal.
CImgRawDevCompositImgInfo ImageRecord(const Ptr& image) {
    CImgRawDevCompositImgInfo r;
    r.nIO = RAWDEVCOMPOSIT_IMG_IO_POINTER;
    r.pImage = image;
    return r;
}

// Filled by position in braces, so the field order is part of every use: {SIGMA, 0, 1.0} sets the
// method, the add count and the threshold, and the fifth value is the clamp flag of the hyper
// even-odd method.
struct Options {
    std::int32_t method;
    std::int32_t addCount = 0;
    double sigma = 0.0;
    std::int32_t keepAll = 0;
    std::int32_t countRound = 0;
};

// A composite of the first `n` frames of `dir` into a new output image.
struct Job {
    // Declared ahead of the composite because members are initialised in declaration order and the
    // composite is built from this manager.
    std::shared_ptr<CVmManager> manager;
    Composite composite;
    CImgRawDevLog log;
    Ptr output = std::make_shared<CZylImage>();
    std::int32_t method;

    // With n = 0 the input list stays empty and the test adds its own frames afterwards; the
    // output record is already in place by then. An empty m gives the job a manager of its own.
    Job(const fs::path& dir, int n, const Options& run, std::shared_ptr<CVmManager> m = {})
        : manager(m ? m : lumivex::test::MakeManager(Policy::WholeImage, 1 << 16)),
          composite(manager),
          method(run.method) {
        composite.SetLog(&log);
        for (int j = 0; j < n; ++j) {
            // AddForInImage returns the index of the new record, so the expected j also proves
            // that the list order equals the kNames order.
            const auto r = FileRecord(dir / (std::string(kNames[j]) + ".fts"));
            EXPECT_EQ(composite.AddForInImage(&r), j);
        }
        auto out = ImageRecord(output);
        out.param.nMethod = run.method;
        out.param.nBrighterAddCount = run.addCount;
        out.param.dAvrSigmaClipping = run.sigma;
        out.param.bBufferAllForSortComposit = run.keepAll;
        out.param.bCountRound = run.countRound;
        out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_NONE;
        out.param.nPosInterpolation = CInterp::BILINEAR;
        EXPECT_EQ(composite.AddForOutImage(&out), 0);
        // Drops the lines written while the records were added, so that tests can compare the log
        // with exactly what the stack itself writes.
        log.RemoveAll();
    }

    // The entry the driver takes for the method.
    eRAWDEVRESULT Stack(std::int64_t* count) {
        // Only median and sigma go to the sorting entry. Everything else, an invalid method number
        // included, goes to CalcComposit, and the refusal test expects the error text of that
        // entry for method 8.
        return method == RAWDEVCOMPOSIT_METHOD_SIGMA || method == RAWDEVCOMPOSIT_METHOD_MEDIAN
                   ? composite.SortComposit(output, count)
                   : composite.CalcComposit(output, count);
    }
};

// The composite holds the address of the job's own log, so a job has to stay where it was built.
// Handing out a unique_ptr passes the job on without moving it.
std::unique_ptr<Job> MakeSetup(const fs::path& dir, int n, const Options& run, std::shared_ptr<CVmManager> m = {}) {
    return std::make_unique<Job>(dir, n, run, std::move(m));
}

// Julian days begin at noon, so the .5 is midnight and the rest is 21:00 plus the given minutes.
// Jd(30) is 1290 of 1440 minutes into the day, about 2460375.395833.
double Jd(int minute) { return 2460374.5 + (21.0 * 60.0 + minute) / 1440.0; }

TEST(RawDevComposit, EveryMethodEqualsNumpysStack) {
    struct Case {
        const char* name;
        Options run;
        // A lighten window needs as many frames as it adds, so lighten5 runs for five frames only.
        // Too small a stack is refused, which has a test of its own.
        int minFrames;
        double factor;  // of the frame count N, or 0 for a fixed factor below
        // The factor for methods whose levels do not grow with N: 1 for averages and plain
        // lighten, and the window size for lighten2 and lighten5.
        double fixed;
    };
    const Case cases[] = {
        {"add", {RAWDEVCOMPOSIT_METHOD_ADD}, 1, 1, 0},
        {"add_cc", {RAWDEVCOMPOSIT_METHOD_ADD_CC}, 1, 1, 0},
        {"average", {RAWDEVCOMPOSIT_METHOD_AVERAGE}, 1, 0, 1},
        {"average_cc", {RAWDEVCOMPOSIT_METHOD_AVERAGE_CC}, 1, 0, 1},
        {"lighten", {RAWDEVCOMPOSIT_METHOD_LIGHTEN, 1}, 1, 0, 1},
        {"lighten2", {RAWDEVCOMPOSIT_METHOD_LIGHTEN, 2}, 2, 0, 2},
        {"lighten5", {RAWDEVCOMPOSIT_METHOD_LIGHTEN, 5}, 5, 0, 5},
        // The clamp flag changes nothing for float sources.
        {"heo", {RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO, 0, 0, 0, 1}, 1, 0, 1},
        {"median", {RAWDEVCOMPOSIT_METHOD_MEDIAN}, 1, 0, 1},
        {"sigma1", {RAWDEVCOMPOSIT_METHOD_SIGMA, 0, 1.0}, 1, 0, 1},
    };
    for (const int planes : {1, 3}) {
        const fs::path& dir = OracleDir(std::to_string(planes));
        const std::vector<double> frames = ReadDoubles(dir / "frames.bin");
        for (const int n : {1, 2, 5}) {
            for (const Case& c : cases) {
                // Combinations that the stack would refuse are left out here, for example lighten2
                // with a single frame.
                if (n < c.minFrames) continue;
                const std::string what = format_c("%s, %d frames, %d planes", c.name, n, planes);
                SCOPED_TRACE(what);
                auto s = MakeSetup(dir, n, c.run);
                // The start value -1 cannot come from counting failed frames, so reading 0
                // afterwards proves that the stack wrote the count.
                std::int64_t count = -1;
                ASSERT_EQ(s->Stack(&count), RAWDEVRESULT_OK) << ::testing::PrintToString(Texts(s->log));
                EXPECT_EQ(count, 0);
                // The one-at-a-time methods' last stage writes the caller's
                // own object.
                const bool sorting =
                    c.run.method == RAWDEVCOMPOSIT_METHOD_MEDIAN || c.run.method == RAWDEVCOMPOSIT_METHOD_SIGMA;
                // Two frames by median or sigma are changed to a plain average, which runs through
                // the one-at-a-time path and so must end in the caller's object as well. For one
                // or five sorted frames nothing is claimed about which object is shown.
                if (!sorting || n == 2)
                    EXPECT_EQ(
                        s->composite.GetImagePtrForComposit(RAWDEVCOMPOSIT_DISP_MAIN, RAWDEVCOMPOSIT_DISP_IMG_DST),
                        s->output);
                ASSERT_EQ(s->output->GetWidth(), kW);
                ASSERT_EQ(s->output->GetPlanes(), planes);
                // The oracle's file name carries method and frame count, for example
                // exp_lighten2_5.bin, and the folder carries the plane count.
                ExpectClose(Pixels(*s->output), ReadDoubles(dir / format_c("exp_%s_%d.bin", c.name, n)), what);
                // Windows mark their first frame.
                const int marked = c.run.addCount >= 2 ? n - c.run.addCount + 1 : n;
                // With five frames a window of two can start at frames 0 to 3, so four are marked;
                // a window of five marks only frame 0. Add counts of 0 and 1 mark every frame.
                for (int j = 0; j < n; ++j) EXPECT_EQ(s->composite.GetInImage(j).bComposited, j < marked) << j;

                // Levels: the reference's (frame 0) times the method's factor.
                CRawDevIOImage ref;
                // Frame 0 is read again from its file, which gives the levels of a single frame to
                // scale. They cannot be taken from the output, whose levels are what is being
                // checked.
                ASSERT_EQ(s->composite.ReadImage(&s->composite.GetInImage(0), &ref), 1);
                // Adding five frames multiplies the levels by 5, an average leaves them alone, and
                // lighten2 doubles them whatever the number of frames.
                const double f = c.factor ? c.factor * n : c.fixed;
                for (int p = 0; p < planes; ++p) {
                    EXPECT_DOUBLE_EQ(s->output->GetLevelMin(p), f * ref.Get()->GetLevelMin(p)) << p;
                    EXPECT_DOUBLE_EQ(s->output->GetLevelMax(p), f * ref.Get()->GetLevelMax(p)) << p;
                }

                // Observation: earliest start, total and mean exposure, count.
                const int minutes[] = {30, 10, 10, 50, 20};
                // For all five frames the first start is 21:10 and the last end is 21:51, from the
                // 60 s frame begun at 21:50, so the middle is 21:30:30. The exposures add up to
                // 215 s, a mean of 43 s.
                const double exposures[] = {30, 60, 45, 60, 20};
                double total = 0, start = 1e300, end = 0;
                for (int j = 0; j < n; ++j) {
                    total += exposures[j];
                    start = std::min(start, Jd(minutes[j]));
                    // The end is the largest start plus exposure, with seconds turned into days.
                    // The frames are not in time order, so the last frame in the list does not
                    // give the end: echo starts at minute 20, bravo at minute 50.
                    end = std::max(end, Jd(minutes[j]) + exposures[j] / 86400.0);
                }
                const CHeader* h = s->output->GetHeader();
                double jd = 0, exp = 0, exp1 = 0;
                int coadd = 0;
                ASSERT_TRUE(h->GetMidDateTime(&jd));
                EXPECT_NEAR(jd, (start + end) / 2, 1.0 / 86400.0);  // whole seconds in the card
                ASSERT_TRUE(h->GetExposureTime(&exp));
                EXPECT_DOUBLE_EQ(exp, total);
                ASSERT_TRUE(h->GetHeaderDouble("EXP1TIME", exp1));
                EXPECT_NEAR(exp1, total / n, 1e-9);
                ASSERT_TRUE(h->GetHeaderInt("COADD", coadd));
                EXPECT_EQ(coadd, n);
            }
        }
        // The frames as read are numpy's: no row order or scale changes.
        auto s = MakeSetup(dir, 5, {RAWDEVCOMPOSIT_METHOD_ADD});
        // frames.bin begins with frame 0, all its planes in the same order as Pixels gives them,
        // so as many leading values as the frame has are compared.
        CRawDevIOImage frame;
        ASSERT_EQ(s->composite.ReadImage(&s->composite.GetInImage(0), &frame), 1);
        const auto got = Pixels(*frame.Get());
        ExpectClose(got, std::vector<double>(frames.begin(), frames.begin() + std::ptrdiff_t(got.size())), "frame 0");
    }
}

// The first combination, one band over the full height without keep-all, becomes the reference for
// the other five. They are compared without tolerance, because the way the lines are divided must
// not change a single value. Agreement with numpy is the matter of the method test above.
TEST(RawDevComposit, SortingIsTheSameForEveryBandHeightAndKeepAll) {
    const fs::path& dir = OracleDir("3");
    for (const Options& base : {Options{RAWDEVCOMPOSIT_METHOD_MEDIAN}, Options{RAWDEVCOMPOSIT_METHOD_SIGMA, 0, 1.0}}) {
        std::vector<double> first;
        for (const int band : {100, 22, 7}) {
            for (const std::int32_t keep : {0, 1}) {
                SCOPED_TRACE(format_c("method %d, band %d, keep %d", base.method, band, keep));
                Options run = base;
                run.keepAll = keep;
                auto s = MakeSetup(dir, 5, run);
                // The height has to be set before the stack runs. 100 exceeds the 23 lines and
                // gives one band.
                s->composite.SetSortBandHeight(band);
                std::int64_t count = -1;
                ASSERT_EQ(s->Stack(&count), RAWDEVRESULT_OK);
                const auto px = Pixels(*s->output);
                if (first.empty())
                    first = px;
                else
                    EXPECT_EQ(px, first);
            }
        }
    }
}

// Frames of other sizes and types placed by whole pixels, some partly or
// wholly off the template in some bands, from files and from memory: every
// band height gives the bytes of the stack with every frame kept.
TEST(RawDevComposit, WholePixelPlacementsStackTheSameInBandsAndKept) {
    // Each frame exercises one case against the 40 x 30 template. The frame moved by 26 lines
    // overlaps it in 4 lines only, and the one moved by 31 is just 30 lines high and misses it
    // altogether. The others differ in width, height, pixel type or source.
    const fs::path dir = lumivex::test::MakeTempDir("placed");
    struct Frame {
        int w, h;
        ImageDataType type;
        double dx, dy;
        bool inMemory;
    };
    const Frame frames[] = {{40, 30, DataTypeReal32, 0, 0, false},   {37, 33, DataTypeReal32, 2, -3, false},
                            {40, 25, DataTypeInt16, -1, 7, false},   {44, 30, DataTypeReal32, 3, 26, false},
                            {40, 30, DataTypeReal32, 0, -31, false}, {39, 31, DataTypeReal32, -2, 1, true}};
    constexpr int n = int(std::size(frames));
    const auto memory = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    std::vector<Ptr> images;
    // The generator below is a 32-bit xorshift, which would stay at zero if started there. A fixed
    // start gives the same pixels in every run.
    std::uint32_t seed = 99;
    for (int j = 0; j < n; ++j) {
        const Frame& f = frames[j];
        auto image = std::make_shared<CZylImage>(memory, DataTypeReal32, f.w, f.h, 1, 1.0, 0.0, 0);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) {
                seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
                // Values run from 0 to 2999, which fits 16 bits. The quarter is left out for the
                // 16-bit frame, since a fraction would not survive being written as an integer.
                image->SetPixelGrayRaw(x, y, float(seed % 3000) + (f.type == DataTypeReal32 ? 0.25f : 0.0f), 0);
            }
        // The in-memory frame gets no file, so it can reach the stack only through its image
        // pointer.
        if (!f.inMemory)
            ASSERT_TRUE(CZylImageIO::WriteImageFileBpp(image.get(), (dir / format_c("f%d.fts", j)).string(), f.type));
        images.push_back(image);
    }
    for (const Policy policy : {Policy::WholeImage, Policy::FixedSize})
        for (const std::int32_t method : {RAWDEVCOMPOSIT_METHOD_MEDIAN, RAWDEVCOMPOSIT_METHOD_SIGMA}) {
            std::vector<double> kept;
            // Band 0 stands for the pass with every frame kept, not for a height, and it comes
            // first because the others are compared with its result. For 30 lines, heights of 100,
            // 6 and 1 give one, five and thirty bands, so the frame with 4 overlapping lines is
            // absent from most of the small ones.
            for (const int band : {0, 100, 6, 1}) {
                SCOPED_TRACE(format_c("policy %d, method %d, band %d", int(policy), method, band));
                auto manager = lumivex::test::MakeManager(policy, policy == Policy::FixedSize ? 4096 : 1 << 16);
                Composite composite(manager);
                // The records store the addresses of these doubles and not their values. The
                // vector therefore gets its full size before an address is taken, since growing
                // would move the elements, and it has to live until the stack has finished.
                std::vector<std::array<double, 4>> pos(n);
                for (int j = 0; j < n; ++j) {
                    auto r = frames[j].inMemory ? ImageRecord(images[j]) : FileRecord(dir / format_c("f%d.fts", j));
                    // Shift in x, shift in y, rotation, scale. Rotation 0 and scale 1 leave only
                    // the whole-pixel shift.
                    pos[j] = {frames[j].dx, frames[j].dy, 0.0, 1.0};
                    r.pPosX = &pos[j][0], r.pPosY = &pos[j][1], r.pPosRotate = &pos[j][2], r.pPosScale = &pos[j][3];
                    ASSERT_EQ(composite.AddForInImage(&r), j);
                }
                Ptr output = std::make_shared<CZylImage>();
                auto out = ImageRecord(output);
                out.param.nMethod = method;
                out.param.dAvrSigmaClipping = 1.5;
                out.param.bBufferAllForSortComposit = band == 0 ? 1 : 0;
                // Manual alignment makes the stack use the positions in the records. The tests
                // without placements use the setting without alignment.
                out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_MANUAL;
                out.param.nPosInterpolation = CInterp::BILINEAR;
                ASSERT_EQ(composite.AddForOutImage(&out), 0);
                // The kept pass leaves the band height at its default and relies on the keep-all
                // flag alone.
                if (band > 0) composite.SetSortBandHeight(band);
                std::int64_t count = -1;
                ASSERT_EQ(composite.SortComposit(output, &count), RAWDEVRESULT_OK);
                EXPECT_EQ(count, 0);
                const auto px = Pixels(*output);
                if (band == 0)
                    kept = px;
                else
                    ASSERT_EQ(px, kept);
            }
        }
}

// The frames read ahead on other threads while earlier ones are stored
// give the bytes and the log lines of frames read one after another on one
// thread: median and sigma, kept and read per band, bands of one line to
// more than the height (every band edge inside the frames), odd sizes,
// values on a coarse grid (ties in most samples), outliers the sigma rule
// rejects, NaN and -0 in one frame, frames from files and from memory, and
// a frame placed partly off the template.
TEST(RawDevComposit, FramesReadAheadGiveTheBytesAndLogOfFramesReadInTurn) {
    const fs::path dir = lumivex::test::MakeTempDir("ahead");
    // Seven frames share five ordinary values, so a sample without outliers is certain to hold at
    // least one tie.
    constexpr int n = 7, w = 29, h = 19;
    const auto memory = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
    std::vector<Ptr> images;
    std::uint32_t seed = 7;
    for (int j = 0; j < n; ++j) {
        auto image = std::make_shared<CZylImage>(memory, DataTypeReal32, w, h, 1, 1.0, 0.0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
                float v = 100.0f + float(seed % 5) * 0.5f;
                // Frames 0 to 5 are not shifted, and for a fixed pixel the sum changes only by j,
                // so at most one of them has an outlier there. Pixel (0, 0) gets -700 in frame 0,
                // and pixel (1, 5) gets 900 in frame 1, as 7 + 15 + 1 = 23.
                if ((x * 7 + y * 3 + j) % 23 == 0) v = j % 2 ? 900.0f : -700.0f;
                image->SetPixelGrayRaw(x, y, v, 0);
            }
        // Both values are placed after the loop and overwrite what it wrote. They test orderings
        // that ordinary numbers do not: NaN compares false with everything, and -0 equals 0 while
        // its bits differ.
        if (j == 3) {
            image->SetPixelGrayRaw(4, 5, std::numeric_limits<float>::quiet_NaN(), 0);
            image->SetPixelGrayRaw(6, 7, -0.0f, 0);
        }
        if (j != 5)
            ASSERT_TRUE(
                CZylImageIO::WriteImageFileBpp(image.get(), (dir / format_c("f%d.fts", j)).string(), DataTypeReal32));
        images.push_back(image);
    }
    // Builds a new composite for each call, so nothing carries over between the serial and the
    // threaded run. The results leave through references because ASSERT macros need a function
    // that returns nothing.
    const auto run = [&](int threads, std::int32_t method, std::int32_t keep, int band,
                         std::vector<std::uint32_t>& bits, std::vector<std::string>& log) {
        // The thread limit belongs to CParallel and not to this composite, so the old value is
        // kept to be put back after the stack.
        const int saved = CParallel::GetMaxThreads();
        CParallel::SetMaxThreads(threads);
        Composite composite(lumivex::test::MakeManager(Policy::WholeImage, 1 << 16));
        CImgRawDevLog lines;
        composite.SetLog(&lines);
        std::vector<std::array<double, 4>> pos(n);
        for (int j = 0; j < n; ++j) {
            auto r = j == 5 ? ImageRecord(images[j]) : FileRecord(dir / format_c("f%d.fts", j));
            // Only frame 6 is moved, by 3 columns and 4 lines, so near two edges of the template
            // it has no pixel to give.
            pos[j] = {j == 6 ? 3.0 : 0.0, j == 6 ? -4.0 : 0.0, 0.0, 1.0};
            r.pPosX = &pos[j][0], r.pPosY = &pos[j][1], r.pPosRotate = &pos[j][2], r.pPosScale = &pos[j][3];
            ASSERT_EQ(composite.AddForInImage(&r), j);
        }
        Ptr output = std::make_shared<CZylImage>();
        auto out = ImageRecord(output);
        out.param.nMethod = method;
        out.param.dAvrSigmaClipping = 1.2;
        out.param.bBufferAllForSortComposit = keep;
        out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_MANUAL;
        out.param.nPosInterpolation = CInterp::BILINEAR;
        ASSERT_EQ(composite.AddForOutImage(&out), 0);
        composite.SetSortBandHeight(band);
        // Removes the lines of the list calls, so the logs compared hold only what the stack
        // wrote. With threads, their order is part of what is tested.
        lines.RemoveAll();
        std::int64_t count = -1;
        const eRAWDEVRESULT r = composite.SortComposit(output, &count);
        // Put back before the result is checked, because a failing ASSERT_EQ leaves the lambda at
        // once and would carry the changed limit into later tests.
        CParallel::SetMaxThreads(saved);
        ASSERT_EQ(r, RAWDEVRESULT_OK) << ::testing::PrintToString(Texts(lines));
        EXPECT_EQ(count, 0);
        bits.clear();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float v = float(output->GetPixelGrayRaw(x, y, 0));
                std::uint32_t b;
                // The bits are compared instead of the floats: a NaN would never equal itself, and
                // -0 would pass for 0.
                std::memcpy(&b, &v, sizeof b);
                bits.push_back(b);
            }
        log = Texts(lines);
    };
    for (const std::int32_t method : {RAWDEVCOMPOSIT_METHOD_MEDIAN, RAWDEVCOMPOSIT_METHOD_SIGMA})
        for (const std::int32_t keep : {0, 1})
            for (const int band : {1, 4, 7, 100}) {
                SCOPED_TRACE(format_c("method %d, keep %d, band %d", method, keep, band));
                std::vector<std::uint32_t> serial, ahead;
                std::vector<std::string> serialLog, aheadLog;
                // One thread gives the reading in turn. The second call allows nine, more than the
                // seven frames, so the thread limit is no reason to hold a frame back.
                run(1, method, keep, band, serial, serialLog);
                run(9, method, keep, band, ahead, aheadLog);
                EXPECT_EQ(ahead, serial);
                EXPECT_EQ(aheadLog, serialLog);
                // Every frame's reads are in the log, in frame order.
                EXPECT_GE(serialLog.size(), std::size_t(2 * n));
            }
}

// Deletes a frame's file when the progress reaches the second band.
struct FileRemover : CRawDevReceiver {
    // Cleared once the file is gone, so a repeated report of the same position does nothing more.
    fs::path victim;
    std::int64_t at = 0;
    lumivex::msg::LRESULT OnRawDevProgress(std::uint32_t, std::int32_t, const tagImgRawDevProgress& r, bool) override {
        // Other stages may report the same position, so the text must also begin with the stacking
        // caption; rfind with position 0 tests for just that prefix.
        if (r.nPos == at && r.strText.rfind("コンポジット中", 0) == 0 && !victim.empty()) {
            fs::remove(victim);
            victim.clear();
        }
        return 0;
    }
};

TEST(RawDevComposit, AFrameGoneAfterTheFirstBandLeavesLaterBandsWithoutIt) {
    const fs::path src = OracleDir("1");
    // The frames are copied because the oracle folder is shared by all tests of the program, and
    // deleting a file there would break the others.
    const fs::path dir = lumivex::test::MakeTempDir("gone");
    for (const char* name : kNames)
        fs::copy_file(src / (std::string(name) + ".fts"), dir / (std::string(name) + ".fts"));
    const std::vector<double> frames = ReadDoubles(src / "frames.bin");
    auto s = MakeSetup(dir, 5, {RAWDEVCOMPOSIT_METHOD_MEDIAN});
    constexpr int B = 5;
    s->composite.SetSortBandHeight(B);
    FileRemover remover;
    // echo is the last frame, so frames 0 to 3 are the ones left, which is what the expected
    // values below rely on.
    remover.victim = dir / "echo.fts";
    // The sorting methods report the first line of a band as their position, so 5 is the start of
    // the second band when bands are 5 lines high.
    remover.at = B;
    s->composite.SetProgressMessage(&remover, 0x400, 1);
    std::int64_t count = -1;
    ASSERT_EQ(s->Stack(&count), RAWDEVRESULT_OK);
    // A frame that was read for the first band and is lost later does not count as failed, and the
    // stack still succeeds. This differs from a frame missing from the start, which turns the
    // whole stack into an error.
    EXPECT_EQ(count, 0);
    // Lines of the first band hold the five-frame median; from the second
    // band's first line on, the median of the four frames left.
    const auto got = Pixels(*s->output);
    const auto five = ReadDoubles(src / "exp_median_5.bin");
    const std::size_t plane = std::size_t(kW) * kH;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = std::size_t(y) * kW + x;
            double want = five[i];
            // An even number of values has no middle one, so the median is the mean of the two in
            // the middle: 1, 2, 4, 9 gives 3. It is computed in float, the precision of the
            // stacked pixels.
            if (y >= B) {
                double v[4];
                for (int j = 0; j < 4; ++j) v[j] = frames[j * plane + i];
                std::sort(v, v + 4);
                want = float((float(v[1]) + float(v[2])) * 0.5f);
            }
            ASSERT_NEAR(got[i], want, 1e-5 * std::max(1.0, std::abs(want))) << x << "," << y;
        }
}

// The stack ends in an error even though four of five frames are readable, and the count tells how
// many failed. Both entries behave alike and differ only in the name in their log line.
TEST(RawDevComposit, AMissingFrameFailsTheStackWithItsCount) {
    const fs::path src = OracleDir("1");
    for (const std::int32_t method : {RAWDEVCOMPOSIT_METHOD_ADD, RAWDEVCOMPOSIT_METHOD_MEDIAN}) {
        // Each method gets its own copy of the frames, since every pass deletes one.
        const fs::path dir = lumivex::test::MakeTempDir("missing");
        for (const char* name : kNames)
            fs::copy_file(src / (std::string(name) + ".fts"), dir / (std::string(name) + ".fts"));
        auto s = MakeSetup(dir, 5, {method});
        // Removed only after the records were added, because adding a path that does not exist is
        // refused and the stack would never meet the missing file.
        fs::remove(dir / "bravo.fts");
        std::int64_t count = -1;
        EXPECT_EQ(s->Stack(&count), RAWDEVRESULT_ERROR);
        EXPECT_EQ(count, 1);
        const std::string caption = method == RAWDEVCOMPOSIT_METHOD_ADD ? "Calc" : "Sort";
        EXPECT_EQ(Texts(s->log).back(), "コンポジット(" + caption + ")：すべての画像を処理できませんでした(1 / 5)");
    }
}

TEST(RawDevComposit, AStackLargerThanTheMemoryEqualsTheStackInMemory) {
    const fs::path& dir = OracleDir("big");
    for (const Options& run :
         {Options{RAWDEVCOMPOSIT_METHOD_AVERAGE_CC}, Options{RAWDEVCOMPOSIT_METHOD_MEDIAN, 0, 0, 1},
          Options{RAWDEVCOMPOSIT_METHOD_SIGMA, 0, 1.5, 0}}) {
        SCOPED_TRACE(run.method);
        std::vector<double> results[2];
        int k = 0;
        // The same stack runs first with ample memory and then with a limit 512 times smaller. The
        // results must be equal to the last bit, so moving pixels out of memory and back may not
        // alter them.
        for (auto manager : {lumivex::test::MakeFixedMemoryManager(Policy::FixedSize, 1024),
                             lumivex::test::MakeFixedMemoryManager(Policy::FixedSize, 2)}) {
            // Made with no frames, because this mode names its files b0 to b5 instead of using
            // kNames. The output record and its options are already set.
            Job s(dir, 0, run, manager);
            for (int j = 0; j < 6; ++j) {
                const auto r = FileRecord(dir / format_c("b%d.fts", j));
                ASSERT_EQ(s.composite.AddForInImage(&r), j);
            }
            std::int64_t count = -1;
            ASSERT_EQ(s.Stack(&count), RAWDEVRESULT_OK) << ::testing::PrintToString(Texts(s.log));
            results[k++] = Pixels(*s.output);
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

TEST(RawDevComposit, HyperEvenOddClampsIntegerSourcesOnly) {
    const fs::path& dir = OracleDir("int16");
    for (const std::int32_t clamp : {0, 1}) {
        SCOPED_TRACE(clamp);
        auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
        Composite c(manager);
        for (int j = 0; j < 4; ++j) {
            const auto r = FileRecord(dir / format_c("i%d.fts", j));
            ASSERT_EQ(c.AddForInImage(&r), j);
        }
        Ptr output = std::make_shared<CZylImage>();
        auto out = ImageRecord(output);
        out.param.nMethod = RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO;
        out.param.bCountRound = clamp;
        out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_NONE;
        out.param.nPosInterpolation = CInterp::BILINEAR;
        ASSERT_EQ(c.AddForOutImage(&out), 0);
        std::int64_t count = -1;
        ASSERT_EQ(c.CalcComposit(output, &count), RAWDEVRESULT_OK);
        EXPECT_EQ(output->GetSourceType(), SourceTypeInt16);
        const auto px = Pixels(*output);
        // The run without the clamp shows that the sums really pass 65535, the largest unsigned
        // 16-bit value. Without that half of the test, the clamped result could be right by
        // accident.
        const double top = *std::max_element(px.begin(), px.end());
        if (clamp)
            EXPECT_EQ(top, 65535.0);
        else
            EXPECT_GT(top, 65535.0);
    }
}

TEST(RawDevComposit, LogLinesOfTheMainPaths) {
    const fs::path& dir = OracleDir("1");
    const std::string d = dir.string();
    // The pair of lines that one complete frame read leaves in the log. A read of the header alone
    // has different wording and is spelled out where it is expected.
    const auto read = [&](const char* name) {
        return std::vector<std::string>{" <画像ファイル読み込み開始(" + d + "/" + name + ".fts)",
                                        " <画像ファイル読み込み完了(正常)"};
    };
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    {
        // Two frames by median: the method change, then the average.
        auto s = MakeSetup(dir, 2, {RAWDEVCOMPOSIT_METHOD_MEDIAN});
        // The change of method is logged before any frame is read, and the two reads then follow
        // in list order, one per frame, with no second pass for bands.
        std::int64_t count = -1;
        ASSERT_EQ(s->Stack(&count), RAWDEVRESULT_OK);
        EXPECT_EQ(
            Texts(s->log),
            join({{" -コンポジット方法変更：加算平均(コンポジット枚数が２枚のため)"}, read("Delta"), read("alpha")}));
        EXPECT_EQ(s->composite.GetInImage(0).nIO, 0);
    }
    {
        // Hyper even-odd: the order by start time, then name without case.
        auto s = MakeSetup(dir, 5, {RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO});
        // alpha and Charlie both start at minute 10, so the name decides between them. Comparing
        // bytes would put the capital C before the small a; ignoring case puts alpha first.
        std::int64_t count = -1;
        ASSERT_EQ(s->Stack(&count), RAWDEVRESULT_OK);
        std::vector<std::string> want = {" コンポジット(Calc)：画像の順番ソート(1次：ファイル名 2次：露出開始時刻)"};
        // All headers are read in list order before anything is sorted, since the start times are
        // needed for the sort.
        for (const char* name : kNames) {
            want.push_back(" <画像ファイル(ヘッダのみ)読み込み開始(" + d + "/" + name + ".fts)");
            want.push_back(" <画像ファイル(ヘッダのみ)読み込み完了(正常)");
        }
        // The frame numbers in these lines count from 1 in list order, so Delta is 1 although it
        // is listed fourth after sorting.
        const struct {
            int frame;
            const char* name;
            int minute;
        } order[] = {{2, "alpha", 10}, {3, "Charlie", 10}, {5, "echo", 20}, {1, "Delta", 30}, {4, "bravo", 50}};
        for (int p = 0; p < 5; ++p)
            want.push_back(format_c(" ソート%d(%d) : [FileName:%s] [StartJD:%.6f] ", p + 1, order[p].frame,
                                    order[p].name, Jd(order[p].minute)));
        // The reference (frame 0) is read first, then the others in order.
        want = join({want, read("Delta"), read("alpha"), read("Charlie"), read("echo"), read("bravo")});
        // Delta is fourth in sorted order yet read first, and it is not read a second time when
        // its turn comes.
        EXPECT_EQ(Texts(s->log), want);
    }
}

TEST(RawDevComposit, RefusedStacksNameTheirReason) {
    const fs::path& dir = OracleDir("1");
    struct Case {
        Options run;
        // -1 stands for no choice and falls back to frame 0. With three frames the valid indices
        // are 0 to 2, so 3 is the first one refused.
        std::int64_t ref;
        std::int32_t align, interp;
        const char* line;
    };
    // Each row breaks one setting and leaves the others valid, so the single expected line can
    // come only from that check. An add count of 4 is refused because there are just three frames.
    const Case cases[] = {
        {{RAWDEVCOMPOSIT_METHOD_LIGHTEN, 0},
         -1,
         0,
         0,
         "コンポジット(Calc)：比較明コンポジットで加算する画像数が不正です(0)"},
        {{RAWDEVCOMPOSIT_METHOD_LIGHTEN, 4},
         -1,
         0,
         0,
         "コンポジット(Calc)：比較明コンポジットで加算する画像数が不正です(4)"},
        {{8}, -1, 0, 0, "コンポジット(Calc)：コンポジット方法が不正です(8)"},
        {{RAWDEVCOMPOSIT_METHOD_ADD}, 3, 0, 0, "コンポジット(Calc)：基準画像の番号が不正です(3)"},
        {{RAWDEVCOMPOSIT_METHOD_ADD}, -1, -1, 0, "コンポジット(Calc)：位置合わせ方法が不正です(-1)"},
        {{RAWDEVCOMPOSIT_METHOD_ADD}, -1, 0, -1, "コンポジット(Calc)：位置合わせの補間方法が不正です(-1)"},
        {{RAWDEVCOMPOSIT_METHOD_SIGMA, 0, 0.0},
         -1,
         0,
         0,
         "コンポジット(Sort)：加算平均(σクリッピング)コンポジットでしきい値が不正です(0.000000)"},
        {{RAWDEVCOMPOSIT_METHOD_MEDIAN}, 3, 0, 0, "コンポジット(Sort)：基準画像の番号が不正です(3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto s = MakeSetup(dir, 3, c.run);
        Ptr before = s->output;
        // The output record is the composite's copy: set its options anew.
        auto out = ImageRecord(s->output);
        out.param.nMethod = c.run.method;
        out.param.nBrighterAddCount = c.run.addCount;
        out.param.dAvrSigmaClipping = c.run.sigma;
        out.param.nRefImageNum = c.ref;
        out.param.nPosAlign = c.align;
        out.param.nPosInterpolation = c.interp;
        // The result is 0 again although the job already added an output: a new output record
        // replaces the old one instead of being placed behind it.
        ASSERT_EQ(s->composite.AddForOutImage(&out), 0);
        s->log.RemoveAll();
        std::int64_t count = -1;
        EXPECT_EQ(s->Stack(&count), RAWDEVRESULT_ERROR);
        // Comparing the whole log with one line also proves that no frame was read, as every read
        // writes lines of its own.
        EXPECT_EQ(Texts(s->log), std::vector<std::string>{c.line});
        EXPECT_TRUE(s->output->IsEmpty());  // nothing read, nothing made
    }
}

TEST(RawDevComposit, ListsRecordsAndTheirLines) {
    auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
    Composite c(manager);
    CImgRawDevLog log;
    c.SetLog(&log);
    const fs::path dir = lumivex::test::MakeTempDir("lists");
    const fs::path existing = OracleDir("1") / "alpha.fts";

    // Refused inputs and outputs, one line each.
    Ptr emptyImage = std::make_shared<CZylImage>();
    // A record whose kind is neither file nor pointer, refused as input and as output.
    CImgRawDevCompositImgInfo kind5;
    kind5.nIO = 5;
    const struct {
        CImgRawDevCompositImgInfo record;
        bool output;
        std::string line;
    } refused[] = {
        {FileRecord(""), false, "入力画像追加(コンポジット)：入力画像のパスが空です"},
        {FileRecord(dir / "none.fts"), false,
         "入力画像追加(コンポジット)：入力画像のファイルが存在しません(" + (dir / "none.fts").string() + ")"},
        {ImageRecord(emptyImage), false, "入力画像追加(コンポジット)：入力画像のポインタが不正です"},
        {kind5, false, "入力画像追加(コンポジット)：入力画像に5の画像の種別は選択できません"},
        {FileRecord(""), true, "出力画像追加(コンポジット)：出力画像のパスが空です"},
        {FileRecord(existing), true, "出力画像追加(コンポジット)：出力先に同名のファイルが存在します"},
        {ImageRecord(nullptr), true, "出力画像追加(コンポジット)：出力画像のポインタが不正です"},
        {kind5, true, "出力画像追加(コンポジット)：出力画像に5の画像の種別は選択できません"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.line);
        // Cleared for every row, so the one line expected is the one this refusal wrote.
        log.RemoveAll();
        EXPECT_EQ(r.output ? c.AddForOutImage(&r.record) : c.AddForInImage(&r.record), -1);
        EXPECT_EQ(Texts(log), std::vector<std::string>{r.line});
        EXPECT_EQ(log.GetLog(0).nKind, 1);
    }
    // A null record is refused like a bad one, and none of the refusals above has left an entry in
    // either list.
    EXPECT_EQ(c.AddForInImage(nullptr), -1);
    EXPECT_EQ(c.GetCountForInImage(), 0);
    EXPECT_EQ(c.GetCountForOutImage(), 0);
    // Without an output record there is no reference index to report, and -1 says so.
    EXPECT_EQ(c.GetRefImageNum(), -1);

    // Accepted records, with the position text when all four pointers are set.
    log.RemoveAll();
    // Shift in x and y, rotation and scale, in the order the log line prints them.
    double pos[4] = {1.5, -2.25, 0.5, 1.0};
    auto in = FileRecord(existing);
    EXPECT_EQ(c.AddForInImage(&in), 0);
    in.pPosX = &pos[0], in.pPosY = &pos[1], in.pPosRotate = &pos[2], in.pPosScale = &pos[3];
    EXPECT_EQ(c.AddForInImage(&in), 1);
    auto out = FileRecord(existing);
    // The same path was refused as an output in the table above, because the file exists. The
    // overwrite flag is what lets it through.
    out.bOverWrite = 1;
    // Accepted although there are only two inputs: the index is checked when the stack starts and
    // not when the record is added.
    out.param.nRefImageNum = 7;
    EXPECT_EQ(c.AddForOutImage(&out), 0);
    // Removing the first entry moves the second to index 0, so the later look at index 0 finds the
    // record with positions.
    c.RemoveAtForInImage(0, 1);
    c.RemoveAllForOutImage();
    const std::string p = existing.string();
    EXPECT_EQ(Texts(log), (std::vector<std::string>{
                              " ->入力画像追加(コンポジット)：入力画像を追加しました(0, " + p + ", 0), Pos(NULL)",
                              " ->入力画像追加(コンポジット)：入力画像を追加しました(0, " + p +
                                  ", 0), Pos(1.500000 -2.250000 0.500000 1.000000)",
                              " ->出力画像追加(コンポジット)：出力画像を追加しました(0, " + p + ", 0)",
                              " ->入力画像削除(コンポジット)：入力画像の0から1個削除しました",
                              " ->出力画像すべて削除(コンポジット)：出力画像をすべて削除しました"}));
    EXPECT_EQ(c.GetInImage(0).pPosY, &pos[1]);  // the caller's doubles, not copies
    // One entry is left, so a count of 2 reaches past the end. Both this and the index equal to
    // the size throw instead of returning an error value.
    EXPECT_THROW(c.RemoveAtForInImage(0, 2), std::invalid_argument);
    EXPECT_THROW((void)c.GetInImage(1), std::invalid_argument);

    // The reference index as stored, a negative one as 0, unchecked.
    for (const std::int64_t stored : {std::int64_t(-1), std::int64_t(7)}) {
        // The inputs are down to one here and 7 is still returned, so callers must check the range
        // themselves before using the result as an index.
        out.param.nRefImageNum = stored;
        ASSERT_EQ(c.AddForOutImage(&out), 0);
        EXPECT_EQ(c.GetRefImageNum(), stored < 0 ? 0 : stored);
    }
    // A refused output empties the list.
    EXPECT_EQ(c.AddForOutImage(nullptr), -1);
    EXPECT_EQ(c.GetRefImageNum(), -1);

    // 8 is also the number that the stacking entry refuses as a method. The name functions do not
    // fail on such numbers but return a fixed text for unknown.
    EXPECT_EQ(CImgRawDevComposit::GetMethodString(8), "不明");
    EXPECT_EQ(CImgRawDevComposit::GetMethodString(RAWDEVCOMPOSIT_METHOD_LIGHTEN_HEO), "比較明(ハイパーイーブンオッド)");
    EXPECT_EQ(CImgRawDevComposit::GetImageSortString(-1), "不明");
    EXPECT_EQ(CImgRawDevComposit::GetImageSortString(RAWDEVCOMPOSIT_IMAGESORT_MIDTIME), "露出中央時刻");

    // Records copy every field and share the image.
    CImgRawDevCompositImgInfo a = ImageRecord(emptyImage);
    a.pPosX = &pos[0];
    CImgRawDevParam dev;
    // Set to 0 so that the check below means something: SetImgRawDevParam takes over dHot but
    // leaves the dispose mode at the 2 that a new record starts with.
    dev.nDisposeMode = 0;
    dev.dHot = 0.25;
    a.SetImgRawDevParam(dev);
    const CImgRawDevCompositImgInfo b = a;
    EXPECT_EQ(b.pImage, emptyImage);
    EXPECT_EQ(b.pPosX, &pos[0]);
    EXPECT_EQ(b.devParam.nDisposeMode, 2);
    EXPECT_EQ(b.devParam.dHot, 0.25);
    EXPECT_EQ(CImgRawDevCompositImgInfo().devParam.nDisposeMode, 2);
    EXPECT_EQ(CImgRawDevCompositParam().nCalcPositionAlignBinningV, 2);
}

TEST(RawDevComposit, FramesAreReadAsFloatAndResultsWrittenIntoNewFolders) {
    auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
    Composite c(manager);
    CImgRawDevLog log;
    c.SetLog(&log);
    // A 16-bit file is held as float; an image in memory as it is.
    CRawDevIOImage holder;
    const auto r = FileRecord(OracleDir("int16") / "i0.fts");
    ASSERT_EQ(c.ReadImage(&r, &holder), 1);
    EXPECT_EQ(holder.Get()->GetBitsPixel(), DataTypeReal32);
    // 1 says that the holder made this image itself by reading a file; for an image handed over in
    // memory it is 0, and the holder only shares it.
    EXPECT_EQ(holder.IsCreated(), 1);
    // A second owner keeps the image alive while the same holder is filled again below.
    Ptr kept = holder.Get();
    const auto inMemory = ImageRecord(kept);
    ASSERT_EQ(c.ReadImage(&inMemory, &holder), 1);
    EXPECT_EQ(holder.Get(), kept);
    EXPECT_EQ(holder.IsCreated(), 0);
    // A failed read also empties the holder, so the image of an earlier read cannot be mistaken
    // for the new one.
    for (const char* bad : {"/nonexistent/x.fts", "/tmp/x.unknown"}) {
        const auto missing = FileRecord(bad);
        EXPECT_EQ(c.ReadImage(&missing, &holder), 0) << bad;
        EXPECT_EQ(holder.Get(), nullptr);
    }
    // Headers only.
    ASSERT_EQ(c.ReadHeader(&r, &holder), 1);
    // A header read fills the header and leaves the image without pixels, so a caller must not go
    // on to use it as a frame.
    EXPECT_TRUE(holder.Get()->IsEmpty());
    double jd = 0;
    EXPECT_TRUE(holder.Get()->GetHeader()->GetDateTime(&jd));

    // Neither a nor b exists, so the write succeeds only if it makes both folders on the way.
    const fs::path target = lumivex::test::MakeTempDir("write") / "a" / "b" / "stack.fts";
    // A missing image and an empty path are both answered with 0 and do not throw.
    EXPECT_EQ(c.WriteImageToFile(nullptr, target.string(), nullptr), 0);
    EXPECT_EQ(c.WriteImageToFile(kept.get(), "", nullptr), 0);
    CWriteParam param;
    param.m_bShowDialog = 0;
    ASSERT_EQ(c.WriteImageToFile(kept.get(), target.string(), &param), 1);
    // fitsverify judges the file by the FITS rules without using the program's own reader. In
    // quiet mode it prints one line, whose beginning is checked along with the exit code.
    const auto v = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", target.string()});
    EXPECT_EQ(v.exit_code, 0) << v.out;
    EXPECT_EQ(v.out.rfind("verification OK", 0), 0u) << v.out;
    // Compares the written pixels with those of the 16-bit source, both read by astropy and
    // widened to double, so reading as float and writing back must not change a value.
    const auto a = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, "-c",
         "import sys, numpy as np; from astropy.io import fits; "
         "a = fits.getdata(sys.argv[1]).astype(np.float64); b = fits.getdata(sys.argv[2]).astype(np.float64); "
         "sys.exit(0 if np.array_equal(a, b) else 1)",
         target.string(), r.strPath});
    EXPECT_EQ(a.exit_code, 0) << a.out;
}

// Frames from files, then handed over in memory.
std::vector<Ptr> ReadFrames(Composite& c, const fs::path& dir, std::initializer_list<const char*> names) {
    // Each holder ends with its turn of the loop; the shared pointer put into the vector is what
    // keeps the image alive.
    std::vector<Ptr> frames;
    for (const char* name : names) {
        CRawDevIOImage holder;
        const auto r = FileRecord(dir / name);
        EXPECT_EQ(c.ReadImage(&r, &holder), 1) << name;
        frames.push_back(holder.Get());
    }
    return frames;
}

TEST(RawDevComposit, DarkCorrectedAverageEqualsNumpyAndLeavesTheFramesAlone) {
    const fs::path& dir = OracleDir("dark");
    struct Case {
        std::initializer_list<const char*> names;
        std::int32_t protect;
        const char* expected;
        // The number of frames expected to fail. Unlike a missing frame in the other stacking
        // entries, a failed one here leaves the result OK and the average is made from the others.
        std::int64_t failed;
    };
    const Case cases[] = {
        {{"d0.fts", "d1.fts", "d2.fts", "d3.fts"}, 1, "exp_dark_p1.bin", 0},
        {{"d0.fts", "d1.fts", "d2.fts", "d3.fts"}, 0, "exp_dark_p0.bin", 0},
        // A frame of another width is counted, never read past its end.
        {{"d0.fts", "odd.fts", "d1.fts"}, 1, "exp_dark_odd.bin", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
        Composite c(manager);
        CImgRawDevLog log;
        c.SetLog(&log);
        const auto frames = ReadFrames(c, dir, k.names);
        const Ptr dark = ReadFrames(c, dir, {"dark.fts"}).front();
        std::vector<std::string> before;
        for (const Ptr& f : frames) {
            auto r = ImageRecord(f);
            // The protection flag belongs to each input record, so it is set for every frame and
            // not once on the output.
            r.bProtectMinusCount = k.protect;
            ASSERT_GE(c.AddForInImage(&r), 0);
            // A copy of the pixel bytes from before the stack. The frames are handed over in
            // memory, so subtracting the dark in place would alter the caller's images, and the
            // comparison at the end would show it.
            before.push_back(lumivex::test::InterleavedBytes(*f));
        }
        Ptr output = std::make_shared<CZylImage>();
        auto out = ImageRecord(output);
        ASSERT_EQ(c.AddForOutImage(&out), 0);
        log.RemoveAll();
        std::int64_t failed = -1;
        // The first argument chooses the source of the dark: 0 takes the image passed along, 1
        // asks the library.
        ASSERT_EQ(c.CompositAddAvrDarkCorrect(0, nullptr, 0, dark, &failed), RAWDEVRESULT_OK)
            << ::testing::PrintToString(Texts(log));
        EXPECT_EQ(failed, k.failed);
        // Compared without tolerance, since the expected values were summed in float32 as well.
        EXPECT_EQ(Pixels(*output), ReadDoubles(dir / k.expected));
        for (std::size_t j = 0; j < frames.size(); ++j)
            EXPECT_EQ(lumivex::test::InterleavedBytes(*frames[j]), before[j]) << j;
        const std::string cap = "コンポジット(加算平均・位置合わせなし・ダーク補正あり)";
        const auto t = Texts(log);
        EXPECT_EQ(t.front(), "<" + cap + "：開始>");
        // The closing line gives the number of frames in the list, failed ones included: with the
        // odd frame it says 3 although only 2 were averaged.
        EXPECT_EQ(t.back(), format_c("<%s：完了(%d枚をコンポジット)>", cap.c_str(), int(frames.size())));
        EXPECT_EQ(c.GetRefImageNum(), 0);
    }
}

TEST(RawDevComposit, DarkLibraryWithoutAFittingDarkAveragesPlainly) {
    const fs::path& dir = OracleDir("dark");
    auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 14);
    Composite c(manager);
    CImgRawDevLog log;
    c.SetLog(&log);
    for (int j = 0; j < 4; ++j) {
        const auto r = FileRecord(dir / format_c("d%d.fts", j));
        ASSERT_EQ(c.AddForInImage(&r), j);
    }
    const fs::path target = lumivex::test::MakeTempDir("darklib") / "flat.fts";
    auto out = FileRecord(target);
    out.writeParam.m_bShowDialog = 0;
    ASSERT_EQ(c.AddForOutImage(&out), 0);
    // The library is new and nothing is added to it, so no frame can find a dark. It is asked once
    // per frame, hence the four pairs of lines counted below.
    CPrcDarkLibrary library(manager);
    log.RemoveAll();
    std::int64_t failed = -1;
    ASSERT_EQ(c.CompositAddAvrDarkCorrect(1, &library, 0, nullptr, &failed), RAWDEVRESULT_OK);
    EXPECT_EQ(failed, 0);
    const std::string cap = "コンポジット(加算平均・位置合わせなし・ダーク補正あり)";
    const auto t = Texts(log);
    EXPECT_EQ(std::count(t.begin(), t.end(),
                         cap + "：ダークライブラリからダーク画像を取得できませんでした。ダーク補正なしで処理します。"),
              4);
    EXPECT_EQ(std::count(t.begin(), t.end(), " <ダークライブラリから画像取得開始"), 4);
    // The output is a file in this test, so the result is read back from disk before it is
    // compared with the plain average.
    CRawDevIOImage written;
    const auto back = FileRecord(target);
    ASSERT_EQ(c.ReadImage(&back, &written), 1);
    EXPECT_EQ(Pixels(*written.Get()), ReadDoubles(dir / "exp_plain.bin"));
    const auto v = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", target.string()});
    EXPECT_EQ(v.exit_code, 0) << v.out;
    EXPECT_EQ(v.out.rfind("verification OK", 0), 0u) << v.out;

    // Refusals before anything is read.
    log.RemoveAll();
    // Each call chooses a source and then leaves it out: the single dark with no image, then the
    // library with no library. The start line is written before the check, so both refusals leave
    // two lines.
    EXPECT_EQ(c.CompositAddAvrDarkCorrect(0, nullptr, 0, nullptr, &failed), RAWDEVRESULT_ERROR);
    EXPECT_EQ(c.CompositAddAvrDarkCorrect(1, nullptr, 0, nullptr, &failed), RAWDEVRESULT_ERROR);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"<" + cap + "：開始>", cap + "：ダーク画像が不正です",
                                                    "<" + cap + "：開始>", cap + "：ダークライブラリが不正です"}));
}

}  // namespace

namespace {

// Writes three random mosaics of 24 columns by 20 lines, numpy naming the rows first, each with a
// Bayer pattern in its header. Their mean is taken in float64 and saved as the expected
// undeveloped stack.
const char* kMakeMosaics = R"PY(
import sys, numpy as np
from astropy.io import fits
d = sys.argv[1]
rng = np.random.default_rng(5)
frames = [rng.uniform(800, 3000, (20, 24)).astype(np.float32) for _ in range(3)]
for j, f in enumerate(frames):
    h = fits.Header()
    h['BAYERPAT'] = 'RGGB'
    fits.PrimaryHDU(f, h).writeto('%s/m%d.fts' % (d, j))
(sum(f.astype(np.float64) for f in frames) / 3).tofile(d + '/mean.bin')
)PY";

// Undeveloped mosaics stacked and then developed; a development that fails
// leaves the undeveloped stack in the caller's image.
TEST(RawDevComposit, DevelopmentAfterTheStack) {
    const fs::path dir = lumivex::test::MakeTempDir("mosaics");
    const auto made = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", kMakeMosaics, dir.string()});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        auto manager = lumivex::test::MakeManager(Policy::WholeImage, 1 << 16);
        Composite c(manager);
        CImgRawDevLog log;
        c.SetLog(&log);
        for (int j = 0; j < 3; ++j) {
            const auto r = FileRecord(dir / format_c("m%d.fts", j));
            ASSERT_EQ(c.AddForInImage(&r), j);
        }
        Ptr output = std::make_shared<CZylImage>();
        auto out = ImageRecord(output);
        out.param.nMethod = RAWDEVCOMPOSIT_METHOD_AVERAGE;
        out.param.nPosAlign = RAWDEVCOMPOSIT_POSALIGN_NONE;
        out.param.nPosInterpolation = CInterp::BILINEAR;
        // The flag and the development settings are read from the output record: the frames are
        // stacked as single-plane mosaics, and only the finished stack is developed.
        out.bDevelopAfterComposit = 1;
        if (fails) out.devParam.dHot = 2.0;  // refused by the development's checks
        ASSERT_EQ(c.AddForOutImage(&out), 0);
        std::int64_t count = -1;
        // OK is expected in both passes. A failed development is only logged and does not turn a
        // good stack into an error.
        ASSERT_EQ(c.CalcComposit(output, &count), RAWDEVRESULT_OK) << ::testing::PrintToString(Texts(log));
        EXPECT_EQ(c.GetImagePtrForComposit(RAWDEVCOMPOSIT_DISP_MAIN, RAWDEVCOMPOSIT_DISP_IMG_DST), output);
        if (fails) {
            EXPECT_EQ(Texts(log).back(), "コンポジット後の現像：画像処理に失敗しました");
            // One plane shows that the caller still has the mosaic, and the comparison with the
            // mean shows that the failed development did not change its pixels.
            ASSERT_EQ(output->GetPlanes(), 1);
            ExpectClose(Pixels(*output), ReadDoubles(dir / "mean.bin"), "undeveloped stack");
        } else {
            // Development turns one plane into three and keeps the width, so the planes tell a
            // developed result from the bare stack.
            EXPECT_EQ(output->GetPlanes(), 3);
            EXPECT_EQ(output->GetWidth(), 24);
        }
    }
}

}  // namespace

namespace {

// Raises the caller's abort flag when the stack reports a given position.
struct AbortAt : CRawDevReceiver {
    // The composite is given the address of this flag and looks at it while it runs, so the
    // receiver has to outlive the call to Stack.
    std::int32_t flag = 0;
    std::int64_t at = 0;
    lumivex::msg::LRESULT OnRawDevProgress(std::uint32_t, std::int32_t, const tagImgRawDevProgress& r, bool) override {
        // The text is checked along with the position, because a report from another stage with
        // the same number would raise the flag too early.
        if (r.nPos == at && r.strText.rfind("コンポジット中", 0) == 0) flag = 1;
        return 0;
    }
};

TEST(RawDevComposit, AnAbortDuringTheLoopStopsTheStack) {
    const fs::path& dir = OracleDir("1");
    for (const std::int32_t method : {RAWDEVCOMPOSIT_METHOD_AVERAGE, RAWDEVCOMPOSIT_METHOD_MEDIAN}) {
        SCOPED_TRACE(method);
        auto s = MakeSetup(dir, 5, {method});
        s->composite.SetSortBandHeight(5);
        AbortAt receiver;
        // The two paths count differently: the average reports frames and the median reports the
        // first line of a band, so 0 stops the median within its first band.
        receiver.at = method == RAWDEVCOMPOSIT_METHOD_MEDIAN ? 0 : 2;
        s->composite.SetProgressMessage(&receiver, 0x400, 1);
        s->composite.SetAbortSettings(&receiver.flag, 0);
        std::int64_t count = -1;
        EXPECT_EQ(s->Stack(&count), RAWDEVRESULT_ABORT);
        // The loop stops at the next frame or band: nothing after it is read.
        const auto t = Texts(s->log);
        // Counts the lines that open a full read. The average gets through the reference and two
        // more frames. The median reads all five once for its first band, and would read them
        // again for later bands if the abort were missed.
        const auto reads = std::count_if(
            t.begin(), t.end(), [](const std::string& l) { return l.rfind(" <画像ファイル読み込み開始", 0) == 0; });
        EXPECT_EQ(reads, method == RAWDEVCOMPOSIT_METHOD_MEDIAN ? 1 + 4 : 1 + 2);
    }
}

}  // namespace
