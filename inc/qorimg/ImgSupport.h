// Services of the processing library shared by every operation: its string
// table, the main window of the calling thread, and the carrying of
// exceptions out of OpenMP regions.
#pragma once

#include "qorcim/WindowMessage.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace lumivex::img {

// The UTF-8 text of the library's string `id`; empty for an unknown id.
const std::string& LoadString(int id);

// The main window of the calling thread: the user interface registers its
// main frame on its own thread; every other thread has none, so an image
// made on a worker reports nowhere unless it is given a window.
void SetThreadMainWindow(msg::WindowHandle window) noexcept;
msg::WindowHandle GetThreadMainWindow() noexcept;

// An exception thrown inside an OpenMP region must not leave the worker (the
// runtime would end the program). Each worker runs its body through Run,
// which keeps the first exception of the region; after the region the
// calling thread calls Rethrow.
//
//     lumivex::img::ParallelExceptions errors;
//     #pragma omp parallel for
//     for (int y = 0; y < h; ++y) errors.Run([&] { ... });
//     errors.Rethrow();
class ParallelExceptions {
public:
    template <class F>
    void Run(F&& body) noexcept {
        try {
            body();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!first_) first_ = std::current_exception();
        }
    }
    bool Failed() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<bool>(first_);
    }
    // Throws the first kept exception, if any, and forgets it.
    void Rethrow() {
        std::exception_ptr e;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            e = std::exchange(first_, nullptr);
        }
        if (e) std::rethrow_exception(e);
    }

private:
    mutable std::mutex mutex_;
    std::exception_ptr first_;
};

}  // namespace lumivex::img
