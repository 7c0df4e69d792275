// The FFmpeg reader against PyAV's decode of the same movies: every
// frame, read in order (mode 1), backwards and in a scattered order
// (mode 0), equals PyAV's frame of that index; counts, rates and codec
// tags equal ffprobe's, also for a variable-rate file.
#include "qormov/LavReader.h"

#include "qorcim/VmImage.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The tests share one folder of generated movies and one table of facts, both static, so the
// costly generator runs once for the suite rather than once per test. A test must only read them.
class LavFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(lumivex::test::MakeTempDir("lav-files"));
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_lav_files.py", dir_->string()});
        // A fatal assertion leaves this function at once, so after a failed generator run the
        // table stays empty.
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::ifstream in(*dir_ / "facts.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string name, kv;
            // The first word is the movie's file name and each later word is cut at its first '=',
            // so "w=64" stores "64" under "w". Words end at white space, so a value cannot contain
            // any.
            s >> name;
            while (s >> kv) (*facts_)[name][kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
        }
    }
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
    static std::map<std::string, std::map<std::string, std::string>>* facts_;
};
fs::path* LavFiles::dir_ = nullptr;
// Allocated before any test runs, because the suite's set-up writes into the map without creating
// it.
std::map<std::string, std::map<std::string, std::string>>* LavFiles::facts_ =
    new std::map<std::string, std::map<std::string, std::string>>;

TEST_F(LavFiles, EveryFrameInEveryOrderEqualsPyAVs) {
    // Without this check an empty table would skip the loop and the test would pass having read
    // nothing.
    ASSERT_EQ(facts_->size(), 7u);
    for (auto& [name, f] : *facts_) {
        SCOPED_TRACE(name);
        LavReader reader;
        ASSERT_TRUE(reader.Open(*dir_ / name));
        const LavMovieInfo& info = reader.Info();
        EXPECT_EQ(std::to_string(info.frameCount), f["count"]);
        EXPECT_NEAR(info.frameRate, std::atof(f["rate"].c_str()), 1e-6);
        // Four blanks cannot survive the word-by-word parsing of the facts, so a blank tag is
        // compared as "none".
        std::string tag = info.fourCC == "    " ? "none" : info.fourCC;
        EXPECT_EQ(tag, f["tag"]);
        EXPECT_EQ(std::to_string(info.width), f["w"]);
        EXPECT_EQ(std::to_string(info.height), f["h"]);
        // The reference holds the frames back to back in index order, three bytes a pixel with no
        // row padding, so frame k starts at k * bytes.
        const std::string all = lumivex::test::ReadBytes(*dir_ / (name + ".rgb"));
        const std::size_t bytes = std::size_t(info.width) * info.height * 3;
        ASSERT_EQ(all.size(), bytes * std::size_t(info.frameCount));
        const int n = static_cast<int>(info.frameCount);
        std::vector<std::pair<int, int>> reads;  // index, mode
        for (int i = 0; i < n; ++i) reads.push_back({i, 1});
        for (int i = n - 1; i >= 0; --i) reads.push_back({i, 0});
        // Steps of 7 jump forwards and wrap back: with 10 frames the order is 3, 0, 7, 4, 1, 8 and
        // so on, the mode alternating between 0 and 1.
        for (int i = 0; i < n; ++i) reads.push_back({(i * 7 + 3) % n, i & 1});
        for (auto [index, mode] : reads) {
            std::vector<std::uint8_t> rgb;
            ASSERT_TRUE(reader.ReadRgb(index, mode, &rgb)) << index << " mode " << mode;
            ASSERT_EQ(rgb.size(), bytes);
            EXPECT_EQ(std::memcmp(rgb.data(), all.data() + bytes * index, bytes), 0) << index << " mode " << mode;
        }
        std::vector<std::uint8_t> rgb;
        // Valid indices run from 0 to n - 1, so these are the nearest ones outside at either end.
        EXPECT_FALSE(reader.ReadRgb(n, 0, &rgb));
        EXPECT_FALSE(reader.ReadRgb(-1, 0, &rgb));
    }
}

TEST_F(LavFiles, CroppedFloatPlanesAreTheRgbBytes) {
    LavReader reader;
    ASSERT_TRUE(reader.Open(*dir_ / "ffv1.avi"));
    const std::string all = lumivex::test::ReadBytes(*dir_ / "ffv1.avi.rgb");
    const int w = reader.Info().width, h = reader.Info().height;
    // Right and bottom are exclusive: columns -3 to 20 clip to 0 to 19, which gives width 20, and
    // rows start at 5, which gives height h - 5.
    const SerRect crop{-3, 5, 20, 100};  // clipped to the frame
    for (auto policy : {CVmManager::AllocationPolicy::WholeImage, CVmManager::AllocationPolicy::FixedSize}) {
        const auto manager = lumivex::test::MakeManager(policy, 4096);
        CImage image;
        ASSERT_EQ(reader.ReadFrame(manager, &image, 11, 0, &crop), LavReader::kDone);
        ASSERT_EQ(image.GetPlanes(), 3);
        ASSERT_EQ(image.GetWidth(), 20);
        ASSERT_EQ(image.GetHeight(), h - 5);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < image.GetHeight(); ++y) {
                // The address is fetched anew for each row and plane, so nothing here assumes that
                // rows lie next to each other in memory.
                const auto* line =
                    reinterpret_cast<const float*>(image.GetVmImage()->GetImageAdr(0, y, p, true, false, nullptr));
                // Row y of the crop is row y + 5 of frame 11, and plane p is byte p of the pixel.
                // The cast keeps bytes above 127 positive where char is signed; the floats hold
                // the byte values unscaled.
                for (int x = 0; x < 20; ++x)
                    ASSERT_EQ(line[x],
                              static_cast<unsigned char>(all[((std::size_t(11) * h + y + 5) * w + x) * 3 + p]));
            }
    }
    const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    CImage image;
    // It begins at the first column past the frame, so clipping leaves nothing and the read fails.
    const SerRect outside{w, 0, w + 4, 4};
    EXPECT_EQ(reader.ReadFrame(manager, &image, 0, 0, &outside), LavReader::kBad);
    // The reader still has a movie open here; a failed Open leaves it closed instead of keeping
    // that one.
    EXPECT_FALSE(reader.Open(*dir_ / "facts.txt"));
    EXPECT_FALSE(reader.IsOpen());
}

}  // namespace

namespace {

// Whether this process maps a library whose file name starts with `stem`.
bool Mapped(const std::string& stem) {
    // Linux lists each mapped file with its full path. The slash put before the stem ties the
    // match to the start of a file name, and any version suffix after it is ignored.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/" + stem) != std::string::npos) return true;
    return false;
}

}  // namespace

// FFmpeg's libraries come with the first movie opened through them, not with
// the program: a new process of this test program maps none of them until
// its first Open, which then reads frames as ever.
TEST_F(LavFiles, LibrariesComeWithTheFirstOpen) {
    const char* const kLibraries[] = {"libavformat.so", "libavcodec.so", "libavutil.so", "libswscale.so"};
    // The test plays two parts: the parent starts this same program with the variable set, and the
    // child, finding it, does the actual checks. The child's set-up makes the movies in a separate
    // process, which maps nothing into this one.
    if (std::getenv("LUMIVEX_LAV_NEW_PROCESS")) {
        for (const char* library : kLibraries) EXPECT_FALSE(Mapped(library)) << library;
        LavReader reader;
        ASSERT_TRUE(reader.Open(*dir_ / "ffv1.avi"));
        for (const char* library : kLibraries) EXPECT_TRUE(Mapped(library)) << library;
        const std::string all = lumivex::test::ReadBytes(*dir_ / "ffv1.avi.rgb");
        const std::size_t bytes = std::size_t(reader.Info().width) * reader.Info().height * 3;
        std::vector<std::uint8_t> rgb;
        ASSERT_TRUE(reader.ReadRgb(3, 0, &rgb));
        ASSERT_EQ(rgb.size(), bytes);
        EXPECT_EQ(std::memcmp(rgb.data(), all.data() + bytes * 3, bytes), 0);
        return;
    }
    // Other tests of this process may have opened movies already.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back("LUMIVEX_LAV_NEW_PROCESS=1");
    // The link is resolved here because inside the child it would name the child's own program.
    // The filter keeps other tests from opening a movie first.
    const auto r = lumivex::test::RunChild(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=LavFiles.LibrariesComeWithTheFirstOpen"}, env);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // A filter that matches no test can also exit with 0, so the summary must show that one test
    // ran and passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
}
