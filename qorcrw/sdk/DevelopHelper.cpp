// Development in the camera's colours through the helper program: a private
// temporary file, the helper started with one argument per field and a time
// limit, and its file turned into the image. The file is removed on every
// path.
#include "qorcrw/Crw.h"

#include "qorcim/Image.h"
#include "qorcim/Progress.h"
#include "qorreg/Registry.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <strings.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace msg = lumivex::msg;

void Send(msg::WindowHandle progress, msg::WPARAM code, msg::LPARAM arg) {
    if (progress) msg::send_message(progress, lumivex::WM_PROGRESS, code, arg);
}

// Removes the file when the read ends, whichever way.
struct Removed {
    std::filesystem::path path;
    ~Removed() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace

std::filesystem::path CCrw::PrivateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path root = base && *base == '/' ? base : "/tmp";
    const auto folder = root / ("lumivex-" + std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    // Ours alone, and no link another user could have planted.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return {};
    return folder;
}

std::string CCrw::HelperName(const std::string& programName) {
    static constexpr const char* kOwn[] = {"lumivex", "test_"};
    for (const char* own : kOwn)
        if (programName.size() >= 3 && ::strncasecmp(programName.c_str(), own, 3) == 0) return "qorcrx";
    return "qoxcrx";
}

std::filesystem::path CCrw::HelperPath() {
    std::string configured;
    (void)CRegistry::Read(kSection, "HelperPath", "", configured);
    if (!configured.empty()) return configured;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path() / HelperName(self.filename().string());
}

int CCrw::RunHelper(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return 24;
    (void)posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 24;
    int seconds = 600;
    (void)CRegistry::Read("IO", "RawHelperTimeout", 600, &seconds, CRegistry::TYPE_INT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, seconds > 0 ? WNOHANG : 0);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return 24;
        if (seconds > 0 && std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return 24;
        }
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The helper's exit code is not looked at: its file tells.
    return 0;
}

int CCrw::Read_EDSDK(const std::shared_ptr<CVmManager>& vm, CImage* image, const std::filesystem::path& path,
                     RawReadType raw_type, lumivex::msg::WindowHandle progress, const char*) {
    const std::string caption = LoadText(TEXT_DEVELOPING, GetCrwExtension(path));
    Send(progress, lumivex::PROGRESS_BEGIN, reinterpret_cast<msg::LPARAM>(caption.c_str()));
    const auto folder = PrivateTempFolder();
    if (folder.empty()) return 4;
    std::string name = (folder / "~QOXXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return 4;
    ::close(fd);
    Removed removed{name};
    Send(progress, lumivex::PROGRESS_POS, 30);
    const int run = RunHelper({HelperPath().string(), path.string(), name});
    if (run != 0) {
        Send(progress, lumivex::PROGRESS_END, 0);
        return run;
    }
    Send(progress, lumivex::PROGRESS_POS, 60);
    Send(progress, lumivex::PROGRESS_POS, 100);
    return ReadDevelopFile(vm, image, name, raw_type, progress);
}
