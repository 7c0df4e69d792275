// A helper program's start: one argument per field, never a shell, and a
// time limit after which it is killed, so a helper stuck on a hostile file
// cannot hold the read for ever.
#include "qorraw/HelperProcess.h"

#include "qorreg/Registry.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

// Starts helper programs and waits for them, with the lookups around that: a private temporary
// folder, the helper's name and the running program's path. RunHelperProgram spawns the child,
// polls for its end against a deadline, and kills and reaps one that overruns. Its result 0 says
// only that the child ended; the child's own verdict is in exitCode.
extern char** environ;

namespace lumivex::raw {

std::filesystem::path PrivateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    // A relative or empty TMPDIR is ignored in favour of /tmp.
    std::filesystem::path root = base && *base == '/' ? base : "/tmp";
    const auto folder = root / ("lumivex-" + std::to_string(::getuid()));
    // An existing folder is no failure yet: the checks below decide whether it may be used. An
    // empty path tells the caller that there is none.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // Ours alone, and no link another user could have planted.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return {};
    return folder;
}

std::string HelperNameFor(const std::string& programName, const std::string& own, const std::string& other) {
    static constexpr const char* kOwn[] = {"lumivex", "test_"};
    for (const char* prefix : kOwn)
        if (programName.size() >= 3 && ::strncasecmp(programName.c_str(), prefix, 3) == 0) return own;
    return other;
}

std::filesystem::path RunningProgram() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self;
}

int RunHelperProgram(const std::vector<std::string>& args, int* exitCode) {
    // Stays -1 unless the child exits by itself, so a failed start or a death by signal cannot
    // pass for an exit status of 0 to 255.
    if (exitCode) *exitCode = -1;
    if (args.empty() || args[0].empty()) return 24;
    std::vector<char*> argv;
    // The pointers borrow the strings of args, which must stay unchanged until the spawn is done.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return 24;
    (void)posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so args[0] must be a path to the program.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 24;
    int seconds = 600;
    (void)CRegistry::Read("IO", "RawHelperTimeout", 600, &seconds, CRegistry::TYPE_INT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        // A timeout of zero or less means no limit, and waitpid then blocks. Otherwise WNOHANG
        // returns 0 while the child still runs.
        const pid_t done = ::waitpid(pid, &status, seconds > 0 ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return 24;
        if (seconds > 0 && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // A killed child still has to be waited for, or it would remain as a zombie.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return 24;
        }
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (exitCode && WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
    return 0;
}

}  // namespace lumivex::raw
