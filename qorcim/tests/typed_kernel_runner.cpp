// Runs typed pipelines by name for the numpy oracle script: both builds of
// each pipeline (the AVX build only where the processor has AVX), each twice
// over output storage prefilled with two different byte patterns. The four
// results must agree byte for byte (a pixel left unwritten shows as a
// difference between the patterns), and the guard bytes around every output
// must stay untouched.
//
// Usage: typed_kernel_runner <case file>
// Each line of the case file is "<id> <pipeline> <argument>..." with the
// arguments in the pipeline's order:
//   scalar:  its value as text ("inf", "-inf" and "nan" included);
//   buffer:  "<file>|<extents>|<mins>", extents and mins comma-separated, both
//            empty for a zero-dimensional buffer. An input buffer's file holds
//            its elements (x fastest); an output buffer's file is written.
// Prints "<id> <code>" per case, or "<id> FAIL <reason>"; exits 1 after any
// failure.
#include "platform/KernelBuildTable.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TypedKernelEntry = lumivex::test::KernelBuildEntry;

constexpr size_t kGuard = 64;

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream in(text);
    while (std::getline(in, cur, sep)) parts.push_back(cur);
    if (!text.empty() && text.back() == sep) parts.emplace_back();
    return parts;
}

template <typename T>
bool Parse(const std::string& text, T* value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *value);
    return r.ec == std::errc() && r.ptr == end;
}

std::vector<int32_t> Numbers(const std::string& text) {
    std::vector<int32_t> v;
    if (text.empty()) return v;
    for (const std::string& p : Split(text, ',')) {
        int32_t n = 0;
        if (!Parse(p, &n)) throw std::runtime_error("bad number " + p);
        v.push_back(n);
    }
    return v;
}

struct BufferArg {
    std::string file;
    bool output = false;
    std::vector<halide_dimension_t> dims;
    size_t elementBytes = 0;
    size_t count = 1;
    std::vector<uint8_t> storage;  // guard, elements, guard
    halide_buffer_t buf{};

    uint8_t* elements() { return storage.data() + kGuard; }
    size_t bytes() const { return count * elementBytes; }
};

struct ScalarArg {
    alignas(8) uint8_t bytes[8] = {};
};

struct Case {
    std::string id;
    const TypedKernelEntry* kernel = nullptr;
    std::vector<std::unique_ptr<BufferArg>> buffers;
    std::vector<std::unique_ptr<ScalarArg>> scalars;
    std::vector<void*> argv;
};

// The pipeline of that name in qorcim's table of both builds.
const TypedKernelEntry* Find(const std::string& name) { return lumivex::test::FindKernelBuilds(name.c_str()); }

void ParseScalar(const std::string& text, const halide_type_t& t, ScalarArg* s) {
    bool ok = false;
    if (t.code == halide_type_float && t.bits == 64) {
        double v;
        ok = Parse(text, &v);
        std::memcpy(s->bytes, &v, 8);
    } else if (t.code == halide_type_float && t.bits == 32) {
        float v;
        ok = Parse(text, &v);
        std::memcpy(s->bytes, &v, 4);
    } else if (t.code == halide_type_int) {
        int64_t v;
        ok = Parse(text, &v);
        std::memcpy(s->bytes, &v, size_t(t.bits / 8));  // little-endian: the low bytes
    } else if (t.code == halide_type_uint) {
        uint64_t v;
        ok = Parse(text, &v);
        std::memcpy(s->bytes, &v, size_t(t.bits / 8));
    }
    if (!ok) throw std::runtime_error("bad scalar " + text);
}

std::unique_ptr<BufferArg> ParseBuffer(const std::string& text, const halide_filter_argument_t& a) {
    const auto parts = Split(text, '|');
    if (parts.size() != 3) throw std::runtime_error("bad buffer " + text);
    auto b = std::make_unique<BufferArg>();
    b->file = parts[0];
    b->output = a.kind == halide_argument_kind_output_buffer;
    const auto extents = Numbers(parts[1]), mins = Numbers(parts[2]);
    if (int(extents.size()) != a.dimensions || mins.size() != extents.size())
        throw std::runtime_error("wrong dimensions for " + std::string(a.name));
    int32_t stride = 1;
    for (size_t i = 0; i < extents.size(); ++i) {
        b->dims.push_back(halide_dimension_t(mins[i], extents[i], stride));
        b->count *= size_t(extents[i]);
        stride *= std::max(extents[i], 1);
    }
    b->elementBytes = size_t(a.type.bits / 8);
    b->storage.assign(kGuard + b->bytes() + kGuard, 0);
    if (!b->output) {
        std::ifstream in(b->file, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.size() != b->bytes()) throw std::runtime_error("size of " + b->file);
        std::copy(data.begin(), data.end(), b->elements());
    }
    b->buf.host = b->elements();
    b->buf.type = a.type;
    b->buf.dimensions = a.dimensions;
    b->buf.dim = b->dims.empty() ? nullptr : b->dims.data();
    return b;
}

Case ParseCase(const std::string& line) {
    std::istringstream in(line);
    Case c;
    std::string name;
    in >> c.id >> name;
    c.kernel = Find(name);
    if (!c.kernel) throw std::runtime_error("no pipeline " + name);
    const halide_filter_metadata_t* md = c.kernel->metadata();
    for (int i = 0; i < md->num_arguments; ++i) {
        const halide_filter_argument_t& a = md->arguments[i];
        std::string text;
        if (!(in >> text)) throw std::runtime_error("missing argument " + std::string(a.name));
        if (a.kind == halide_argument_kind_input_scalar) {
            c.scalars.push_back(std::make_unique<ScalarArg>());
            ParseScalar(text, a.type, c.scalars.back().get());
            c.argv.push_back(c.scalars.back()->bytes);
        } else {
            c.buffers.push_back(ParseBuffer(text, a));
            c.argv.push_back(&c.buffers.back()->buf);
        }
    }
    return c;
}

struct Run {
    int code = 0;
    std::vector<std::vector<uint8_t>> outputs;
};

// One call with every output prefilled with `pattern`; false when a guard
// byte changed.
bool RunOnce(Case& c, int (*build)(void**), uint8_t pattern, Run* run) {
    for (auto& b : c.buffers)
        if (b->output) std::fill(b->storage.begin(), b->storage.end(), pattern);
    run->code = build(c.argv.data());
    bool guards = true;
    for (auto& b : c.buffers) {
        if (!b->output) continue;
        for (size_t i = 0; i < kGuard; ++i)
            guards = guards && b->storage[i] == pattern && b->storage[kGuard + b->bytes() + i] == pattern;
        run->outputs.emplace_back(b->elements(), b->elements() + b->bytes());
    }
    return guards;
}

std::string Execute(Case& c) {
    std::vector<int (*)(void**)> builds;
    if (__builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1")) builds.push_back(c.kernel->avx);
    builds.push_back(c.kernel->sse41);
    std::vector<Run> runs;
    for (auto* build : builds) {
        for (uint8_t pattern : {uint8_t(0xA5), uint8_t(0x5A)}) {
            runs.emplace_back();
            if (!RunOnce(c, build, pattern, &runs.back())) return "FAIL guard bytes written";
        }
    }
    for (const Run& r : runs) {
        if (r.code != runs[0].code) return "FAIL result codes differ between builds";
        if (r.code == 0 && r.outputs != runs[0].outputs) return "FAIL outputs differ between builds or patterns";
    }
    if (runs[0].code == 0) {
        size_t k = 0;
        for (auto& b : c.buffers) {
            if (!b->output) continue;
            std::ofstream out(b->file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(runs[0].outputs[k].data()), std::streamsize(b->bytes()));
            ++k;
        }
    }
    return std::to_string(runs[0].code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: typed_kernel_runner <case file>\n";
        return 2;
    }
    // Refused calls are expected among the cases; their messages are noise.
    halide_set_error_handler([](void*, const char*) {});
    std::ifstream in(argv[1]);
    std::string line;
    bool failed = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        try {
            Case c = ParseCase(line);
            const std::string result = Execute(c);
            failed = failed || result.rfind("FAIL", 0) == 0;
            std::cout << c.id << ' ' << result << '\n';
        } catch (const std::exception& e) {
            std::cout << line.substr(0, line.find(' ')) << " FAIL " << e.what() << '\n';
            failed = true;
        }
    }
    return failed ? 1 : 0;
}
