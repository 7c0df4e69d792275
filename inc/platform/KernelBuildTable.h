// The builds of every pipeline of one library, for direct calls: the table
// that lumivex_halide_kernel_set generates into the library's
// <library>_kernel_builds_test. Every pipeline has an AVX and an SSE4.1
// build; a pipeline declared with the four targets has an AVX2 and a plain
// x86-64 build as well.
#pragma once

#include <HalideRuntime.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

// The assembler name of a build's argv entry, whose name holds hyphens. GCC
// writes a label into its assembly as it stands, so the name needs its
// quotes there; clang's integrated assembler takes the label as the name and
// quotes it itself.
#if defined(__clang__)
#define LUMIVEX_BUILD_LABEL(name) __asm__(name)
#else
#define LUMIVEX_BUILD_LABEL(name) __asm__("\"" name "\"")
#endif

namespace lumivex::test {

struct KernelBuildEntry {
    const char* name;  // as declared, with the namespace where it has one
    const halide_filter_metadata_t* (*metadata)();
    int (*avx)(void** args);
    int (*sse41)(void** args);
    int (*avx2)(void** args);   // nullptr unless the pipeline has four builds
    int (*plain)(void** args);  // likewise
};

// The builds of an entry, by slot.
enum class BuildSlot { Avx, Sse41, Avx2, Plain };
inline int (*BuildOf(const KernelBuildEntry& e, BuildSlot slot))(void**) {
    switch (slot) {
        case BuildSlot::Avx: return e.avx;
        case BuildSlot::Sse41: return e.sse41;
        case BuildSlot::Avx2: return e.avx2;
        case BuildSlot::Plain: return e.plain;
    }
    return nullptr;
}

extern const KernelBuildEntry kKernelBuilds[];
extern const int kKernelBuildCount;

// The entry of `name` (qualified like the table, or the bare pipeline name),
// or nullptr.
inline const KernelBuildEntry* FindKernelBuilds(const char* name) {
    for (int i = 0; i < kKernelBuildCount; ++i) {
        const char* full = kKernelBuilds[i].name;
        const char* bare = std::strrchr(full, ':');
        if (std::strcmp(full, name) == 0 || (bare && std::strcmp(bare + 1, name) == 0)) return &kKernelBuilds[i];
    }
    return nullptr;
}

// A pipeline's name as a template argument.
template <std::size_t N>
struct BuildName {
    char text[N];
    constexpr BuildName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// One build of pipeline `Name` as a function with the pipeline's own
// arguments (`P...`), through the build's argv entry: buffers go in as they
// are, scalars by address.
// (A pipeline without that build: the call returns -1.)
template <BuildName Name, BuildSlot Slot, typename... P>
int CallBuildIn(P... p) {
    static const KernelBuildEntry* const entry = FindKernelBuilds(Name.text);
    auto slot = [](auto& v) -> void* {
        if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(v)>>)
            return v;
        else
            return &v;
    };
    void* args[] = {slot(p)...};
    int (*build)(void**) = entry ? BuildOf(*entry, Slot) : nullptr;
    return build ? build(args) : -1;
}

template <BuildName Name, bool Avx, typename... P>
int CallBuild(P... p) {
    return CallBuildIn < Name, Avx ? BuildSlot::Avx : BuildSlot::Sse41, P... > (p...);
}

}  // namespace lumivex::test

// `<pipeline>_avx` and `<pipeline>_sse41`: pointers to the two builds of a
// pipeline of the table, with the pipeline's argument types.
#define LUMIVEX_KERNEL_BUILDS(pipeline, ...)                                                                \
    constexpr int (*pipeline##_avx)(__VA_ARGS__) = &lumivex::test::CallBuild<#pipeline, true, __VA_ARGS__>; \
    constexpr int (*pipeline##_sse41)(__VA_ARGS__) = &lumivex::test::CallBuild<#pipeline, false, __VA_ARGS__>;

// As LUMIVEX_KERNEL_BUILDS, and `<pipeline>_avx2` and `<pipeline>_plain` for a
// pipeline with four builds.
#define LUMIVEX_KERNEL_FOUR_BUILDS(pipeline, ...)                                            \
    LUMIVEX_KERNEL_BUILDS(pipeline, __VA_ARGS__)                                             \
    constexpr int (*pipeline##_avx2)(__VA_ARGS__) =                                          \
        &lumivex::test::CallBuildIn<#pipeline, lumivex::test::BuildSlot::Avx2, __VA_ARGS__>; \
    constexpr int (*pipeline##_plain)(__VA_ARGS__) =                                         \
        &lumivex::test::CallBuildIn<#pipeline, lumivex::test::BuildSlot::Plain, __VA_ARGS__>;
