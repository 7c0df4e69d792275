// The raw-read helper's request: the argument counts, the mappings of the
// request, the block memory manager, the dark frame, the reader and the
// exit code.
#include "qoxior/RawReadHelper.h"

#include "qorcim/LumivexException.h"
#include "qorcim/Progress.h"
#include "qorcim/SharedMem.h"
#include "qorcim/VmAllocationPolicy.h"
#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace lumivex::qoxior {
namespace {

int Number(const std::string& text) { return std::atoi(text.c_str()); }

std::string Escaped(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == '\\')
            out += "\\\\";
        else if (*c == '\n')
            out += "\\n";
        else
            out += *c;
    }
    return out;
}

// The descriptor the program reads the bar from; -1 when there is none.
int ProgressChannel() {
    static const int fd = [] {
        const char* text = std::getenv("LUMIVEX_RAW_PROGRESS_FD");
        if (!text || !*text) return -1;
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (*end || n < 0 || n > 1024 || ::fcntl(int(n), F_GETFD) < 0) return -1;
        // The readers' own helper programs have no business with it.
        (void)::fcntl(int(n), F_SETFD, FD_CLOEXEC);
        return int(n);
    }();
    return fd;
}

// The progress bar of a request: the readers report to it as to any
// progress window, and it hands each change to the program.
class ProgressBar : public msg::MessageTarget {
public:
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM code, msg::LPARAM arg) override {
        if (message != WM_PROGRESS) return 0;
        const std::string line = ProgressLine(code, arg, position_);
        if (line.empty() || ProgressChannel() < 0) return 0;
        const std::string whole = line + "\n";
        std::size_t done = 0;
        while (done < whole.size()) {
            const ssize_t n = ::write(ProgressChannel(), whole.data() + done, whole.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // the program stopped listening: the read goes on
            done += std::size_t(n);
        }
        return 0;
    }

private:
    int position_ = 0;
};

// The bar when a window was given ("0" is none).
std::unique_ptr<ProgressBar> MakeBar(const std::string& window) {
    if (window.empty() || window == "0") return nullptr;
    // The channel is taken before the reader starts any program of its own.
    (void)ProgressChannel();
    return std::make_unique<ProgressBar>();
}

msg::WindowHandle HandleOf(const std::unique_ptr<ProgressBar>& bar) {
    return bar ? bar->handle() : msg::WindowHandle{};
}

// Closes the mappings on every way out after they were opened.
struct MappingsOpen {
    ~MappingsOpen() { CSharedMem::CloseMappingHandles(); }
};

std::shared_ptr<CVmManager> MakeManager() {
    auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    if (manager) manager->SetAllocationPolicy(lumivex::StoredAllocationPolicy());
    return manager;
}

int Written(CImage* image, int withPixels) {
    try {
        return CSharedMem::WriteSharedMemory(image, withPixels) ? 0 : 4;
    } catch (const std::bad_alloc&) {
        return 4;
    } catch (const lumivex::CVmManagerException&) {
        return 4;
    }
}

}  // namespace

std::string ProgressLine(msg::WPARAM code, msg::LPARAM arg, int& position) {
    const auto* text = reinterpret_cast<const char*>(arg);
    switch (code) {
        case PROGRESS_BEGIN: position = 0; return text ? "0 " + Escaped(text) : "0";
        case PROGRESS_POS: {
            const int percent = int(std::clamp<msg::LPARAM>(arg, 0, 100));
            if (percent == position) return {};
            position = percent;
            return "1 " + std::to_string(percent);
        }
        case PROGRESS_MESSAGE: return text ? "4 " + Escaped(text) : "4";
        default: return {};
    }
}

int rawReadHelperMain(const std::vector<std::string>& argv) { return rawReadHelperMain(argv, DefaultReaders()); }

int rawReadHelperMain(const std::vector<std::string>& argv, const ReaderTable& readers) {
    std::fputs("RAWRead Ver.1.0\n", stderr);
    if (argv.size() < 4) return 3;
    const int maker = Number(argv[1]);
    const int operation = Number(argv[2]);
    const std::filesystem::path path = argv[3];
    const auto found = readers.find(maker);
    if (found == readers.end()) return 3;
    const MakerReaders& r = found->second;
    if (operation == 4 || operation == 5) {
        if (argv.size() != 4 || r.testOperation != operation || !r.test) return 3;
        return r.test(path) ? 0 : 1;
    }
    // The fields of the operation, then the request id.
    static constexpr std::size_t kCount[] = {0, 5, 8, 11};
    if (operation < 1 || operation > 3 || argv.size() != kCount[operation]) return 3;
    if ((operation == 1 && !r.header) || (operation == 2 && !r.preview) || (operation == 3 && !r.read)) return 3;
    const int withPixels = operation == 1 ? 0 : 1;
    if (!CSharedMem::CreateFileMappings(withPixels, argv.back())) return 4;
    MappingsOpen closer;
    const auto manager = MakeManager();
    if (!manager) return 4;
    const auto caption = [&](std::size_t i) { return argv[i] == "NULL" ? nullptr : argv[i].c_str(); };
    CZylImage image;
    int rc = 0;
    if (operation == 1) {
        rc = r.header(&image, path);
        if (rc != 0) return 5;
        return Written(&image, 0);
    }
    if (operation == 2) {
        auto bar = MakeBar(argv[4]);
        rc = r.preview(manager, &image, path, HandleOf(bar), caption(5), Number(argv[6]));
        bar.reset();
        if (rc != 0) return 5;
        return Written(&image, 1);
    }
    std::unique_ptr<CZylImage> dark;
    if (argv[7] == "1") {
        dark = std::make_unique<CZylImage>();
        try {
            if (!CSharedMem::ReadSharedMemory(manager, dark.get(), 1)) return 4;
        } catch (const std::bad_alloc&) {
            return 4;
        } catch (const lumivex::CVmManagerException&) {
            return 4;
        }
    }
    auto bar = MakeBar(argv[8]);
    rc = r.read(manager, &image, path, Number(argv[4]), Number(argv[5]), Number(argv[6]), dark.get(), HandleOf(bar),
                caption(9));
    bar.reset();
    dark.reset();
    if (rc != 0) return rc == 26 || rc == 27 ? rc : 5;
    return Written(&image, 1);
}

}  // namespace lumivex::qoxior
