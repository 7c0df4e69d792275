// The exchange with the raw helper program: one process per request,
// started with an argument vector (never through a shell), answered through
// CSharedMem under the request's own id, waited for with a time limit.
//
// Arguments after the helper's path (the values of the program's command
// lines, one argument each, so spaces in paths and captions stay whole):
//   1 header   maker 1 path                                      request-id
//   2 preview  maker 2 path window caption previewOption         request-id
//   3 image    maker 3 path colorAuto rawType rawDirect dark window caption request-id
//   5 check    17 5 path
// The window is a decimal number (0 for none), an empty caption is "NULL".
#include "helper/RawHelper.h"

#include "qorios/ZylImageIO.h"

#include "qorcim/LumivexException.h"
#include "qorcim/SharedMem.h"
#include "qorreg/Registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace R = FileIoResult;

namespace {

// How a helper run ended.
struct HelperRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // -1 when it did not exit normally
};

int TimeLimitSeconds() {
    int seconds = 600;
    (void)CRegistry::Read("IO", "RawHelperTimeout", 600, &seconds, CRegistry::TYPE_INT);
    return seconds;
}

HelperRun Spawn(const std::vector<std::string>& args) {
    HelperRun run;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return run;
    // The helper reads nothing from us but the shared memory.
    (void)posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    run.started = true;
    const int limit = TimeLimitSeconds();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, limit > 0 ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return run;
        if (limit > 0 && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.timedOut = true;
            return run;
        }
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

std::string CaptionArg(const char* caption) { return caption && *caption ? caption : "NULL"; }

// Closes the mappings on every way out.
struct MappingsOpen {
    ~MappingsOpen() { CSharedMem::CloseMappingHandles(); }
};

}  // namespace

namespace lumivex::qorios {

int CheckRawHelperFormat(const std::filesystem::path& path) { return CZylImageIO::CheckRawHelperFormat(path); }

}  // namespace lumivex::qorios

std::string CZylImageIO::GetRawHelperPath() {
    std::string configured;
    (void)CRegistry::Read("IO", "RawHelperPath", "", configured);
    if (!configured.empty()) return configured;
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&CZylImageIO::GetRawHelperPath), &info) || !info.dli_fname) return {};
    std::error_code ec;
    std::filesystem::path library = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) library = info.dli_fname;
    return (library.parent_path() / "QoxDll" / "qoxior").string();
}

int CZylImageIO::RunRawHelper(int operation, int maker, const ManagerPtr& manager, CImage* image,
                              const std::string& path, int colorAuto, int rawType, int rawDirect, CImage* dark,
                              WindowHandle progressWindow, const char* caption, int previewOption) {
    if (operation < 1 || operation > 3) return R::kReadError;
    const int withPixels = operation == 1 ? 0 : 1;
    if (!CSharedMem::CreateFileMappings(withPixels)) return R::kNoMemory;
    MappingsOpen closer;
    if (operation == 3 && dark) {
        try {
            if (!CSharedMem::WriteSharedMemory(dark, 1)) return R::kNoMemory;
        } catch (const std::bad_alloc&) {
            return R::kNoMemory;
        }
    }
    const std::string window = std::to_string(progressWindow.id());
    std::vector<std::string> args{GetRawHelperPath(), std::to_string(maker), std::to_string(operation), path};
    if (operation == 2) {
        args.insert(args.end(), {window, CaptionArg(caption), std::to_string(previewOption)});
    } else if (operation == 3) {
        args.insert(args.end(), {std::to_string(colorAuto), std::to_string(rawType), std::to_string(rawDirect),
                                 dark ? "1" : "0", window, CaptionArg(caption)});
    }
    args.push_back(CSharedMem::GetRequestId());
    const HelperRun run = Spawn(args);
    if (!run.started) return R::kHelperMissing;
    if (run.exitCode != 0) {
        return run.exitCode == R::kDngConverterMissing || run.exitCode == R::kDngConverterTooOld ? run.exitCode
                                                                                                 : R::kReadError;
    }
    if (image) {
        try {
            if (!CSharedMem::ReadSharedMemory(manager, image, withPixels)) return R::kNoMemory;
        } catch (const std::bad_alloc&) {
            return R::kNoMemory;
        } catch (const lumivex::CVmManagerException&) {
            return R::kNoMemory;
        }
    }
    return R::kOk;
}

int CZylImageIO::ReadHeaderByHelper(int maker, CImage* image, const std::string& path) {
    return RunRawHelper(1, maker, {}, image, path, 0, 0, 0, nullptr, {}, nullptr, 0);
}

int CZylImageIO::ReadViewImageByHelper(int maker, const ManagerPtr& manager, CImage* image, const std::string& path,
                                       WindowHandle window, const char* caption, int previewOption) {
    return RunRawHelper(2, maker, manager, image, path, 0, 0, 0, nullptr, window, caption, previewOption);
}

int CZylImageIO::ReadImageByHelper(int maker, const ManagerPtr& manager, CImage* image, const std::string& path,
                                   int colorAuto, int rawType, int rawDirect, CImage* dark, WindowHandle window,
                                   const char* caption) {
    return RunRawHelper(3, maker, manager, image, path, colorAuto, rawType, rawDirect, dark, window, caption, 0);
}

int CZylImageIO::CheckRawHelperFormat(const std::string& path) {
    const HelperRun run = Spawn({GetRawHelperPath(), "17", "5", path});
    if (!run.started) return R::kHelperMissing;
    return run.exitCode == 0 ? 1 : 0;
}

int CZylImageIO::IsReadableByHelper(const std::string& path) { return CheckRawHelperFormat(path); }
