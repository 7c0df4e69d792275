// Saves of the integer images a document's type conversion makes of its
// files (8, 16 and 32-bit ones, 16-bit values from 100 up, unsigned ones,
// one scaled by 0.1, one far from zero by its BZERO, a -32 one, a frame
// with a dead and a hot pixel beyond 16 bits from the rest), 16 and
// 32-bit by every mapping (Raw moves them by a BZERO, the others spread
// them over the type under a BSCALE), to new files at a remembered 8 and 16
// bits, by the save without the options, the save of a given type and the
// options' dialog. A type whose range holds the values in the image's own
// steps writes them exactly, one that holds them in whole units within one
// unit of what the image holds (their fractions of a unit go as a real
// image's), asked nothing either way; values beyond the range are asked
// about first (No writing nothing), and the dialog's conversion question
// (切り詰め) and Yes clip only those, every value within the window of the
// type's width that holds the most of them kept within one unit. The remembered conversions are the truncation
// (ChangeBitsMode 0) and Auto (SaveFitsLevelExpansion 1), which settles on
// the raw conversion where the values fit, since each conversion leaves a
// display window that stands for the values the picture showed. astropy
// and fitsverify read every file (held_values.py).
#include "QoriosTestSupport.h"

#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/MessageBoxModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace {

using namespace qoriostest;
using Level = ImageChangeBitsLevel;

class ScaledSave : public SaveFolderTest {
protected:
    ScaledSave() : SaveFolderTest("scaled-save") {}
};

TEST_F(ScaledSave, ATypeThatHoldsTheValuesWritesThemUnaskedAndClippingKeepsTheRest) {
    const char* const sources[] = {"fits8",        "fits16",      "fits16low",  "fits32",   "fits16unsigned",
                                   "fits16scaled", "fits16bzero", "fitsreal32", "hotpixels"};
    const std::pair<ImageDataType, const char*> made[] = {{DataTypeInt16, "16"}, {DataTypeInt32, "32"}};
    const std::pair<Level, const char*> levels[] = {{Level::Raw, "Raw"},
                                                    {Level::Auto, "Auto"},
                                                    {Level::Cooked, "Cooked"},
                                                    {Level::CookedGmm, "CookedGmm"},
                                                    {Level::MinMax, "MinMax"}};
    enum class Route { kPlain, kGivenType, kDialog };
    const std::pair<Route, const char*> routes[] = {
        {Route::kPlain, "plain"}, {Route::kGivenType, "given"}, {Route::kDialog, "dialog"}};
    ImageDataType offered = DataTypeNone;
    int conversionAsked = 0;
    const lumivex::FileWriteUi ui = AnsweringSaveUi(offered, conversionAsked, 0);  // 切り詰め
    AnsweredBoxes boxes;
    std::vector<std::string> args{Script("held_values.py")};
    int n = 0;
    for (const char* kind : sources) {
        const std::string original = Path(std::string(kind) + ".fits");
        MakeSaveBackFile(kind, original);
        for (const auto& [type, typeName] : made)
            for (const auto& [level, levelName] : levels)
                for (const int bits : {8, 16})
                    for (const int expansion : {-1, 1})
                        for (const auto& [route, routeName] : routes) {
                            // A stored expansion is the dialog route's answer too.
                            if (expansion >= 0 && route == Route::kDialog) continue;
                            const std::string name = std::to_string(n++) + "-" + kind + "-" + typeName + "-" +
                                                     levelName + "-at" + std::to_string(bits) +
                                                     (expansion >= 0 ? "-auto-" : "-") + routeName;
                            SCOPED_TRACE(name);
                            ClearSaveSettings();
                            lumivex::SetFileWriteUi(ui);
                            const std::string opened = Path(name + ".fits");
                            fs::copy_file(original, opened, fs::copy_options::overwrite_existing);
                            auto image = OpenLikeADocument(manager_, opened);
                            ASSERT_TRUE(image->ChangeBits(type, true, level));
                            const std::vector<double> values = HeldValues(*image);
                            // Whether the type's range holds the values in
                            // whole units or in the image's own steps.
                            const double low = *std::min_element(values.begin(), values.end());
                            const double high = *std::max_element(values.begin(), values.end());
                            const double width = bits == 8 ? 255.0 : 65535.0;
                            const bool inSteps = (high - low) / std::fabs(image->GetBscale()) <= width + 1e-6;
                            const bool holds = inSteps || std::round(high) - std::round(low) <= width;
                            // Auto over values the type does not hold
                            // spreads them as chosen, which the question of
                            // a remembered answer is about.
                            if (expansion >= 0 && !holds) continue;
                            SetInt("SaveFitsBitsPixel", bits);
                            SetInt("ChangeBitsMode", 0);
                            if (expansion >= 0) SetInt("SaveFitsLevelExpansion", expansion);
                            offered = static_cast<ImageDataType>(bits);
                            const std::string path = Path(name + ".new.fits");
                            const auto save = [&, route = route] {
                                if (route == Route::kPlain) return CZylImageIO::WriteImageFile(image.get(), path, 0);
                                if (route == Route::kGivenType)
                                    return CZylImageIO::WriteImageFileBpp(image.get(), path, offered);
                                return CZylImageIO::WriteImageFile(image.get(), path, 1);
                            };
                            boxes.asked.clear();
                            conversionAsked = 0;
                            if (!holds && route != Route::kDialog) {
                                boxes.answer = lumivex::IDNO;
                                EXPECT_EQ(save(), 0);
                                EXPECT_FALSE(fs::exists(path)) << "No writes nothing";
                                ASSERT_EQ(boxes.asked.size(), 1u);
                                EXPECT_NE(boxes.asked[0].first.find(std::to_string(bits) + " ビット整数に収まらない値"),
                                          std::string::npos)
                                    << boxes.asked[0].first;
                                boxes.asked.clear();
                                boxes.answer = lumivex::IDYES;
                                ASSERT_EQ(save(), 1);
                                EXPECT_EQ(boxes.asked.size(), 1u);
                            } else {
                                boxes.answer = lumivex::IDNO;
                                ASSERT_EQ(save(), 1);
                                EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                            }
                            EXPECT_EQ(conversionAsked, !holds && route == Route::kDialog ? 1 : 0);
                            // Clipping keeps the window of the type's width
                            // that holds the most values: only the others
                            // move, to the range's ends.
                            if (holds)
                                WriteHeld(path, bits, values, inSteps ? "exact" : "rounded");
                            else
                                WriteHeld(path, bits, values, "fullest");
                            args.push_back(path);
                        }
    }
    const auto r = RunPython(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

// A -32 image whose top lies a fraction above the type's range (0 ... 255.9
// at 8 bits, 0 ... 65535.5 at 16) fits it: each value's whole part lies in
// the range. So does one whose whole parts fit once moved by a whole shift
// the file records (-0.5 ... 65535.5 at 16, BZERO 32768), which centring
// on its mean would clip. At a remembered 8 and 16 bits, by the plain save,
// the given type and the dialog with 切り詰め as its answer, it is written
// unasked, each value within its fraction (the dialog's conversion question
// does not show). 0 ... 65535.5 and -0.5 ... 65535.5 at 8 bits do not fit:
// asked, No writing nothing.
TEST_F(ScaledSave, AValueWhoseWholePartTheTypeHoldsFitsIt) {
    constexpr int kWidth = 40, kHeight = 30;
    const auto made = [&](double bottom, double top) {
        auto image = std::make_unique<CZylImage>(manager_, DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
        // Tenths over the range, the fraction above its top among them, and
        // 0, 100, 200, the top and the bottom first.
        const auto tenths = static_cast<std::int64_t>(std::llround(top * 10.0)) + 1;
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, y, 0, false, false));
            for (int x = 0; x < kWidth; ++x)
                row[x] = static_cast<float>(static_cast<double>((std::int64_t{y * kWidth + x} * 7919) % tenths) / 10.0);
        }
        auto* first = reinterpret_cast<float*>(image->GetVmImage()->GetImageAdr(0, 0, 0, false, false));
        first[0] = 0.0f, first[1] = 100.0f, first[2] = 200.0f, first[3] = static_cast<float>(top);
        first[4] = static_cast<float>(bottom);
        const auto [low, high] = image->GetMinMax(0);
        EXPECT_TRUE(image->SetLevel(0, low, high, 1.0));
        return image;
    };
    struct Row {
        double bottom, top;
        int bits;
        bool fits;
    };
    const Row rows[] = {{0.0, 255.9, 8, true},    {0.0, 255.9, 16, true},    {0.0, 65535.5, 16, true},
                        {0.0, 65535.5, 8, false}, {-0.5, 65535.5, 16, true}, {-0.5, 65535.5, 8, false}};
    enum class Route { kPlain, kGivenType, kDialog };
    const std::pair<Route, const char*> routes[] = {
        {Route::kPlain, "plain"}, {Route::kGivenType, "given"}, {Route::kDialog, "dialog"}};
    ImageDataType offered = DataTypeNone;
    int conversionAsked = 0;
    const lumivex::FileWriteUi ui = AnsweringSaveUi(offered, conversionAsked, 0);  // 切り詰め
    AnsweredBoxes boxes;
    std::vector<std::string> args{Script("held_values.py")};
    int n = 0;
    for (const Row& row : rows)
        for (const auto& [route, routeName] : routes) {
            const std::string name = std::to_string(n++) + "-from" + std::to_string(row.bottom) + "-top" +
                                     std::to_string(row.top) + "-at" + std::to_string(row.bits) + "-" + routeName;
            SCOPED_TRACE(name);
            ClearSaveSettings();
            lumivex::SetFileWriteUi(ui);
            auto image = made(row.bottom, row.top);
            const std::vector<double> values = HeldValues(*image);
            SetInt("SaveFitsBitsPixel", row.bits);
            SetInt("ChangeBitsMode", 0);
            offered = static_cast<ImageDataType>(row.bits);
            const std::string path = Path(name + ".fits");
            const auto save = [&, route = route] {
                if (route == Route::kPlain) return CZylImageIO::WriteImageFile(image.get(), path, 0);
                if (route == Route::kGivenType) return CZylImageIO::WriteImageFileBpp(image.get(), path, offered);
                return CZylImageIO::WriteImageFile(image.get(), path, 1);
            };
            const std::vector<std::string> losses = CZylImageIO::GetPlainSaveNewFileLosses(image.get(), path);
            boxes.asked.clear();
            conversionAsked = 0;
            boxes.answer = lumivex::IDNO;
            if (!row.fits) {
                // The loss io.save names before it writes.
                EXPECT_EQ(losses, std::vector<std::string>{std::to_string(row.bits) + " ビット整数に収まらない値"});
                EXPECT_EQ(save(), route == Route::kDialog ? 1 : 0);
                EXPECT_EQ(conversionAsked, route == Route::kDialog ? 1 : 0);
                if (route != Route::kDialog) {
                    EXPECT_EQ(boxes.asked.size(), 1u);
                    EXPECT_FALSE(fs::exists(path)) << "No writes nothing";
                }
                continue;
            }
            EXPECT_TRUE(losses.empty()) << losses.front();
            ASSERT_EQ(save(), 1);
            EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
            EXPECT_EQ(conversionAsked, 0);
            WriteHeld(path, row.bits, values, "rounded");
            args.push_back(path);
        }
    const auto r = RunPython(args);
    EXPECT_EQ(r.exit_code, 0) << r.out;
}

}  // namespace
