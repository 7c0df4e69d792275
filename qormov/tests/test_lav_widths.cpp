// The FFmpeg reader at the widths where the picture converter's vector code
// writes past a row (make_width_movies.py): every frame of every codec and
// palette form, with its index or without it, equals the ffmpeg program's own
// rgb24 decode, a frame a recording stopped inside is refused, and under
// valgrind's memcheck the reads touch no byte outside the blocks they own and
// no byte nobody wrote. The sanitizers cannot see that: the converter's stores
// are made inside an uninstrumented library.
#include "qormov/LavReader.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMIVEX_LAV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define LUMIVEX_LAV_SANITIZED 1
#endif
#endif

namespace fs = std::filesystem;

namespace {

struct Movie {
    std::string name;
    int width = 0, height = 0, frames = 0;
};

// The environment variable that makes this program the child run under
// memcheck: the folder of the movies it reads.
constexpr const char* kMemcheckDir = "LUMIVEX_LAV_MEMCHECK_DIR";

std::vector<Movie> ReadList(const fs::path& dir, const char* list = "list.txt") {
    std::vector<Movie> movies;
    std::ifstream in(dir / list);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Movie m;
        if (s >> m.name >> m.width >> m.height >> m.frames) movies.push_back(m);
    }
    return movies;
}

// Frame `index` read in `mode` as `rgb`, against ffmpeg's `want`; the first
// row and byte that differ are named.
void ExpectFrame(const Movie& movie, const std::vector<std::uint8_t>& rgb, const std::uint8_t* want, int index,
                 int mode) {
    const std::size_t row = std::size_t(movie.width) * 3;
    ASSERT_EQ(rgb.size(), row * std::size_t(movie.height));
    const auto at = std::mismatch(rgb.begin(), rgb.end(), want).first;
    if (at != rgb.end()) {
        const std::size_t k = std::size_t(at - rgb.begin());
        ADD_FAILURE() << "frame " << index << " mode " << mode << ": row " << k / row << " column " << k % row / 3
                      << " sample " << k % 3 << " is " << int(*at) << ", ffmpeg's " << int(want[k]);
    }
}

// Every frame of the movie, in order (mode 1, decoding on), then backwards
// (mode 0, seeking), then alternately from the end and the start inwards
// (mode 1 across jumps, which seek), then each frame again and right after
// every other one (mode 1), then in a shuffled order (each frame twice, in
// either mode), against ffmpeg's bytes; the first row and byte
// that differ are named. Frames from `whole` on (those the file does not
// hold whole) are refused in every one of those reads. Without `everyPair`
// the reads of each frame right after every other one are left out.
void ExpectFfmpegFrames(const fs::path& dir, const Movie& movie, int whole = -1, bool everyPair = true) {
    SCOPED_TRACE(movie.name);
    if (whole < 0) whole = movie.frames;
    LavReader reader;
    ASSERT_TRUE(reader.Open(dir / movie.name));
    ASSERT_EQ(reader.Info().width, movie.width);
    ASSERT_EQ(reader.Info().height, movie.height);
    ASSERT_EQ(reader.Info().frameCount, movie.frames);
    const std::string all = lumivex::test::ReadBytes(dir / (movie.name + ".rgb"));
    const std::size_t bytes = std::size_t(movie.width) * 3 * std::size_t(movie.height);
    ASSERT_EQ(all.size(), bytes * std::size_t(whole));
    std::vector<std::pair<int, int>> reads;  // index, mode
    for (int i = 0; i < movie.frames; ++i) reads.push_back({i, 1});
    for (int i = movie.frames - 1; i >= 0; --i) reads.push_back({i, 0});
    for (int i = 0, j = movie.frames - 1; i <= j; ++i, --j) {
        reads.push_back({j, 1});
        if (i < j) reads.push_back({i, 1});
    }
    // i, i, then i and each later frame in turn: every frame read twice in a
    // row and read right after each other one.
    for (int i = 0; i < movie.frames && everyPair; ++i) {
        reads.push_back({i, 1});
        for (int j = i; j < movie.frames; ++j) {
            reads.push_back({j, 1});
            reads.push_back({i, 1});
        }
    }
    std::vector<std::pair<int, int>> shuffled;
    for (int i = 0; i < movie.frames; ++i) shuffled.insert(shuffled.end(), {{i, 0}, {i, 1}});
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20270103));
    reads.insert(reads.end(), shuffled.begin(), shuffled.end());
    for (auto [index, mode] : reads) {
        std::vector<std::uint8_t> rgb;
        if (index >= whole) {
            EXPECT_FALSE(reader.ReadRgb(index, mode, &rgb)) << "frame " << index << " mode " << mode;
            continue;
        }
        ASSERT_TRUE(reader.ReadRgb(index, mode, &rgb)) << "frame " << index << " mode " << mode;
        ExpectFrame(movie, rgb, reinterpret_cast<const std::uint8_t*>(all.data()) + bytes * std::size_t(index), index,
                    mode);
    }
}

class LavWidths : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (const char* given = std::getenv(kMemcheckDir)) {
            dir_ = new fs::path(given);
            return;
        }
        dir_ = new fs::path(lumivex::test::MakeTempDir("lav-widths"));
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, std::string(SER_TEST_DIR) + "/make_width_movies.py", dir_->string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
    }
    static void TearDownTestSuite() { delete dir_; }
    static fs::path* dir_;
};
fs::path* LavWidths::dir_ = nullptr;

TEST_F(LavWidths, EveryFrameAtEveryWidthEqualsFfmpegsDecode) {
    const std::vector<Movie> movies = ReadList(*dir_);
    // 8 widths × MJPEG, FFV1, two raw RGB forms, five palette forms of
    // ffmpeg's, four of capture programs' and the grey and pal8 controls, and
    // Microsoft RLE with its index, without it and with one that flags every
    // frame key; MPEG-4, grey QuickTime RLE and Microsoft Video 1 in those
    // three forms at the 6 even ones (each a multiple of four); 8 bits with
    // unpadded rows at the 2 odd ones; MPEG-4 with B-frames and H.264 with
    // closed and open groups, in AVIs with and without their index, at the 6
    // even ones; the MPEG-4 one with a dropped frame's empty chunk; and H.264,
    // MPEG-2 and MPEG-4 with B-frames in MPEG transport and program streams;
    // and such streams of two recordings joined end to end (30 and 30 frames
    // in .mpg, .ts and .m2ts, 12 and 24 in .ts and .mpg), trimmed by a stream
    // copy (.ts, .mpg) and cut at a packet inside a group (.ts): frame k is
    // the k-th frame ffmpeg decodes, as many as ffprobe counts.
    ASSERT_EQ(movies.size(), 8u * (15 + 3) + 6 * (2 + 3) + 2 + 6 * 3 * 2 + 1 + 3 + 5 + 3);
    for (const Movie& movie : movies) ExpectFfmpegFrames(*dir_, movie);
}

// Each frame of each of those movies read first after the movie opens, with
// no read before it: the frame ffmpeg decodes.
TEST_F(LavWidths, AFrameReadFirstAfterTheOpenEqualsFfmpegsDecode) {
    for (const Movie& movie : ReadList(*dir_)) {
        SCOPED_TRACE(movie.name);
        const std::string all = lumivex::test::ReadBytes(*dir_ / (movie.name + ".rgb"));
        const std::size_t bytes = std::size_t(movie.width) * 3 * std::size_t(movie.height);
        ASSERT_EQ(all.size(), bytes * std::size_t(movie.frames));
        for (int i = 0; i < movie.frames; ++i) {
            LavReader reader;
            ASSERT_TRUE(reader.Open(*dir_ / movie.name));
            std::vector<std::uint8_t> rgb;
            ASSERT_TRUE(reader.ReadRgb(i, 0, &rgb)) << "frame " << i;
            ExpectFrame(movie, rgb, reinterpret_cast<const std::uint8_t*>(all.data()) + bytes * std::size_t(i), i, 0);
        }
    }
}

// A recording stopped inside its last frame, in ffmpeg's pal8 AVI and MOV and
// bgr24 AVI, the capture programs' 8, 4 and 1 bits (and 8 unpadded), padded
// Y800 and BI_BITFIELDS RGB 5:6:5, short by a byte, a row and a byte, or half
// the frame, and padded bgr24 of one frame short by a byte: that frame is
// counted but refused, by the image reader too, however it is reached, and
// every frame before it reads as ffmpeg decodes it.
TEST_F(LavWidths, AFrameTheFileDoesNotHoldWholeIsRefused) {
    const std::vector<Movie> movies = ReadList(*dir_, "cut.txt");
    ASSERT_EQ(movies.size(), 3u * 6 * 3 + 3 + 3 * 2 * 3 + 2);
    for (const Movie& movie : movies) {
        ExpectFfmpegFrames(*dir_, movie, movie.frames - 1);
        LavReader reader;
        ASSERT_TRUE(reader.Open(*dir_ / movie.name));
        auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
        for (int mode : {0, 1}) {
            CImage image;
            if (movie.frames > 1) {
                EXPECT_EQ(reader.ReadFrame(manager, &image, movie.frames - 2, mode), LavReader::kDone) << movie.name;
            }
            EXPECT_EQ(reader.ReadFrame(manager, &image, movie.frames - 1, mode), LavReader::kBad) << movie.name;
        }
    }
}

// Movies whose every frame is a key frame (H.264 and FFV1 coded so, with a
// sound track, in Matroska, MP4 and AVI with its index): a read that seeks
// decodes the frame asked for and no other. An AVI without its index, whose
// demuxer flags every frame key whatever it is, has only its first frame
// known as one: a read decodes on from there. Every frame of each reads as
// ffmpeg decodes it.
TEST_F(LavWidths, ASeekInAMovieOfKeyFramesDecodesOnlyWhatItMust) {
    std::ifstream in(*dir_ / "keys.txt");
    std::string line;
    int movies = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Movie movie;
        std::string keys;
        ASSERT_TRUE(s >> movie.name >> movie.width >> movie.height >> movie.frames >> keys) << line;
        ++movies;
        ExpectFfmpegFrames(*dir_, movie);
        SCOPED_TRACE(movie.name);
        LavReader reader;
        ASSERT_TRUE(reader.Open(*dir_ / movie.name));
        std::vector<std::uint8_t> rgb;
        for (int k = movie.frames - 1; k >= 0; --k)
            for (int mode : {0, 1}) {
                const std::int64_t before = reader.DecodedFrames();
                ASSERT_TRUE(reader.ReadRgb(k, mode, &rgb)) << k;
                EXPECT_EQ(reader.DecodedFrames() - before, keys == "all" ? 1 : k + 1)
                    << "frame " << k << " mode " << mode;
                // The next frame decodes on.
                if (mode == 1 && k + 1 < movie.frames) {
                    const std::int64_t on = reader.DecodedFrames();
                    ASSERT_TRUE(reader.ReadRgb(k + 1, 1, &rgb));
                    EXPECT_EQ(reader.DecodedFrames() - on, 1) << "frame " << k + 1 << " after " << k;
                }
            }
    }
    EXPECT_EQ(movies, 7);
}

// Valgrind runs this program again on the movies 40, 41 and 1304 pixels wide
// (a width of whole vector stores, an odd one and a planetary camera's), in
// every codec and cut short, the joined and trimmed streams among them: its
// errors set the child's status, and its log names every invalid access and
// every use of a byte nobody wrote. Movies of more frames than the streams'
// thirty are read without the reads of every pair of frames, which grow as
// the square of their frames.
TEST_F(LavWidths, ReadingUnderMemcheckStaysInsideItsBuffers) {
    const char* const kWidths[] = {"w41-", "w1304-", "w40-"};
    constexpr int kEveryPair = 30;
    if (std::getenv(kMemcheckDir)) {
        for (const Movie& movie : ReadList(*dir_))
            for (const char* w : kWidths)
                if (movie.name.rfind(w, 0) == 0) ExpectFfmpegFrames(*dir_, movie, -1, movie.frames <= kEveryPair);
        for (const Movie& movie : ReadList(*dir_, "cut.txt")) ExpectFfmpegFrames(*dir_, movie, movie.frames - 1);
        return;
    }
#ifdef LUMIVEX_LAV_SANITIZED
    GTEST_SKIP() << "memcheck does not run a sanitized program";
#else
    const char* const kValgrind = "/usr/bin/valgrind";
    ASSERT_EQ(::access(kValgrind, X_OK), 0) << "valgrind is missing (tools/install-deps.sh installs it)";
    const fs::path log = *dir_ / "memcheck.log";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.emplace_back(std::string(kMemcheckDir) + "=" + dir_->string());
    constexpr int kErrors = 97;
    const auto r = lumivex::test::RunChild(
        {kValgrind, "--tool=memcheck", "--error-exitcode=" + std::to_string(kErrors), "--leak-check=no",
         "--log-file=" + log.string(), fs::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=LavWidths.ReadingUnderMemcheckStaysInsideItsBuffers"},
        env);
    const std::string report = lumivex::test::ReadBytes(log);
    EXPECT_EQ(report.find("Invalid write"), std::string::npos) << report;
    EXPECT_EQ(report.find("Invalid read"), std::string::npos) << report;
    EXPECT_NE(r.exit_code, kErrors) << report;
    EXPECT_EQ(r.exit_code, 0) << r.out << report;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
#endif
}

}  // namespace
