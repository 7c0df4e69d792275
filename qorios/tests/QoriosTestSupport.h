// Helpers of the file-front tests.
#pragma once

#include "qorios/FileIoUi.h"
#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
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
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <memory>
#include <optional>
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

// What the saves remember (the form, and each family's type, level and
// conversion, the FITS row order), back to missing: a save starts from the
// defaults.
inline void ClearSaveSettings() {
    for (const char* n : {"SaveRegFileFormat", "SaveFitsBitsPixel", "SaveFitsLevelExpansion", "SaveFitsChangeBitsMode",
                          "ChangeBitsMode", "FitsBottomUp", "SaveMtfLevelExpansion", "SaveMtfChangeBitsMode",
                          "SaveSbigLevelExpansion", "SaveSbigChangeBitsMode", "SaveSbigCompression"})
        (void)CRegistry::Write("IO", n, std::string());
}

// Saves into a folder of each test's own (`folder`, below the run's
// temporary root), what the saves remember cleared before and after the
// test, and the save questions the front's own again after it.
class SaveFolderTest : public ::testing::Test {
protected:
    explicit SaveFolderTest(const char* folder) : folder_(folder) {}
    void SetUp() override {
        ClearSaveSettings();
        dir_ = lumivex::test::MakeTempDir(folder_);
    }
    void TearDown() override {
        lumivex::SetFileWriteUi({});
        ClearSaveSettings();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    const char* folder_;
    fs::path dir_;
    std::shared_ptr<CVmManager> manager_ = MakeManager(CVmManager::AllocationPolicy::PerPlane);
};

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
// `offered` holds when the dialog shows, the conversion question with what
// `choice` gives when it shows, each time it shows counted in `conversions`.
inline lumivex::FileWriteUi AnsweringSaveUiChoosing(const ImageDataType& offered, int& conversions,
                                                    std::function<int()> choice) {
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [&offered](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = offered;
        return 1;
    };
    ui.askChangeBits = [&conversions, choice = std::move(choice)](int& chosen, const std::vector<std::string>&) {
        ++conversions;
        chosen = choice();
        return 1;
    };
    return ui;
}

// As AnsweringSaveUiChoosing, the conversion question answered with `choice`
// each time.
inline lumivex::FileWriteUi AnsweringSaveUi(const ImageDataType& offered, int& conversions, int choice) {
    return AnsweringSaveUiChoosing(offered, conversions, [choice] { return choice; });
}

// `image` saved as `path` through a quiet option set (no dialog, no box of
// its own) of the FITS type `type` at `level`.
inline int QuietFitsSave(CZylImage* image, const std::string& path, ImageDataType type, ImageChangeBitsLevel level) {
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_bQuiet = 1;
    p.m_nFitsBitsPixel = type;
    p.m_nFitsBitsLevel = level;
    return CZylImageIO::WriteImageFile(image, path, &p);
}

// The stored samples a writer is handed (of the first plane, row by row),
// which is what an SBIG or Mutoh file holds: no scale or offset goes with
// them.
inline std::vector<double> StoredOf(const CImage& image) {
    std::vector<double> values;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const std::uint8_t* line = image.GetVmImage()->GetImageAdr(0, y, 0, true, false);
        for (int x = 0; x < image.GetWidth(); ++x) {
            switch (image.GetBitsPixel()) {
                case DataTypeInt8: values.push_back(line[x]); break;
                case DataTypeInt16:
                    if (image.IsSigned())
                        values.push_back(reinterpret_cast<const std::int16_t*>(line)[x]);
                    else
                        values.push_back(reinterpret_cast<const std::uint16_t*>(line)[x]);
                    break;
                default: values.push_back(image.GetPixel(x, y, 0)); break;
            }
        }
    }
    return values;
}

// SaveFolderTest with SBIG and Mutoh writers that take any image (as a
// 16-bit ST-7), keep in handed_ the stored samples each was handed, as the
// files keep them, and write a byte.
class StandInSbigMutohTest : public SaveFolderTest {
protected:
    using SaveFolderTest::SaveFolderTest;
    void SetUp() override {
        SaveFolderTest::SetUp();
        lumivex::FormatWriters w;
        w.sbigType = [](const CImage*) { return 16; };
        w.sbigIsType = [](int, const std::string&) { return 1; };
        w.sbigIsWritable = [](const CImage*, int) { return 1; };
        w.sbigCompression = [](const std::string&) { return 0; };
        w.writeSbig = [this](CImage* im, const std::string& p, unsigned, auto, auto, auto) {
            handed_ = StoredOf(*im);
            std::ofstream(p) << 'x';
            return 0;
        };
        w.writeMutoh = [this](CImage* im, const std::string& p, int) {
            handed_ = StoredOf(*im);
            std::ofstream(p) << 'x';
            return 0;
        };
        lumivex::SetFormatWriters(std::move(w));
    }
    void TearDown() override {
        lumivex::SetFormatWriters({});
        SaveFolderTest::TearDown();
    }

    std::optional<std::vector<double>> handed_;
};

// A document's image of float samples, `value(i)` at the i-th pixel row by
// row, its display window the data range.
inline std::unique_ptr<CZylImage> DocumentImage(const std::shared_ptr<CVmManager>& manager, int width, int height,
                                                const std::function<double(int)>& value) {
    auto image = std::make_unique<CZylImage>(manager, DataTypeReal32, width, height, 1, 1.0, 0.0, 1);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, y, 0, false, false));
        for (int x = 0; x < width; ++x) row[x] = static_cast<float>(value(y * width + x));
    }
    const auto [low, high] = image->GetMinMax(0);
    EXPECT_TRUE(image->SetLevel(0, low, high, 1.0));
    return image;
}

// fitsverify finds nothing wrong with the file.
inline void ExpectFitsVerifies(const std::string& path) {
    const auto r = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", path});
    EXPECT_EQ(r.out.rfind("verification OK", 0), 0u) << r.out;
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

// held_values.py over `paths`, each beside what WriteHeld wrote for it.
inline void ExpectHeld(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    std::vector<std::string> args{Script("held_values.py")};
    args.insert(args.end(), paths.begin(), paths.end());
    const auto r = RunPython(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

}  // namespace qoriostest
