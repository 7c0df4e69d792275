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
// With a window the helper's progress bar reports over a pipe, and its
// lines go on to that window as WM_PROGRESS.
#include "helper/RawHelper.h"

#include "qorios/ZylImageIO.h"

#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/SharedMem.h"
#include "qorreg/Registry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace R = FileIoResult;
namespace msg = lumivex::msg;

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

// The descriptor the helper finds its progress channel on.
constexpr int kProgressFd = 3;

// The lines of the helper's progress bar (see qoxior/RawReadHelper.h),
// shown by the program's progress window as its own readers' reports are.
class ProgressRelay {
public:
    explicit ProgressRelay(msg::WindowHandle window) : window_(window) {}
    ~ProgressRelay() {
        // The helper's bar is gone with the helper.
        if (begun_) (void)msg::send_message(window_, lumivex::WM_PROGRESS, lumivex::PROGRESS_END, 0);
    }
    void Take(const char* data, std::size_t size) {
        pending_.append(data, size);
        std::size_t start = 0;
        for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
            Line(pending_.substr(start, end - start));
        pending_.erase(0, start);
        // A line longer than any caption is not the helper's: dropped.
        if (pending_.size() > kLongestLine) pending_.clear();
    }

private:
    static constexpr std::size_t kLongestLine = 64 * 1024;

    static std::string Unescaped(const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                ++i;
                out += text[i] == 'n' ? '\n' : text[i];
            } else {
                out += text[i];
            }
        }
        return out;
    }

    void Line(const std::string& line) {
        if (line.empty()) return;
        const char code = line[0];
        const bool hasText = line.size() > 2 && line[1] == ' ';
        if (line.size() > 1 && line[1] != ' ') return;
        const std::string text = hasText ? Unescaped(line.substr(2)) : std::string();
        const auto arg = hasText ? reinterpret_cast<msg::LPARAM>(text.c_str()) : msg::LPARAM(0);
        switch (code) {
            case '0':
                begun_ = true;
                (void)msg::send_message(window_, lumivex::WM_PROGRESS, lumivex::PROGRESS_BEGIN, arg);
                break;
            case '1': {
                if (!hasText) return;
                const int percent = std::clamp(std::atoi(text.c_str()), 0, 100);
                (void)msg::send_message(window_, lumivex::WM_PROGRESS, lumivex::PROGRESS_POS, percent);
                break;
            }
            case '4': (void)msg::send_message(window_, lumivex::WM_PROGRESS, lumivex::PROGRESS_MESSAGE, arg); break;
            default: break;
        }
    }

    msg::WindowHandle window_;
    std::string pending_;
    bool begun_ = false;
};

// Closes a descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Reads what the helper's bar sent so far; false once it is closed.
bool Drain(Descriptor& channel, ProgressRelay& relay) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel.fd, buffer, sizeof buffer);
        if (n > 0) {
            relay.Take(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        channel.Close();
        return false;
    }
}

// progress: the window that shows the helper's progress bar, null for none.
HelperRun Spawn(const std::vector<std::string>& args, msg::WindowHandle progress = {}) {
    HelperRun run;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The channel of the progress bar: its write end becomes the helper's
    // descriptor 3, named in the helper's environment.
    Descriptor readEnd, writeEnd;
    std::vector<std::string> environment;
    if (progress) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            readEnd.fd = fds[0];
            // Above the helper's own number, so that the copy onto it always
            // takes place and leaves the copy open across the start.
            writeEnd.fd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kProgressFd + 1);
            ::close(fds[1]);
            if (writeEnd.fd < 0) readEnd.Close();
            // The helper blocks on a full pipe rather than losing a line.
            if (writeEnd.fd >= 0) (void)::fcntl(writeEnd.fd, F_SETFL, 0);
        }
    }
    std::vector<char*> envp;
    const std::string kName = "LUMIVEX_RAW_PROGRESS_FD=";
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kName.c_str(), kName.size()) != 0) envp.push_back(*e);
    std::string channelVariable = kName + std::to_string(kProgressFd);
    if (writeEnd.fd >= 0) envp.push_back(channelVariable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return run;
    // The helper reads nothing from us but the shared memory.
    (void)posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (writeEnd.fd >= 0) (void)posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, kProgressFd);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    writeEnd.Close();
    if (rc != 0) return run;
    run.started = true;
    ProgressRelay relay(progress);
    const int limit = TimeLimitSeconds();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, limit > 0 || readEnd.fd >= 0 ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return run;
        if (limit > 0 && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.timedOut = true;
            return run;
        }
        if (done != 0) continue;
        if (readEnd.fd >= 0) {
            // Woken by the bar's lines as they come, else every 5 ms.
            pollfd wait{readEnd.fd, POLLIN, 0};
            (void)::poll(&wait, 1, 5);
            (void)Drain(readEnd, relay);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The last lines before the helper ended.
    if (readEnd.fd >= 0) (void)Drain(readEnd, relay);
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
    const HelperRun run = Spawn(args, operation == 1 ? msg::WindowHandle{} : progressWindow);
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
