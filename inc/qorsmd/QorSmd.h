// qorsmd: the AVX2 float sort.
//
// libqorsmd is built for processors with AVX2 and contains no fallback: a
// program loads it at run time (dlopen) and calls it only after it has found
// that the processor supports AVX2. Linking it directly is for tests and
// benchmarks.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

extern "C" {

// Sorts data[0] ... data[count - 1] ascending, in place.
// - The result is a permutation of the input: every bit pattern is kept.
// - -0.0 and +0.0 compare equal; zeros of either sign may end up in any order
//   among themselves.
// - NaN elements are placed behind all numbers, in unspecified order.
// - Nothing outside the count elements is read or written; a count of 0 or 1
//   does not touch the array. No allocation, no locks, no state between calls:
//   threads may sort different arrays at the same time.
__attribute__((visibility("default"))) void qsort_float_avx2(float* data, std::uint64_t count);
}

namespace lumivex::smd {

// File name of the library. A bare file name is looked up by the dynamic
// loader's rules (LD_LIBRARY_PATH, the run path of the object that calls
// dlopen, ...); SortLibrary::NextTo looks next to a given module instead.
inline constexpr const char* kLibraryFile = "libqorsmd.so";
// Undecorated name of the exported sort.
inline constexpr const char* kSortFunctionName = "qsort_float_avx2";

using SortFloatFunction = void (*)(float* data, std::uint64_t count);
static_assert(std::is_same_v<decltype(&qsort_float_avx2), SortFloatFunction>);

// One dlopen handle on qorsmd and the sort looked up in it. The function
// pointer stays valid while this object lives. Loading checks nothing about
// the processor: calling function() without AVX2 is a fatal error.
class SortLibrary {
public:
    SortLibrary() : SortLibrary(kLibraryFile) {}

    // file: a bare file name or a path, as dlopen takes it.
    explicit SortLibrary(const char* file) {
        ::dlerror();
        handle_ = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            set_error();
            return;
        }
        void* symbol = ::dlsym(handle_, kSortFunctionName);
        if (symbol == nullptr) {
            set_error();
            ::dlclose(handle_);
            handle_ = nullptr;
            return;
        }
        static_assert(sizeof(symbol) == sizeof(function_));
        std::memcpy(&function_, &symbol, sizeof(function_));
    }

    // Loads the library from the folder of the module (program or shared
    // library) that contains `address`, e.g. a function of the caller's own
    // library. Unlike a bare file name this does not depend on run paths,
    // which some runtimes (the sanitizers' dlopen wrapper) hide from the
    // dynamic loader.
    static SortLibrary NextTo(const void* address) {
        Dl_info info{};
        if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr)
            return SortLibrary(Failed{}, "no loaded module contains the given address");
        std::string path = info.dli_fname;
        const std::size_t slash = path.rfind('/');
        path = slash == std::string::npos ? std::string(kLibraryFile) : path.substr(0, slash + 1) + kLibraryFile;
        return SortLibrary(path.c_str());
    }

    ~SortLibrary() { close(); }

    SortLibrary(SortLibrary&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)),
          function_(std::exchange(other.function_, nullptr)),
          error_(std::move(other.error_)) {}

    SortLibrary& operator=(SortLibrary&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
            function_ = std::exchange(other.function_, nullptr);
            error_ = std::move(other.error_);
        }
        return *this;
    }

    SortLibrary(const SortLibrary&) = delete;
    SortLibrary& operator=(const SortLibrary&) = delete;

    // The sort, or null when the library or the symbol could not be found.
    SortFloatFunction function() const noexcept { return function_; }
    explicit operator bool() const noexcept { return function_ != nullptr; }

    // The loader's message when loading failed, else empty.
    const std::string& error() const noexcept { return error_; }

private:
    struct Failed {};
    SortLibrary(Failed, const char* message) : error_(message) {}

    void close() noexcept {
        if (handle_ != nullptr) ::dlclose(handle_);
        handle_ = nullptr;
        function_ = nullptr;
    }

    void set_error() {
        const char* message = ::dlerror();
        error_ = message != nullptr ? message : "unknown dynamic loader error";
    }

    void* handle_ = nullptr;
    SortFloatFunction function_ = nullptr;
    std::string error_;
};

}  // namespace lumivex::smd
