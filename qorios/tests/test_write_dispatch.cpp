// The write half of the file front: the option checks, both dispatch
// families, FITS through the front against astropy and fitsverify, TIFF and
// PNG against tiffinfo, pngcheck and Pillow, and what the stand-in writers
// of the other formats are handed.
#include "QoriosTestSupport.h"
#include "WriteFailures.h"

#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorbmp/Bmp.h"
#include "qorcst/MessageBoxModel.h"
#include "qorfts/Fits.h"
#include "qorimg/ZylImage.h"
#include "qorpng/Png.h"
#include "qorreg/Registry.h"
#include "qortif/Tiff.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qoriostest;
using Policy = CVmManager::AllocationPolicy;
using Level = ImageChangeBitsLevel;

// A float image whose pixel i of plane p holds values[i] + 1000 p, with
// its display window set to the data range.
std::unique_ptr<CZylImage> FloatImage(const std::shared_ptr<CVmManager>& manager, int w, int h,
                                      const std::vector<float>& values, int planes = 1) {
    auto image = std::make_unique<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, y, p, false, false));
            for (int x = 0; x < w; ++x) row[x] = values[static_cast<std::size_t>(y * w + x)] + 1000.0f * p;
        }
        double mn = 0, mx = 0;
        image->GetMinMax(p, &mn, &mx);
        EXPECT_TRUE(image->SetLevel(p, mn, mx, 1.0));
    }
    return image;
}

struct Facts {
    std::map<std::string, std::string> header;
    std::vector<double> values;
};

// The file as astropy ("fits") or Pillow ("image") reads it.
Facts ReadBack(const fs::path& path, const char* kind) {
    const auto r = RunPython({Script("read_written.py"), path.string(), kind});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    Facts f;
    std::istringstream in(r.out);
    in.imbue(std::locale::classic());
    std::string line;
    std::getline(in, line);
    std::istringstream head(line);
    std::string k, v;
    while (head >> k >> v) f.header[k] = v;
    std::getline(in, line);
    std::istringstream vals(line);
    vals.imbue(std::locale::classic());
    double d;
    while (vals >> d) f.values.push_back(d);
    return f;
}

std::string Tool(const std::vector<std::string>& argv) { return lumivex::test::RunChild(argv).out; }

void ExpectFitsVerifies(const fs::path& path) {
    const auto r = lumivex::test::RunChild({"/usr/bin/fitsverify", "-q", path.string()});
    EXPECT_NE(r.out.find("OK"), std::string::npos) << r.out;
}

void SetFlag(const char* name, int v) { ASSERT_TRUE(CRegistry::Write("IO", name, v, CRegistry::TYPE_BOOL)); }
int GetInt(const char* name, int def) {
    int v = def;
    (void)CRegistry::Read("IO", name, def, &v, CRegistry::TYPE_INT);
    return v;
}

// Every setting the writers read, back to missing.
void ClearWriteSettings() {
    for (const char* n :
         {"SaveRegFileFormat", "SaveFitsBitsPixel", "SaveFitsLevelExpansion", "SaveFitsChangeBitsMode",
          "ChangeBitsMode",    "FitsBottomUp",      "SaveTiffBitsPixel",      "SaveTiffCompress",
          "SaveTiffByteOrder", "SaveJpegQuality",   "SaveJpegProgressive",    "SavePngCompression",
          "SavePngInterlace",  "SavePngBitPixel",   "SavePngBitDepth",        "SaveGifType",
          "SaveBmpBits",       "SaveBmpBitsPixel",  "SaveSbigCompression",    "SaveMtfLevelExpansion"}) {
        (void)CRegistry::Write("IO", n, std::string());
    }
}

// What the stand-in writers were handed.
struct Call {
    std::string format;
    std::string path;
    int value = 0;
    int flag = 0;
    ImageDataType type = DataTypeNone;
};

class WriteFront : public ::testing::Test {
protected:
    void SetUp() override {
        ClearWriteSettings();
        dir_ = lumivex::test::MakeTempDir("write");
        lumivex::FormatWriters w;
        auto touch = [](const std::string& p) { WriteBytes(p, "x"); };
        w.writeJpeg = [this, touch](CImage* im, const std::string& p, int q, int prog, auto, auto, auto) {
            calls_.push_back({"jpeg", p, q, prog, im->GetBitsPixel()});
            touch(p);
            return 0;
        };
        w.writeGif = [this](CImage* im, const std::string& p, int kind, auto, auto, auto) {
            calls_.push_back({"gif", p, kind, 0, im->GetBitsPixel()});
            return 0;
        };
        w.writeBmp = [this](CImage* im, const std::string& p, int bits, auto, auto, auto) {
            calls_.push_back({"bmp", p, bits, 0, im->GetBitsPixel()});
            return 0;
        };
        w.sbigType = [this](const CImage*) { return sbigSubtype_; };
        w.sbigIsType = [](int subtype, const std::string& ext) { return subtype == 16 ? ext == "ST7" : 1; };
        w.sbigIsWritable = [](const CImage* im, int subtype) {
            return subtype != 1 || (im->GetWidth() == 192 && im->GetHeight() == 165);
        };
        w.sbigCompression = [](const std::string& format) { return format == "SBIG compressed" ? 1 : 0; };
        w.writeSbig = [this](CImage* im, const std::string& p, unsigned subtype, auto, auto, auto) {
            calls_.push_back({"sbig", p, static_cast<int>(subtype), 0, im->GetBitsPixel()});
            return 0;
        };
        w.writeMutoh = [this](CImage* im, const std::string& p, int kind) {
            calls_.push_back({"mutoh", p, kind, im->IsSigned() ? 1 : 0, im->GetBitsPixel()});
            return mutohCode_;
        };
        w.writeClipboard = [this](CImage* im, auto, auto) {
            calls_.push_back({"clipboard", "", 0, 0, im->GetBitsPixel()});
            return 0;
        };
        lumivex::SetFormatWriters(std::move(w));
    }
    void TearDown() override {
        lumivex::SetFormatWriters({});
        lumivex::SetFileWriteUi({});
        ClearWriteSettings();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    CapturedMessages ui_;
    fs::path dir_;
    std::vector<Call> calls_;
    int sbigSubtype_ = 16;
    int mutohCode_ = 0;
    std::shared_ptr<CVmManager> manager_ = MakeManager(Policy::PerPlane);
};

// --- Options ---

TEST(WriteParam, DefaultsAndTheValidSetOfEveryType) {
    const CWriteParam p;
    EXPECT_EQ(p.m_bShowDialog, 1);
    EXPECT_EQ(p.m_nFitsBitsPixel, DataTypeReal32);
    EXPECT_EQ(p.m_nPngCompression, 5);
    EXPECT_EQ(p.m_nGifType, 2);
    EXPECT_EQ(p.m_nBmpBitsPixel, SourceTypeInt24);
    // The defaults are valid exactly for the saveable codes.
    for (int type = -1; type <= 32; ++type) {
        EXPECT_EQ(CZylImageIO::CheckWriteParam(type, &p), CZylImageIO::IsFileFormatSaveable(type)) << type;
    }
    EXPECT_EQ(CZylImageIO::CheckWriteParam(ImageFileType::kFits, nullptr), 0);

    struct Case {
        int type;
        void (*spoil)(CWriteParam&);
    };
    const Case refused[] = {
        {ImageFileType::kJpeg, [](CWriteParam& q) { q.m_nJpegQuality = 0; }},
        {ImageFileType::kJpeg, [](CWriteParam& q) { q.m_nJpegQuality = 11; }},
        {ImageFileType::kPng, [](CWriteParam& q) { q.m_nPngCompression = 0; }},
        {ImageFileType::kPng, [](CWriteParam& q) { q.m_nPngCompression = 11; }},
        {ImageFileType::kPng, [](CWriteParam& q) { q.m_nPngBitsPixel = 12; }},
        {ImageFileType::kFits, [](CWriteParam& q) { q.m_nFitsBitsLevel = Level::CookedGmm; }},
        {ImageFileType::kFits, [](CWriteParam& q) { q.m_nFitsBitsPixel = static_cast<ImageDataType>(12); }},
        {ImageFileType::kGif, [](CWriteParam& q) { q.m_nGifType = 4; }},
        {ImageFileType::kTiff, [](CWriteParam& q) { q.m_nTiffCompress = 3; }},
        {ImageFileType::kTiff, [](CWriteParam& q) { q.m_nTiffByteOrder = 2; }},
        {ImageFileType::kTiff, [](CWriteParam& q) { q.m_nTiffBitsPixel = 32; }},
        {ImageFileType::kBmp, [](CWriteParam& q) { q.m_nBmpBitsPixel = SourceTypeInt16; }},
        {ImageFileType::kMutohMtf, [](CWriteParam& q) { q.m_nMutohBitsLevel = Level::CookedGmm; }},
        {ImageFileType::kMutohBin, [](CWriteParam& q) { q.m_nMutohBitsLevel = static_cast<Level>(5); }},
        {ImageFileType::kSbig, [](CWriteParam& q) { q.m_nSbigBitsLevel = Level::CookedGmm; }},
    };
    for (const auto& c : refused) {
        CWriteParam q;
        c.spoil(q);
        EXPECT_EQ(CZylImageIO::CheckWriteParam(c.type, &q), 0) << c.type;
    }
}

TEST(WriteParam, BitsLevelFollowsTheGammaOfEveryPlane) {
    const auto manager = MakeManager(Policy::PerPlane);
    auto image = FloatImage(manager, 2, 1, {0, 1}, 3);
    EXPECT_EQ(CZylImageIO::GetBitsLevel(image.get()), Level::Cooked);
    ASSERT_TRUE(image->SetLevelGmm(2, 1.0000001));
    EXPECT_EQ(CZylImageIO::GetBitsLevel(image.get()), Level::CookedGmm);
    ASSERT_TRUE(image->SetLevelGmm(2, 1.0));
    ASSERT_TRUE(image->SetLevelGmm(0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(CZylImageIO::GetBitsLevel(image.get()), Level::CookedGmm);
}

// --- Dispatch ---

TEST_F(WriteFront, OptionSetFamilyPicksTheWriterAndRefusesSilently) {
    auto image = FloatImage(manager_, 2, 2, {0, 10, 20, 30});
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_nJpegQuality = 9;
    p.m_bJpegProgressive = 1;
    p.m_nGifType = 3;
    p.m_nBmpBitsPixel = SourceTypeInt8;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("a.jpg"), &p), 1);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("a.gif"), &p), 1);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("a.bmp"), &p), 1);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("a.mtf"), &p), 1);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("a.bin"), &p), 1);
    ASSERT_EQ(calls_.size(), 5u);
    // Quality x 10, an 8-bit copy for JPEG; GIF and BMP get the image as
    // it is; Mutoh a 16-bit unsigned copy of its kind.
    EXPECT_EQ(calls_[0].format, "jpeg");
    EXPECT_EQ(calls_[0].value, 90);
    EXPECT_EQ(calls_[0].flag, 1);
    EXPECT_EQ(calls_[0].type, DataTypeInt8);
    EXPECT_EQ(calls_[1].value, 3);
    EXPECT_EQ(calls_[1].type, DataTypeReal32);
    EXPECT_EQ(calls_[2].value, 8);
    EXPECT_EQ(calls_[3].value, 1);
    EXPECT_EQ(calls_[3].type, DataTypeInt16);
    EXPECT_EQ(calls_[3].flag, 0);
    EXPECT_EQ(calls_[4].value, 0);
    EXPECT_EQ(image->GetBitsPixel(), DataTypeReal32);  // the caller's image is never converted
    EXPECT_EQ(image->GetOrgFileFormat(), "Mutoh BIN フォーマット");
    EXPECT_EQ(image->GetOrgFileName(), Path("a.bin"));

    // Not writable in this family, or options out of range: 0, nothing
    // written, nothing shown.
    calls_.clear();
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("a.dib"), &p), 0);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), "_CLIPBOARD_", &p), 0);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("a.xyz"), &p), 0);
    struct Spoilt {
        const char* name;
        void (*spoil)(CWriteParam&);
    };
    for (const Spoilt& c : {Spoilt{"b.jpg", [](CWriteParam& q) { q.m_nJpegQuality = 0; }},
                            Spoilt{"b.jpg", [](CWriteParam& q) { q.m_nJpegQuality = 11; }},
                            Spoilt{"b.gif", [](CWriteParam& q) { q.m_nGifType = 4; }},
                            Spoilt{"b.png", [](CWriteParam& q) { q.m_nPngCompression = 0; }},
                            Spoilt{"b.tif", [](CWriteParam& q) { q.m_nTiffCompress = 3; }}}) {
        CWriteParam q = p;
        c.spoil(q);
        EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path(c.name), &q), 0) << c.name;
        EXPECT_FALSE(fs::exists(Path(c.name)));
    }
    CWriteParam fits = p;
    fits.m_nFitsBitsLevel = Level::CookedGmm;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("b.fits"), &fits), 0);
    EXPECT_FALSE(fs::exists(Path("b.fits")));
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(WriteFront, PlainFamilyNamesUnwritableTypesAndWritesDibAsBmp) {
    auto image = FloatImage(manager_, 2, 2, {0, 10, 20, 30});
    struct Case {
        std::string name;
        int code;
    };
    for (const Case& c : {Case{Path("a.ccd"), 17}, Case{Path("a.pcd"), 17}, Case{"_TWAIN_", 17},
                          Case{Path("a.xyz"), 12}, Case{Path("a.raw"), 12}}) {
        ui_.messages.clear();
        EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), c.name, 0), 0) << c.name;
        ASSERT_EQ(ui_.messages.size(), 1u) << c.name;
        EXPECT_NE(ui_.messages[0].text.find(lumivex::FileioMessageText(c.code)), std::string::npos);
        EXPECT_NE(ui_.messages[0].text.find(c.name), std::string::npos);
    }
    ui_.messages.clear();
    SetInt("SaveBmpBits", 8);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("a.dib"), 0), 1);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), "_CLIPBOARD_", 0), 1);
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].format, "bmp");
    EXPECT_EQ(calls_[0].value, 8);
    EXPECT_EQ(calls_[1].format, "clipboard");
    EXPECT_EQ(image->GetOrgFileFormat(), "BMP (無圧縮)");
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(WriteFront, StandInFormatsGetTheirOptionsFromSettingsOrTheSourceFormat) {
    auto image = FloatImage(manager_, 2, 2, {0, 10, 20, 30});
    image->SetOrgFileFormat("before");
    // A kind outside 0-3 reaches the GIF writer and records no format text.
    SetInt("SaveGifType", 7);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("k.gif"), 0), 1);
    EXPECT_EQ(calls_.back().value, 7);
    EXPECT_EQ(image->GetOrgFileName(), Path("k.gif"));
    EXPECT_EQ(image->GetOrgFileFormat(), "before");
    // Source format kept: BMP bits from the source type, JPEG quality still
    // from the settings.
    SetFlag("SaveRegFileFormat", 0);
    SetInt("SaveJpegQuality", 4);
    image->SetSourceType(SourceTypeInt12);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("k.bmp"), 0), 1);
    EXPECT_EQ(calls_.back().value, 12);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("k.jpg"), 0), 1);
    EXPECT_EQ(calls_.back().value, 40);
    EXPECT_EQ(calls_.back().flag, 0);
    EXPECT_EQ(image->GetOrgFileFormat(), "JPEG");
    // A damaged stored quality counts as missing.
    SetInt("SaveJpegQuality", 99);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("k.jpg"), 0), 1);
    EXPECT_EQ(calls_.back().value, 70);
}

TEST_F(WriteFront, SbigChecksCompressionAndNothingRecorded) {
    auto image = FloatImage(manager_, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7});
    image->SetOrgFileName(std::string("orig.st7"));
    image->SetOrgFileFormat("SBIG compressed");
    // Read compressed, saved without the dialog: compressed again, 16-bit
    // unsigned, nothing recorded.
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("s.ST7"), 0), 1);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(static_cast<unsigned>(calls_[0].value), 0x80000010u);
    EXPECT_EQ(calls_[0].type, DataTypeInt16);
    EXPECT_EQ(image->GetOrgFileName(), "orig.st7");
    EXPECT_EQ(image->GetOrgFileFormat(), "SBIG compressed");

    // Refusals: another subtype's extension, a changed ST-4 image, colour;
    // the option-set form stays quiet with m_bQuiet.
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("s.ST8"), 0), 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "読み込んだファイル形式以外のSBIG形式では保存できません。");
    sbigSubtype_ = 1;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("s.ST4"), 0), 0);
    EXPECT_EQ(ui_.messages.back().text, "データ形式が変更されているため、SBIG形式では保存できません。");
    sbigSubtype_ = 0;
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_bQuiet = 1;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("s.ST7"), &p), 0);
    EXPECT_EQ(ui_.messages.size(), 2u);
    sbigSubtype_ = 16;
    p.m_bSbigCompression = 1;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("t.ST7"), &p), 1);
    EXPECT_EQ(static_cast<unsigned>(calls_.back().value), 0x80000010u);
}

TEST_F(WriteFront, MutohRefusesColourEvenQuietAndAFailureKeepsTheRecords) {
    auto colour = FloatImage(manager_, 2, 1, {0, 1}, 3);
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_bQuiet = 1;
    EXPECT_EQ(CZylImageIO::WriteImageFile(colour.get(), Path("c.mtf"), &p), 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "Mutoh形式でカラーイメージを保存することはできません。");

    auto grey = FloatImage(manager_, 2, 1, {0, 1});
    grey->SetOrgFileName(std::string("old.fits"));
    grey->SetOrgFileFormat("FITS");
    mutohCode_ = 2;
    EXPECT_EQ(CZylImageIO::WriteImageFile(grey.get(), Path("g.mtf"), 0), 0);
    EXPECT_EQ(grey->GetOrgFileName(), "old.fits");
    EXPECT_EQ(grey->GetOrgFileFormat(), "FITS");
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_NE(ui_.messages[1].text.find(lumivex::FileioMessageText(2)), std::string::npos);
}

// An SBIG or Mutoh save without a dialog converts to 16 bits raw: values
// beyond the type's range are named before anything is written, No the
// default, No writing nothing; a save whose values fit asks nothing.
TEST_F(WriteFront, SbigAndMutohSavesAskBeforeValuesBeyondSixteenBitsAreClipped) {
    auto wide = FloatImage(manager_, 2, 2, {0.f, 50000.f, 100000.f, 200000.f});
    auto fits = FloatImage(manager_, 2, 2, {0.f, 5.f, 100.f, 60000.f});
    enum class Route { kPlain, kOptions, kAutoOptions };
    struct Case {
        const char* name;
        Route route;
    };
    AnsweredBoxes boxes;
    for (const Case& c :
         {Case{"a.ST7", Route::kPlain}, Case{"b.ST7", Route::kOptions}, Case{"c.ST7", Route::kAutoOptions},
          Case{"a.mtf", Route::kPlain}, Case{"b.mtf", Route::kOptions}, Case{"c.bin", Route::kAutoOptions}}) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        CWriteParam p;
        p.m_bShowDialog = 0;
        if (c.route == Route::kAutoOptions) {
            p.m_nSbigBitsLevel = Level::Auto;
            p.m_nMutohBitsLevel = Level::Auto;
            // Over values 16 bits do not hold a display window that fits
            // them settles Auto on the cooked conversion, which clips the
            // values beyond the window: asked about alike.
            ASSERT_TRUE(wide->SetLevel(0, 1000.0, 1100.0, 1.0));
        }
        const auto save = [&](CZylImage* image) {
            return c.route == Route::kPlain ? CZylImageIO::WriteImageFile(image, path, 0)
                                            : CZylImageIO::WriteImageFile(image, path, &p);
        };
        calls_.clear();
        boxes.asked.clear();
        boxes.answer = lumivex::IDNO;
        EXPECT_EQ(save(wide.get()), 0);
        EXPECT_TRUE(calls_.empty()) << "No writes nothing";
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_NE(boxes.asked[0].first.find(path), std::string::npos) << boxes.asked[0].first;
        EXPECT_NE(boxes.asked[0].first.find("・16 ビット整数に収まらない値"), std::string::npos);
        EXPECT_EQ(boxes.asked[0].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
        boxes.answer = lumivex::IDYES;
        EXPECT_EQ(save(wide.get()), 1);
        ASSERT_EQ(calls_.size(), 1u);
        EXPECT_EQ(calls_[0].type, DataTypeInt16);
        boxes.asked.clear();
        EXPECT_EQ(save(fits.get()), 1);
        EXPECT_TRUE(boxes.asked.empty());
    }
}

// --- FITS through the front ---

TEST_F(WriteFront, FitsFromFloatToEachTypeAgainstAstropy) {
    // Values that fit every integer type are kept as they are.
    const std::vector<float> values{0.f, 1.f, 100.f, 200.f, 17.f, 3.f};
    auto image = FloatImage(manager_, 3, 2, values);
    for (ImageDataType type : {DataTypeInt8, DataTypeInt16, DataTypeInt32, DataTypeReal32, DataTypeReal64}) {
        CWriteParam p;
        p.m_bShowDialog = 0;
        p.m_nFitsBitsPixel = type;
        const fs::path path = dir_ / ("t" + std::to_string(static_cast<int>(type) + 100) + ".fits");
        ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), path.string(), &p), 1) << type;
        ExpectFitsVerifies(path);
        const Facts f = ReadBack(path, "fits");
        EXPECT_EQ(f.header.at("bitpix"), std::to_string(static_cast<int>(type)));
        ASSERT_EQ(f.values.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_DOUBLE_EQ(f.values[i], values[i]) << type << " " << i;
        }
        EXPECT_EQ(image->GetOrgFileFormat(), "FITS");
        EXPECT_EQ(image->GetOrgFileName(), path.string());
    }
    EXPECT_EQ(image->GetBitsPixel(), DataTypeReal32);
    EXPECT_TRUE(ui_.messages.empty());
}

// A quiet option set shows no failure, yet asks before values beyond its
// FITS type's range are clipped, No the default, No writing nothing; within
// a run's one question it asks once, and the run can name what was refused.
TEST_F(WriteFront, AQuietFitsOptionSetAsksBeforeItClips) {
    auto image = FloatImage(manager_, 2, 2, {0.f, 50000.f, 100000.f, 200000.f});
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_bQuiet = 1;
    p.m_nFitsBitsPixel = DataTypeInt16;
    AnsweredBoxes boxes;
    const fs::path alone = dir_ / "quiet.fits";
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), alone.string(), &p), 0);
    EXPECT_FALSE(fs::exists(alone));
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].first.rfind(alone.string() + "\n\n", 0), 0u) << boxes.asked[0].first;
    EXPECT_NE(boxes.asked[0].first.find("・16 ビット整数に収まらない値"), std::string::npos);
    EXPECT_EQ(boxes.asked[0].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
    EXPECT_TRUE(CZylImageIO::OneValueLossQuestion::RefusedLoss().empty()) << "outside a run";
    for (int answer : {lumivex::IDNO, lumivex::IDYES}) {
        boxes.asked.clear();
        boxes.answer = answer;
        const CZylImageIO::OneValueLossQuestion run;
        for (int i = 0; i < 2; ++i) {
            const fs::path path = dir_ / ("quiet-" + std::to_string(answer) + "-" + std::to_string(i) + ".fits");
            EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), path.string(), &p), answer == lumivex::IDYES ? 1 : 0);
            EXPECT_EQ(fs::exists(path), answer == lumivex::IDYES);
        }
        EXPECT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(CZylImageIO::OneValueLossQuestion::Refused(), answer == lumivex::IDNO);
        EXPECT_EQ(CZylImageIO::OneValueLossQuestion::RefusedLoss(),
                  answer == lumivex::IDNO ? "16 ビット整数に収まらない値" : "");
    }
    // Values the type holds are written exactly, unasked.
    boxes.asked.clear();
    auto fits = FloatImage(manager_, 2, 2, {0.f, 1.f, 30000.f, -5.f});
    const fs::path held = dir_ / "quiet-held.fits";
    ASSERT_EQ(CZylImageIO::WriteImageFile(fits.get(), held.string(), &p), 1);
    EXPECT_TRUE(boxes.asked.empty());
    ExpectFitsVerifies(held);
    const Facts f = ReadBack(held, "fits");
    EXPECT_EQ(f.header.at("bitpix"), "16");
    EXPECT_EQ(f.values, (std::vector<double>{0.0, 1.0, 30000.0, -5.0}));
}

TEST_F(WriteFront, FitsValuesThatDoNotFitAreClippedOrCompressedAsChosen) {
    const std::vector<float> values{0.f, 50000.f, 100000.f, 200000.f};
    auto image = FloatImage(manager_, 2, 2, values);
    int asked = 0;
    lumivex::FileWriteUi ui;
    ui.askChangeBits = [&](int&, const std::vector<std::string>&) { return ++asked, 1; };
    lumivex::SetFileWriteUi(ui);

    // Without the dialog the stored mode decides and the conversion question
    // is not asked. Clipping, which loses the values beyond 16 bits' width,
    // asks first whether to lose them, No the default, No writing nothing.
    AnsweredBoxes boxes;
    for (int mode : {0, 1}) {
        SetInt("ChangeBitsMode", mode);
        const fs::path path = dir_ / ("m" + std::to_string(mode) + ".fits");
        if (mode == 0) {
            boxes.answer = lumivex::IDNO;
            EXPECT_EQ(CZylImageIO::WriteImageFileBpp(image.get(), path.string(), DataTypeInt16), 0);
            EXPECT_FALSE(fs::exists(path));
            ASSERT_EQ(boxes.asked.size(), 1u);
            EXPECT_NE(boxes.asked[0].first.find("・16 ビット整数に収まらない値"), std::string::npos);
            EXPECT_EQ(boxes.asked[0].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
            boxes.answer = lumivex::IDYES;
        }
        ASSERT_EQ(CZylImageIO::WriteImageFileBpp(image.get(), path.string(), DataTypeInt16), 1);
        ExpectFitsVerifies(path);
        const Facts f = ReadBack(path, "fits");
        EXPECT_EQ(f.header.at("bitpix"), "16");
        const double top = *std::max_element(f.values.begin(), f.values.end());
        const double bottom = *std::min_element(f.values.begin(), f.values.end());
        if (mode == 0) {
            // Clipped: one shift for the whole image, 16 bits' width kept.
            // No window of that width holds more than two of the values;
            // of those that hold two (0 and 50000, or 50000 and 100000) the
            // one from 0 is taken, not the one about the mean 87500, which
            // holds 100000 alone: the others go to its top.
            EXPECT_LE(top - bottom, 65535.0);
            EXPECT_EQ(f.values, (std::vector<double>{0.0, 50000.0, 65535.0, 65535.0}));
            EXPECT_EQ(boxes.asked.size(), 2u);
        } else {
            EXPECT_NEAR(top, 200000.0, 200000.0 / 65535.0 * 2);  // compressed into it
            EXPECT_NEAR(f.values[1], 50000.0, 200000.0 / 65535.0 * 2);
        }
    }
    EXPECT_EQ(asked, 0);

    // Auto, from the setting or from a caller's options, over values the
    // type cannot hold even moved takes the cooked conversion, also where
    // the display window fits the type (the raw one would clip to the
    // window that holds the most values, which need not be the one shown):
    // it asks, No writing nothing; Yes writes each value as the picture
    // shows it, one inside the window within one step of the type, the
    // others at its ends.
    ASSERT_TRUE(image->SetLevel(0, 40000.0, 60000.0, 1.0));
    enum class AutoFrom { kSetting, kOptions };
    for (AutoFrom from : {AutoFrom::kSetting, AutoFrom::kOptions}) {
        SCOPED_TRACE(from == AutoFrom::kSetting ? "setting" : "options");
        ClearWriteSettings();
        lumivex::SetFileWriteUi(ui);
        CWriteParam p;
        p.m_bShowDialog = 0;
        p.m_nFitsBitsPixel = DataTypeInt16;
        p.m_nFitsBitsLevel = Level::Auto;
        if (from == AutoFrom::kSetting) SetInt("SaveFitsLevelExpansion", 1);
        const std::string path = Path(from == AutoFrom::kSetting ? "auto-setting.fits" : "auto-options.fits");
        const auto save = [&] {
            return from == AutoFrom::kSetting ? CZylImageIO::WriteImageFileBpp(image.get(), path, DataTypeInt16)
                                              : CZylImageIO::WriteImageFile(image.get(), path, &p);
        };
        boxes.asked.clear();
        boxes.answer = lumivex::IDNO;
        EXPECT_EQ(save(), 0);
        EXPECT_FALSE(fs::exists(path));
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_NE(boxes.asked[0].first.find("・16 ビット整数に収まらない値"), std::string::npos);
        boxes.answer = lumivex::IDYES;
        ASSERT_EQ(save(), 1);
        const Facts f = ReadBack(fs::path(path), "fits");
        EXPECT_EQ(f.header.at("bitpix"), "16");
        const double step = 20000.0 / 65535.0 * 1.000001;
        ASSERT_EQ(f.values.size(), 4u);
        EXPECT_NEAR(f.values[0], 40000.0, step);
        EXPECT_NEAR(f.values[1], 50000.0, step);
        EXPECT_NEAR(f.values[2], 60000.0, step);
        EXPECT_NEAR(f.values[3], 60000.0, step);
    }
    EXPECT_EQ(asked, 0);
    ClearWriteSettings();
    lumivex::SetFileWriteUi(ui);

    // -32 and -64 never ask, even when asking is allowed.
    lumivex::SaveFitsChoice chosen;
    ui.askSaveFits = [&](const CImage&, lumivex::SaveFitsChoice& c) {
        c = chosen;
        return 1;
    };
    lumivex::SetFileWriteUi(ui);
    for (ImageDataType t : {DataTypeReal32, DataTypeReal64}) {
        chosen.bitsPixel = t;
        ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("r.fits"), 1), 1);
        EXPECT_EQ(GetInt("SaveFitsBitsPixel", 0), static_cast<int>(t));
    }
    EXPECT_EQ(asked, 0);

    // A stored level expansion converts without the conversion question (by
    // display levels); what that moves of the values is asked about as a
    // clip is, No writing nothing.
    ASSERT_TRUE(image->SetLevel(0, 1000.0, 1100.0, 1.0));
    SetInt("SaveFitsLevelExpansion", 2);
    chosen.bitsPixel = DataTypeInt16;
    boxes.asked.clear();
    boxes.answer = lumivex::IDNO;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("e.fits"), 1), 0);
    EXPECT_FALSE(fs::exists(Path("e.fits")));
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_NE(boxes.asked[0].first.find("・16 ビット整数に収まらない値 (表示の階調に変換して保存されます)"),
              std::string::npos)
        << boxes.asked[0].first;
    boxes.answer = lumivex::IDYES;
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("e.fits"), 1), 1);
    EXPECT_EQ(asked, 0);
    // Each value as the display window 1000 to 1100 shows it: the values
    // beyond it at its ends.
    const Facts e = ReadBack(dir_ / "e.fits", "fits");
    ASSERT_EQ(e.values.size(), 4u);
    EXPECT_NEAR(e.values[0], 1000.0, 100.0 / 65535.0 * 2);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(e.values[i], 1100.0, 100.0 / 65535.0 * 2) << "pixel " << i;
}

TEST_F(WriteFront, FitsConversionQuestionStoresTheChoiceAndCancelWritesNothing) {
    auto image = FloatImage(manager_, 2, 2, {0.f, 50000.f, 100000.f, 200000.f});
    int shownChoice = -1, answer = 1, ok = 1;
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = DataTypeInt16;
        return 1;
    };
    ui.askChangeBits = [&](int& choice, const std::vector<std::string>&) {
        shownChoice = choice;
        choice = answer;
        return ok;
    };
    lumivex::SetFileWriteUi(ui);
    SetInt("ChangeBitsMode", 0);

    ok = 0;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("q.fits"), 1), 0);
    EXPECT_EQ(shownChoice, 0);
    EXPECT_FALSE(fs::exists(Path("q.fits")));
    EXPECT_EQ(GetInt("ChangeBitsMode", 0), 0);
    EXPECT_TRUE(ui_.messages.empty());

    ok = 1;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("q.fits"), 1), 1);
    EXPECT_EQ(GetInt("ChangeBitsMode", 0), 1);
    const Facts f = ReadBack(dir_ / "q.fits", "fits");
    EXPECT_NEAR(f.values[3], 200000.0, 200000.0 / 65535.0 * 2);

    // The option-set question keeps its own value.
    CWriteParam p;
    answer = 0;
    ASSERT_EQ(CZylImageIO::SetWriteFitsParam(image.get(), Path("q.fits"), &p), 1);
    EXPECT_EQ(p.m_nFitsBitsPixel, DataTypeInt16);
    EXPECT_EQ(p.m_nFitsBitsLevel, Level::Raw);
    EXPECT_EQ(GetInt("SaveFitsChangeBitsMode", 9), 0);
    EXPECT_EQ(GetInt("ChangeBitsMode", 0), 1);
}

TEST_F(WriteFront, FitsKeepsTheSourceTypeAndTreatsDamagedSettingsAsMissing) {
    auto image = FloatImage(manager_, 2, 1, {3.f, 1000.f});
    SetFlag("SaveRegFileFormat", 0);
    struct Case {
        ImageSourceType source;
        const char* bitpix;
    };
    for (const Case& c : {Case{SourceTypeInt14, "16"}, Case{SourceTypeInt24, "32"}, Case{SourceTypeReal64, "-64"}}) {
        image->SetSourceType(c.source);
        // Each to a new name: over the file it was saved to the file's own
        // type would be kept.
        const std::string name = std::string("s") + c.bitpix + ".fits";
        ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), Path(name), 0), 1);
        EXPECT_EQ(ReadBack(dir_ / name, "fits").header.at("bitpix"), c.bitpix);
    }
    // A stored pixel type outside the set gives the image's own type.
    SetFlag("SaveRegFileFormat", 1);
    SetInt("SaveFitsBitsPixel", 12);
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("d.fits"), 0), 1);
    EXPECT_EQ(ReadBack(dir_ / "d.fits", "fits").header.at("bitpix"), "-32");

    // -32 in an option set means "no conversion": a 16-bit image stays 16.
    CZylImage sixteen;
    ASSERT_TRUE(sixteen.ChangeBits(image.get(), DataTypeInt16, true, Level::Raw));
    CWriteParam p;
    p.m_bShowDialog = 0;
    ASSERT_EQ(CZylImageIO::WriteImageFile(&sixteen, Path("n.fits"), &p), 1);
    ExpectFitsVerifies(dir_ / "n.fits");
    const Facts f = ReadBack(dir_ / "n.fits", "fits");
    EXPECT_EQ(f.header.at("bitpix"), "16");
    EXPECT_DOUBLE_EQ(f.values[1], 1000.0);
}

// Undefined pixels: a file's BLANK pixels open as NaN, and a save keeps them
// undefined, as BLANK in an integer file and NaN in a float one, with every
// defined pixel defined. astropy judges both files.
TEST_F(WriteFront, UndefinedPixelsStayUndefinedThroughOpenAndSave) {
    const fs::path made = dir_ / "made";
    fs::create_directories(made);
    ASSERT_EQ(RunPython({Script("blank_pixels.py"), "make", made.string()}).exit_code, 0);
    struct Case {
        const char* file;
        ImageDataType type;
        int mode;            // ChangeBitsMode: how values that do not fit are mapped
        bool back;           // saved over the file it was opened from
        const char* how;     // exact: every defined value kept; mask: the undefined ones
        int undefined;       // NaN pixels of the opened image
        const char* blank;   // the saved file's BLANK card
        bool clips = false;  // values beyond the type (clipped or spread): asked, Yes
    };
    const Case cases[] = {
        {"blanks16.fits", DataTypeInt16, 0, true, "exact", 4, "-32768"},
        {"blanks16.fits", DataTypeReal32, 0, true, "exact", 4, "none"},
        {"blanks32.fits", DataTypeInt32, 0, true, "exact", 4, "-999"},
        {"blanks32.fits", DataTypeReal64, 0, false, "exact", 4, "none"},
        // Stored values shifted into the signed range, the file's value free.
        {"ublanks16.fits", DataTypeInt16, 0, true, "exact", 4, "7"},
        // Spread over 8 bits, the ends taken: the lowest free value (0 is
        // never BLANK, astropy would read it as none).
        {"ublanks16.fits", DataTypeInt8, 1, false, "mask", 4, "1", true},
        // NaN of a float file into integers: the type's lowest value, 8 bits
        // their highest. Where the mapped pixels use every value of 8 bits
        // (clipped or spread), no value is left for the NaN ones: this save
        // without the dialog writes the float values instead, which keep
        // every value: nothing to ask.
        {"nan32.fits", DataTypeInt16, 0, false, "mask", 3, "-32768"},
        {"nan32.fits", DataTypeInt32, 0, false, "mask", 3, "-2147483648"},
        {"nan32.fits", DataTypeInt8, 0, false, "exact", 3, "none"},
        {"nan32.fits", DataTypeInt8, 1, false, "exact", 3, "none"},
    };
    AnsweredBoxes boxes;
    boxes.answer = lumivex::IDYES;
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = std::to_string(n++) + "-" + c.file;
        SCOPED_TRACE(name + " as " + std::to_string(static_cast<int>(c.type)));
        const fs::path original = made / c.file;
        const fs::path opened = dir_ / name;
        fs::copy_file(original, opened, fs::copy_options::overwrite_existing);
        const fs::path saved = c.back ? opened : dir_ / (name + ".saved.fits");

        const auto manager = MakeManager(n % 2 ? Policy::FixedSize : Policy::PerPlane);
        CZylImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(opened.string());
        ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, opened.string(), &param, DataTypeReal32, nullptr, 1, 0), 1);
        int nan = 0;
        double lowest = std::numeric_limits<double>::infinity();
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const double v = image.GetPixel(x, y, 0);
                nan += std::isnan(v) ? 1 : 0;
                if (v < lowest) lowest = v;
            }
        EXPECT_EQ(nan, c.undefined);
        // The display window starts at the defined pixels' minimum.
        EXPECT_EQ(image.GetLevelMin(0), lowest);

        SetInt("ChangeBitsMode", c.mode);
        boxes.asked.clear();
        ASSERT_EQ(CZylImageIO::WriteImageFileBpp(&image, saved.string(), c.type), 1);
        EXPECT_EQ(boxes.asked.size(), c.clips ? 1u : 0u);
        ExpectFitsVerifies(saved);
        const auto r = RunPython({Script("blank_pixels.py"), "compare", original.string(), saved.string(), c.how});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(r.out.substr(0, r.out.find(' ')), std::string("blank=") + c.blank) << r.out;
    }
}

// An integer save whose defined pixels use every stored value of the type
// has none left to mark the NaN ones by: no defined pixel changes without a
// word. The dialog's save asks (No the default, No writes nothing, Yes moves
// the pixels on the BLANK value a step, as the question says); a save
// without the dialog writes the float values with NaN. With a value free
// (32 bits: both ends taken, the rest free) neither happens. astropy and
// fitsverify judge every file against the float original.
TEST_F(WriteFront, AnIntegerSaveThatUsesEveryValueNeverMovesADefinedPixelUnasked) {
    struct Case {
        const char* name;
        ImageDataType type;
        ImageDataType real;  // the image's own type
        int width, height;
        std::function<double(int)> value;  // of pixel i, NaN for undefined ones
        const char* moved;                 // "V:W": the question's move, else none
        const char* blank;                 // the BLANK of the saved integer file
        const char* realBitpix;            // the save without the dialog
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"8 bits", DataTypeInt8, DataTypeReal32, 16, 17, [=](int i) { return i < 256 ? double(255 - i) : nan; },
         "255:254", "255", "-32"},
        {"16 bits", DataTypeInt16, DataTypeReal32, 257, 256, [=](int i) { return i < 65536 ? double(i - 32768) : nan; },
         "-32768:-32767", "-32768", "-32"},
        {"32 bits", DataTypeInt32, DataTypeReal64, 5, 4,
         [=](int i) {
             const double ends[] = {-2147483648.0, 2147483647.0, nan, 0.0, -2147483646.0, 1.0, nan};
             return i < 7 ? ends[i] : double(i * 1000);
         },
         nullptr, "-2147483647", "32"},
    };
    int bits = 0;
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [&](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = static_cast<ImageDataType>(bits);
        return 1;
    };
    AnsweredBoxes boxes;
    auto& asked = boxes.asked;
    int& answer = boxes.answer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearWriteSettings();
        lumivex::SetFileWriteUi(ui);
        bits = static_cast<int>(c.type);
        CZylImage image(manager_, c.real, c.width, c.height, 1, 1.0, 0.0, 1);
        for (int y = 0; y < c.height; ++y) {
            void* row = image.GetVmImage()->GetImageAdr(0, y, 0, false, false);
            for (int x = 0; x < c.width; ++x) {
                const double v = c.value(y * c.width + x);
                if (c.real == DataTypeReal64)
                    static_cast<double*>(row)[x] = v;
                else
                    static_cast<float*>(row)[x] = static_cast<float>(v);
            }
        }
        image.SetDefaultLevel();
        const std::string tag = std::to_string(bits);
        const fs::path original = dir_ / ("full" + tag + "-original.fits");
        ASSERT_EQ(CZylImageIO::WriteImageFileBpp(&image, original.string(), c.real), 1);
        const auto compare = [&](const fs::path& saved, const std::string& how) {
            ExpectFitsVerifies(saved);
            return RunPython({Script("blank_pixels.py"), "compare", original.string(), saved.string(), how});
        };
        asked.clear();

        // Without the dialog, by type and by option set.
        const fs::path plain = dir_ / ("full" + tag + "-plain.fits");
        ASSERT_EQ(CZylImageIO::WriteImageFileBpp(&image, plain.string(), c.type), 1);
        CWriteParam options;
        options.m_bShowDialog = 0;
        options.m_nFitsBitsPixel = c.type;
        const fs::path set = dir_ / ("full" + tag + "-set.fits");
        ASSERT_EQ(CZylImageIO::WriteImageFile(&image, set.string(), &options), 1);
        for (const fs::path& saved : {plain, set}) {
            const auto r = compare(saved, "exact");
            EXPECT_EQ(r.exit_code, 0) << saved << ": " << r.out;
            EXPECT_NE(r.out.find(std::string(" bitpix=") + c.realBitpix + " "), std::string::npos) << r.out;
            if (!c.moved) {
                EXPECT_EQ(r.out.rfind(std::string("blank=") + c.blank + " ", 0), 0u) << r.out;
            }
        }
        EXPECT_TRUE(asked.empty()) << asked.front().first;

        // Through the dialog: No over a file there keeps it, Yes writes the
        // move the question names.
        const fs::path chosen = dir_ / ("full" + tag + "-chosen.fits");
        WriteBytes(chosen, "kept");
        answer = lumivex::IDNO;
        const int refused = CZylImageIO::WriteImageFile(&image, chosen.string(), 1);
        if (c.moved) {
            EXPECT_EQ(refused, 0);
            EXPECT_EQ(Slurp(chosen), "kept");
            ASSERT_EQ(asked.size(), 1u);
            const auto& [text, type] = asked.front();
            const std::string move = c.moved;
            const std::string from = move.substr(0, move.find(':')), to = move.substr(move.find(':') + 1);
            EXPECT_NE(text.find(chosen.string()), std::string::npos) << text;
            EXPECT_NE(text.find(std::to_string(bits) + " ビット整数で保存すると"), std::string::npos) << text;
            EXPECT_NE(text.find("値 " + from + " のピクセル 1 個 (" + to + " で保存されます"), std::string::npos)
                << text;
            EXPECT_EQ(type & 0xFu, lumivex::MB_YESNO);
            EXPECT_EQ(type & 0xF00u, lumivex::MB_DEFBUTTON2) << "No is the default";
            // The option set's dialog asks the same.
            asked.clear();
            CWriteParam shown;
            EXPECT_EQ(CZylImageIO::WriteImageFile(&image, chosen.string(), &shown), 0);
            EXPECT_EQ(Slurp(chosen), "kept");
            EXPECT_EQ(asked.size(), 1u);
            asked.clear();
            answer = lumivex::IDYES;
            ASSERT_EQ(CZylImageIO::WriteImageFile(&image, chosen.string(), 1), 1);
            EXPECT_EQ(asked.size(), 1u);
        } else {
            EXPECT_EQ(refused, 1);
            EXPECT_TRUE(asked.empty()) << asked.front().first;
        }
        const auto r = compare(chosen, c.moved ? std::string("moved:") + c.moved : std::string("exact"));
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(r.out.rfind(std::string("blank=") + c.blank + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(" bitpix=" + tag + " "), std::string::npos) << r.out;
        asked.clear();
    }
}

TEST_F(WriteFront, FailedWriteKeepsTheFileAndTheRecords) {
    auto image = FloatImage(manager_, 2, 1, {1.f, 2.f});
    image->SetOrgFileName(std::string("old.fits"));
    image->SetOrgFileFormat("FITS");
    // A folder that does not exist, and a target that is a folder.
    const fs::path busy = dir_ / "busy.png";
    fs::create_directory(busy);
    for (const std::string& target : {Path("none/x.fits"), Path("none/x.tif"), busy.string()}) {
        ui_.messages.clear();
        EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), target, 0), 0) << target;
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_NE(ui_.messages[0].text.find(target), std::string::npos);
        EXPECT_EQ(image->GetOrgFileName(), "old.fits");
        EXPECT_EQ(image->GetOrgFileFormat(), "FITS");
    }
    EXPECT_TRUE(fs::is_directory(busy));
    EXPECT_FALSE(fs::exists(dir_ / "none"));
    // Quiet option sets show nothing.
    ui_.messages.clear();
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_bQuiet = 1;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("none/y.fits"), &p), 0);
    EXPECT_TRUE(ui_.messages.empty());
}

// --- TIFF and PNG through the front ---

TEST_F(WriteFront, TiffOptionSetAgainstTiffinfoAndPillow) {
    auto image = FloatImage(manager_, 3, 1, {0.f, 500.f, 1000.f});
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_nTiffBitsPixel = 16;
    p.m_nTiffCompress = 1;
    p.m_nTiffByteOrder = 1;
    const fs::path path = dir_ / "o.tif";
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), path.string(), &p), 1);
    const std::string info = Tool({"/usr/bin/tiffinfo", path.string()});
    EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
    EXPECT_EQ(Slurp(path).substr(0, 2), "MM");
    EXPECT_EQ(image->GetOrgFileFormat(), CTiff::GetFileFormatString(5, 0x4D4D));
    // By display levels: the window onto the whole 16-bit range.
    const Facts f = ReadBack(path, "image");
    ASSERT_EQ(f.values.size(), 3u);
    EXPECT_EQ(f.values[0], 0);
    EXPECT_EQ(f.values[2], 65535);
    EXPECT_NEAR(f.values[1], 32767, 2);
}

TEST_F(WriteFront, TiffPlainKeepsTheSourceFormat) {
    auto image = FloatImage(manager_, 2, 1, {10.f, 9000.f});
    image->SetSourceType(SourceTypeInt14);
    image->SetOrgFileFormat(CTiff::GetFileFormatString(32773, 0x4949));
    SetFlag("SaveRegFileFormat", 0);
    const fs::path path = dir_ / "k.tif";
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), path.string(), 0), 1);
    const std::string info = Tool({"/usr/bin/tiffinfo", path.string()});
    EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
    EXPECT_NE(info.find("PackBits"), std::string::npos) << info;
    EXPECT_EQ(Slurp(path).substr(0, 2), "II");
}

TEST_F(WriteFront, PngAgainstPngcheckAndPillow) {
    auto image = FloatImage(manager_, 4, 2, {0, 1, 2, 3, 4, 5, 6, 7}, 3);
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_nPngBitsPixel = 16;
    p.m_bPngInterlace = 1;
    p.m_nPngCompression = 10;
    const fs::path path = dir_ / "o.png";
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), path.string(), &p), 1);
    const std::string check = Tool({"/usr/bin/pngcheck", "-v", path.string()});
    EXPECT_NE(check.find("48-bit RGB"), std::string::npos) << check;
    EXPECT_NE(check.find("interlaced"), std::string::npos) << check;
    EXPECT_NE(check.find("maximum compression"), std::string::npos) << check;
    EXPECT_NE(check.find("No errors"), std::string::npos) << check;
    EXPECT_EQ(image->GetOrgFileFormat(), "PNG");
    const Facts f = ReadBack(path, "image");
    EXPECT_EQ(f.header.at("width"), "4");
    EXPECT_EQ(f.header.at("height"), "2");

    // The plain family: SavePngCompression 10 is zlib level 9 as well, 8 bits
    // by SavePngBitDepth 0.
    SetInt("SavePngCompression", 10);
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("p.png"), 0), 1);
    const std::string plain = Tool({"/usr/bin/pngcheck", "-v", Path("p.png")});
    EXPECT_NE(plain.find("24-bit RGB"), std::string::npos) << plain;
    EXPECT_NE(plain.find("maximum compression"), std::string::npos) << plain;
    const Facts g = ReadBack(Path("p.png"), "image");
    ASSERT_EQ(g.values.size(), 24u);
    EXPECT_EQ(g.header.at("mode"), "RGB");
    EXPECT_EQ(g.values[0], 0);
    EXPECT_EQ(g.values[21], 255);
}

TEST_F(WriteFront, PngOptionDialogKeepsItsScaleAndTheWriteAfterOkSucceeds) {
    auto image = FloatImage(manager_, 2, 1, {0.f, 1.f});
    SetInt("SavePngCompression", 1);
    int shown = -1;
    lumivex::FileWriteUi ui;
    ui.askSavePng = [&](lumivex::SavePngChoice& c) {
        shown = c.compression;
        return 1;
    };
    lumivex::SetFileWriteUi(ui);
    CWriteParam p;
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("d.png"), &p), 1);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(GetInt("SavePngCompression", 0), 1);
    EXPECT_EQ(p.m_nPngCompression, 1);
    EXPECT_TRUE(fs::exists(Path("d.png")));

    // Cancel stores nothing and changes no option.
    ui.askSavePng = [](lumivex::SavePngChoice& c) {
        c.compression = 8;
        return 0;
    };
    lumivex::SetFileWriteUi(ui);
    CWriteParam q;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("e.png"), &q), 0);
    EXPECT_EQ(q.m_nPngCompression, 5);
    EXPECT_EQ(GetInt("SavePngCompression", 0), 1);
    EXPECT_FALSE(fs::exists(Path("e.png")));
}

// A save back to the file the image came from or was last saved to offers
// that file's own depth in the options, whatever the remembered choice; a
// save to a new name offers the remembered one. Both families, every format
// here whose options offer a depth, FITS too (where the values lie on the
// file's grid): a remembered type that is real or wider would change the
// file's sample type unasked.
TEST_F(WriteFront, ASaveBackToItsFileStartsAtTheDepthTheFileHolds) {
    struct Row {
        const char* name;
        bool optionSet;
        int deeperRemembered;  // offered over the 8-bit file when 16 is remembered
    };
    const Row rows[] = {{"d.png", false, 8}, {"d.png", true, 8},  {"d.tif", false, 8},
                        {"d.tif", true, 8},  {"d.fts", false, 8}, {"d.fts", true, 8}};
    int offered = 0;
    lumivex::FileWriteUi ui;
    ui.askSavePng = [&](lumivex::SavePngChoice& c) {
        offered = c.bits16 ? 16 : 8;
        return 0;
    };
    ui.askSaveTiff = [&](lumivex::SaveTiffChoice& c) {
        offered = c.bitsPixel;
        return 0;
    };
    ui.askSaveFits = [&](const CImage&, lumivex::SaveFitsChoice& c) {
        offered = c.bitsPixel;
        return 0;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.optionSet ? " option set" : " plain"));
        ClearWriteSettings();
        SetInt("SaveFitsBitsPixel", 8);  // FITS remembers the image's own type otherwise
        lumivex::SetFileWriteUi(ui);
        auto image = FloatImage(manager_, 2, 1, {10.f, 200.f});
        const std::string path = Path(row.name);
        // Written at `bits` without a question, as a Save As would.
        auto write = [&](int bits) {
            CWriteParam p;
            p.m_bShowDialog = 0;
            p.m_nPngBitsPixel = bits;
            p.m_nTiffBitsPixel = bits;
            p.m_nFitsBitsPixel = static_cast<ImageDataType>(bits);
            return CZylImageIO::WriteImageFile(image.get(), path, &p);
        };
        auto ask = [&](const std::string& target) {
            offered = 0;
            if (row.optionSet) {
                CWriteParam p;
                EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), target, &p), 0);
            } else {
                EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), target, 1), 0);
            }
            return offered;
        };
        ASSERT_EQ(write(16), 1);
        const std::string sum = Slurp(path);
        EXPECT_EQ(ask(path), 16);
        EXPECT_EQ(Slurp(path), sum);  // the cancelled options write nothing
        EXPECT_EQ(ask(Path(std::string("new-") + row.name)), 8);
        // Saved at 8 bits since: the file's depth now.
        ASSERT_EQ(write(8), 1);
        EXPECT_EQ(ask(path), 8);
        SetInt("SaveTiffBitsPixel", 16);
        SetInt("SavePngBitDepth", 1);
        SetInt("SavePngBitPixel", 16);
        SetInt("SaveFitsBitsPixel", 16);
        EXPECT_EQ(ask(path), row.deeperRemembered);
        EXPECT_EQ(ask(Path(std::string("new-") + row.name)), 16);
    }
    // A processed image saved back to its 16-bit FITS file, its values off
    // the file's integer grid: the real type that save writes is offered.
    ClearWriteSettings();
    lumivex::SetFileWriteUi(ui);
    auto image = FloatImage(manager_, 2, 1, {10.5f, 200.25f});
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_nFitsBitsPixel = DataTypeInt16;
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("camera.fts"), &p), 1);
    offered = 0;
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), Path("camera.fts"), 1), 0);
    EXPECT_EQ(offered, DataTypeReal32);
}

// 左右反転 of every plane.
void Mirror(CZylImage& image) {
    const int w = image.GetWidth();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < w / 2; ++x) {
                const float a = image.GetPixelGrayRaw(x, y, p), b = image.GetPixelGrayRaw(w - 1 - x, y, p);
                image.SetPixelGrayRaw(x, y, b, p);
                image.SetPixelGrayRaw(w - 1 - x, y, a, p);
            }
}

// An 8 or 16-bit TIFF or PNG, grey or RGB, opened, mirrored and saved back
// onto itself at its own depth holds exactly numpy's mirror of its samples
// (read back by tifffile and OpenCV), through both families; the same
// image saved under a new name keeps the display rendering, each plane's
// window spread over the depth.
TEST_F(WriteFront, ASaveBackWritesTheValuesTheFileHeld) {
    struct Row {
        const char* kind;
        const char* extension;
        int bits;
    };
    const Row rows[] = {{"grey8", "tif", 8}, {"grey16", "tif", 16}, {"rgb8", "tif", 8}, {"rgb16", "tif", 16},
                        {"grey8", "png", 8}, {"grey16", "png", 16}, {"rgb8", "png", 8}, {"rgb16", "png", 16}};
    int bits = 0;
    lumivex::FileWriteUi ui;
    // The options as offered (the file's own depth); the new name is given
    // the same depth.
    ui.askSaveTiff = [&](lumivex::SaveTiffChoice& c) {
        EXPECT_EQ(c.bitsPixel, bits);
        c.bitsPixel = bits;
        return 1;
    };
    ui.askSavePng = [&](lumivex::SavePngChoice& c) {
        c.bits16 = bits == 16 ? 1 : 0;
        return 1;
    };
    for (const bool optionSet : {false, true}) {
        for (const Row& row : rows) {
            const std::string name = std::string(row.kind) + "." + row.extension;
            SCOPED_TRACE(name + (optionSet ? " option set" : " plain"));
            ClearWriteSettings();
            lumivex::SetFileWriteUi(ui);
            bits = row.bits;
            const std::string path = Path(name);
            MakeSaveBackFile(row.kind, path);
            auto image = OpenLikeADocument(manager_, path);
            Mirror(*image);
            const auto save = [&](const std::string& target) {
                if (!optionSet) return CZylImageIO::WriteImageFile(image.get(), target, 1);
                CWriteParam p;
                p.m_bShowDialog = 0;
                p.m_nTiffBitsPixel = row.bits;
                p.m_nPngBitsPixel = row.bits;
                return CZylImageIO::WriteImageFile(image.get(), target, &p);
            };
            ASSERT_EQ(save(path), 1);
            auto r = RunPython({Script("save_back_files.py"), "equal", path, path + ".npy"});
            EXPECT_EQ(r.exit_code, 0) << r.out;

            const std::string exported = Path(std::string("new-") + name);
            ASSERT_EQ(save(exported), 1);
            r = RunPython(
                {Script("save_back_files.py"), "rendered", exported, path + ".npy", std::to_string(row.bits)});
            EXPECT_EQ(r.exit_code, 0) << r.out;
        }
    }
}

// A save without the dialog over the image's own BMP keeps the file's bit
// count whatever the stored one says (or, with the stored options off, the
// image's source type): an 8-bit grey palette and a 24-bit colour file,
// mirrored and saved back, hold the mirror of their samples at their own
// count, read back by Pillow; a new file takes the stored count.
TEST_F(WriteFront, ABmpSaveBackWithoutTheDialogKeepsTheFilesBitCount) {
    struct Row {
        const char* kind;
        int bits;       // the file's
        int stored;     // SaveBmpBits
        int regFormat;  // SaveRegFileFormat
    };
    const Row rows[] = {{"rgb8", 24, 8, 1}, {"grey8", 8, 24, 1}, {"rgb8", 24, 8, 0}, {"grey8", 8, 24, 0}};
    const auto previous = lumivex::ImageReaders::Get(ImageFileType::kBmp);
    const auto previousDib = lumivex::ImageReaders::Get(ImageFileType::kDib);
    lumivex::bmp::RegisterBmpLibrary();
    // The header's biBitCount: two bytes at 28, little-endian.
    const auto bitCount = [](const std::string& path) {
        const std::string b = Slurp(path);
        return b.size() < 30 ? -1
                             : int(static_cast<unsigned char>(b[28])) | int(static_cast<unsigned char>(b[29])) << 8;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " stored " + std::to_string(row.stored) + " SaveRegFileFormat " +
                     std::to_string(row.regFormat));
        ClearWriteSettings();
        SetInt("SaveBmpBits", row.stored);
        SetFlag("SaveRegFileFormat", row.regFormat);
        const std::string path = Path(std::string(row.kind) + ".bmp");
        MakeSaveBackFile(row.kind, path);
        ASSERT_EQ(bitCount(path), row.bits);
        // Opened as the program opens it, display window and all.
        auto image = std::make_unique<CZylImage>();
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        ASSERT_EQ(CZylImageIO::ReadFile(manager_, image.get(), path, &param, DataTypeReal32, &autoLevel, 1, 0), 1);
        Mirror(*image);
        ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), path, 0), 1);
        EXPECT_EQ(bitCount(path), row.bits);
        const auto r = RunPython({Script("save_back_files.py"), "equal", path, path + ".npy"});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        if (row.regFormat) {
            const std::string exported = Path(std::string("new-") + row.kind + ".bmp");
            ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), exported, 0), 1);
            EXPECT_EQ(bitCount(exported), row.stored);
        }
    }
    lumivex::ImageReaders::Register(ImageFileType::kBmp, previous);
    lumivex::ImageReaders::Register(ImageFileType::kDib, previousDib);
}

// Values the depth cannot hold, and a file of real samples, keep the
// rendering on a save back too: 8-bit data raised beyond 255, and a float
// TIFF whose values lie between 0 and 1 saved at 16 bits.
TEST_F(WriteFront, ASaveBackOfValuesTheDepthCannotHoldIsRendered) {
    lumivex::FileWriteUi ui;
    ui.askSaveTiff = [](lumivex::SaveTiffChoice& c) {
        c.bitsPixel = 16;
        return 1;
    };
    ui.askSavePng = [](lumivex::SavePngChoice& c) {
        c.bits16 = 0;
        return 1;
    };
    lumivex::SetFileWriteUi(ui);
    lumivex::FileIoUi answers;
    answers.messageBox = [](const std::string&, const std::string&, unsigned) { return lumivex::IDYES; };
    lumivex::SetFileIoUi(answers);

    const std::string png = Path("grey8.png");
    MakeSaveBackFile("grey8", png);
    auto image = OpenLikeADocument(manager_, png);
    image->SetPixelGrayRaw(1, 0, 300.f, 0);
    const auto [low, high] = image->GetMinMax(0);
    ASSERT_TRUE(image->SetLevel(0, low, high, 1.0));
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), png, 1), 1);
    Facts f = ReadBack(png, "image");
    ASSERT_EQ(f.values.size(), 35u);
    EXPECT_EQ(f.values[1], 255.0);
    EXPECT_EQ(*std::min_element(f.values.begin(), f.values.end()), 0.0);

    const std::string tif = Path("unit.tif");
    auto unit = FloatImage(manager_, 2, 1, {0.25f, 0.75f});
    ASSERT_EQ(CTiff::Write(unit.get(), tif, 0, 0), 0);
    unit->SetOrgFileName(tif);
    ASSERT_EQ(CZylImageIO::WriteImageFile(unit.get(), tif, 1), 1);
    f = ReadBack(tif, "image");
    EXPECT_EQ(f.values, (std::vector<double>{0.0, 65535.0}));
}

// A save that would replace the image's own file with less than it holds
// asks first, naming the loss, No the default: No writes nothing, Yes
// writes. A save that keeps everything, or goes to another file, asks
// nothing. Each saved with the options as the row gives them.
TEST_F(WriteFront, ASaveBackThatLosesWhatTheFileHoldsAsksFirst) {
    struct Row {
        const char* kind;
        const char* name;
        int bits;          // the depth chosen in the options
        bool elsewhere;    // saved under a new name
        const char* loss;  // the text naming the loss; null: no question
    };
    const Row rows[] = {
        {"float", "f.tif", 8, false, "32 ビット浮動小数点のデータ (8 ビット整数で保存されます)"},
        {"float", "f.tif", 16, false, "32 ビット浮動小数点のデータ (16 ビット整数で保存されます)"},
        {"grey16", "g.tif", 8, false, "16 ビット整数のデータ (8 ビット整数で保存されます)"},
        {"grey16", "g.png", 8, false, "16 ビット整数のデータ (8 ビット整数で保存されます)"},
        {"rgba", "a.tif", 8, false, "・アルファチャンネル"},
        {"pages", "p.tif", 16, false, "・2 ページ目以降 (全 3 ページ)"},
        {"greyalpha", "a.png", 8, false, "・透明度 (アルファチャンネル)"},
        {"float", "f.fits", 16, false, "32 ビット浮動小数点のデータ (16 ビット整数で保存されます)"},
        {"grey8", "g.tif", 16, false, nullptr},
        {"grey16", "g.tif", 16, false, nullptr},
        {"grey8", "g.png", 8, false, nullptr},
        {"float", "f.fits", -32, false, nullptr},
        {"float", "f.tif", 8, true, nullptr},
        {"rgba", "a.tif", 8, true, nullptr},
        {"pages", "p.tif", 16, true, nullptr},
    };
    int bits = 0;
    lumivex::FileWriteUi ui;
    ui.askSaveTiff = [&](lumivex::SaveTiffChoice& c) {
        c.bitsPixel = bits;
        return 1;
    };
    ui.askSavePng = [&](lumivex::SavePngChoice& c) {
        c.bits16 = bits == 16 ? 1 : 0;
        return 1;
    };
    ui.askSaveFits = [&](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = static_cast<ImageDataType>(bits);
        return 1;
    };
    ui.askChangeBits = [](int& choice, const std::vector<std::string>&) {
        choice = 1;
        return 1;
    };
    AnsweredBoxes boxes;
    auto& asked = boxes.asked;
    int& answer = boxes.answer;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + row.name + " at " + std::to_string(row.bits) +
                     (row.elsewhere ? " elsewhere" : ""));
        ClearWriteSettings();
        lumivex::SetFileWriteUi(ui);
        bits = row.bits;
        const std::string own = Path(row.name);
        MakeSaveBackFile(row.kind, own);
        auto image = OpenLikeADocument(manager_, own);
        Mirror(*image);
        const std::string target = row.elsewhere ? Path(std::string("new-") + row.name) : own;
        const std::string before = Slurp(own);

        asked.clear();
        answer = lumivex::IDNO;
        const int saved = CZylImageIO::WriteImageFile(image.get(), target, 1);
        if (!row.loss) {
            EXPECT_EQ(saved, 1);
            EXPECT_TRUE(asked.empty()) << asked.front().first;
            continue;
        }
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(Slurp(own), before) << "No keeps the file byte for byte";
        ASSERT_EQ(asked.size(), 1u);
        const auto& [text, type] = asked.front();
        EXPECT_NE(text.find(own), std::string::npos) << text;
        EXPECT_NE(text.find(row.loss), std::string::npos) << text;
        EXPECT_EQ(type & 0xFu, lumivex::MB_YESNO);
        EXPECT_EQ(type & 0xF00u, lumivex::MB_DEFBUTTON2) << "No is the default";

        asked.clear();
        answer = lumivex::IDYES;
        EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), target, 1), 1);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_NE(Slurp(own), before);
    }
}

// Every sample format the TIFF and PNG readers keep (unsigned and signed
// integers of each width, both float widths), opened, mirrored and saved
// back onto itself: without the options every file holds exactly numpy's
// mirror in its own dtype, whatever the stored options say; with them, at
// the depth offered, the file does too (a signed file stays signed), or the
// loss question is asked where the options offer no depth that holds the
// file (No keeps it byte for byte).
TEST_F(WriteFront, ASaveBackKeepsEverySampleFormatTheReadersTake) {
    struct Row {
        const char* kind;
        const char* extension;
        const char* lossWithOptions;  // null: the options' save holds the mirror
    };
    const Row rows[] = {
        {"grey8", "tif", nullptr},
        {"grey16", "tif", nullptr},
        {"signed16", "tif", nullptr},
        {"grey32", "tif", "32 ビット整数のデータ (8 ビット整数で保存されます)"},
        {"signed32", "tif", "32 ビット符号付き整数のデータ (8 ビット整数で保存されます)"},
        {"float", "tif", "32 ビット浮動小数点のデータ (8 ビット整数で保存されます)"},
        {"double", "tif", "64 ビット浮動小数点のデータ (8 ビット整数で保存されます)"},
        {"rgb8", "tif", nullptr},
        {"rgb16", "tif", nullptr},
        {"grey8", "png", nullptr},
        {"grey16", "png", nullptr},
        {"rgb8", "png", nullptr},
        {"rgb16", "png", nullptr},
    };
    lumivex::FileWriteUi ui;
    ui.askSaveTiff = [](lumivex::SaveTiffChoice&) { return 1; };  // as offered
    ui.askSavePng = [](lumivex::SavePngChoice&) { return 1; };
    std::vector<std::string> asked;
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return lumivex::IDNO;
    };
    for (const bool options : {false, true}) {
        for (const Row& row : rows) {
            const std::string name = std::string(row.kind) + "." + row.extension;
            SCOPED_TRACE(name + (options ? " with the options" : " without them"));
            ClearWriteSettings();
            // Stored options that would narrow every file (8 bits, the
            // image's own source type ignored).
            SetInt("SaveTiffBitsPixel", 8);
            SetInt("SavePngBitDepth", 0);
            lumivex::SetFileWriteUi(ui);
            lumivex::SetFileIoUi(boxes);
            asked.clear();
            const std::string path = Path(name);
            MakeSaveBackFile(row.kind, path);
            auto image = OpenLikeADocument(manager_, path);
            Mirror(*image);
            const std::string before = Slurp(path);
            const int saved = CZylImageIO::WriteImageFile(image.get(), path, options ? 1 : 0);
            if (options && row.lossWithOptions) {
                EXPECT_EQ(saved, 0);
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_NE(asked[0].find(row.lossWithOptions), std::string::npos) << asked[0];
                EXPECT_EQ(Slurp(path), before);
                continue;
            }
            ASSERT_EQ(saved, 1);
            EXPECT_TRUE(asked.empty()) << asked.front();
            const auto r = RunPython({Script("save_back_files.py"), "equal", path, path + ".npy"});
            EXPECT_EQ(r.exit_code, 0) << r.out;
        }
    }
    // The option-set family, at the width the file holds, keeps the sign.
    ClearWriteSettings();
    const std::string path = Path("signed16.tif");
    MakeSaveBackFile("signed16", path);
    auto image = OpenLikeADocument(manager_, path);
    Mirror(*image);
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_nTiffBitsPixel = 16;
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), path, &p), 1);
    const auto r = RunPython({Script("save_back_files.py"), "equal", path, path + ".npy"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// A signed file whose values have left its range: with the options the
// question names the values the file cannot hold; without them TIFF takes
// its real form and keeps every value, while PNG, which has none, names the
// loss (No writes nothing, Yes the rendering). A save to a new name keeps
// the stored options and asks nothing.
TEST_F(WriteFront, ASaveBackOfValuesBeyondTheFileNamesTheLossOrKeepsThemReal) {
    std::vector<std::string> asked;
    int answer = lumivex::IDNO;
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        asked.push_back(text);
        EXPECT_EQ(type & 0xF00u, lumivex::MB_DEFBUTTON2) << "No is the default";
        return answer;
    };
    lumivex::FileWriteUi ui;
    ui.askSaveTiff = [](lumivex::SaveTiffChoice&) { return 1; };
    ui.askSavePng = [](lumivex::SavePngChoice&) { return 1; };
    lumivex::SetFileWriteUi(ui);
    lumivex::SetFileIoUi(boxes);

    const std::string tif = Path("signed16.tif");
    MakeSaveBackFile("signed16", tif);
    auto image = OpenLikeADocument(manager_, tif);
    image->SetPixelGrayRaw(2, 1, 40000.f, 0);
    const std::string before = Slurp(tif);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), tif, 1), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("16 ビット符号付き整数に収まらない値"), std::string::npos) << asked[0];
    EXPECT_EQ(Slurp(tif), before);
    asked.clear();
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), tif, 0), 1);
    EXPECT_TRUE(asked.empty());
    Facts f = ReadBack(tif, "image");
    ASSERT_EQ(f.values.size(), 35u);
    EXPECT_EQ(f.values[1 * 7 + 2], 40000.0);
    EXPECT_EQ(*std::min_element(f.values.begin(), f.values.end()), -1430.0);
    EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), tif), std::vector<std::string>{});

    const std::string png = Path("grey16.png");
    MakeSaveBackFile("grey16", png);
    auto grey = OpenLikeADocument(manager_, png);
    grey->SetPixelGrayRaw(0, 0, -5.f, 0);
    const auto losses = CZylImageIO::GetPlainSaveLosses(grey.get(), png);
    ASSERT_EQ(losses.size(), 1u);
    // A refusal names the loss; the question also says how Yes writes it.
    EXPECT_EQ(losses[0], "16 ビット整数に収まらない値");
    const std::string pngBefore = Slurp(png);
    asked.clear();
    EXPECT_EQ(CZylImageIO::WriteImageFile(grey.get(), png, 0), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(png), std::string::npos);
    EXPECT_NE(asked[0].find("・16 ビット整数に収まらない値 (表示の階調に変換して保存されます)"), std::string::npos)
        << asked[0];
    EXPECT_EQ(Slurp(png), pngBefore);
    answer = lumivex::IDYES;
    EXPECT_EQ(CZylImageIO::WriteImageFile(grey.get(), png, 0), 1);
    EXPECT_NE(Slurp(png), pngBefore);

    // Another name: the stored 8 bits, nothing asked. Saved back there,
    // the file holds a rendering, not the image's 16-bit data: a rendering
    // of its depth again, nothing asked.
    asked.clear();
    const std::string other = Path("other.png");
    ASSERT_EQ(CZylImageIO::WriteImageFile(grey.get(), other, 0), 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ReadBack(other, "image").header["mode"], "L");
    EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(grey.get(), other), std::vector<std::string>{});
    ASSERT_EQ(CZylImageIO::WriteImageFile(grey.get(), other, 0), 1);
    ASSERT_EQ(CZylImageIO::WriteImageFile(grey.get(), other, 1), 1);
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_EQ(ReadBack(other, "image").header["mode"], "L");
}

// What a file holds beyond its first image's samples is named by a save
// without the options too, No keeping the file; a batch that asked about it
// before its run (AcceptedOverwriteLosses) is not asked again.
TEST_F(WriteFront, ASaveBackWithoutOptionsNamesTheFilesExtras) {
    struct Row {
        const char* kind;
        const char* name;
        const char* loss;
    };
    const Row rows[] = {{"rgba", "a.tif", "アルファチャンネル"},
                        {"pages", "p.tif", "2 ページ目以降 (全 3 ページ)"},
                        {"greyalpha", "a.png", "透明度 (アルファチャンネル)"}};
    std::vector<std::string> asked;
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned) {
        asked.push_back(text);
        return lumivex::IDNO;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearWriteSettings();
        lumivex::SetFileIoUi(boxes);
        const std::string own = Path(row.name);
        MakeSaveBackFile(row.kind, own);
        auto image = OpenLikeADocument(manager_, own);
        Mirror(*image);
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{row.loss});
        EXPECT_EQ(CZylImageIO::GetOverwriteLosses(own), std::vector<std::string>{row.loss});
        const std::string before = Slurp(own);
        asked.clear();
        EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), own, 0), 0);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find(std::string("・") + row.loss), std::string::npos) << asked[0];
        EXPECT_EQ(Slurp(own), before);
        asked.clear();
        {
            const CZylImageIO::AcceptedOverwriteLosses batch;
            EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), own, 0), 1);
        }
        EXPECT_TRUE(asked.empty());
        const auto r = RunPython({Script("save_back_files.py"), "equal", own, own + ".npy"});
        EXPECT_EQ(r.exit_code, 0) << r.out;
    }
}

// A FITS save without the options over its own 16-bit file writes the
// file's type with the values (astropy's physical values are numpy's
// mirror), whatever type is stored; to a new name the stored type as
// before.
TEST_F(WriteFront, AFitsSaveBackWithoutOptionsKeepsTheFilesType) {
    SetInt("SaveFitsBitsPixel", DataTypeReal32);
    const std::string path = Path("grey16.fits");
    MakeSaveBackFile("grey16", path);
    const Facts source = ReadBack(path, "fits");
    ASSERT_EQ(source.values.size(), 35u);
    auto image = OpenLikeADocument(manager_, path);
    Mirror(*image);
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), path, 0), 1);
    ExpectFitsVerifies(path);
    const Facts saved = ReadBack(path, "fits");
    EXPECT_EQ(saved.header.at("bitpix"), "16");
    ASSERT_EQ(saved.values.size(), 35u);
    // Rows as the file holds them, each mirrored.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(saved.values[static_cast<std::size_t>(y * 7 + x)],
                      source.values[static_cast<std::size_t>(y * 7 + 6 - x)])
                << x << ", " << y;
    const std::string other = Path("new.fits");
    ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), other, 0), 1);
    EXPECT_EQ(ReadBack(other, "fits").header["bitpix"], "-32");
}

// 左右反転 of every plane, the stored samples moved whole whatever their type.
void MirrorSamples(CImage& image) {
    const int w = image.GetWidth();
    const auto bytes = static_cast<std::size_t>(image.GetBytesPixel());
    CVmImage* store = image.GetVmImage();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
            std::uint8_t* line = store->GetImageAdr(0, y, p, false, true, pin);
            for (int x = 0; x < w / 2; ++x)
                std::swap_ranges(line + x * bytes, line + (x + 1) * bytes, line + (w - 1 - x) * bytes);
        }
}

// Every sample of a real image times `factor`, in the image's precision.
template <class Real>
void TimesIn(CImage& image, Real factor) {
    CVmImage* store = image.GetVmImage();
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
            auto* line = reinterpret_cast<Real*>(store->GetImageAdr(0, y, p, false, true, pin));
            for (int x = 0; x < image.GetWidth(); ++x) line[x] *= factor;
        }
}

void Times(CImage& image, double factor) {
    ASSERT_TRUE(image.GetBitsPixel() == DataTypeReal32 || image.GetBitsPixel() == DataTypeReal64);
    if (image.GetBitsPixel() == DataTypeReal32)
        TimesIn<float>(image, static_cast<float>(factor));
    else
        TimesIn<double>(image, factor);
}

// A FITS file of each stored form (BITPIX 8, 16 and 32; plain, unsigned by
// BZERO, signed 8-bit by BZERO -128, scaled by BSCALE 0.1, and by 0.5 with
// an offset; BITPIX -32 plain, with a BZERO, and with a BSCALE too, opened
// as floats and as doubles) made by astropy, opened, and saved back onto itself by the save
// without options, the options' dialog answered with the file's type, and
// the option set of that type. Mirrored, astropy reads numpy's mirror of its
// values in the original's dtype under the original's BITPIX, BSCALE and
// BZERO; times 1.5, the values leave the file's grid and are written real,
// exactly (a float, a double where the image holds values a float does
// not), except where the dialog chose an integer type: that type is
// written, each value within a unit of the image's (its fraction cut), or,
// where the type's width does not hold them, as the conversion question's
// 切り詰め clips them. fitsverify finds nothing, and nothing else is asked.
TEST_F(WriteFront, AFitsSaveBackKeepsTheFilesStoredForm) {
    struct Row {
        const char* kind;
        ImageDataType opened;
        int realBitpix;  // of the values times 1.5
    };
    const Row rows[] = {
        {"fits8", DataTypeReal32, -32},
        {"fits8signed", DataTypeReal32, -32},
        {"fits8scaled", DataTypeReal32, -32},
        {"fits8offset", DataTypeReal32, -32},
        {"fits16", DataTypeReal32, -32},
        {"fits16unsigned", DataTypeReal32, -32},
        {"fits16low", DataTypeReal32, -32},
        {"fits16scaled", DataTypeReal32, -32},
        {"fits16offset", DataTypeReal32, -32},
        {"fits32", DataTypeReal32, -32},
        {"fits32unsigned", DataTypeReal32, -32},
        {"fits32scaled", DataTypeReal32, -32},
        {"fits32offset", DataTypeReal32, -32},
        {"fits32wide", DataTypeReal64, -64},
        {"fitsreal32", DataTypeReal32, -32},
        {"fitsreal32", DataTypeReal64, -32},
        {"fitsreal32offset", DataTypeReal32, -32},
        {"fitsreal32offset", DataTypeReal64, -32},
        {"fitsreal32half", DataTypeReal32, -32},
        {"fitsreal32half", DataTypeReal64, -32},
    };
    enum class Route { kPlain, kDialog, kOptionSet };
    struct Way {
        Route route;
        const char* name;
    };
    const Way ways[] = {{Route::kPlain, "plain"}, {Route::kDialog, "dialog"}, {Route::kOptionSet, "option set"}};
    ImageDataType fileType = DataTypeNone;
    int conversions = 0;
    const lumivex::FileWriteUi ui = AnsweringSaveUi(fileType, conversions, 0);
    AnsweredBoxes boxes;
    for (const Row& row : rows) {
        const std::string original = Path(std::string(row.kind) + ".fits");
        MakeSaveBackFile(row.kind, original);
        // The sidecar's first value: the file's BITPIX.
        fileType = static_cast<ImageDataType>(std::stoi(Slurp(original + ".cards")));
        for (const Way& way : ways) {
            for (const double factor : {1.0, 1.5}) {
                SCOPED_TRACE(std::string(row.kind) + ", " + way.name + (factor == 1.0 ? ", mirrored" : ", times 1.5"));
                ClearWriteSettings();
                lumivex::SetFileWriteUi(ui);
                const std::string path = Path("saved.fits");
                fs::copy_file(original, path, fs::copy_options::overwrite_existing);
                auto image = OpenLikeADocument(manager_, path, row.opened);
                ASSERT_EQ(image->GetBitsPixel(), row.opened);
                MirrorSamples(*image);
                if (factor != 1.0) Times(*image, factor);
                int written = 0;
                if (way.route == Route::kOptionSet) {
                    CWriteParam p;
                    p.m_bShowDialog = 0;
                    p.m_nFitsBitsPixel = fileType;
                    written = CZylImageIO::WriteImageFile(image.get(), path, &p);
                } else {
                    conversions = 0;
                    written = CZylImageIO::WriteImageFile(image.get(), path, way.route == Route::kDialog ? 1 : 0);
                }
                EXPECT_EQ(written, 1);
                EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                boxes.asked.clear();
                if (written != 1) continue;
                const bool integer = fileType == DataTypeInt8 || fileType == DataTypeInt16 || fileType == DataTypeInt32;
                if (way.route == Route::kDialog && factor != 1.0 && integer) {
                    WriteHeld(path, static_cast<int>(fileType), HeldValues(*image),
                              conversions ? "clipped" : "rounded");
                    const auto r = RunPython({Script("held_values.py"), path});
                    EXPECT_EQ(r.exit_code, 0) << r.out;
                    continue;
                }
                const auto r = factor == 1.0
                                   ? RunPython({Script("save_back_files.py"), "equal", path, original + ".npy"})
                                   : RunPython({Script("save_back_files.py"), "times", path, original + ".held.npy",
                                                "1.5", std::to_string(row.realBitpix)});
                EXPECT_EQ(r.exit_code, 0) << r.out;
            }
        }
    }
}

// A FITS file scaled by BSCALE 0.1, one by 0.5 about 100, one by 0.5 with
// an offset, and files of signed bytes and unsigned 16-bit integers (their
// BZERO conventions), opened, mirrored and saved back onto themselves in
// each integer type the options offer, by the options' dialog, the option
// set and the save of a given type. Where a grid of the chosen type holds
// every value (the file's BSCALE and BZERO, else the type unscaled), nothing
// is asked and astropy finds the row's BITPIX, BSCALE and BZERO with stored
// values that give exactly the values held. Where none does (a type too
// narrow for them, values times 1.5 between the steps), the question names
// the loss, No the default: No keeps the file byte for byte, Yes writes a
// file fitsverify passes. The save without the options keeps the file's own
// form whatever type is remembered.
TEST_F(WriteFront, AFitsSaveBackInAnyIntegerTypeKeepsEveryValueOrAsks) {
    constexpr const char* kNarrower = "16 ビット符号付き整数のデータ (8 ビット整数で保存されます)";
    struct Row {
        const char* kind;
        int bits;                // chosen
        double factor;           // on the values after the mirror
        const char* form;        // BITPIX, BSCALE, BZERO written; null: asked
        const char* loss;        // named by the option set and the given type
        const char* dialogLoss;  // named by the dialog's save
    };
    const Row rows[] = {
        {"fits16scaled", 8, 1.0, nullptr, "8 ビット整数に収まらない値", kNarrower},
        {"fits16scaled", 16, 1.0, "16 0.1 0", nullptr, nullptr},
        {"fits16scaled", 32, 1.0, "32 0.1 0", nullptr, nullptr},
        {"fits16scaled", 32, 1.5, nullptr, "32 ビット整数に収まらない値", "32 ビット整数に収まらない値"},
        {"fits16half", 8, 1.0, nullptr, "8 ビット整数に収まらない値", kNarrower},
        {"fits16half", 16, 1.0, "16 0.5 100", nullptr, nullptr},
        {"fits16half", 32, 1.0, "32 0.5 100", nullptr, nullptr},
        {"fits16half", 32, 1.5, nullptr, "32 ビット整数に収まらない値", "32 ビット整数に収まらない値"},
        {"fits8offset", 16, 1.0, "16 0.5 -60.25", nullptr, nullptr},
        {"fits8offset", 32, 1.0, "32 0.5 -60.25", nullptr, nullptr},
        {"fits8signed", 8, 1.0, "8 1 -128", nullptr, nullptr},
        {"fits8signed", 16, 1.0, "16 1 0", nullptr, nullptr},
        {"fits8signed", 32, 1.0, "32 1 0", nullptr, nullptr},
        {"fits8signed", 16, 1.5, nullptr, "16 ビット整数に収まらない値", "16 ビット整数に収まらない値"},
        {"fits16unsigned", 32, 1.0, "32 1 0", nullptr, nullptr},
        {"fits16unsigned", 8, 1.0, nullptr, "8 ビット整数に収まらない値",
         "16 ビット整数のデータ (8 ビット整数で保存されます)"},
    };
    enum class Route { kDialog, kOptionSet, kGivenType };
    const std::pair<Route, const char*> routes[] = {
        {Route::kDialog, "dialog"}, {Route::kOptionSet, "option set"}, {Route::kGivenType, "given type"}};
    ImageDataType chosen = DataTypeNone;
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [&](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = chosen;
        return 1;
    };
    ui.askChangeBits = [](int&, const std::vector<std::string>&) { return 1; };
    AnsweredBoxes boxes;
    for (const Row& row : rows) {
        const std::string original = Path(std::string(row.kind) + ".fits");
        MakeSaveBackFile(row.kind, original);
        chosen = static_cast<ImageDataType>(row.bits);
        for (const auto& [route, name] : routes) {
            SCOPED_TRACE(std::string(row.kind) + " at " + std::to_string(row.bits) + " times " +
                         std::to_string(row.factor) + " by " + name);
            ClearWriteSettings();
            lumivex::SetFileWriteUi(ui);
            const std::string path = Path("saved.fits");
            fs::copy_file(original, path, fs::copy_options::overwrite_existing);
            auto image = OpenLikeADocument(manager_, path);
            MirrorSamples(*image);
            if (row.factor != 1.0) Times(*image, row.factor);
            const auto save = [&, route = route] {
                if (route == Route::kDialog) return CZylImageIO::WriteImageFile(image.get(), path, 1);
                if (route == Route::kGivenType) return CZylImageIO::WriteImageFileBpp(image.get(), path, chosen);
                CWriteParam p;
                p.m_bShowDialog = 0;
                p.m_nFitsBitsPixel = chosen;
                return CZylImageIO::WriteImageFile(image.get(), path, &p);
            };
            boxes.asked.clear();
            boxes.answer = lumivex::IDNO;
            if (row.form) {
                EXPECT_EQ(save(), 1);
                EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                std::vector<std::string> args{Script("save_back_files.py"), "form", path, original + ".held.npy"};
                std::istringstream form(row.form);
                for (std::string card; form >> card;) args.push_back(card);
                const auto r = RunPython(args);
                EXPECT_EQ(r.exit_code, 0) << r.out;
                continue;
            }
            const std::string before = Slurp(path);
            EXPECT_EQ(save(), 0);
            EXPECT_EQ(Slurp(path), before) << "No keeps the file byte for byte";
            EXPECT_EQ(boxes.asked.size(), 1u);
            if (boxes.asked.empty()) continue;
            const auto& [text, type] = boxes.asked.front();
            const std::string loss = route == Route::kDialog ? row.dialogLoss : row.loss;
            EXPECT_NE(text.find(path), std::string::npos) << text;
            EXPECT_NE(text.find("・" + loss), std::string::npos) << text;
            EXPECT_EQ(type & 0xFu, lumivex::MB_YESNO);
            EXPECT_EQ(type & 0xF00u, lumivex::MB_DEFBUTTON2) << "No is the default";
            boxes.answer = lumivex::IDYES;
            EXPECT_EQ(save(), 1);
            ExpectFitsVerifies(path);
        }
        if (row.factor != 1.0) continue;
        // Without the options, the file's own form and values.
        SCOPED_TRACE(std::string(row.kind) + " without the options, " + std::to_string(row.bits) + " remembered");
        ClearWriteSettings();
        SetInt("SaveFitsBitsPixel", row.bits);
        const std::string path = Path("plain.fits");
        fs::copy_file(original, path, fs::copy_options::overwrite_existing);
        auto image = OpenLikeADocument(manager_, path);
        MirrorSamples(*image);
        boxes.asked.clear();
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), path), std::vector<std::string>{});
        EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), path, 0), 1);
        EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
        const auto r = RunPython({Script("save_back_files.py"), "equal", path, original + ".npy"});
        EXPECT_EQ(r.exit_code, 0) << r.out;
    }
}

// A 32-bit real FITS file with a BZERO, and one with a BSCALE too, opened
// as floats and as doubles, and a plain one opened as doubles, its values
// times 0.001 (where no stored float gives them back under the file's
// scale), saved back onto itself as -32
// by the save without options, the options' dialog, the option set and the
// save of a given type. Each asks first naming what changes (the scale
// folded into the values, or the double type that holds them), No the
// default: No keeps the file byte for byte; Yes writes the values exactly
// in the real type that holds them, and fitsverify finds nothing. The
// script's check names the same loss.
TEST_F(WriteFront, AFitsSaveBackOffARealFilesScaleAsksFirst) {
    constexpr const char* kFolded = "BSCALE と BZERO (値に含めて保存されます)";
    constexpr const char* kWider = "32 ビット浮動小数点のデータ (64 ビット浮動小数点で保存されます)";
    struct Row {
        const char* kind;
        ImageDataType opened;
        const char* loss;
        int bitpix;  // written after Yes
    };
    const Row rows[] = {
        {"fitsreal32", DataTypeReal64, kWider, -64},       {"fitsreal32offset", DataTypeReal32, kFolded, -32},
        {"fitsreal32offset", DataTypeReal64, kWider, -64}, {"fitsreal32half", DataTypeReal32, kFolded, -32},
        {"fitsreal32half", DataTypeReal64, kWider, -64},
    };
    enum class Route { kPlain, kDialog, kOptionSet, kGivenType };
    const std::pair<Route, const char*> routes[] = {{Route::kPlain, "plain"},
                                                    {Route::kDialog, "dialog"},
                                                    {Route::kOptionSet, "option set"},
                                                    {Route::kGivenType, "given type"}};
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = DataTypeReal32;
        return 1;
    };
    AnsweredBoxes boxes;
    for (const Row& row : rows) {
        const std::string original = Path(std::string(row.kind) + ".fits");
        MakeSaveBackFile(row.kind, original);
        for (const auto& [route, name] : routes) {
            SCOPED_TRACE(std::string(row.kind) + (row.opened == DataTypeReal32 ? " as floats" : " as doubles") +
                         " by " + name);
            ClearWriteSettings();
            lumivex::SetFileWriteUi(ui);
            const std::string path = Path("saved.fits");
            fs::copy_file(original, path, fs::copy_options::overwrite_existing);
            auto image = OpenLikeADocument(manager_, path, row.opened);
            ASSERT_EQ(image->GetBitsPixel(), row.opened);
            MirrorSamples(*image);
            Times(*image, 0.001);
            const auto save = [&, route = route] {
                if (route == Route::kPlain) return CZylImageIO::WriteImageFile(image.get(), path, 0);
                if (route == Route::kDialog) return CZylImageIO::WriteImageFile(image.get(), path, 1);
                if (route == Route::kGivenType)
                    return CZylImageIO::WriteImageFileBpp(image.get(), path, DataTypeReal32);
                CWriteParam p;
                p.m_bShowDialog = 0;
                p.m_nFitsBitsPixel = DataTypeReal32;
                return CZylImageIO::WriteImageFile(image.get(), path, &p);
            };
            if (route == Route::kPlain) {
                EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), path), std::vector<std::string>{row.loss});
            }
            const std::string before = Slurp(path);
            boxes.asked.clear();
            boxes.answer = lumivex::IDNO;
            EXPECT_EQ(save(), 0);
            EXPECT_EQ(Slurp(path), before) << "No keeps the file byte for byte";
            ASSERT_EQ(boxes.asked.size(), 1u);
            const auto& [text, type] = boxes.asked.front();
            EXPECT_NE(text.find(path), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("・") + row.loss), std::string::npos) << text;
            EXPECT_EQ(type & 0xFu, lumivex::MB_YESNO);
            EXPECT_EQ(type & 0xF00u, lumivex::MB_DEFBUTTON2) << "No is the default";
            boxes.answer = lumivex::IDYES;
            ASSERT_EQ(save(), 1);
            std::vector<std::string> args{Script("save_back_files.py"), "times", path,
                                          original + ".held.npy",       "0.001", std::to_string(row.bitpix)};
            if (row.opened == DataTypeReal64) args.emplace_back("double");
            const auto r = RunPython(args);
            EXPECT_EQ(r.exit_code, 0) << r.out;
        }
    }
}

// A 32-bit real FITS file, plain and with a BSCALE and BZERO, opened as a
// document and made 16 or 32-bit, signed and unsigned, by each match that
// spreads the data over the whole type, then saved onto its own file and
// to a new one by every route of the front: the save without the options
// (the script's save too), with a remembered -32, the options' dialog
// taking the type it offers (the option set's dialog too), the option set
// and the save of a given type, each of -32 (the image's own type kept) and
// of the image's type (the dialogs offer -32 over the own file, the image's
// type for a new one). Each writes, and astropy reads back the values the
// image holds in the image's BITPIX, fitsverify finding nothing
// (held_values.py). Nothing is asked: a route that names a type other than
// the own file's BITPIX writes the image's own samples in it, which moves
// no value. An unsigned image's upper half is what a file of its samples as
// they are brings back 65536 (2^32) steps lower.
TEST_F(WriteFront, AnIntegerImageKeepsItsValuesThroughEverySave) {
    struct Route {
        const char* name;
        ImageDataType target;  // of the route; DataTypeNone: the image's own
        std::function<int(CZylImage*, const std::string&, ImageDataType)> save;
    };
    const auto optionSet = [](int dialog) {
        return [dialog](CZylImage* image, const std::string& path, ImageDataType type) {
            CWriteParam p;
            p.m_bShowDialog = dialog;
            p.m_nFitsBitsPixel = type;
            return CZylImageIO::WriteImageFile(image, path, &p);
        };
    };
    const auto plain = [](CZylImage* image, const std::string& path, ImageDataType) {
        return CZylImageIO::WriteImageFile(image, path, 0);
    };
    const auto remembered = [](CZylImage* image, const std::string& path, ImageDataType type) {
        SetInt("SaveFitsBitsPixel", type);
        return CZylImageIO::WriteImageFile(image, path, 0);
    };
    const auto dialog = [](CZylImage* image, const std::string& path, ImageDataType) {
        return CZylImageIO::WriteImageFile(image, path, 1);
    };
    const auto givenType = [](CZylImage* image, const std::string& path, ImageDataType type) {
        return CZylImageIO::WriteImageFileBpp(image, path, type);
    };
    const Route routes[] = {
        {"plain", DataTypeNone, plain},
        {"plain-32-remembered", DataTypeReal32, remembered},
        {"dialog", DataTypeNone, dialog},
        {"option-set-dialog", DataTypeNone, optionSet(1)},
        {"option-set-32", DataTypeReal32, optionSet(0)},
        {"option-set-own-type", DataTypeNone, optionSet(0)},
        {"given-type-32", DataTypeReal32, givenType},
        {"given-type-own-type", DataTypeNone, givenType},
    };
    const std::pair<Level, const char*> matches[] = {
        {Level::MinMax, "MinMax"}, {Level::Cooked, "Cooked"}, {Level::CookedGmm, "CookedGmm"}};
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice&) { return 1; };
    ui.askChangeBits = [](int&, const std::vector<std::string>&) { return 1; };
    AnsweredBoxes boxes;
    boxes.answer = lumivex::IDYES;
    std::vector<std::string> args{Script("held_values.py")};
    for (const char* kind : {"fitsreal32", "fitsreal32half"}) {
        const std::string original = Path(std::string(kind) + ".fits");
        MakeSaveBackFile(kind, original);
        for (const ImageDataType type : {DataTypeInt16, DataTypeInt32})
            for (const bool sign : {true, false})
                for (const auto& [match, matchName] : matches)
                    for (const Route& route : routes)
                        for (const bool own : {true, false}) {
                            const std::string name = std::string(kind) + "-" + std::to_string(type) +
                                                     (sign ? "-signed-" : "-unsigned-") + matchName + "-" + route.name +
                                                     (own ? "-own" : "-new");
                            SCOPED_TRACE(name);
                            ClearWriteSettings();
                            lumivex::SetFileWriteUi(ui);
                            const std::string opened = Path(name + ".fits");
                            fs::copy_file(original, opened, fs::copy_options::overwrite_existing);
                            const std::string path = own ? opened : Path(name + ".new.fits");
                            auto image = OpenLikeADocument(manager_, opened);
                            ASSERT_TRUE(image->ChangeBits(type, sign, match));
                            const std::vector<double> held = HeldValues(*image);
                            if (!sign) {
                                const double half = type == DataTypeInt16 ? 32768.0 : 2147483648.0;
                                const double top =
                                    (std::get<1>(image->GetMinMax(0)) - image->GetBzero()) / image->GetBscale();
                                ASSERT_GE(top, half) << "no sample in the upper half";
                            }
                            boxes.asked.clear();
                            const ImageDataType target = route.target == DataTypeNone ? type : route.target;
                            ASSERT_EQ(route.save(image.get(), path, target), 1);
                            EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                            WriteHeld(path, type, held);
                            args.push_back(path);
                        }
    }
    const auto r = RunPython(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// Images a document holds (a sum of frames in whole numbers beyond 16 bits
// and real values in quarters, both -32 files; 16-bit files with a BSCALE
// of 0.1, with a BSCALE and a BZERO and unsigned; the 32 and 16-bit images
// the raw and the spreading conversions make of 16 and 8-bit files), each
// mirrored, saved to a new file in 8, 16 and 32 bits and in the type the
// image was read from (SaveRegFileFormat off), by the save without the
// options (the type remembered), the save of a given type and the options'
// dialog (the type taken). Each writes the first stored form of the type
// that holds every value (the scale of the file the image came from, the
// image's own, the type plain, its form of the other sign) unasked. Where
// none does, an integer type drops the fractions of real values unasked;
// values beyond its range are asked about first, naming them: without the
// options No the default and No writing nothing, Yes clipping them; with
// the options by the conversion question, whose truncation clips them. A
// clipped whole number within the range keeps its value. A stored Auto over
// values the type does not hold converts by the display window instead,
// asked about alike: Yes writes each value as the window shows it, those
// beyond it at its ends. astropy and fitsverify read every file
// (held_values.py).
TEST_F(WriteFront, ASaveToANewFileKeepsEveryValueItsTypeHolds) {
    enum class Held { kExact, kRounded, kClipped, kWindowed };
    struct Source {
        const char* kind;
        ImageDataType made;  // DataTypeNone: the document's float image
        Level match;
        Held by8, by16, by32, bySource;
        // The stored level expansion (-1 none); Auto comes with a display
        // window narrower than every type, so that it settles on the raw
        // conversion where the type holds the values, and else on the
        // cooked one, which puts those beyond the window at its ends.
        int expansion = -1;
    };
    constexpr Held E = Held::kExact, R = Held::kRounded, C = Held::kClipped, W = Held::kWindowed;
    const Source sources[] = {
        {"sum", DataTypeNone, Level::Raw, C, C, E, E},
        {"fitsreal32", DataTypeNone, Level::Raw, C, R, R, E},
        {"fits16scaled", DataTypeNone, Level::Raw, C, E, E, E},
        {"fits16offset", DataTypeNone, Level::Raw, C, E, E, E},
        {"fits16unsigned", DataTypeNone, Level::Raw, C, E, E, E},
        {"fits16unsigned", DataTypeInt32, Level::Raw, C, E, E, E},
        {"fits16unsigned", DataTypeInt32, Level::Cooked, C, E, E, E},
        {"fits8", DataTypeInt16, Level::Raw, E, E, E, E},
        {"fits8", DataTypeInt16, Level::Cooked, E, E, E, E},
        {"sum", DataTypeNone, Level::Raw, W, W, E, E, 1},
        {"fits16scaled", DataTypeNone, Level::Raw, W, E, E, E, 1},
        {"fits16unsigned", DataTypeInt32, Level::Raw, W, E, E, E, 1},
    };
    enum class Route { kPlain, kGivenType, kDialog };
    const std::pair<Route, const char*> routes[] = {
        {Route::kPlain, "plain"}, {Route::kGivenType, "given"}, {Route::kDialog, "dialog"}};
    ImageDataType offered = DataTypeNone;
    int conversionAsked = 0;
    const lumivex::FileWriteUi ui = AnsweringSaveUi(offered, conversionAsked, 0);  // truncation
    AnsweredBoxes boxes;
    std::vector<std::string> args{Script("held_values.py")};
    int n = 0;
    for (const Source& source : sources) {
        const std::string original = Path(std::string(source.kind) + ".fits");
        MakeSaveBackFile(source.kind, original);
        const std::pair<int, Held> columns[] = {
            {8, source.by8}, {16, source.by16}, {32, source.by32}, {0, source.bySource}};
        for (const auto& [bits, held] : columns)
            for (const auto& [route, routeName] : routes) {
                // With a stored expansion the dialog's route asks no
                // conversion question; the routes without a dialog are the
                // ones whose question Auto must not pass by.
                if (source.expansion >= 0 && route == Route::kDialog) continue;
                const std::string name = std::to_string(n++) + "-" + source.kind + "-" +
                                         std::to_string(static_cast<int>(source.made)) + "-" +
                                         std::to_string(static_cast<int>(source.match)) + "-" +
                                         (source.expansion >= 0 ? "x" + std::to_string(source.expansion) + "-" : "") +
                                         (bits ? std::to_string(bits) : std::string("source")) + "-" + routeName;
                SCOPED_TRACE(name);
                ClearWriteSettings();
                lumivex::SetFileWriteUi(ui);
                const std::string opened = Path(name + ".fits");
                fs::copy_file(original, opened, fs::copy_options::overwrite_existing);
                auto image = OpenLikeADocument(manager_, opened);
                Mirror(*image);
                if (source.made != DataTypeNone) ASSERT_TRUE(image->ChangeBits(source.made, true, source.match));
                if (source.expansion >= 0) {
                    SetInt("SaveFitsLevelExpansion", source.expansion);
                    for (int p = 0; p < image->GetPlanes(); ++p) {
                        const double low = image->GetPixelGrayRaw(0, 0, p);
                        ASSERT_TRUE(image->SetLevel(p, low, low + 100.0, 1.0));
                    }
                }
                const ImageDataType type =
                    bits ? static_cast<ImageDataType>(bits) : lumivex::DataTypeOfSourceType(image->GetSourceType());
                if (bits) {
                    SetInt("SaveFitsBitsPixel", bits);
                } else {
                    SetFlag("SaveRegFileFormat", 0);
                }
                SetInt("ChangeBitsMode", 0);
                offered = type;
                const std::vector<double> values = HeldValues(*image);
                const std::string path = Path(name + ".new.fits");
                const auto save = [&, route = route] {
                    if (route == Route::kPlain) return CZylImageIO::WriteImageFile(image.get(), path, 0);
                    if (route == Route::kGivenType) return CZylImageIO::WriteImageFileBpp(image.get(), path, type);
                    return CZylImageIO::WriteImageFile(image.get(), path, 1);
                };
                // Values the type does not hold, clipped or shown by the window.
                const bool lost = held == Held::kClipped || held == Held::kWindowed;
                if (route == Route::kPlain)
                    EXPECT_EQ(CZylImageIO::GetPlainSaveNewFileLosses(image.get(), path).size(), lost ? 1u : 0u);
                boxes.asked.clear();
                conversionAsked = 0;
                if (lost && route != Route::kDialog) {
                    const std::string loss =
                        "・" + std::to_string(static_cast<int>(type)) + " ビット整数に収まらない値";
                    boxes.answer = lumivex::IDNO;
                    EXPECT_EQ(save(), 0);
                    EXPECT_FALSE(fs::exists(path)) << "No writes nothing";
                    ASSERT_EQ(boxes.asked.size(), 1u);
                    EXPECT_NE(boxes.asked[0].first.find(path), std::string::npos) << boxes.asked[0].first;
                    EXPECT_NE(boxes.asked[0].first.find(loss), std::string::npos) << boxes.asked[0].first;
                    EXPECT_EQ(boxes.asked[0].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
                    boxes.asked.clear();
                    boxes.answer = lumivex::IDYES;
                    ASSERT_EQ(save(), 1);
                    EXPECT_EQ(boxes.asked.size(), 1u);
                } else {
                    boxes.answer = lumivex::IDNO;
                    ASSERT_EQ(save(), 1);
                    EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                }
                EXPECT_EQ(conversionAsked, held == Held::kClipped && route == Route::kDialog ? 1 : 0);
                if (held == Held::kWindowed) {
                    WriteHeld(path, static_cast<int>(type), values, "windowed",
                              {image->GetLevelMin(0), image->GetLevelMax(0)});
                } else {
                    WriteHeld(path, static_cast<int>(type), values,
                              held == Held::kExact     ? "exact"
                              : held == Held::kRounded ? "rounded"
                                                       : "clipped");
                }
                args.push_back(path);
            }
    }
    const auto r = RunPython(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// An 8 or 16-bit image the raw conversion and the spreading one made of a
// -32, an unsigned 16-bit or an unsigned 32-bit FITS file (its samples
// moved by a BZERO, or spread under a BSCALE), saved onto its own file in
// its own width by the save of a given type and by an option set: its
// samples go as they are, with the image's own scale, which holds every
// value, so nothing is asked, and astropy and fitsverify read the values
// the image held (held_values.py).
TEST_F(WriteFront, AnIntegerImageSavedInItsOwnWidthOverItsFileIsNotAskedAboutValuesItHolds) {
    AnsweredBoxes boxes;
    std::vector<std::string> args{Script("held_values.py")};
    int n = 0;
    for (const char* kind : {"float", "fits16unsigned", "fits32unsigned"})
        for (const ImageDataType type : {DataTypeInt8, DataTypeInt16})
            for (const Level match : {Level::Raw, Level::MinMax})
                for (const bool optionSet : {false, true}) {
                    const std::string name =
                        std::to_string(n++) + "-" + kind + "-" + std::to_string(static_cast<int>(type)) + "-" +
                        std::to_string(static_cast<int>(match)) + (optionSet ? "-option-set" : "-given");
                    SCOPED_TRACE(name);
                    ClearWriteSettings();
                    const std::string path = Path(name + ".fits");
                    MakeSaveBackFile(kind, path);
                    auto image = OpenLikeADocument(manager_, path);
                    Mirror(*image);
                    ASSERT_TRUE(image->ChangeBits(type, true, match));
                    const std::vector<double> values = HeldValues(*image);
                    boxes.asked.clear();
                    if (optionSet) {
                        CWriteParam p;
                        p.m_bShowDialog = 0;
                        p.m_nFitsBitsPixel = type;
                        ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), path, &p), 1);
                    } else {
                        ASSERT_EQ(CZylImageIO::WriteImageFileBpp(image.get(), path, type), 1);
                    }
                    EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                    WriteHeld(path, static_cast<int>(type), values);
                    args.push_back(path);
                }
    const auto r = RunPython(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// Values the read rounded to float (32-bit integers beyond its 24 bits,
// 64-bit reals it does not hold, and values of any BITPIX whose BSCALE and
// BZERO put them where float's steps are coarser than the file's) are named
// by every save back over their file, with the options, without them and
// by an option set, No the default and No keeping the file byte for byte;
// the script's check names the same loss, and Yes writes. Files whose every
// value float holds (an undefined pixel too, an offset float takes) come
// back exactly, asked nothing; a save to a new name asks nothing. Read as
// doubles, nothing is rounded: the same files come back exactly, unasked.
TEST_F(WriteFront, ASaveBackOverValuesTheReadRoundedAsksFirst) {
    constexpr const char* kIntegers = "読み込み時に丸められた値 (32 ビット整数)";
    constexpr const char* kReals = "読み込み時に丸められた値 (64 ビット浮動小数点)";
    constexpr const char* kBytes = "読み込み時に丸められた値 (8 ビット整数)";
    constexpr const char* kShorts = "読み込み時に丸められた値 (16 ビット整数)";
    constexpr const char* kFloats = "読み込み時に丸められた値 (32 ビット浮動小数点)";
    struct Row {
        const char* kind;
        const char* name;
        const char* loss;  // null: every value read exactly
    };
    const Row rows[] = {
        {"wide32", "w.tif", kIntegers},
        {"wideu32", "u.tif", kIntegers},
        {"third", "t.tif", kReals},
        {"wide32", "w.fits", kIntegers},
        {"wideu32", "u.fits", kIntegers},
        {"third", "t.fits", kReals},
        {"fits8far", "f8.fits", kBytes},
        {"fits16far", "f16.fits", kShorts},
        {"fits16thirty", "h16.fits", kShorts},
        {"fits16fine", "e16.fits", kShorts},
        {"fits16milli", "m16.fits", kShorts},
        {"fits32thirty", "h32.fits", kIntegers},
        {"fitsreal32far", "r32.fits", kFloats},
        {"signed32", "s.tif", nullptr},
        {"grey32", "g.tif", nullptr},
        {"doublenan", "d.tif", nullptr},
        {"signed32", "s.fits", nullptr},
        {"doublenan", "d.fits", nullptr},
        {"fits8near", "n8.fits", nullptr},
        {"fits16near", "n16.fits", nullptr},
        {"fitsreal32near", "nr32.fits", nullptr},
    };
    lumivex::FileWriteUi ui;
    ui.askSaveTiff = [](lumivex::SaveTiffChoice&) { return 1; };  // as offered
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice&) { return 1; };
    ui.askChangeBits = [](int& choice, const std::vector<std::string>&) {
        choice = 1;
        return 1;
    };
    // Yes to every other question (the options' narrower depth), so that
    // this one is reached; `answer` to the one naming the rounded values.
    std::vector<std::pair<std::string, unsigned>> asked;
    int answer = lumivex::IDNO;
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        asked.emplace_back(text, type);
        return text.find("読み込み時に丸められた値") == std::string::npos ? lumivex::IDYES : answer;
    };
    auto namedIn = [&asked](const std::string& loss, const std::string& path) {
        for (const auto& [text, type] : asked)
            if (text.find(loss) != std::string::npos && text.find(path) != std::string::npos)
                return (type & 0xF0Fu) == unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2);
        return false;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearWriteSettings();
        lumivex::SetFileWriteUi(ui);
        lumivex::SetFileIoUi(boxes);
        const std::string own = Path(row.name);
        MakeSaveBackFile(row.kind, own);
        // A real FITS file's BZERO is folded into the values a save writes:
        // they come back, not its cards.
        const bool realOffset = std::string_view(row.kind).substr(0, 8) == "fitsreal";
        auto image = OpenLikeADocument(manager_, own);
        Mirror(*image);
        asked.clear();
        answer = lumivex::IDNO;
        if (!row.loss) {
            EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{});
            ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), own, 0), 1);
            EXPECT_TRUE(asked.empty()) << asked.front().first;
            const auto r =
                RunPython({Script("save_back_files.py"), "equal", own, own + (realOffset ? ".held.npy" : ".npy")});
            EXPECT_EQ(r.exit_code, 0) << r.out;
            continue;
        }
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{row.loss});
        const std::string before = Slurp(own);
        for (const char* route : {"dialog", "plain", "option set"}) {
            asked.clear();
            CWriteParam p;
            p.m_bShowDialog = 0;
            p.m_nTiffBitsPixel = 16;
            const int written = std::string(route) == "option set"
                                    ? CZylImageIO::WriteImageFile(image.get(), own, &p)
                                    : CZylImageIO::WriteImageFile(image.get(), own, std::string(route) == "dialog");
            EXPECT_EQ(written, 0) << route;
            EXPECT_TRUE(namedIn(row.loss, own)) << route;
            EXPECT_EQ(Slurp(own), before) << "No keeps the file byte for byte, " << route;
        }
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), Path(std::string("new-") + row.name)),
                  std::vector<std::string>{});
        // Yes writes; the file then holds the image's values.
        answer = lumivex::IDYES;
        ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), own, 0), 1);
        EXPECT_TRUE(namedIn(row.loss, own));
        EXPECT_NE(Slurp(own), before);
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{});
        if (fs::path(own).extension() == ".fits") ExpectFitsVerifies(own);

        // (An unsigned FITS file's own form is another matter, and so is a
        // real one's offset.)
        if (std::string(row.kind) == "wideu32" && fs::path(own).extension() == ".fits") continue;
        if (realOffset) continue;
        MakeSaveBackFile(row.kind, own);
        auto exact = OpenLikeADocument(manager_, own, DataTypeReal64);
        MirrorSamples(*exact);
        asked.clear();
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(exact.get(), own), std::vector<std::string>{});
        ASSERT_EQ(CZylImageIO::WriteImageFile(exact.get(), own, 0), 1);
        EXPECT_TRUE(asked.empty()) << asked.front().first;
        const auto r = RunPython({Script("save_back_files.py"), "equal", own, own + ".npy"});
        EXPECT_EQ(r.exit_code, 0) << "read as doubles: " << r.out;
    }
}

// The save-back routes over a FITS file: the save without the options,
// the options' dialog (as offered), an option set and the save of a given
// type (both the file's own BITPIX).
enum class FitsRoute { kPlain, kDialog, kOptionSet, kGivenType };
constexpr std::pair<FitsRoute, const char*> kFitsRoutes[] = {{FitsRoute::kPlain, "plain"},
                                                             {FitsRoute::kDialog, "dialog"},
                                                             {FitsRoute::kOptionSet, "option set"},
                                                             {FitsRoute::kGivenType, "given type"}};

int SaveBy(FitsRoute route, CZylImage* image, const std::string& path, ImageDataType type) {
    switch (route) {
        case FitsRoute::kPlain: return CZylImageIO::WriteImageFile(image, path, 0);
        case FitsRoute::kDialog: return CZylImageIO::WriteImageFile(image, path, 1);
        case FitsRoute::kGivenType: return CZylImageIO::WriteImageFileBpp(image, path, type);
        case FitsRoute::kOptionSet: break;
    }
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_nFitsBitsPixel = type;
    return CZylImageIO::WriteImageFile(image, path, &p);
}

// Integer FITS files with undefined pixels marked by BLANK (8, 16 and 32
// bits; plain, scaled by BSCALE 0.1, unsigned by BZERO), whose every value
// lies on the file's grid where a float holds it, opened as a document
// (the undefined pixels NaN), mirrored and saved back by every route: asked
// nothing, and each file holds the mirror of its stored values under its
// own BITPIX, BSCALE, BZERO and BLANK (astropy), fitsverify finding
// nothing; the script's check names no loss. A 32-bit file whose values a
// float does not hold names them as the file's 32-bit integers, No keeping
// it byte for byte; read as doubles it comes back exactly, unasked.
TEST_F(WriteFront, AFitsFileWithUndefinedPixelsComesBackExactlyUnasked) {
    struct Row {
        const char* kind;
        ImageDataType bitpix;
        ImageDataType opened;
        const char* loss;  // null: saved back exactly
    };
    constexpr const char* kIntegers = "読み込み時に丸められた値 (32 ビット整数)";
    const Row rows[] = {
        {"fits8blank", DataTypeInt8, DataTypeReal32, nullptr},
        {"fits8blankscaled", DataTypeInt8, DataTypeReal32, nullptr},
        {"fits16blank", DataTypeInt16, DataTypeReal32, nullptr},
        {"fits16blankscaled", DataTypeInt16, DataTypeReal32, nullptr},
        {"fits16blankunsigned", DataTypeInt16, DataTypeReal32, nullptr},
        {"fits32blank", DataTypeInt32, DataTypeReal32, nullptr},
        {"fits32blankscaled", DataTypeInt32, DataTypeReal32, nullptr},
        {"fits32blankunsigned", DataTypeInt32, DataTypeReal32, nullptr},
        {"fits32blankwide", DataTypeInt32, DataTypeReal32, kIntegers},
        {"fits32blankwide", DataTypeInt32, DataTypeReal64, nullptr},
        {"fits16blankscaled", DataTypeInt16, DataTypeReal64, nullptr},
    };
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice&) { return 1; };  // as offered
    AnsweredBoxes boxes;
    for (const Row& row : rows) {
        for (const auto& [route, name] : kFitsRoutes) {
            SCOPED_TRACE(std::string(row.kind) + (row.opened == DataTypeReal32 ? " as floats" : " as doubles") +
                         " by " + name);
            ClearWriteSettings();
            lumivex::SetFileWriteUi(ui);
            const std::string own = Path(std::string(row.kind) + ".fits");
            MakeSaveBackFile(row.kind, own);
            auto image = OpenLikeADocument(manager_, own, row.opened);
            ASSERT_EQ(image->GetBitsPixel(), row.opened);
            MirrorSamples(*image);
            boxes.asked.clear();
            boxes.answer = lumivex::IDNO;
            if (row.loss) {
                EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{row.loss});
                const std::string before = Slurp(own);
                EXPECT_EQ(SaveBy(route, image.get(), own, row.bitpix), 0);
                EXPECT_TRUE(Slurp(own) == before) << "No keeps the file byte for byte";
                ASSERT_EQ(boxes.asked.size(), 1u);
                EXPECT_NE(boxes.asked.front().first.find(own), std::string::npos) << boxes.asked.front().first;
                EXPECT_NE(boxes.asked.front().first.find(std::string("・") + row.loss), std::string::npos)
                    << boxes.asked.front().first;
                continue;
            }
            EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{});
            ASSERT_EQ(SaveBy(route, image.get(), own, row.bitpix), 1);
            EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
            const auto r = RunPython({Script("save_back_files.py"), "kept", own, own});
            EXPECT_EQ(r.exit_code, 0) << r.out;
        }
    }
}

// 16-bit FITS files whose BSCALE the reader takes as 0 (a card it cannot
// read as a number: a text, NAN, a logical; or 0 itself, with a BZERO a
// float holds or one it does not; an undefined pixel too) or whose BSCALE
// or BZERO lies beyond the real range: the image holds none of the stored
// values. Opened as a document, mirrored, and saved back by every route,
// each asks first naming the card, No the default: No keeps the file byte
// for byte, and the script's check names the same loss; a save to a new
// name asks nothing, and Yes writes a file fitsverify passes. A BZERO card
// that is no number leaves the stored values in the image (under a BZERO
// of 0): that file comes back with them, unasked.
TEST_F(WriteFront, ASaveBackOverStoredValuesAScaleCardLeftOutAsksFirst) {
    struct Row {
        const char* kind;
        const char* loss;  // null: the stored values come back unasked
    };
    const Row rows[] = {
        {"bscaleabc", "読み込み時に失われた格納値 (BSCALE = 'abc')"},
        {"bscalenan", "読み込み時に失われた格納値 (BSCALE = NAN)"},
        {"bscalelogical", "読み込み時に失われた格納値 (BSCALE = T)"},
        {"bscalezero", "読み込み時に失われた格納値 (BSCALE = 0.0)"},
        {"bscalezerofar", "読み込み時に失われた格納値 (BSCALE = 0.0)"},
        {"bscalezeronear", "読み込み時に失われた格納値 (BSCALE = 0)"},
        {"bscalehuge", "読み込み時に失われた格納値 (BSCALE = 1E400)"},
        {"bzerohuge", "読み込み時に失われた格納値 (BZERO = 1E400)"},
        {"bscaleabcblank", "読み込み時に失われた格納値 (BSCALE = 'abc')"},
        {"bzeroabc", nullptr},
    };
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice&) { return 1; };  // as offered
    AnsweredBoxes boxes;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        ClearWriteSettings();
        lumivex::SetFileWriteUi(ui);
        const std::string own = Path(std::string(row.kind) + ".fits");
        MakeSaveBackFile(row.kind, own);
        auto image = OpenLikeADocument(manager_, own);
        MirrorSamples(*image);
        boxes.asked.clear();
        boxes.answer = lumivex::IDNO;
        if (!row.loss) {
            EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{});
            ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), own, 0), 1);
            EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
            const auto r = RunPython({Script("save_back_files.py"), "kept", own, own, "0"});
            EXPECT_EQ(r.exit_code, 0) << r.out;
            continue;
        }
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{row.loss});
        const std::string before = Slurp(own);
        for (const auto& [route, name] : kFitsRoutes) {
            SCOPED_TRACE(name);
            boxes.asked.clear();
            EXPECT_EQ(SaveBy(route, image.get(), own, DataTypeInt16), 0);
            EXPECT_TRUE(Slurp(own) == before) << "No keeps the file byte for byte";
            ASSERT_EQ(boxes.asked.size(), 1u);
            const auto& [text, type] = boxes.asked.front();
            EXPECT_NE(text.find(own), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("・") + row.loss), std::string::npos) << text;
            EXPECT_EQ(type & 0xFu, lumivex::MB_YESNO);
            EXPECT_EQ(type & 0xF00u, lumivex::MB_DEFBUTTON2) << "No is the default";
        }
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), Path(std::string("new-") + row.kind + ".fits")),
                  std::vector<std::string>{});
        boxes.answer = lumivex::IDYES;
        ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), own, 0), 1);
        EXPECT_NE(Slurp(own), before);
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), std::vector<std::string>{});
        ExpectFitsVerifies(own);
    }
}

// A FITS file with extensions after its primary image (an image WEIGHT, an
// unnamed image, a table STARS), mirrored and saved back by the dialog's
// save, the save without the options and the option set: the primary holds
// the mirror and every extension is the original's, byte for byte
// (fits_extensions.py asks astropy and fitsverify), also where the file's
// primary had no EXTEND card. A save to another name writes the image
// alone. Where the extensions cannot be measured whole (the file cut short
// inside STARS), every route names them and asks, No the default: No keeps
// the file byte for byte, and so does the question a batch asked before its
// run.
TEST_F(WriteFront, ASaveBackKeepsTheFitsFilesExtensions) {
    struct Row {
        const char* kind;
        const char* route;
    };
    const Row rows[] = {{"whole", "dialog"},    {"whole", "plain"},    {"whole", "options"},
                        {"noextend", "dialog"}, {"noextend", "plain"}, {"noextend", "options"},
                        {"damaged", "dialog"},  {"damaged", "plain"},  {"damaged", "options"}};
    const std::string loss = "拡張 HDU (WEIGHT、HDU 2、STARS)";
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = DataTypeInt16;
        return 1;
    };
    AnsweredBoxes boxes;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " by " + row.route);
        ClearWriteSettings();
        lumivex::SetFileWriteUi(ui);
        const std::string own = Path(std::string(row.kind) + "-" + row.route + ".fits");
        const auto made = RunPython({Script("fits_extensions.py"), "make", row.kind, own});
        ASSERT_EQ(made.exit_code, 0) << made.out;
        auto image = OpenLikeADocument(manager_, own);
        Mirror(*image);
        const auto save = [&](const std::string& target) {
            if (std::string(row.route) == "dialog") return CZylImageIO::WriteImageFile(image.get(), target, 1);
            if (std::string(row.route) == "plain") return CZylImageIO::WriteImageFile(image.get(), target, 0);
            CWriteParam p;
            p.m_bShowDialog = 0;
            p.m_nFitsBitsPixel = DataTypeInt16;
            return CZylImageIO::WriteImageFile(image.get(), target, &p);
        };
        const bool damaged = std::string(row.kind) == "damaged";
        const auto expected = damaged ? std::vector<std::string>{loss} : std::vector<std::string>{};
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), expected);
        EXPECT_EQ(CZylImageIO::GetOverwriteLosses(own), expected);
        boxes.asked.clear();
        boxes.answer = lumivex::IDNO;
        if (!damaged) {
            ASSERT_EQ(save(own), 1);
            EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
            const auto r = RunPython({Script("fits_extensions.py"), "check", own});
            EXPECT_EQ(r.exit_code, 0) << r.out;
            if (std::string(row.kind) != "whole") continue;
            const std::string other = Path(std::string("new-") + row.route + ".fits");
            ASSERT_EQ(save(other), 1);
            ExpectFitsVerifies(other);
            const auto hdus =
                RunPython({"-c", "import sys; from astropy.io import fits; print(len(fits.open(sys.argv[1])))", other});
            EXPECT_EQ(hdus.out, "1\n");
            continue;
        }
        const std::string before = Slurp(own);
        EXPECT_EQ(save(own), 0);
        EXPECT_EQ(Slurp(own), before) << "No keeps the file byte for byte";
        ASSERT_EQ(boxes.asked.size(), 1u);
        const auto& [text, type] = boxes.asked.front();
        EXPECT_NE(text.find(own), std::string::npos) << text;
        EXPECT_NE(text.find("・" + loss), std::string::npos) << text;
        EXPECT_EQ(type & 0xFu, lumivex::MB_YESNO);
        EXPECT_EQ(type & 0xF00u, lumivex::MB_DEFBUTTON2) << "No is the default";
        if (std::string(row.route) != "dialog") {
            // A batch asked about its sources before its run.
            boxes.asked.clear();
            const CZylImageIO::AcceptedOverwriteLosses batch;
            ASSERT_EQ(save(own), 1);
            EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
        } else {
            boxes.answer = lumivex::IDYES;
            ASSERT_EQ(save(own), 1);
        }
        ExpectFitsVerifies(own);
    }
}

// The working folder for a scope, the one before restored at its end.
struct InFolder {
    explicit InFolder(const fs::path& folder) : before(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() {
        std::error_code ec;
        fs::current_path(before, ec);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    fs::path before;
};

// A file opened by a relative name is still the image's own file after the
// working folder changed, and a file of that name in the new folder is
// another file: the FITS file with extensions, mirrored and saved back by
// its absolute name, keeps them byte for byte in its own 16-bit type
// (fits_extensions.py asks astropy and fitsverify); the 32-bit file whose
// values the read rounded names the loss, and No keeps it byte for byte.
TEST_F(WriteFront, TheOwnFileIsTheOneOpenedWhateverTheWorkingFolder) {
    struct Row {
        const char* name;
        const char* script;
        const char* kind;
        const char* loss;  // null: saved back unasked
    };
    const Row rows[] = {
        {"reduced.fits", "fits_extensions.py", "whole", nullptr},
        {"wide.fits", "save_back_files.py", "fits32wide", "読み込み時に丸められた値 (32 ビット整数)"},
    };
    AnsweredBoxes boxes;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearWriteSettings();
        const fs::path opened = dir_ / "opened", other = dir_ / "other";
        fs::create_directories(opened);
        fs::create_directories(other);
        const std::string own = (opened / row.name).string(), decoy = (other / row.name).string();
        const auto made = RunPython({Script(row.script), "make", row.kind, own});
        ASSERT_EQ(made.exit_code, 0) << made.out;
        fs::copy_file(own, decoy, fs::copy_options::overwrite_existing);
        std::unique_ptr<CZylImage> image;
        {
            const InFolder in(opened);
            image = OpenLikeADocument(manager_, row.name);
        }
        Mirror(*image);
        const InFolder in(other);
        const auto expected = row.loss ? std::vector<std::string>{row.loss} : std::vector<std::string>{};
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), own), expected);
        EXPECT_EQ(CZylImageIO::GetPlainSaveLosses(image.get(), row.name), std::vector<std::string>{})
            << "the file of that name in the new working folder is another file";
        const std::string before = Slurp(own);
        boxes.asked.clear();
        boxes.answer = lumivex::IDNO;
        if (!row.loss) {
            ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), own, 0), 1);
            EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
            const auto r = RunPython({Script("fits_extensions.py"), "check", own});
            EXPECT_EQ(r.exit_code, 0) << r.out;
            continue;
        }
        EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), own, 0), 0);
        EXPECT_TRUE(Slurp(own) == before) << "No keeps the file byte for byte";
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_NE(boxes.asked.front().first.find(own), std::string::npos) << boxes.asked.front().first;
        EXPECT_NE(boxes.asked.front().first.find(std::string("・") + row.loss), std::string::npos)
            << boxes.asked.front().first;
    }
}

}  // namespace

namespace {

// --- Permissions of a save, every format ---

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The files of the folder other than `keep`: a save leaves no temporary.
std::vector<std::string> Others(const fs::path& dir, const fs::path& keep) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path() != keep) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

// FITS, TIFF, PNG and a registered writer: the saved file keeps the mode of
// the one it replaces, a new one gets the umask's default, and a target the
// user may not write is refused with the FITS save's code and message while
// the original stays; so is a replace the folder refuses at the rename, and
// both boxes name the cause. As root every file is writable, so those cases
// run in a child with another user's ids.
TEST_F(WriteFront, EverySaveKeepsTheReplacedModeAndRefusesAReadOnlyTarget) {
    struct Row {
        const char* name;
        ImageDataType type;  // the image's, so that no conversion runs
    };
    const Row rows[] = {
        {"f.fits", DataTypeReal32}, {"t.tif", DataTypeInt8}, {"p.png", DataTypeInt8}, {"j.jpg", DataTypeInt8}};
    CWriteParam p;
    p.m_bShowDialog = 0;
    p.m_bQuiet = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = std::make_unique<CZylImage>(manager_, row.type, 4, 3, 1, 1.0, 0.0, 1);
        const fs::path target = dir_ / row.name;
        for (const mode_t mode : {0600, 0640, 0604, 0660}) {
            WriteBytes(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
            ASSERT_EQ(CZylImageIO::WriteImageFile(image.get(), target.string(), &p), 1);
            EXPECT_NE(lumivex::test::ReadBytes(target), "old");
            EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
        }
        fs::remove(target);
        const mode_t previous = ::umask(027);
        const int saved = CZylImageIO::WriteImageFile(image.get(), target.string(), &p);
        ::umask(previous);
        ASSERT_EQ(saved, 1);
        EXPECT_EQ(ModeOf(target), 0640u);
        EXPECT_EQ(Others(dir_, target), std::vector<std::string>{}) << "no temporary is left";
        fs::remove(target);

        // Read-only, in a folder the user may write.
        lumivex::test::SharedFolder shared;
        ASSERT_FALSE(shared.path.empty());
        const fs::path locked = shared.path / row.name;
        WriteBytes(locked, "old");
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        // The box names the file, why, then the FITS save's line for a file
        // that cannot be made.
        const auto refuse = [&] {
            ui_.messages.clear();
            const int r = CZylImageIO::WriteImageFile(image.get(), locked.string(), &p);
            const std::string expected =
                locked.string() + "\n(書き込みの権限がありません)\n\n" + "ファイルを作成できません。";
            if (r == 0 && ui_.messages.size() == 1 && ui_.messages[0].text == expected) return true;
            for (const auto& m : ui_.messages) std::fprintf(stderr, "the box said: %s\n", m.text.c_str());
            return false;
        };
        if (::geteuid() == 0) {
            const auto outcome = lumivex::test::RunInChild([&] {
                if (!lumivex::test::BecomeOtherUser()) {
                    std::fprintf(stderr, "no other user\n");
                    return 2;
                }
                if (refuse()) return 0;
                std::fprintf(stderr, "not refused with code 2 and its message\n");
                return 1;
            });
            EXPECT_EQ(outcome, lumivex::test::ChildOutcome::Passed);
        } else {
            EXPECT_TRUE(refuse());
        }
        EXPECT_EQ(lumivex::test::ReadBytes(locked), "old");
        EXPECT_EQ(ModeOf(locked), 0444u);
        EXPECT_EQ(Others(shared.path, locked), std::vector<std::string>{});

        // Another user's file that everyone may write, in a folder where only
        // a file's owner may replace it (a shared folder's sticky bit): the
        // file is written whole beside it, then the rename is refused. The box
        // names the file and why, with the line of a failed write.
        if (::geteuid() != 0) continue;  // no other user's file to make
        lumivex::test::SharedFolder sticky;
        ASSERT_FALSE(sticky.path.empty());
        ASSERT_EQ(::chmod(sticky.path.c_str(), 01777), 0);
        const fs::path others = sticky.path / row.name;
        WriteBytes(others, "old");
        ASSERT_EQ(::chmod(others.c_str(), 0666), 0);
        const auto outcome = lumivex::test::RunInChild([&] {
            if (!lumivex::test::BecomeOtherUser()) return lumivex::test::kConditionUnavailable;
            ui_.messages.clear();
            const int r = CZylImageIO::WriteImageFile(image.get(), others.string(), &p);
            const std::string expected =
                others.string() + "\n(書き込みの権限がありません)\n\n" + "ファイルの書き込みに失敗しました。";
            if (r == 0 && ui_.messages.size() == 1 && ui_.messages[0].text == expected) return 0;
            for (const auto& m : ui_.messages) std::fprintf(stderr, "the box said: %s\n", m.text.c_str());
            return 1;
        });
        EXPECT_NE(outcome, lumivex::test::ChildOutcome::Failed);
        EXPECT_EQ(lumivex::test::ReadBytes(others), "old");
        EXPECT_EQ(Others(sticky.path, others), std::vector<std::string>{}) << "no temporary is left";
    }
    // The FITS save's own answer, which every format now gives.
    EXPECT_EQ(FitsResult::kCannotCreate, 2);
}
