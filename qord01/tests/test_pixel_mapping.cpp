// The pixel-mapping dialog's host: the script line, its readable form and
// its reading back (a quoted path with blanks), the mapping file read once
// per file on disk and refused at another size with one message, a pattern
// of the wrong family refusing the run, and the repair equal to the
// operation called directly.
#include "ChildProcess.h"
#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"

#include "qorcst/Services.h"
#include "qord01/PixelMappingModel.h"
#include "qordcm/Script.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using lumivex::dlg::PixelMappingHost;
using lumivex::dlg::PixelMappingModel;

// Records each message text and answers 1 for as long as it lives. The handler captures this
// object's address, so the destructor has to take it out before the vector goes.
struct Boxes {
    std::vector<std::string> texts;
    Boxes() {
        lumivex::SetMessageHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            return 1;
        });
    }
    ~Boxes() { lumivex::SetMessageHandler({}); }
};

// Pixels are whole numbers from 100 to 149 that differ between neighbours: in plane 0, (3, 2)
// holds 100 + 47 = 147 and (4, 2) holds 100 + 54 % 50 = 104. A pixel repaired from its
// surroundings can therefore be told from the old one.
std::shared_ptr<CZylImage> Image(int w, int h, int planes) {
    static auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, planes, 1.0, 0.0, 1);
    for (int p = 0; p < planes; ++p) {
        (void)image->SetLevel(p, 0.0, 1000.0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image->SetPixelGrayRaw(x, y, float(100 + (x * 7 + y * 13 + p * 5) % 50), p);
    }
    return image;
}

// A map of w x h marking (3, 2) and (5, 4), written by astropy.
void WriteMap(const std::filesystem::path& path, int w, int h) {
    // numpy indexes row first, so m[2, 3] marks x = 3, y = 2. With -c, sys.argv[0] is the switch
    // itself and the path arrives as argv[1].
    const std::string script =
        "import sys, numpy as np\n"
        "from astropy.io import fits\n"
        "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
        "m = np.zeros((h, w), np.float32); m[2, 3] = 1; m[4, 5] = 1\n"
        "fits.PrimaryHDU(m).writeto(sys.argv[1], overwrite=True)\n";
    const auto run =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", script, path.string(), std::to_string(w), std::to_string(h)});
    // A fatal assertion returns from the function it stands in, which must be void; that is why
    // this helper hands nothing back.
    ASSERT_EQ(run.exit_code, 0) << run.out;
}

TEST(PixelMapping, ScriptFormsAndReadingBack) {
    PixelMappingModel m;
    m.path = "/data/True Auto/map.fts";
    // A colour image gets no filter words even with cfaOn at 1. The last case sets GMYC by hand,
    // and the line names RGGB for it.
    struct Case {
        bool colour;
        int on, mode;
        CFAPattern manual;
        const char* line;
    } cases[] = {
        {true, 1, 0, CFAPattern::RGGB, "PixelMapping PixelMappingFile=\"/data/True Auto/map.fts\""},
        {false, 0, 0, CFAPattern::RGGB,
         "PixelMapping PixelMappingFile=\"/data/True Auto/map.fts\" IsColorFilter=False"},
        {false, 1, 0, CFAPattern::RGGB,
         "PixelMapping PixelMappingFile=\"/data/True Auto/map.fts\" IsColorFilter=True PixelOrder=Auto"},
        {false, 1, 1, CFAPattern::HC_GBGR,
         "PixelMapping PixelMappingFile=\"/data/True Auto/map.fts\" IsColorFilter=True PixelOrder=hGBGR"},
        {false, 1, 1, CFAPattern::GMYC,
         "PixelMapping PixelMappingFile=\"/data/True Auto/map.fts\" IsColorFilter=True PixelOrder=RGGB"},
    };
    for (const Case& c : cases) {
        m.cfaOn = c.on, m.cfaMode = c.mode, m.manual = c.manual;
        EXPECT_EQ(m.ScriptLine(c.colour), c.line);
    }
    // The words are replaced throughout the line, quoted path included: the folder True Auto comes
    // out as オン 自動認識.
    EXPECT_EQ(PixelMappingModel::ScriptToCmd(cases[3].line),
              "PixelMapping ピクセルマッピング画像=\"/data/オン 自動認識/map.fts\" カラーフィルタ=オン "
              "配列=ハニカム(GBGR)");

    PixelMappingModel r;
    std::string cmd, params;
    // SetScriptParam takes the parameters without the command word, so the line is split first.
    ASSERT_TRUE(CScript::SplitCmd(cases[3].line, cmd, params));
    r.SetScriptParam(params, nullptr);
    EXPECT_EQ(r.path, "/data/True Auto/map.fts");
    EXPECT_EQ(r.cfaOn, 1);
    EXPECT_EQ(r.cfaMode, 1);
    EXPECT_EQ(r.manual, CFAPattern::HC_GBGR);
    // The model still holds HC_GBGR from the line before, so RGGB here shows that an unknown order
    // resets the pattern instead of keeping the old one.
    r.SetScriptParam(" PixelMappingFile=\"a b.fts\" IsColorFilter=true PixelOrder=xyz", nullptr);
    EXPECT_EQ(r.path, "a b.fts");
    EXPECT_EQ(r.manual, CFAPattern::RGGB);
    r.SetScriptParam(" PixelMappingFile=\"a b.fts\" IsColorFilter=False", nullptr);
    EXPECT_EQ(r.cfaOn, 0);
}

TEST(PixelMapping, FileReadOnceRefusedAtAnotherSizeAndEqualToTheOperation) {
    Boxes boxes;
    const auto dir = lumivex::test::MakeTempDir("pixel mapping");
    WriteMap(dir / "map 12.fts", 12, 10);
    WriteMap(dir / "small.fts", 8, 8);
    // The link gives the same file on disk a second path, so a cache keyed on the path's text
    // would read it again.
    std::filesystem::create_symlink(dir / "map 12.fts", dir / "other name.fts");

    auto source = Image(12, 10, 1);
    auto target = std::make_shared<CZylImage>(*source);
    PixelMappingModel m;
    // Without a path the run returns 0 and leaves its cause in LastReason.
    EXPECT_FALSE(m.OkEnabled());
    EXPECT_EQ(m.Run(*target, source.get(), nullptr, 0), 0);
    EXPECT_EQ(m.LastReason(), PixelMappingModel::NoFile);

    // Another size: refused with one message over two preview runs, again at OK.
    m.path = (dir / "small.fts").string();
    EXPECT_EQ(m.Run(*target, source.get(), nullptr, 0), 0);
    EXPECT_EQ(m.Run(*target, source.get(), nullptr, 0), 0);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(m.Run(*target, source.get(), nullptr, 1, true), 0);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], PixelMappingModel::kOtherSize);
    // Three refusals cost one read: a map of the wrong size is remembered as well, not loaded
    // again at each run.
    EXPECT_EQ(m.ReadCount(), 1);

    // The right size, named twice by two names of one file: one read.
    m.path = (dir / "map 12.fts").string();
    ASSERT_EQ(m.Run(*target, source.get(), nullptr, 0), 1);
    m.path = (dir / "other name.fts").string();
    ASSERT_EQ(m.Run(*target, source.get(), nullptr, 0), 1);
    // One read for small.fts and one for the map; the link added none.
    EXPECT_EQ(m.ReadCount(), 2);
    EXPECT_EQ(boxes.texts.size(), 2u);

    // The target has been through two successful runs, yet must equal a single direct pass over
    // the source. Each run has to start from the source and not from its own last result.
    CZylImage expected(*source);
    CZylImage map(*m.MappingImage());
    lumivex::LentImage<CImgFilterMisc>(expected)->PixelMapping(&map, CFAPattern::NONE, source.get(), nullptr, 0);
    // Equality alone would also hold if neither side repaired anything, so at least one pixel must
    // differ from the source.
    int changed = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(target->GetPixelGrayRaw(x, y, 0), expected.GetPixelGrayRaw(x, y, 0)) << x << "," << y;
            changed += target->GetPixelGrayRaw(x, y, 0) != source->GetPixelGrayRaw(x, y, 0);
        }
    EXPECT_GT(changed, 0);

    // A honeycomb pattern for Bayer data changes nothing and reports 0.
    auto bayer = Image(12, 10, 1);
    bayer->SetBayerImage(true);
    auto before = std::make_shared<CZylImage>(*bayer);
    m.cfaOn = 1, m.cfaMode = 1, m.manual = CFAPattern::HC_BGRG;
    // The refusal is silent in the pixels: the loop below finds the image as it was.
    EXPECT_EQ(m.Run(*bayer, before.get(), nullptr, 0), 0);
    EXPECT_EQ(m.LastReason(), PixelMappingModel::WrongFamily);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) ASSERT_EQ(bayer->GetPixelGrayRaw(x, y, 0), before->GetPixelGrayRaw(x, y, 0));
    // The Bayer pattern of the right family runs.
    m.manual = CFAPattern::RGGB;
    EXPECT_EQ(m.Run(*bayer, before.get(), nullptr, 0), 1);
    const auto status = m.UpdateStatus(bayer.get());
    EXPECT_TRUE(status.cfaCheck);
    EXPECT_TRUE(status.combo);
    // The source has no Bayer flag, so the automatic choice is off although cfaOn and cfaMode are
    // unchanged; with three planes the check box goes too.
    EXPECT_FALSE(m.UpdateStatus(source.get()).autoRadio);
    auto colour = Image(12, 10, 3);
    EXPECT_FALSE(m.UpdateStatus(colour.get()).cfaCheck);
    EXPECT_EQ(m.ScriptLine(true).find("IsColorFilter"), std::string::npos);
}

}  // namespace
