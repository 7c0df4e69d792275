// Helpers of the file-front tests.
#pragma once

#include "qorios/FileIoUi.h"
#include "qorios/ImageReaders.h"

#include "qorcim/VmManager.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qoriostest {

namespace fs = std::filesystem;

using lumivex::test::MakeManager;

inline lumivex::test::ChildResult RunPython(const std::vector<std::string>& args) {
    std::vector<std::string> argv{LUMIVEX_PYTHON};
    argv.insert(argv.end(), args.begin(), args.end());
    return lumivex::test::RunChild(argv);
}

inline std::string Script(const char* name) { return (fs::path(QORIOS_TEST_DIR) / name).string(); }
inline fs::path Fixture(const std::string& name) { return fs::path(QORIOS_TEST_DIR) / "fixtures" / name; }

inline std::string Slurp(const fs::path& p) { return lumivex::test::ReadBytes(p); }

inline void WriteBytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Every message the front shows during the object's life, and the readers,
// checks and handlers back to the front's own afterwards.
class CapturedMessages {
public:
    struct Message {
        std::string text;
        unsigned type;
    };
    CapturedMessages() {
        lumivex::ImageReaders::Reset();
        lumivex::FileIoUi ui;
        ui.messageBox = [this](const std::string& text, const std::string&, unsigned type) {
            messages.push_back({text, type});
            return 1;
        };
        ui.showDngMessage = [this](int code, const std::string& path) { dng.emplace_back(code, path); };
        lumivex::SetFileIoUi(std::move(ui));
    }
    ~CapturedMessages() {
        lumivex::SetFileIoUi({});
        lumivex::ImageReaders::Reset();
    }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    std::vector<Message> messages;
    std::vector<std::pair<int, std::string>> dng;
};

}  // namespace qoriostest
