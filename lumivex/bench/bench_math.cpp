// The scripting module's per-pixel math and statistics against numpy, in one
// run inside the embedded interpreter, on a 4096 x 4096 float32 plane:
// processing.sqrt, exp and pow (scalar) against numpy.sqrt, exp and power,
// each kernel also called directly through its dispatcher and through each
// of its two builds; summarize.stddev and peak against numpy's std and
// argmax; and processing.fft and ifft on a 2048 x 2048 plane against
// numpy.fft.fft2 and ifft2. Prints the ratios after the runs.
#include "BenchSupport.h"

#include "lumivex/MathKernels.h"
#include "lumivex/python/ScriptingModule.h"
#include "platform/KernelBuildTable.h"
#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"
#include "qorspi/Catalogue.h"
#include "zylpyt/Interpreter.h"

#include <HalideRuntime.h>
#include <pybind11/embed.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

using B = halide_buffer_t*;
// Declares both builds of a pipeline under separate names, so each can be timed without the
// dispatcher's choice.
#define LUMIVEX_DECLARE_BUILDS(pipeline, ...)                                       \
    extern "C" int pipeline##_avx(__VA_ARGS__)                                      \
        LUMIVEX_BUILD_LABEL(#pipeline "-" LUMIVEX_HALIDE_TARGET_AVX "-no_runtime"); \
    extern "C" int pipeline##_sse41(__VA_ARGS__)                                    \
        LUMIVEX_BUILD_LABEL(#pipeline "-" LUMIVEX_HALIDE_TARGET_SSE41 "-no_runtime");
LUMIVEX_DECLARE_BUILDS(math_sqrt_float, B, B)
LUMIVEX_DECLARE_BUILDS(math_exp_float, B, B)
LUMIVEX_DECLARE_BUILDS(math_pow_scalar_float, B, float, B)

namespace {

using lumivex::bench::TimeMean;
using lumivex::bench::Times;

// Must equal the side of the array made in the script below: Plane lays this extent over a vector
// sized from that array's bytes.
constexpr int kSide = 4096;

// Describes a vector to Halide without owning or copying it. The vector must hold kSide * kSide
// floats and outlive the Plane. buf points to the dim array of the same object, so a copied Plane
// would still refer to the first one's.
struct Plane {
    explicit Plane(std::vector<float>& data) {
        dim[0] = halide_dimension_t(0, kSide, 1);
        // Rows follow each other without gaps, so the sample at x, y has the index y * 4096 + x.
        dim[1] = halide_dimension_t(0, kSide, kSide);
        buf.host = reinterpret_cast<uint8_t*>(data.data());
        buf.type = halide_type_t(halide_type_float, 32);
        buf.dimensions = 2;
        buf.dim = dim;
    }
    halide_dimension_t dim[2];
    halide_buffer_t buf{};
};

struct Scene {
    py::dict calls;  // name -> callable without arguments
    std::vector<float> in, out;
};

// Lets the registered functions reach the data, as they receive nothing but the state. main sets
// it before the run and clears it while the scene still exists.
Scene* g_scene = nullptr;

void Python(benchmark::State& state, const char* name) {
    // The lookup stays outside the timing. The result of f() is released at the end of each call,
    // so allocating and freeing it is part of the measured time.
    const py::object f = g_scene->calls[name];
    TimeMean(state, name, [&] { benchmark::DoNotOptimize(f().ptr()); });
}

template <class F>
void Direct(benchmark::State& state, const char* name, F kernel) {
    // Input and output memory are reused for each call, so unlike the Python entries this measures
    // no allocation of a result.
    Plane in(g_scene->in), out(g_scene->out);
    TimeMean(state, name, [&] { benchmark::DoNotOptimize(kernel(&in.buf, &out.buf)); });
}

// A time of 30 over one of 20 gives 1.5. A name that was not timed, for instance because a filter
// left it out, gives 0 instead of a division by zero.
double Ratio(const std::string& a, const std::string& b) {
    const auto& t = Times();
    const auto i = t.find(a), j = t.find(b);
    return i != t.end() && j != t.end() && j->second > 0 ? i->second / j->second : 0.0;
}

void Register() {
    for (const char* name :
         {"numpy_sqrt", "module_sqrt", "numpy_exp", "module_exp", "numpy_pow", "module_pow", "numpy_std",
          "module_stddev", "numpy_argmax", "module_peak", "numpy_fft2", "module_fft", "numpy_ifft2", "module_ifft"})
        benchmark::RegisterBenchmark(name, [name](benchmark::State& s) {
            Python(s, name);
        })->Unit(benchmark::kMillisecond);
    // Without AVX those builds are not registered, since calling them would stop the program with
    // an illegal instruction.
    const bool avx = __builtin_cpu_supports("avx");
    const auto add = [](const char* name, auto kernel) {
        benchmark::RegisterBenchmark(name, [name, kernel](benchmark::State& s) {
            Direct(s, name, kernel);
        })->Unit(benchmark::kMillisecond);
    };
    add("sqrt_dispatch", [](B i, B o) { return lumivex::math::math_sqrt_float(i, o); });
    add("sqrt_sse41", [](B i, B o) { return math_sqrt_float_sse41(i, o); });
    add("exp_dispatch", [](B i, B o) { return lumivex::math::math_exp_float(i, o); });
    add("exp_sse41", [](B i, B o) { return math_exp_float_sse41(i, o); });
    // The exponent equals the one in the script, so numpy, the module and the direct calls do the
    // same work.
    add("pow_dispatch", [](B i, B o) { return lumivex::math::math_pow_scalar_float(i, 2.5f, o); });
    add("pow_sse41", [](B i, B o) { return math_pow_scalar_float_sse41(i, 2.5f, o); });
    if (avx) {
        add("sqrt_avx", [](B i, B o) { return math_sqrt_float_avx(i, o); });
        add("exp_avx", [](B i, B o) { return math_exp_float_avx(i, o); });
        add("pow_avx", [](B i, B o) { return math_pow_scalar_float_avx(i, 2.5f, o); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The process id keeps two runs at the same time from sharing swap and settings files.
    const auto folder = std::filesystem::temp_directory_path() / ("bench_math-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "swap");
    // Set before the manager and the module are created, so that settings are looked up in this
    // folder from the start.
    setenv("LUMIVEX_SETTINGS_USER", (folder / "user.reg").c_str(), 1);
    setenv("LUMIVEX_SETTINGS_MACHINE", (folder / "machine.reg").c_str(), 1);
    auto config = CVmManagerConfiguration::DefaultConfiguration();
    config->vm_drive = (folder / "swap").string();
    const auto manager = CVmManager::Create(std::move(config));
    // One block per plane, as the program selects at start-up.
    manager->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
    // The manager is set up before the interpreter starts, because the script creates images
    // straight away.
    SetupSpec(manager);
    {
        lumivex::CInterpreter interpreter({{"lumivex", &PyInit_lumivex}});
        // Declared after the interpreter and therefore destroyed before it: the dictionary's
        // Python references must be released while the interpreter is alive.
        Scene scene;
        // Values from 0.5 to 4.0 keep the roots and powers real and exp below 55. The slice for
        // the FFT is made contiguous, since its rows would otherwise lie 4096 samples apart.
        // Spectra and images are prepared outside the lambdas, so only the operations are timed.
        py::exec(R"(
import numpy as np
import lumivex
a = np.random.default_rng(1).uniform(0.5, 4.0, (4096, 4096)).astype(np.float32)
img = lumivex.Image.fromarray(a)
P, S = lumivex.processing, lumivex.summarize
calls = {
    "numpy_sqrt": lambda: np.sqrt(a), "module_sqrt": lambda: P.sqrt(img),
    "numpy_exp": lambda: np.exp(a), "module_exp": lambda: P.exp(img),
    "numpy_pow": lambda: np.power(a, np.float32(2.5)), "module_pow": lambda: P.pow(img, 2.5),
    "numpy_std": lambda: a.std(), "module_stddev": lambda: S.stddev(img, 0),
    "numpy_argmax": lambda: np.unravel_index(np.argmax(a), a.shape), "module_peak": lambda: S.peak(img, 0),
}
f = np.ascontiguousarray(a[:2048, :2048])
spectrum = np.fft.fft2(f)
fimg = lumivex.Image.fromarray(f)
fre, fim = P.fft(fimg)
calls.update({
    "numpy_fft2": lambda: np.fft.fft2(f), "module_fft": lambda: P.fft(fimg),
    "numpy_ifft2": lambda: np.fft.ifft2(spectrum), "module_ifft": lambda: P.ifft(fre, fim),
})
)");
        scene.calls = py::globals()["calls"];
        // tobytes yields the samples row by row, 67,108,864 bytes or 16,777,216 floats, which is
        // the layout Plane describes.
        const std::string bytes = py::globals()["a"].attr("tobytes")().cast<std::string>();
        scene.in.resize(bytes.size() / sizeof(float));
        std::memcpy(scene.in.data(), bytes.data(), scene.in.size() * sizeof(float));
        // Writing the zeros also touches the output memory before the first timed call.
        scene.out.assign(scene.in.size(), 0.0f);
        g_scene = &scene;
        Register();
        benchmark::RunSpecifiedBenchmarks();
        g_scene = nullptr;
    }
    std::printf("\n%-34s %8s\n", "ratio (time / numpy's)", "value");
    // The strings built here must equal the registered names. On a processor without AVX the
    // "_avx" lines print 0.000.
    for (const char* f : {"sqrt", "exp", "pow"}) {
        const std::string np = std::string("numpy_") + f;
        std::printf("%-34s %8.3f\n", (std::string("processing.") + f).c_str(), Ratio(std::string("module_") + f, np));
        for (const char* door : {"_dispatch", "_avx", "_sse41"})
            std::printf("%-34s %8.3f\n", (std::string(f) + door).c_str(), Ratio(std::string(f) + door, np));
    }
    std::printf("%-34s %8.3f\n", "summarize.stddev", Ratio("module_stddev", "numpy_std"));
    std::printf("%-34s %8.3f\n", "summarize.peak", Ratio("module_peak", "numpy_argmax"));
    std::printf("%-34s %8.3f\n", "processing.fft", Ratio("module_fft", "numpy_fft2"));
    std::printf("%-34s %8.3f\n", "processing.ifft", Ratio("module_ifft", "numpy_ifft2"));
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from ending the program with an exception
    // after the results are printed.
    std::filesystem::remove_all(folder, ec);
    return 0;
}
