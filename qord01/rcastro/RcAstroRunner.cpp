// Finding and running the RC-Astro program.
//
// The program runs as a child in a process group of its own, so that a
// cancel ends it and everything it started with one signal. Its standard
// output and error share one pipe, read only when data is there, in pieces
// of at most 1024 bytes, between 50 ms waits in which the user interface
// runs and may cancel.
#include "qord01/RcAstro.h"

#include "qorreg/Registry.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace lumivex::rcastro {

namespace {

constexpr const char* kSection = "RC-Astro";
constexpr const char* kDefaultInstall = "/opt/RC-Astro/CLI/rc-astro";
constexpr std::int64_t kQueryLimitNs = 15'000'000'000;
constexpr std::size_t kQueryLimitBytes = 0x100000;
constexpr int kRoundMs = 50;
constexpr int kStopWaitMs = 2000;

constexpr const char* kNoPipe = "RC-Astroの出力パイプを作成できません。";
constexpr const char* kNoStart = "RC-Astroを起動できません。\n";
constexpr const char* kCancelled = "処理がキャンセルされました。\n";
constexpr const char* kNoInfo = "RC-Astroの情報を取得できませんでした。\n";
constexpr const char* kFailed = "RC-Astroの実行に失敗しました。";

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The child as the runner sees it: its pid (also its group) and, once
// reaped, its wait status.
struct Child {
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;

    bool Poll() {
        if (reaped) return true;
        int st = 0;
        const pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            reaped = true;
            status = st;
        } else if (r < 0 && errno != EINTR) {
            // Someone else reaped it (or SIGCHLD is ignored): its code is lost.
            reaped = true;
            status = -1;
        }
        return reaped;
    }

    // Kills the whole group and gives it the stop wait to end.
    void Stop() {
        ::kill(-pid, SIGKILL);
        for (int waited = 0; waited < kStopWaitMs && !Poll(); waited += 10) ::usleep(10'000);
    }

    // The exit code, 1 when it could not be read or the child was killed.
    int ExitCode() const {
        if (!reaped || status == -1 || !WIFEXITED(status)) return 1;
        return WEXITSTATUS(status);
    }
};

}  // namespace

std::string ResolveExecutablePath(const std::string& name) {
    if (name.empty()) return {};
    std::error_code ec;
    if (name.find('/') != std::string::npos) {
        if (!IsExecutableFile(name)) return {};
        const std::filesystem::path full = std::filesystem::absolute(name, ec);
        return ec ? std::string() : full.lexically_normal().string();
    }
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = path.find(':', start);
        const std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Only absolute entries: an empty or relative one would make the
        // program depend on the current folder.
        if (!dir.empty() && dir[0] == '/') {
            const std::string candidate = (std::filesystem::path(dir) / name).lexically_normal().string();
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

std::string FindRcAstroExecutable() {
    std::string found;
    for (const char* value : {"Command", "ExecutablePath"}) {
        std::string stored;
        (void)CRegistry::Read0(RegistryHive::CurrentUser, kSection, value, "", stored);
        found = ResolveExecutablePath(stored);
        if (!found.empty()) break;
    }
    if (found.empty()) found = ResolveExecutablePath("rc-astro");
    if (found.empty()) found = ResolveExecutablePath(kDefaultInstall);
    if (!found.empty())
        (void)CRegistry::Write(RegistryHive::CurrentUser, kSection, "ExecutablePath", found);
    else
        (void)CRegistry::DeleteValue(kSection, "ExecutablePath");
    return found;
}

RcAstroRunResult RunRcAstro(const std::string& executable, const std::vector<std::string>& arguments,
                            const std::string& caption, Progress* progress, std::string* capture,
                            IRcAstroRunHost& host) {
    RcAstroRunResult result;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.message = kNoPipe;
        return result;
    }
    const int readEnd = fds[0];

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    Child child;
    const int spawned = ::posix_spawn(&child.pid, executable.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // Only the child's copies of the write end remain, so the read end sees
    // the end of the output when the child and its descendants are done.
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(readEnd);
        result.message = kNoStart + executable;
        return result;
    }

    const std::int64_t start = NowNs();
    std::string pending, log;
    std::vector<std::string> outputs;
    bool cancelled = false;
    bool exited = false;
    char buffer[1024];
    for (;;) {
        if (capture && (NowNs() - start > kQueryLimitNs || capture->size() > kQueryLimitBytes)) {
            child.Stop();
            log += kNoInfo;
            cancelled = true;
            break;
        }
        if (host.PumpAndTestCancel(progress)) {
            child.Stop();
            log += kCancelled;
            cancelled = true;
            break;
        }
        pollfd pfd{readEnd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, exited ? 0 : kRoundMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {
            // Nothing to read: once the child has ended, the output is done
            // even when a descendant still holds the pipe.
            if (exited) break;
            exited = child.Poll();
            continue;
        }
        if (!(pfd.revents & POLLIN)) break;  // hung up or failed
        const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (capture)
            capture->append(buffer, static_cast<std::size_t>(n));
        else
            FeedRcAstroOutput(pending, buffer, static_cast<std::size_t>(n), caption, progress, host, log, &outputs);
    }
    if (!capture && !pending.empty()) HandleRcAstroLine(pending, caption, progress, host, log, &outputs);
    ::close(readEnd);

    if (!cancelled) {
        while (!child.Poll()) {
            ::usleep(kRoundMs * 1000);
            if (child.Poll()) break;
            if (host.PumpAndTestCancel(progress) || (capture && NowNs() - start > kQueryLimitNs)) {
                child.Stop();
                log += kCancelled;
                cancelled = true;
                break;
            }
        }
    }
    const int code = child.ExitCode();
    result.succeeded = !cancelled && code == 0;
    if (!result.succeeded) {
        if (capture && log.empty()) log = Utf8ToCString(*capture);
        result.message = log.empty() ? std::string(kFailed) : log;
    }
    result.outputs = std::move(outputs);
    return result;
}

}  // namespace lumivex::rcastro
