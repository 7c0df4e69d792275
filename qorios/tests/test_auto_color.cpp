// Automatic colour after a read: the mosaic development of ReadFileAutoColor
// and the "auto_color" step of ReadFile, with stand-ins for both.
#include "QoriosTestSupport.h"

#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ImageProcRegistry.h"
#include "qorimg/ZylImage.h"

using namespace qoriostest;
using Policy = CVmManager::AllocationPolicy;

namespace {

// A 4 x 2 16-bit mosaic with BZERO 32768 and the given cards.
void WriteMosaic(const fs::path& path, const std::vector<std::string>& extra, int naxis3 = 0) {
    // FITS wants SIMPLE, BITPIX, NAXIS and the NAXISn cards first and in this order, so the
    // caller's cards are added after them. naxis3 serves as a flag: a value other than 0 writes a
    // third axis of 3.
    std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                      naxis3 ? "NAXIS   =                    3" : "NAXIS   =                    2",
                                      "NAXIS1  =                    4", "NAXIS2  =                    2"};
    if (naxis3) cards.push_back("NAXIS3  =                    3");
    cards.push_back("BZERO   =              32768.0");
    cards.insert(cards.end(), extra.begin(), extra.end());
    cards.emplace_back("END");
    std::string block;
    for (auto card : cards) {
        // FITS cards have a fixed width of 80 characters and no line ends, so each one is padded
        // with blanks before it is joined to the block.
        card.resize(80, ' ');
        block += card;
    }
    // The header fills one 2880-byte block, which is 36 cards with END among them. More cards than
    // that would be cut off here, so extra must stay short.
    block.resize(2880, ' ');
    std::string data;
    for (int i = 0; i < 8 * (naxis3 ? 3 : 1); ++i) {
        // BZERO is added back on reading, so the file holds the value less 32768, high byte first.
        // For i = 0 that is -31768, the bytes 83 E8. With three planes i runs to 23, physical
        // 24000, which is stored as -8768 and still fits 16 bits.
        const int stored = 1000 * (i + 1) - 32768;  // physical 1000 ... 8000
        data.push_back(static_cast<char>((stored >> 8) & 0xFF));
        data.push_back(static_cast<char>(stored & 0xFF));
    }
    data.resize(2880, '\0');
    WriteBytes(path, block + data);
}

// "auto_color" as a test stand-in: marks every pixel and counts its runs.
int g_autoColorRuns = 0;
// Holds what the latest run was given. It is not reset between passes, unlike the run counter.
bool g_autoColorProgress = false;
// The registry is one instance for the process, so a second call must not add the name again. The
// lambda captures nothing and reports through the two globals.
void RegisterAutoColorStandIn() {
    auto& registry = lumivex::ImageProcSpecificationManager::Instance();
    if (registry.is_defined("auto_color")) return;
    registry.add_unary(
        "auto_color", lumivex::ImageProcParameterSet().def("progress", lumivex::ImageParameterValue::Type::Bool, false),
        [](CZylImage* image, const lumivex::ImageParameters& params, lumivex::ImageProcExecuteContext*) {
            ++g_autoColorRuns;
            g_autoColorProgress = params.get("progress").get_bool();
            image->SetOwnLevel(true);  // the front clears it after the step
            return lumivex::ImageProcExecResult::Success;
        },
        lumivex::ImageProcSpecificationManager::EditMode::Instant);
}

TEST(AutoColor, MosaicFitsIsDevelopedBeforeTheConversion) {
    CapturedMessages ui;
    const auto manager = MakeManager(Policy::PerPlane);
    const auto dir = lumivex::test::MakeTempDir("mosaic");
    const fs::path path = dir / "m.fits";
    WriteMosaic(path, {"BAYERPAT= 'RGGB    '", "INSTRUME= 'ZWO ASI294MC'"});
    std::vector<lumivex::BayerDevelopment> seen;
    std::vector<double> levelsSeen;
    lumivex::ImageReaders::SetMosaicDevelopment([&](CImage* image, const lumivex::BayerDevelopment& d) {
        seen.push_back(d);
        // Taken inside the callback, this shows that the level is already set when the development
        // starts. It is 65535, the 16-bit range, and not the largest pixel, 8000.
        levelsSeen.push_back(image->GetLevelMax(0));
        EXPECT_EQ(image->GetBitsPixel(), DataTypeReal32);
        // Colour: the mosaic value in all three planes.
        CImage colour(image->VmManager(), DataTypeReal32, image->GetWidth(), image->GetHeight(), 3, 1.0, 0.0, true);
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < image->GetHeight(); ++y) {
                auto* out = reinterpret_cast<float*>(colour.GetVmImage()->GetImageAdr(0, y, p, false, false));
                for (int x = 0; x < image->GetWidth(); ++x) out[x] = static_cast<float>(image->GetPixel(x, y, 0));
            }
        }
        colour.AllocLevel();
        // The image still has the single mosaic plane here. It takes over the colour axes and
        // three planes first, and the result of the copy becomes the answer of the development.
        image->GetAxes() = colour.GetAxes();
        image->SetPlanes(3);
        return image->CopyImage(colour);
    });
    CZylImage image;
    CReadParam param;
    param.SetFileTypeDefaulted(path.string());
    int autoLevel = 0;
    ASSERT_EQ(CZylImageIO::ReadFileAutoColor(manager, &image, path.string(), &param, DataTypeReal32, &autoLevel, 1), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pattern, 1);  // RGGB
    EXPECT_EQ(seen[0].toneCurve, 1.78);
    EXPECT_EQ(seen[0].minimumSubtraction, 3);
    EXPECT_EQ(seen[0].honeycombNoiseReduction, 53248);
    EXPECT_EQ(seen[0].margin, 0);  // planes whole in memory
    EXPECT_EQ(levelsSeen[0], 65535.0);
    EXPECT_EQ(image.GetPlanes(), 3);
    // Pixel (3, 1) is value 1 * 4 + 3 = 7 of the mosaic, so 1000 * 8 = 8000. Finding it in plane 2
    // shows that the callback's colour image was kept.
    EXPECT_EQ(image.GetPixel(3, 1, 2), 8000.0);
    EXPECT_EQ(image.GetLevelMax(1), 65535.0);
    EXPECT_TRUE(ui.messages.empty());

    // Without a registered development the read fails; a file without a
    // pattern is not developed at all.
    lumivex::ImageReaders::SetMosaicDevelopment({});
    param.SetFileTypeDefaulted(path.string());
    EXPECT_EQ(CZylImageIO::ReadFileAutoColor(manager, &image, path.string(), &param, DataTypeReal32, &autoLevel, 1), 0);
    WriteMosaic(dir / "mono.fits", {});
    param.SetFileTypeDefaulted((dir / "mono.fits").string());
    EXPECT_EQ(CZylImageIO::ReadFileAutoColor(manager, &image, (dir / "mono.fits").string(), &param, DataTypeReal32,
                                             &autoLevel, 1),
              1);
    // The same object had three planes after the first read, so 1 shows that a read sets the plane
    // count anew.
    EXPECT_EQ(image.GetPlanes(), 1);
}

TEST(AutoColor, ColourImagesGetTheAutomaticColourWhenTheOptionsAsk) {
    CapturedMessages ui;
    RegisterAutoColorStandIn();
    const auto manager = MakeManager(Policy::FixedSize);
    const auto dir = lumivex::test::MakeTempDir("autocolour");
    const fs::path path = dir / "rgb.fits";
    WriteMosaic(path, {}, 3);
    for (const int stretch : {0, 1}) {
        SCOPED_TRACE(stretch);
        g_autoColorRuns = 0;
        CZylImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(path.string());
        param.SetRawAutoStretch(stretch);
        // Starts at a value the read does not give, so the 1 expected below must have been written
        // by ReadFile, with the colour step or without it.
        int autoLevel = -1;
        ASSERT_EQ(CZylImageIO::ReadFile(manager, &image, path.string(), &param, DataTypeReal32, &autoLevel, 1, 0), 1);
        EXPECT_EQ(g_autoColorRuns, stretch);
        EXPECT_EQ(autoLevel, 1);
        if (stretch) {
            EXPECT_TRUE(g_autoColorProgress);
            EXPECT_FALSE(image.HasOwnLevel());
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
