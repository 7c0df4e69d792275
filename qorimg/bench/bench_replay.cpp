// The framework's own cost of a replay: a ten-step flow of a unary test
// operation on a 2000 x 1500 three-plane float image regenerated with
// generate, against the same ten runs made directly by name, in the same
// run (compare the two times).
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/VmManager.h"
#include "qorcim/ZylImageProcHistory.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace lumivex;
constexpr int kWidth = 2000, kHeight = 1500, kPlanes = 3, kSteps = 10;

std::shared_ptr<CVmManager> Manager() {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = 4000;
    c->avail_phys_memory = false;
    auto m = CVmManager::Create(std::move(c));
    // The policy is set before the manager is handed out, so the images made from it start under
    // it.
    m->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
    return m;
}

// The order matters: the manager is registered first, then the operation, and only then can Run
// execute it by name. The history of the image that Run returns becomes the flow, so the replay
// has the same ten steps as the direct runs.
struct Setup {
    Setup() : m(Manager()) {
        ImageProcSpecificationManager::SetVmManager(m);
        auto& r = ImageProcSpecificationManager::Instance();
        ImageProcParameterSet params;
        params.def("k", ImageParameterValue::Type::Float64);
        r.add_unary(
            "bench_plus", params,
            [](CZylImage* d, CZylImage* s, const ImageParameters& p, ImageProcExecuteContext*) {
                const float k = float(p.get("k").as_float64());
                // Works through the line addresses of each plane and so does not rely on planes or
                // lines being adjacent.
                for (int q = 0; q < d->GetPlanes(); ++q)
                    for (int y = 0; y < d->GetHeight(); ++y) {
                        const float* in = s->GetImageAdr(0, y, q, CZylImage::ModeRead, nullptr);
                        float* out = d->GetImageAdr(0, y, q, CZylImage::ModeWrite, nullptr);
                        for (int x = 0; x < d->GetWidth(); ++x) out[x] = in[x] + k;
                    }
                return ImageProcExecResult::Success;
            },
            ImageProcSpecificationManager::EditMode::Editable);
        start = std::make_shared<CZylImage>(m, DataTypeReal32, kWidth, kHeight, kPlanes, 1.0, 0.0, 1);
        end = Run();
        flow = ImageProcFlow::from_image_history(end->History());
    }
    // Each step writes to a new image and drops its hold on the previous one. The steps add 0, 1,
    // up to 9, so the result is the start image plus 45.
    std::shared_ptr<CZylImage> Run() const {
        std::shared_ptr<CZylImage> image = start;
        for (int i = 0; i < kSteps; ++i) {
            auto next = std::shared_ptr<CZylImage>(image->CloneWithoutImage());
            ImageParameters p;
            p.set("k", double(i));
            (void)ImageProcSpecificationManager::Instance().execute_unary("bench_plus", next.get(), image.get(), p,
                                                                          nullptr);
            image = next;
        }
        return image;
    }
    // Declared first, so it is initialised before the images and released after them.
    std::shared_ptr<CVmManager> m;
    std::shared_ptr<CZylImage> start, end;
    std::shared_ptr<ImageProcFlow> flow;
};

// The first benchmark to ask builds the setup, outside its timing loop.
Setup& Data() {
    static Setup s;
    return s;
}

void BM_DirectRuns(benchmark::State& state) {
    Setup& s = Data();
    // The time includes making the ten destination images.
    for (auto _ : state) benchmark::DoNotOptimize(s.Run());
}

void BM_Replay(benchmark::State& state) {
    Setup& s = Data();
    for (auto _ : state) {
        // The start image is known to the context; the ten steps re-run.
        ImageProcExecuteContext context;
        (void)context.setup(*s.flow, s.start);
        // The context is new in each pass, so results held in it by one pass cannot spare the next
        // one its work; its setup is part of the time.
        benchmark::DoNotOptimize(ImageProcSpecificationManager::Instance().generate(*s.flow, &context));
    }
}

}  // namespace

// Wall time, so that the two figures compare directly.
BENCHMARK(BM_DirectRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
