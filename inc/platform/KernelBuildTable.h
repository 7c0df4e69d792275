// Both builds of every pipeline of one library, for direct calls: the table
// that lumivex_halide_kernel_set generates into the library's
// <library>_kernel_builds_test.
#pragma once

#include <HalideRuntime.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace lumivex::test {

struct KernelBuildEntry {
    const char* name;  // as declared, with the namespace where it has one
    const halide_filter_metadata_t* (*metadata)();
    int (*avx)(void** args);
    int (*sse41)(void** args);
};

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
template <BuildName Name, bool Avx, typename... P>
int CallBuild(P... p) {
    static const KernelBuildEntry* const entry = FindKernelBuilds(Name.text);
    auto slot = [](auto& v) -> void* {
        if constexpr (std::is_pointer_v<std::remove_reference_t<decltype(v)>>)
            return v;
        else
            return &v;
    };
    void* args[] = {slot(p)...};
    return (Avx ? entry->avx : entry->sse41)(args);
}

}  // namespace lumivex::test

// `<pipeline>_avx` and `<pipeline>_sse41`: pointers to the two builds of a
// pipeline of the table, with the pipeline's argument types.
#define LUMIVEX_KERNEL_BUILDS(pipeline, ...)                                                                \
    constexpr int (*pipeline##_avx)(__VA_ARGS__) = &lumivex::test::CallBuild<#pipeline, true, __VA_ARGS__>; \
    constexpr int (*pipeline##_sse41)(__VA_ARGS__) = &lumivex::test::CallBuild<#pipeline, false, __VA_ARGS__>;
