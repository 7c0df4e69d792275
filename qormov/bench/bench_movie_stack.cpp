// Stacking a movie with CMovieComposit against a Python peer in the same
// run:
//
//   stack/qormov   CMovieComposit::Prepare and Run over every frame of a
//                  1920 x 1080 H.264 movie (each frame decoded again through
//                  the movie control, centroid alignment, bicubic ADD)
//   stack/decode   the same frames only read through the movie control in
//                  that order (the decoding share of the stack)
//   stack/pyav     PyAV's decode of the same frames to rgb24 as float32,
//                  the brightness centroid of each and the sum of the frames
//                  moved onto the first with scipy.ndimage.shift(order=3)
//                  (peers_movie_stack.py, after the runs)
//   stack/pyav-decode  PyAV's decode and conversion alone
//
// After the run the program prints our time over the peer's and both
// decoding shares. LUMIVEX_BENCH_STACK_FRAMES (500) makes a shorter movie
// for iterating.
#include "qormov/Movie.h"
#include "qormov/MovieComposit.h"
#include "qormov/MovieCtrl.h"

#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int g_frames = 500;

fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-movie-stack-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage);
    return manager;
}

// A lit scene whose content moves from frame to frame.
const fs::path& Movie() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "stack.mp4";
        const auto r =
            lumivex::test::RunChild({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=1920x1080:rate=25", "-frames:v", std::to_string(g_frames), "-c:v",
                                     "libx264", "-pix_fmt", "yuv420p", "-g", "250", "-preset", "veryfast", p.string()});
        if (r.exit_code != 0) std::abort();
        return p;
    }();
    return path;
}

std::unique_ptr<CMovieCtrl> Open() {
    auto ctrl = std::make_unique<CMovieCtrl>(Manager());
    ctrl->m_strPath = Movie().string();
    ctrl->m_bDisplay = false;
    ctrl->Create({});
    if (!ctrl->Open()) return nullptr;
    return ctrl;
}

void BM_Stack(benchmark::State& state) {
    auto ctrl = Open();
    if (!ctrl) return state.SkipWithError("no movie");
    // Every frame in use, as the frame pass leaves them (no pixels kept).
    CMovie movie(Movie().string());
    movie.SetInfo(g_frames, 1, 1.0 / 25);
    const CZylImage empty;
    for (int i = 1; i <= g_frames; ++i) movie.Add(i, &empty, (i - 1) / 25.0, 0.0);
    lumivex::bench::TimeMean(state, "stack/qormov", [&] {
        CMovieComposit stack(ctrl.get(), &movie);
        if (!stack.Prepare() || !stack.Run()) state.SkipWithError("stacking failed");
        benchmark::DoNotOptimize(stack.m_pResult);
    });
}

void BM_Decode(benchmark::State& state) {
    auto ctrl = Open();
    if (!ctrl) return state.SkipWithError("no movie");
    lumivex::bench::TimeMean(state, "stack/decode", [&] {
        for (int i = 1; i <= g_frames; ++i) {
            CZylImage frame;
            if (!ctrl->GrabFrame(i == 1 ? 0 : 1, i, nullptr, &frame, std::string(), 0)) {
                state.SkipWithError("read failed");
                return;
            }
        }
    });
}

BENCHMARK(BM_Stack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (const char* n = std::getenv("LUMIVEX_BENCH_STACK_FRAMES")) g_frames = std::max(2, std::atoi(n));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    (void)Movie();  // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    std::istringstream lines(
        lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_MOVIE_STACK_PEER, Movie().string(), std::to_string(g_frames)})
            .out);
    std::string name, ms;
    while (lines >> name >> ms) t[name] = lumivex::text::strtod_c(ms.c_str());
    const auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\ntime over the peer's (0: no such row)\n");
    std::printf("stack/qormov over stack/pyav   %8.3f  (%d frames of 1920 x 1080 H.264)\n",
                ratio("stack/qormov", "stack/pyav"), g_frames);
    std::printf("decoding share: qormov %.1f %%, PyAV %.1f %%\n", 100.0 * ratio("stack/decode", "stack/qormov"),
                100.0 * ratio("stack/pyav-decode", "stack/pyav"));
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
