/*
 * Runs an external program to completion while passing its output to a virtual hook, and supplies
 * a quoting helper, a per-user data path and a timestamped debug log. Execute builds a pipe,
 * spawns the child with both output streams on it, drains the pipe until end of file and only then
 * collects the exit status. Subclasses steer it through two hooks: one supplies the environment
 * before the spawn, the other receives each block of output. The small descriptor and file-action
 * owners at the top release their resources on each early return, so Execute can leave at any
 * failed step.
 */
#include "qorimp/CommandLineExecutor.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Closes a descriptor once, on every path out of Execute.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int get() const { return fd_; }
    // Closes the descriptor already held before taking the new one, so one object never owns two.
    void reset(int fd) {
        Close();
        fd_ = fd;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

class FileActions {
public:
    // The result of init is kept because destroy may only run on an object that was initialised.
    FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

}  // namespace

// An empty list means that the child inherits this process's environment. A non-empty list
// replaces it entirely, so an override must also list the inherited variables the tool needs.
std::vector<std::string> CommandLineExecutor::GetEnvironment() { return {}; }

// The default drops the output. An override gets blocks of 1 to 1024 bytes that may end in the
// middle of a line, and the buffer is reused after the call, so it must copy what it wants to
// keep.
void CommandLineExecutor::OnOutput(const std::uint8_t*, std::uint32_t) {}

bool CommandLineExecutor::Execute(const std::filesystem::path& program,
                                  const std::vector<std::filesystem::path>& args) {
    int fds[2];
    // Close-on-exec is set as the pipe is created, so a child started by another thread at the
    // same moment cannot inherit the ends.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    Fd readEnd(fds[0]);
    Fd writeEnd(fds[1]);

    FileActions actions;
    if (!actions.ok()) return false;
    // The pipe's write end becomes both output streams (dup2 clears its
    // close-on-exec mark); everything from 3 on is closed in the child, so
    // that a descriptor the caller opened without close-on-exec cannot keep
    // the pipe or a file open in the tool.
    if (posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 2) != 0 ||
        posix_spawn_file_actions_addclosefrom_np(actions.get(), 3) != 0)
        return false;

    std::vector<std::string> argvText;
    argvText.reserve(args.size() + 1);
    argvText.push_back(program.string());
    for (const auto& a : args) argvText.push_back(a.string());
    std::vector<char*> argv;
    argv.reserve(argvText.size() + 1);
    // The pointers refer to the strings' own buffers, so argvText must be complete before this
    // loop and must outlive the spawn.
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText = GetEnvironment();
    std::vector<char*> envp;
    if (!envText.empty()) {
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
    }

    pid_t pid = 0;
    // posix_spawn does not search PATH, so the program must be given as a path. It returns an
    // error number, not -1, hence the test against zero.
    if (posix_spawn(&pid, argvText[0].c_str(), actions.get(), nullptr, argv.data(),
                    envText.empty() ? environ : envp.data()) != 0)
        return false;
    // While the parent holds its own write end the read below never sees end of file, so it must
    // be closed before the loop.
    writeEnd.Close();

    std::uint8_t buffer[1024];
    // The pipe is drained before waitpid: a child with more output than the pipe holds would block
    // on its write and never exit.
    for (;;) {
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        OnOutput(buffer, static_cast<std::uint32_t>(n));
    }
    readEnd.Close();

    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid) return false;
    // A child ended by a signal counts as failure, as does any nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string QuoteIfSpaced(const std::string& text) {
    if (text.find(' ') == std::string::npos) return text;
    return '"' + text + '"';
}

// Returns an empty string when no absolute base directory is known or the folder cannot be made.
// subFolder is appended as plain text and needs its own leading slash: HOME=/home/u with "/x" and
// "a.log" gives /home/u/.local/share/x/a.log.
std::string MakeLocalAppDataPath(const std::string& subFolder, const std::string& fileName) {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || *home != '/') return {};
        base = std::string(home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::filesystem::path folder = base + subFolder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec || !std::filesystem::is_directory(folder, ec)) return {};
    }
    return (folder / fileName).string();
}

namespace lumivex::logging {

Logger::Logger(const std::filesystem::path& path) {
    // With an empty path the stream stays closed, and Debug's writes then have no effect.
    if (!path.empty()) stream_.open(path, std::ios::out | std::ios::trunc);
}

void Logger::Debug(const std::string& message) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    long millis = static_cast<long>(ms % 1000);
    // Times before 1970 leave a negative remainder: -1 ms gives 0 s and -1 ms, which becomes -1 s
    // and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%FT%T", &local);
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%03ld:%ld:DEBUG:", millis, static_cast<long>(::gettid()));
    stream_.write(stamp, static_cast<std::streamsize>(n));
    stream_ << tail;
    stream_.write(message.data(), static_cast<std::streamsize>(message.size()));
    stream_.put('\n');
    // Flushing each line keeps it in the file even if the process dies right after.
    stream_.flush();
}

}  // namespace lumivex::logging
