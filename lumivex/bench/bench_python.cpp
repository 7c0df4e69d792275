// The scripting module's exchange with numpy and its call overhead, in one
// run inside the embedded interpreter: Image.fromarray and Image.ToArray of a
// 6000 x 4000 x 3 float32 image against numpy.array(a, copy=True) of the same
// data, and a generated processing.invert call against execute_unary called
// directly. Prints the ratios after the runs.
#include "BenchSupport.h"

#include "lumivex/python/ScriptingModule.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"
#include "qorspi/Catalogue.h"
#include "zylpyt/Interpreter.h"

#include <pybind11/embed.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace py = pybind11;

namespace {

using lumivex::bench::TimeMean;
using lumivex::bench::Times;

// The objects the runs share, made once inside the interpreter.
struct Scene {
    // 3 x 4000 x 6000 float32 values make 288,000,000 bytes, so numpy and lumivex each hold a
    // buffer of that size throughout the runs.
    py::object array;  // numpy float32 (3, 4000, 6000)
    py::object image;  // lumivex.Image of the same data
    py::object fromarray, numpyArray, invert;
};

// Set by main just before the runs and cleared right after them. The benchmark functions receive
// nothing but a State, so this pointer is how they reach the shared objects.
Scene* g_scene = nullptr;

// The divisor of both exchange ratios. The temporary array dies at the end of the full expression,
// so releasing it belongs to the measured call, as it does in the two exchange runs below.
void BM_NumpyCopy(benchmark::State& state) {
    // The label is the key main hands to Ratio; a label that differs there prints 0.000 instead of
    // a ratio.
    TimeMean(state, "numpy_copy",
             [] { benchmark::DoNotOptimize(g_scene->numpyArray(g_scene->array, py::arg("copy") = true).ptr()); });
}

void BM_FromArray(benchmark::State& state) {
    TimeMean(state, "fromarray", [] { benchmark::DoNotOptimize(g_scene->fromarray(g_scene->array).ptr()); });
}

void BM_ToArray(benchmark::State& state) {
    // The attribute lookup is inside the measured call here, whereas fromarray and invert were
    // looked up once in main.
    TimeMean(state, "ToArray", [] { benchmark::DoNotOptimize(g_scene->image.attr("ToArray")().ptr()); });
}

void BM_GeneratedInvert(benchmark::State& state) {
    TimeMean(state, "generated_invert", [] { benchmark::DoNotOptimize(g_scene->invert(g_scene->image).ptr()); });
}

void BM_DirectInvert(benchmark::State& state) {
    // Cast once outside the lambda, so the conversion from the Python object is not measured; the
    // destination is made inside it, so its creation is.
    auto source = g_scene->image.cast<std::shared_ptr<CZylImage>>();
    TimeMean(state, "direct_invert", [&] {
        auto destination = source->CloneWithoutImage();
        const auto r =
            lumivex::execute_unary("invert", destination.get(), source.get(), lumivex::ImageParameters{}, nullptr);
        benchmark::DoNotOptimize(r);
    });
}

BENCHMARK(BM_NumpyCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedInvert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectInvert)->Unit(benchmark::kMillisecond);

// Gives 0.0 when either time is absent, as when a benchmark filter left one of the runs out, or
// when the divisor is not positive. Times of 300 and 200 give 1.5.
double Ratio(const std::string& a, const std::string& b) {
    const auto& t = Times();
    const auto i = t.find(a), j = t.find(b);
    return i != t.end() && j != t.end() && j->second > 0 ? i->second / j->second : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("bench_python-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "swap");
    // The final 1 overwrites a value inherited from the shell, so both settings paths lie in this
    // run's folder.
    setenv("LUMIVEX_SETTINGS_USER", (folder / "user.reg").c_str(), 1);
    setenv("LUMIVEX_SETTINGS_MACHINE", (folder / "machine.reg").c_str(), 1);
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    config->vm_drive = (folder / "swap").string();
    const auto manager = CVmManager::Create(std::move(config));
    SetupSpec(manager);
    {
        // Declared first in the block and therefore destroyed last: scene, np and lx drop their
        // Python references while the interpreter object still exists.
        lumivex::CInterpreter interpreter({{"lumivex", &PyInit_lumivex}});
        Scene scene;
        const py::module_ np = py::module_::import("numpy");
        const py::module_ lx = py::module_::import("lumivex");
        // The fixed seed 1 gives the same data in each run, in the order plane, row, column.
        scene.array = np.attr("random").attr("default_rng")(1).attr("random")(py::make_tuple(3, 4000, 6000),
                                                                              py::arg("dtype") = np.attr("float32"));
        scene.fromarray = lx.attr("Image").attr("fromarray");
        scene.numpyArray = np.attr("array");
        scene.invert = lx.attr("processing").attr("invert");
        scene.image = scene.fromarray(scene.array);
        g_scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        g_scene = nullptr;
    }
    std::printf("\n%-34s %8s\n", "ratio", "value");
    std::printf("%-34s %8.3f\n", "fromarray / numpy copy", Ratio("fromarray", "numpy_copy"));
    std::printf("%-34s %8.3f\n", "ToArray / numpy copy", Ratio("ToArray", "numpy_copy"));
    std::printf("%-34s %8.3f\n", "generated invert / execute_unary", Ratio("generated_invert", "direct_invert"));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
