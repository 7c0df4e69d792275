// Reading movies with qormov against peers in the same run:
//
//   ser/qormov      CSer::ReadFrame of every frame of a 640 x 480 16-bit SER
//   ser/numpy       numpy.memmap of the same file, each frame to float32
//                   (peers_movie.py, after the runs)
//   ser/sample      SampleFrame of the middle frame: the file opened, the
//                   frame read into a new image with its cards, closed;
//                   the file's digest is the process's cached one
//   ser/sample-cold the same with the file's time moved first, as a new
//                   process finds it: the open step's digest reads it all
//   ser/numpy-one   numpy.memmap of the file opened for that frame alone
//                   and its frame to float32 (peers_movie.py)
//   lav/rgb         LavReader::ReadRgb of every frame of a 1920 x 1080
//                   H.264 movie in mode 1 (decode and conversion)
//   lav/float       LavReader::ReadFrame of the same (with the float split)
//   lav/ffmpeg      ffmpeg -i f -pix_fmt rgb24 -f rawvideo -y /dev/null
//   lav/seek        100 frames at scattered indices in mode 0
//   lav/pyav-seek   PyAV's seek and decode of the same 100 indices
//                   (peers_movie.py, after the runs)
//   lav/seek-keys   100 scattered frames in mode 0 of a 1920 x 1080 H.264
//                   movie of key frames alone with a sound track, in
//                   Matroska: each seek decodes its frame alone
//   lav/pyav-seek-keys PyAV's seek and decode of the same
//
// After the run the program prints our times over the peers'. Both run on
// one thread (the decoder's thread count is 1; ffmpeg gets -threads 1).
// LUMIVEX_BENCH_SER_FRAMES and LUMIVEX_BENCH_LAV_FRAMES (2000 each) make
// smaller files for iterating; LUMIVEX_BENCH_REPEATS sets numpy's repeats
// (3).
#include "qormov/LavReader.h"
#include "qormov/SampleFrame.h"
#include "qormov/Ser.h"

#include "qorcim/VmManager.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int g_serFrames = 2000, g_lavFrames = 2000;
constexpr int kSerWidth = 640, kSerHeight = 480;

fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-movie-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    return manager;
}

const fs::path& SerFile() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "frames.ser";
        std::ofstream out(p, std::ios::binary);
        std::string head = "LUCAM-RECORDER";
        auto int32 = [&head](std::int32_t v) {
            for (int k = 0; k < 4; ++k) head += static_cast<char>((v >> (8 * k)) & 0xFF);
        };
        for (std::int32_t v : {0, 0, 1, kSerWidth, kSerHeight, 16, g_serFrames}) int32(v);
        head.resize(178, '\0');
        out << head;
        std::mt19937 rng(3);
        std::vector<std::uint16_t> frame(std::size_t(kSerWidth) * kSerHeight);
        for (int i = 0; i < g_serFrames; ++i) {
            for (auto& v : frame) v = static_cast<std::uint16_t>(rng());
            out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size() * 2));
        }
        return p;
    }();
    return path;
}

const fs::path& LavFile() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "frames.mp4";
        const auto r = lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                "testsrc2=size=1920x1080:rate=25", "-frames:v",
                                                std::to_string(g_lavFrames), "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                                "-g", "250", "-preset", "veryfast", p.string()});
        if (r.exit_code != 0) std::abort();
        return p;
    }();
    return path;
}

template <class F>
void Time(benchmark::State& state, const std::string& row, F body) {
    lumivex::bench::TimeMean(state, row, [&] {
        if (!body()) state.SkipWithError("failed");
    });
}

void BM_Ser(benchmark::State& state) {
    CSer ser;
    if (!ser.Open(SerFile())) return state.SkipWithError("no SER file");
    Time(state, "ser/qormov", [&] {
        CImage image;
        for (int i = 0; i < g_serFrames; ++i)
            if (ser.ReadFrame(Manager(), &image, i, false) != CSer::kDone) return false;
        return true;
    });
}

void BM_SerSample(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const int frame = g_serFrames / 2 + 1;
    if (!SampleFrame(Manager(), SerFile(), frame, lumivex::Rect{})) return state.SkipWithError("no frame");
    Time(state, cold ? "ser/sample-cold" : "ser/sample", [&] {
        if (cold) {
            std::error_code ec;
            fs::last_write_time(SerFile(), fs::file_time_type::clock::now(), ec);
        }
        return SampleFrame(Manager(), SerFile(), frame, lumivex::Rect{}) != nullptr;
    });
}

void BM_LavRgb(benchmark::State& state) {
    const bool floats = state.range(0) != 0;
    Time(state, floats ? "lav/float" : "lav/rgb", [&] {
        LavReader lav;
        if (!lav.Open(LavFile())) return false;
        std::vector<std::uint8_t> rgb;
        CImage image;
        for (int i = 0; i < lav.Info().frameCount; ++i)
            if (floats ? lav.ReadFrame(Manager(), &image, i, 1) != LavReader::kDone : !lav.ReadRgb(i, 1, &rgb))
                return false;
        return true;
    });
}

void BM_LavFfmpeg(benchmark::State& state) {
    Time(state, "lav/ffmpeg", [&] {
        return lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-threads", "1", "-i", LavFile().string(),
                                        "-pix_fmt", "rgb24", "-f", "rawvideo", "-y", "/dev/null"})
                   .exit_code == 0;
    });
}

// The key frames' movie: 300 frames, each a key frame, and a tone.
constexpr int kKeyFrames = 300;

const fs::path& LavKeysFile() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "keys.mkv";
        const auto r = lumivex::test::RunChild({"/usr/bin/ffmpeg",
                                                "-v",
                                                "error",
                                                "-y",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "testsrc2=size=1920x1080:rate=25",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=frequency=440",
                                                "-frames:v",
                                                std::to_string(kKeyFrames),
                                                "-shortest",
                                                "-c:v",
                                                "libx264",
                                                "-pix_fmt",
                                                "yuv420p",
                                                "-g",
                                                "1",
                                                "-preset",
                                                "veryfast",
                                                "-c:a",
                                                "pcm_s16le",
                                                p.string()});
        if (r.exit_code != 0) std::abort();
        return p;
    }();
    return path;
}

// 100 scattered indices below `count`, also written one a line to `file`
// for PyAV.
std::vector<std::int64_t> ScatteredIndices(std::int64_t count, const char* file) {
    std::mt19937 rng(9);
    std::vector<std::int64_t> v;
    std::ofstream out(Folder() / file);
    for (int k = 0; k < 100; ++k) {
        v.push_back(std::int64_t(rng() % std::uint32_t(count)));
        out << v.back() << '\n';
    }
    return v;
}

// The 100 scattered indices of the seek rows, in seeks.txt for PyAV.
const std::vector<std::int64_t>& SeekIndices(std::int64_t count) {
    static const std::vector<std::int64_t> indices = ScatteredIndices(count, "seeks.txt");
    return indices;
}

void BM_LavSeekKeys(benchmark::State& state) {
    LavReader lav;
    if (!lav.Open(LavKeysFile())) return state.SkipWithError("no movie");
    static const std::vector<std::int64_t> indices = ScatteredIndices(lav.Info().frameCount, "seeks-keys.txt");
    Time(state, "lav/seek-keys", [&] {
        std::vector<std::uint8_t> rgb;
        for (std::int64_t n : indices)
            if (!lav.ReadRgb(n, 0, &rgb)) return false;
        return true;
    });
}

void BM_LavSeek(benchmark::State& state) {
    LavReader lav;
    if (!lav.Open(LavFile())) return state.SkipWithError("no movie");
    const auto& indices = SeekIndices(lav.Info().frameCount);
    Time(state, "lav/seek", [&] {
        std::vector<std::uint8_t> rgb;
        for (std::int64_t n : indices)
            if (!lav.ReadRgb(n, 0, &rgb)) return false;
        return true;
    });
}

BENCHMARK(BM_Ser)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SerSample)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SerSample)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LavRgb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LavFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LavSeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LavSeekKeys)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (const char* n = std::getenv("LUMIVEX_BENCH_SER_FRAMES")) g_serFrames = std::max(1, std::atoi(n));
    if (const char* n = std::getenv("LUMIVEX_BENCH_LAV_FRAMES")) g_lavFrames = std::max(1, std::atoi(n));
    const char* repeats = std::getenv("LUMIVEX_BENCH_REPEATS");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The files are made before any timing.
    (void)SerFile();
    (void)LavFile();
    (void)LavKeysFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    std::istringstream lines(
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_MOVIE_PEERS, SerFile().string(), std::to_string(kSerWidth),
                                 std::to_string(kSerHeight), std::to_string(g_serFrames), repeats ? repeats : "3",
                                 LavFile().string(), (Folder() / "seeks.txt").string(), LavKeysFile().string(),
                                 (Folder() / "seeks-keys.txt").string()})
            .out);
    std::string name, ms;
    while (lines >> name >> ms) t[name] = lumivex::text::strtod_c(ms.c_str());
    const auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\ntime over the peer's (0: no such row)\n");
    std::printf("ser/qormov over ser/numpy  %8.3f  (%d frames of %d x %d x 16 bits)\n",
                ratio("ser/qormov", "ser/numpy"), g_serFrames, kSerWidth, kSerHeight);
    std::printf("ser/sample over ser/numpy-one %5.3f  (frame %d alone, the file opened for it)\n",
                ratio("ser/sample", "ser/numpy-one"), g_serFrames / 2 + 1);
    std::printf("ser/sample-cold over ser/numpy-one %5.3f  (the same in a new process)\n",
                ratio("ser/sample-cold", "ser/numpy-one"));
    std::printf("lav/rgb over lav/ffmpeg    %8.3f  (%d frames of 1920 x 1080 H.264)\n", ratio("lav/rgb", "lav/ffmpeg"),
                g_lavFrames);
    std::printf("lav/float over lav/ffmpeg  %8.3f\n", ratio("lav/float", "lav/ffmpeg"));
    std::printf("lav/seek over lav/pyav-seek %7.3f  (100 exact seeks)\n", ratio("lav/seek", "lav/pyav-seek"));
    std::printf("lav/seek-keys over lav/pyav-seek-keys %7.3f  (100 seeks among key frames alone)\n",
                ratio("lav/seek-keys", "lav/pyav-seek-keys"));
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
