// Helpers of the file-front tests.
#pragma once

#include "qorios/FileIoUi.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcim/VmManager.h"
#include "qorcst/MessageBoxModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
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

inline void SetInt(const char* name, int v) { ASSERT_TRUE(CRegistry::Write("IO", name, v, CRegistry::TYPE_INT)); }

// The program's message boxes, each recorded with its type and answered
// with `answer` (No unless a test says otherwise); the front's own again
// afterwards.
struct AnsweredBoxes {
    AnsweredBoxes() {
        lumivex::FileIoUi boxes;
        boxes.messageBox = [this](const std::string& text, const std::string&, unsigned type) {
            asked.emplace_back(text, type);
            return answer;
        };
        lumivex::SetFileIoUi(boxes);
    }
    ~AnsweredBoxes() { lumivex::SetFileIoUi({}); }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;
    std::vector<std::pair<std::string, unsigned>> asked;
    int answer = lumivex::IDNO;
};

// The FITS save's questions answered: its options' dialog with the type
// `offered` holds when the dialog shows, the conversion question with
// `choice`, each time it shows counted in `conversions`.
inline lumivex::FileWriteUi AnsweringSaveUi(const ImageDataType& offered, int& conversions, int choice) {
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [&offered](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = offered;
        return 1;
    };
    ui.askChangeBits = [&conversions, choice](int& chosen, const std::vector<std::string>&) {
        ++conversions;
        chosen = choice;
        return 1;
    };
    return ui;
}

// A fixture of save_back_files.py (`kind` into `path`, its mirror beside it).
inline void MakeSaveBackFile(const char* kind, const std::string& path) {
    const auto r = RunPython({Script("save_back_files.py"), "make", kind, path});
    ASSERT_EQ(r.exit_code, 0) << r.out;
}

// The file as a document holds it after the open: real samples, and each
// plane's display window its data range, as the readers set it.
inline std::unique_ptr<CZylImage> OpenLikeADocument(const std::shared_ptr<CVmManager>& manager, const std::string& path,
                                                    ImageDataType type = DataTypeReal32) {
    auto image = std::make_unique<CZylImage>();
    CReadParam param;
    param.SetFileTypeDefaulted(path);
    int autoLevel = 0;
    EXPECT_EQ(CZylImageIO::ReadFile(manager, image.get(), path, &param, type, &autoLevel, 1, 0), 1);
    for (int p = 0; p < image->GetPlanes(); ++p) {
        const auto [low, high] = image->GetMinMax(p);
        EXPECT_TRUE(image->SetLevel(p, low, high, 1.0));
    }
    return image;
}

// Each value the image holds (its stored sample, of its type and sign,
// times BSCALE plus BZERO, in double), plane by plane, row by row.
inline std::vector<double> HeldValues(const CImage& image) {
    std::vector<double> out;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) out.push_back(image.GetPixel(x, y, p));
    return out;
}

// Beside `path`, what held_values.py checks it against: `bitpix`, how the
// values are to be held, then `values`. `band`: for "clipped", the lowest
// and highest value the file must keep.
inline void WriteHeld(const std::string& path, int bitpix, const std::vector<double>& values, const char* how = "exact",
                      std::pair<double, double> band = {NAN, NAN}) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    text << bitpix << " " << how;
    if (!std::isnan(band.first)) text << " " << band.first << " " << band.second;
    text << "\n";
    for (const double v : values) text << v << "\n";
    WriteBytes(path + ".held", text.str());
}

}  // namespace qoriostest
