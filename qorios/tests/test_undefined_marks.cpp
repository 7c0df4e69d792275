// A FITS save marks undefined exactly the pixels the image holds as
// undefined: integer files whose BLANK card marks pixels (or marks none),
// opened, converted to each integer type at each level or kept as they
// open, and saved by every route of the file front. astropy and numpy judge
// which pixels each saved file marks, fitsverify each file.
#include "QoriosTestSupport.h"

#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/MessageBoxModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qoriostest;
using Level = ImageChangeBitsLevel;

struct Source {
    const char* kind;  // of undefined_marks.py
    ImageDataType type;
    int undefined;  // pixels the opened image holds as NaN
};

struct Conversion {
    std::optional<ImageDataType> type;  // none: the image as it opens
    Level level = Level::Raw;
};

std::string Name(ImageDataType type) { return std::to_string(static_cast<int>(type)); }

std::string LevelName(Level level) {
    switch (level) {
        case Level::Raw: return "Raw";
        case Level::Auto: return "Auto";
        case Level::Cooked: return "Cooked";
        case Level::CookedGmm: return "CookedGmm";
        case Level::MinMax: return "MinMax";
    }
    return "?";
}

// The integer types that hold every value of `type`, and the real one.
std::vector<ImageDataType> TypesHolding(ImageDataType type) {
    std::vector<ImageDataType> types;
    for (ImageDataType t : {DataTypeInt8, DataTypeInt16, DataTypeInt32})
        if (static_cast<int>(t) >= static_cast<int>(type)) types.push_back(t);
    types.push_back(DataTypeReal32);
    return types;
}

class UndefinedMarks : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = lumivex::test::MakeTempDir("marks");
        ClearSettings();
        lumivex::FileWriteUi ui;
        ui.askSaveFits = [this](const CImage&, lumivex::SaveFitsChoice& c) {
            c.bitsPixel = chosen_;
            return 1;
        };
        ui.askChangeBits = [](int& choice, const std::vector<std::string>&) {
            choice = 0;
            return 1;
        };
        lumivex::SetFileWriteUi(ui);
        lumivex::FileIoUi boxes;
        // A question a save asks (values a narrower type clips) is
        // answered Yes: what is judged is the file it writes.
        boxes.messageBox = [](const std::string&, const std::string&, unsigned) { return lumivex::IDYES; };
        lumivex::SetFileIoUi(boxes);
    }
    void TearDown() override {
        lumivex::SetFileWriteUi({});
        lumivex::SetFileIoUi({});
        ClearSettings();
    }
    static void ClearSettings() {
        for (const char* n : {"SaveFitsBitsPixel", "SaveFitsLevelExpansion", "SaveFitsChangeBitsMode", "ChangeBitsMode",
                              "FitsBottomUp"})
            (void)CRegistry::Write("IO", n, std::string());
    }

    fs::path dir_;
    ImageDataType chosen_ = DataTypeInt16;
};

TEST_F(UndefinedMarks, ASavedFileMarksUndefinedExactlyThePixelsTheImageHolds) {
    const fs::path made = dir_ / "made";
    fs::create_directories(made);
    const auto r = RunPython({Script("undefined_marks.py"), "make", made.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out;

    const Source sources[] = {
        {"int16", DataTypeInt16, 2},  {"int16mid", DataTypeInt16, 2}, {"int16unused", DataTypeInt16, 0},
        {"uint16", DataTypeInt16, 2}, {"int8", DataTypeInt8, 2},      {"int32", DataTypeInt32, 2},
    };
    std::vector<Conversion> conversions{{}};
    for (ImageDataType t : {DataTypeInt8, DataTypeInt16, DataTypeInt32})
        for (Level l : {Level::Raw, Level::Auto, Level::Cooked, Level::CookedGmm, Level::MinMax})
            conversions.push_back({t, l});

    // Each saved file with the file whose undefined pixels it must mark.
    std::ostringstream listing;
    std::vector<std::string> written;
    const auto manager = MakeManager(CVmManager::AllocationPolicy::PerPlane);
    int n = 0;
    for (const Source& s : sources) {
        const fs::path original = made / (std::string(s.kind) + ".fits");
        for (const Conversion& c : conversions) {
            const std::string tag = std::to_string(n++) + "-" + s.kind + "-" +
                                    (c.type ? Name(*c.type) + "-" + LevelName(c.level) : std::string("opened"));
            SCOPED_TRACE(tag);
            const fs::path own = dir_ / (tag + ".fits");
            fs::copy_file(original, own);
            CZylImage image;
            CReadParam param;
            param.SetFileTypeDefaulted(own.string());
            ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, own.string(), &param, DataTypeReal32, nullptr, 1, 0), 1);
            if (c.type) {
                EXPECT_TRUE(image.ChangeBits(*c.type, *c.type != DataTypeInt8, c.level));
            }
            int nan = 0;
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x) nan += std::isnan(image.GetPixel(x, y, 0)) ? 1 : 0;
            // An integer image holds no undefined pixel: its former blanks
            // took a value as every other pixel.
            EXPECT_EQ(nan, c.type ? 0 : s.undefined);
            const std::string marks = c.type || s.undefined == 0 ? std::string("none") : original.string();
            const ImageDataType held = c.type ? *c.type : s.type;

            const auto judge = [&](const fs::path& path) {
                written.push_back(path.string());
                listing << path.string() << '\t' << marks << '\n';
            };
            const auto saved = [&](const fs::path& path, int code, const std::string& route) {
                EXPECT_EQ(code, 1) << route;
                if (code == 1) judge(path);
            };
            for (ImageDataType t : TypesHolding(held)) {
                const std::string stem = tag + "-" + Name(t);
                // The plain save of a type (batches, a script's save of a
                // remembered type).
                const fs::path bpp = dir_ / (stem + "-bpp.fits");
                saved(bpp, CZylImageIO::WriteImageFileBpp(&image, bpp.string(), t), "by type");
                // A quiet option set.
                CWriteParam options;
                options.m_bShowDialog = 0;
                options.m_bQuiet = 1;
                options.m_nFitsBitsPixel = t;
                const fs::path set = dir_ / (stem + "-set.fits");
                saved(set, CZylImageIO::WriteImageFile(&image, set.string(), &options), "option set");
                // Save As through the dialog, both families.
                chosen_ = t;
                const fs::path as = dir_ / (stem + "-as.fits");
                saved(as, CZylImageIO::WriteImageFile(&image, as.string(), 1), "dialog");
                options.m_bShowDialog = 1;
                options.m_bQuiet = 0;
                const fs::path asSet = dir_ / (stem + "-as-set.fits");
                saved(asSet, CZylImageIO::WriteImageFile(&image, asSet.string(), &options), "dialog of the options");
            }
            // The plain save to a new file and a script's io.save, in the
            // type the save settles on.
            const fs::path plain = dir_ / (tag + "-plain.fits");
            saved(plain, CZylImageIO::WriteFitsFile(static_cast<CImage*>(&image), plain.string(), 0), "plain");
            // Saves back over the file the image was opened from, each
            // judged on a copy of the file it left: its own type by type,
            // the document's save through the dialog, the plain save.
            chosen_ = held;
            const std::pair<const char*, std::function<int()>> back[] = {
                {"back-by-type", [&] { return CZylImageIO::WriteImageFileBpp(&image, own.string(), held); }},
                {"back-dialog", [&] { return CZylImageIO::WriteImageFile(&image, own.string(), 1); }},
                {"back-plain", [&] { return CZylImageIO::WriteImageFile(&image, own.string(), 0); }},
            };
            for (const auto& [route, save] : back) {
                const int code = save();
                EXPECT_EQ(code, 1) << route;
                if (code != 1) continue;
                const fs::path copy = dir_ / (tag + "-" + route + ".fits");
                fs::copy_file(own, copy);
                judge(copy);
            }
        }
    }

    const fs::path list = dir_ / "list.txt";
    std::ofstream(list) << listing.str();
    const auto judged = RunPython({Script("undefined_marks.py"), "judge", list.string()});
    EXPECT_EQ(judged.exit_code, 0) << judged.out;
    EXPECT_NE(judged.out.find("judged " + std::to_string(written.size())), std::string::npos) << judged.out;
    // One fitsverify run over a few files at a time keeps the command short.
    for (std::size_t i = 0; i < written.size(); i += 50) {
        std::vector<std::string> argv{"/usr/bin/fitsverify", "-q"};
        for (std::size_t j = i; j < written.size() && j < i + 50; ++j) argv.push_back(written[j]);
        const auto v = lumivex::test::RunChild(argv);
        std::istringstream lines(v.out);
        for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("verification OK", 0), 0u) << line;
    }
}

}  // namespace
