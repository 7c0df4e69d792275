// The thumbnail list filling a folder of FITS frames on the offscreen
// platform, in one run:
//
//   thumbs/pool   the fetch timer asking the worker pool (4 workers)
//   thumbs/ui     the same list reading on the user-interface thread, one
//                 file per 50 ms tick (the peer)
//
// Counters: first_screen_s (every visible slide shows its thumbnail),
// all_s (the fetch timer stopped: every slide drawn, every header read) and
// pause_ms (the largest delay of a zero-interval timer meanwhile, that is
// the longest the event loop was kept from input). Frames:
// LUMIVEX_THM_LIST_FRAMES (default 300) of 1024 x 1024, 16-bit, written by
// make_frames.py with astropy into a private folder under TMPDIR.
#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"
#include "qorthm_dialogs/qt/ThumbListCtrl.h"

#include "qorcim/VmManager.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

int Frames() {
    const char* v = std::getenv("LUMIVEX_THM_LIST_FRAMES");
    return v && *v ? std::atoi(v) : 300;
}

const fs::path& Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-thumbs-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        const std::string count = std::to_string(Frames());
        std::vector<std::string> args = {LUMIVEX_PYTHON, MAKE_FRAMES, tmpl, count, "1024", "1024", "f"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

void Fill(benchmark::State& state, bool pool) {
    for (auto _ : state) {
        static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
        CPhotoInfo info(manager);
        CQorThumbListCtrl list;
        list.Init(0, 0);
        info.m_FileFilter.Init(1, 0);
        info.m_FileFilter.SetSelected(0);
        const QSize box = list.GetThumbnailSize(1);
        info.m_nThumbWidth = box.width();
        info.m_nThumbHeight = box.height();
        info.m_strFolder = Folder().string();
        info.EnumFiles();
        info.InitSortOrder();
        info.AllocSortOrder();
        info.m_nSortColumn = PhotoInfoColumn::kName;
        info.m_bThumbListChanged = 1;
        CPhotoInfoLoader loader(4, 0);
        loader.NewListing(info);
        list.SetPhotoInfoPtr(&info);
        if (pool) list.SetPhotoInfoLoader(&loader);
        list.resize(900, 600);
        list.show();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        list.UpdateThumbnail(1);
        list.doItemsLayout();
        std::vector<int> visible;
        for (int i = 0; i < list.ItemCount(); ++i)
            if (list.visualRect(list.model()->index(i, 0)).intersects(list.viewport()->rect())) visible.push_back(i);
        double firstScreen = -1, pause = 0;
        qint64 last = clock.nsecsElapsed();
        QEventLoop loop;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            pause = std::max(pause, (now - last) / 1e6);
            last = now;
            if (firstScreen < 0) {
                bool all = true;
                for (int i : visible) {
                    const CPhotoInfoData& d = info.m_aData[static_cast<std::size_t>(info.EntryAt(i))];
                    all = all && (d.nState & PhotoInfoState::kThumbnailMade) && d.nDrawnState == d.nState;
                }
                if (all) firstScreen = now / 1e9;
            }
            if (!list.IsFetchTimerActive()) loop.quit();
        });
        probe.start();
        loop.exec();
        const double all = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(all);
        state.counters["first_screen_s"] = firstScreen;
        state.counters["all_s"] = all;
        state.counters["pause_ms"] = pause;
        state.counters["frames"] = info.m_nCount;
        state.counters["visible"] = static_cast<double>(visible.size());
    }
}

}  // namespace

BENCHMARK_CAPTURE(Fill, pool, true)->Name("thumbs/pool")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Fill, ui, false)->Name("thumbs/ui")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
