// A FITS save over the user's own -32 file in a whole-number type measures
// the copy it writes, as a save to a new file does, and asks before it
// replaces the file with a loss its questions so far did not name: the
// question over the file names the narrower depth or the values beyond the
// type, and the conversion question's 圧縮 names nothing of what the spread
// copy loses. What those questions named and the user answered is not asked
// again. No keeps the file byte for byte; Yes writes it as chosen, judged by
// astropy and fitsverify (held_values.py).
#include "QoriosTestSupport.h"

#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/MessageBoxModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qoriostest;
using Level = ImageChangeBitsLevel;

class OwnFileConversion : public SaveFolderTest {
protected:
    OwnFileConversion() : SaveFolderTest("own-file-conversion") {}
};

// 左右反転, as the user changed the image before the save: each row of
// each plane of the float samples reversed.
void MirrorRows(CImage& image) {
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            auto* row = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, p, false, false));
            std::reverse(row, row + image.GetWidth());
        }
}

// The question over the image's own file, which every route here shows
// first (the narrower depth, or the values beyond the type).
bool OverOwnFile(const std::string& text) { return text.find("このファイルを上書きすると") != std::string::npos; }

TEST_F(OwnFileConversion, ASaveOverItsOwnFileAsksBeforeALossNoQuestionNamed) {
    enum class Loses { kNothing, kVariation, kBeyond };
    struct Source {
        const char* name;
        const char* kind;  // of own_file_frames.py
        Loses raw;         // what whole units (切り詰め, Auto) lose
        Loses spread;      // what the values spread over 16 bits lose
        bool asksLevel;    // whether a level is asked for (the raw copy does not keep them)
    };
    const Source sources[] = {
        {"a flat with 10 % hot pixels", "hotflat10", Loses::kVariation, Loses::kVariation, true},
        {"an RGB flat with hot pixels", "hotrgb", Loses::kVariation, Loses::kVariation, true},
        {"a flat", "flat", Loses::kVariation, Loses::kNothing, true},
        {"stars on a sky", "starsky", Loses::kNothing, Loses::kNothing, false},
        {"a sum beyond 16 bits", "sum", Loses::kBeyond, Loses::kBeyond, true},
    };
    // How the level comes: the conversion question answered (expansion -1)
    // or an expansion remembered, which a quiet option set is given as its
    // level (CookedGmm is no level of an option set, with a dialog or not).
    struct Row {
        const char* name;
        int expansion;  // SaveFitsLevelExpansion, -1 unset
        int choice;     // the conversion question's answer and ChangeBitsMode
        Level level;    // the level that comes of it
    };
    const Row rows[] = {
        {"the conversion question's 切り詰め", -1, 0, Level::Raw},
        {"the conversion question's 圧縮", -1, 1, Level::MinMax},
        {"remembered 切り詰め", 0, 0, Level::Raw},
        {"remembered Auto", 1, 0, Level::Auto},
        {"remembered Cooked", 2, 0, Level::Cooked},
        {"remembered CookedGmm", 3, 0, Level::CookedGmm},
        {"remembered MinMax", 4, 0, Level::MinMax},
    };
    // kSaveDialog: Ctrl+S and 名前を付けて保存 onto the same path.
    enum class Route { kSaveDialog, kOptionDialog, kGivenType, kQuietSet };
    const std::pair<Route, const char*> routes[] = {{Route::kSaveDialog, "the save's options dialog"},
                                                    {Route::kOptionDialog, "an option set's dialog"},
                                                    {Route::kGivenType, "the save of a given type"},
                                                    {Route::kQuietSet, "a quiet option set"}};
    int choice = 0, conversions = 0;
    const ImageDataType offered = DataTypeInt16;
    const lumivex::FileWriteUi ui = AnsweringSaveUiChoosing(offered, conversions, [&choice] { return choice; });
    // Yes to the question over the file; `answer` to every other box.
    std::vector<std::string> overFile, others;
    int answer = lumivex::IDNO;
    lumivex::FileIoUi boxes;
    boxes.messageBox = [&](const std::string& text, const std::string&, unsigned type) {
        if (OverOwnFile(text)) {
            overFile.push_back(text);
            return static_cast<int>(lumivex::IDYES);
        }
        EXPECT_EQ(type & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2)) << text;
        others.push_back(text);
        return answer;
    };
    lumivex::SetFileIoUi(boxes);
    // The front's own boxes again however the test ends.
    struct OwnBoxesAfter {
        ~OwnBoxesAfter() { lumivex::SetFileIoUi({}); }
    } ownBoxesAfter;
    std::vector<std::string> judged;
    int n = 0;
    for (const Source& s : sources) {
        const std::string original = Path(std::string(s.kind) + ".fits");
        const auto made = RunPython({Script("own_file_frames.py"), "make", s.kind, original});
        ASSERT_EQ(made.exit_code, 0) << made.out;
        for (const Row& row : rows) {
            for (const auto& [route, routeName] : routes) {
                if ((route == Route::kQuietSet || route == Route::kOptionDialog) && row.level == Level::CookedGmm)
                    continue;
                SCOPED_TRACE(std::string(s.name) + ", " + row.name + ", " + routeName);
                ClearSaveSettings();
                lumivex::SetFileWriteUi(ui);
                if (row.expansion >= 0) SetInt("SaveFitsLevelExpansion", row.expansion);
                SetInt("ChangeBitsMode", row.choice);
                choice = row.choice;
                const std::string path = Path("own" + std::to_string(++n) + ".fits");
                fs::copy_file(original, path);
                const std::string kept = Slurp(path);
                auto image = OpenLikeADocument(manager_, path);
                // The RGB flat shown through one window over its planes, so
                // that Cooked spreads the values as MinMax does (a window of
                // each plane's own would render each plane on its own).
                if (image->GetPlanes() > 1) {
                    auto [low, high] = image->GetMinMax(0);
                    for (int p = 1; p < image->GetPlanes(); ++p) {
                        const auto [planeLow, planeHigh] = image->GetMinMax(p);
                        low = std::min(low, planeLow);
                        high = std::max(high, planeHigh);
                    }
                    for (int p = 0; p < image->GetPlanes(); ++p) ASSERT_TRUE(image->SetLevel(p, low, high, 1.0));
                }
                MirrorRows(*image);
                const std::vector<double> values = HeldValues(*image);
                const auto save = [&, route = route, level = row.level] {
                    switch (route) {
                        case Route::kSaveDialog: return CZylImageIO::WriteImageFile(image.get(), path, 1);
                        case Route::kOptionDialog: {
                            CWriteParam p;
                            return CZylImageIO::WriteImageFile(image.get(), path, &p);
                        }
                        case Route::kGivenType: return CZylImageIO::WriteImageFileBpp(image.get(), path, DataTypeInt16);
                        case Route::kQuietSet: return QuietFitsSave(image.get(), path, DataTypeInt16, level);
                    }
                    return 0;
                };
                // The conversion question shows where the raw copy does not
                // keep the values and no expansion is remembered, in the
                // saves with a dialog.
                const bool dialog = route == Route::kSaveDialog || route == Route::kOptionDialog;
                const bool asked = s.asksLevel && dialog && row.expansion < 0;
                // The level the copy is made at: where the raw copy keeps
                // the values every save takes it; a save without a dialog
                // takes its remembered answer; Auto settles on Raw where the
                // values fit.
                Level level = !s.asksLevel ? Level::Raw : row.level;
                if (level == Level::Auto) level = s.raw == Loses::kBeyond ? Level::Cooked : Level::Raw;
                const bool raw = level == Level::Raw;
                Loses loses = raw ? s.raw : s.spread;
                // The conversion question's 切り詰め answered for what it
                // named; its 圧縮 moves the values as chosen, and what is
                // left to ask is the variation the spread copy still loses.
                if (asked && (raw || loses == Loses::kBeyond)) loses = Loses::kNothing;
                // The question over the file named the values beyond the
                // type where no narrower depth stood in their place (every
                // save but the save's own dialog).
                const bool named = loses == Loses::kBeyond && route != Route::kSaveDialog;
                const bool asks = loses != Loses::kNothing && !named;
                const std::string line =
                    loses == Loses::kBeyond ? "16 ビット整数に収まらない値" : "16 ビット整数に丸めると失われる値の変化";
                const std::string clause = !raw ? " (表示の階調に変換して保存されます)"
                                           : loses == Loses::kBeyond ? " (範囲の端の値で保存されます)"
                                                                     : " (整数の値で保存されます)";
                const char* how = !raw ? "spread" : s.raw == Loses::kBeyond ? "clipped" : "rounded";
                overFile.clear();
                others.clear();
                conversions = 0;
                if (asks) {
                    answer = lumivex::IDNO;
                    EXPECT_EQ(save(), 0);
                    EXPECT_TRUE(Slurp(path) == kept) << "No keeps the file as it was";
                    EXPECT_EQ(overFile.size(), 1u);
                    EXPECT_EQ(conversions, asked ? 1 : 0);
                    if (others.size() != 1u) {
                        ADD_FAILURE() << "asked " << others.size() << " times after the question over the file";
                        continue;
                    }
                    EXPECT_EQ(others[0].rfind(path + "\n\n", 0), 0u) << others[0];
                    EXPECT_NE(others[0].find("・" + line + clause), std::string::npos) << others[0];
                    others.clear();
                    answer = lumivex::IDYES;
                }
                // Yes (to the same question again) writes the file.
                EXPECT_EQ(save(), 1);
                EXPECT_EQ(others.size(), asks ? 1u : 0u) << others.front();
                WriteHeld(path, 16, values, how);
                judged.push_back(path);
            }
        }
    }
    ExpectHeld(judged);
}

}  // namespace
