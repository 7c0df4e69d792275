// Collects the messages of one library's kernel runtime while it lives, in
// place of that library's error handler (restored at the end).
#pragma once

#include "platform/KernelRuntime.h"

#include <mutex>
#include <string>
#include <vector>

namespace lumivex::test {

class KernelErrorRecorder {
public:
    explicit KernelErrorRecorder(KernelRuntime& runtime)
        : runtime_(runtime), previous_(runtime.SetErrorHandler(&Record)) {
        Messages().clear();
    }
    ~KernelErrorRecorder() { runtime_.SetErrorHandler(previous_); }
    KernelErrorRecorder(const KernelErrorRecorder&) = delete;
    KernelErrorRecorder& operator=(const KernelErrorRecorder&) = delete;

    static std::vector<std::string>& Messages() {
        static std::vector<std::string> m;
        return m;
    }

private:
    static void Record(void*, const char* message) {
        static std::mutex mu;
        std::lock_guard<std::mutex> lock(mu);
        Messages().emplace_back(message ? message : "");
    }

    KernelRuntime& runtime_;
    KernelErrorHandler previous_;
};

}  // namespace lumivex::test
