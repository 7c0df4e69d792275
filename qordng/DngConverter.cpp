// The outside DNG converter, run without a shell.
#include "qordng/Dng.h"

#include "qorreg/Registry.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

std::string ConverterPath() {
    std::string program;
    (void)CRegistry::Read("IO", "DngConverterPath", std::string(), program);
    return program;
}

std::filesystem::path TempRoot() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? std::filesystem::path(t) : std::filesystem::path("/tmp");
}

// The private folder holding a converted file: its parent, when it is ours.
bool IsOurFolder(const std::filesystem::path& folder) { return folder.filename().string().starts_with("lumivex-dng-"); }

}  // namespace

int CDNGConverter::IsInstalled() { return ConverterPath().empty() ? 0 : 1; }

int CDNGConverter::Convert(const std::string& source, std::string& dng) {
    const std::string program = ConverterPath();
    if (program.empty()) return 0;
    std::string folder = (TempRoot() / "lumivex-dng-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 0;  // mkdtemp makes it 0700
    std::string file = folder + "/converted-XXXXXX.dng";
    const int fd = ::mkstemps(file.data(), 4);
    if (fd < 0) {
        ::rmdir(folder.c_str());
        return 0;
    }
    ::close(fd);
    // A relative name such as "-x.cr3" would reach the converter as an
    // option: both files go by their absolute paths.
    std::error_code inputError, outputError;
    const std::filesystem::path input = std::filesystem::absolute(source, inputError);
    const std::filesystem::path output = std::filesystem::absolute(file, outputError);
    if (inputError || outputError || source.empty()) {
        Discard(file);
        return 0;
    }
    std::vector<std::string> args{program, input.string(), output.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int ok = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        pid_t waited = 0;
        while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        // A wait that failed says nothing of how the converter ended.
        struct stat st {};
        ok = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ::stat(file.c_str(), &st) == 0 &&
             st.st_size > 0;
    }
    if (!ok) {
        Discard(file);
        return 0;
    }
    dng = output.string();
    return 1;
}

void CDNGConverter::Discard(const std::string& dng) {
    if (dng.empty()) return;
    const std::filesystem::path file(dng);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (IsOurFolder(file.parent_path())) std::filesystem::remove(file.parent_path(), ec);  // only when empty
}
