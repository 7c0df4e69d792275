// Development in the camera's colours through the helper program: a private
// temporary file, the helper started with one argument per field and a time
// limit, and its file turned into the image. The file is removed on every
// path.
#include "qorcrw/Crw.h"

#include "qorcim/Image.h"
#include "qorcim/Progress.h"
#include "qorraw/HelperProcess.h"
#include "qorreg/Registry.h"

#include <unistd.h>

#include <vector>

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

std::filesystem::path CCrw::PrivateTempFolder() { return lumivex::raw::PrivateTempFolder(); }

std::string CCrw::HelperName(const std::string& programName) {
    return lumivex::raw::HelperNameFor(programName, "qorcrx", "qoxcrx");
}

std::filesystem::path CCrw::HelperPath() {
    std::string configured;
    (void)CRegistry::Read(kSection, "HelperPath", "", configured);
    if (!configured.empty()) return configured;
    const auto self = lumivex::raw::RunningProgram();
    if (self.empty()) return {};
    return self.parent_path() / HelperName(self.filename().string());
}

// The helper's exit code is not looked at: its file tells.
int CCrw::RunHelper(const std::vector<std::string>& args) { return lumivex::raw::RunHelperProgram(args); }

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
