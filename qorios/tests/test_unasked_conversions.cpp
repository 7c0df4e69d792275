// The saves of the FITS family whose conversion no question of their own
// chose: a remembered 圧縮, a level expansion set by hand, a level given by
// the caller, the save without options, a quiet option set, a run's saves.
// Each measures the copy it would write against the image: where a value
// would come back a unit or more away, it asks first (once a run), naming
// the loss as it names a clip, No the default, No writing nothing. A
// conversion the save's own question chose is written as chosen. And the
// type a save's own options chose is the one written over the image's own
// file. astropy and fitsverify judge the written files (held_values.py).
#include "QoriosTestSupport.h"

#include "qorios/ImageReaders.h"
#include "qorios/ImageWriters.h"
#include "qorios/ReadParam.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcst/MessageBoxModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <locale>
#include <optional>

namespace {

using namespace qoriostest;
using Level = ImageChangeBitsLevel;

constexpr int kWidth = 6, kHeight = 4;

// Whole numbers spread over 0 ... top, both ends among them.
std::vector<float> Spread(double top, int factor) {
    std::vector<float> values;
    for (int i = 0; i < kWidth * kHeight; ++i)
        values.push_back(static_cast<float>(std::fmod(static_cast<double>(i) * factor, top + 1.0)));
    values[0] = 0.0f;
    values[1] = static_cast<float>(top);
    return values;
}

// A document's image: float samples, its display window the data range.
std::unique_ptr<CZylImage> FloatImage(const std::shared_ptr<CVmManager>& manager, const std::vector<float>& values) {
    return DocumentImage(manager, kWidth, kHeight, [&values](int i) { return values[static_cast<std::size_t>(i)]; });
}

class UnaskedConversion : public StandInSbigMutohTest {
protected:
    UnaskedConversion() : StandInSbigMutohTest("unasked") {}
};

struct Source {
    const char* name;
    std::vector<float> values;
    double top;  // of its values
};

// A 16-bit frame, a sum of frames and an image of small values, each saved
// at 8 and 16 bits with a remembered 圧縮 and each level expansion set by
// hand, by every FITS save that chooses no conversion itself; the options'
// dialog where its conversion question does not show (a level expansion
// set) too, and the same save with the question answered 圧縮 as the
// contrast. Values beyond the type come back moved whatever the level:
// asked once, the file and the loss named, No the default and writing
// nothing, Yes writing a file fitsverify passes; values the type holds go
// exactly, unasked. io.save's check names the same loss before it writes.
TEST_F(UnaskedConversion, ASaveAsksBeforeItsRememberedConversionMovesValues) {
    const Source sources[] = {{"frame16", Spread(65535.0, 2897), 65535.0},
                              {"sum", Spread(500000.0, 20857), 500000.0},
                              {"small", Spread(200.0, 37), 200.0}};
    struct Remembered {
        const char* name;
        int changeBitsMode;  // -1: not set
        int expansion;       // -1: not set
        Level level;         // the same level, as an option set carries it
    };
    const Remembered remembered[] = {{"圧縮", 1, -1, Level::MinMax},
                                     {"expansion 1", -1, 1, Level::Auto},
                                     {"expansion 2", -1, 2, Level::Cooked},
                                     {"expansion 4", -1, 4, Level::MinMax}};
    enum class Route { kPlain, kGivenType, kQuietOptionSet, kDialog, kRun };
    const std::pair<Route, const char*> routes[] = {{Route::kPlain, "the save without options"},
                                                    {Route::kGivenType, "the save of a given type"},
                                                    {Route::kQuietOptionSet, "a quiet option set"},
                                                    {Route::kDialog, "the options' dialog"},
                                                    {Route::kRun, "a run's two saves"}};
    ImageDataType type = DataTypeNone;
    int conversions = 0;
    const lumivex::FileWriteUi ui = AnsweringSaveUi(type, conversions, 1);
    AnsweredBoxes boxes;
    std::vector<std::string> kept;
    int n = 0;
    for (const Source& source : sources) {
        auto image = FloatImage(manager_, source.values);
        const std::vector<double> values = HeldValues(*image);
        for (const ImageDataType t : {DataTypeInt8, DataTypeInt16}) {
            type = t;
            const bool beyond = source.top > (t == DataTypeInt8 ? 255.0 : 65535.0);
            for (const Remembered& r : remembered) {
                for (const auto& [route, routeName] : routes) {
                    SCOPED_TRACE(std::string(source.name) + " at " + std::to_string(static_cast<int>(t)) + ", " +
                                 r.name + ", " + routeName);
                    ClearSaveSettings();
                    lumivex::SetFileWriteUi(ui);
                    if (r.changeBitsMode >= 0) SetInt("ChangeBitsMode", r.changeBitsMode);
                    if (r.expansion >= 0) SetInt("SaveFitsLevelExpansion", r.expansion);
                    SetInt("SaveFitsBitsPixel", static_cast<int>(t));
                    // The dialog's conversion question shows without a level
                    // expansion: its answer is the save's own choice.
                    const bool chosen = route == Route::kDialog && r.expansion < 0 && beyond;
                    const std::string stem = Path("n" + std::to_string(++n));
                    const std::vector<std::string> paths = route == Route::kRun
                                                               ? std::vector{stem + "a.fits", stem + "b.fits"}
                                                               : std::vector{stem + ".fits"};
                    const auto save = [&, route = route](const std::string& path) {
                        switch (route) {
                            case Route::kPlain: return CZylImageIO::WriteImageFile(image.get(), path, 0);
                            case Route::kGivenType: return CZylImageIO::WriteImageFileBpp(image.get(), path, t);
                            case Route::kQuietOptionSet: return QuietFitsSave(image.get(), path, t, r.level);
                            case Route::kDialog: return CZylImageIO::WriteImageFile(image.get(), path, 1);
                            case Route::kRun: return CZylImageIO::WriteImageFile(image.get(), path, 0);
                        }
                        return 0;
                    };
                    if (route == Route::kPlain) {
                        const auto losses = CZylImageIO::GetPlainSaveNewFileLosses(image.get(), paths[0]);
                        EXPECT_EQ(losses.size(), beyond ? 1u : 0u);
                        if (beyond && !losses.empty())
                            EXPECT_EQ(losses[0], std::to_string(static_cast<int>(t)) + " ビット整数に収まらない値");
                    }
                    boxes.asked.clear();
                    conversions = 0;
                    if (!beyond || chosen) {
                        for (const std::string& path : paths) EXPECT_EQ(save(path), 1);
                        EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                        EXPECT_EQ(conversions, chosen ? 1 : 0);
                        for (const std::string& path : paths) {
                            // The chosen 圧縮 spreads the values as it says.
                            if (chosen) {
                                ExpectFitsVerifies(path);
                                continue;
                            }
                            WriteHeld(path, static_cast<int>(t), values, "exact");
                            kept.push_back(path);
                        }
                        continue;
                    }
                    {
                        boxes.answer = lumivex::IDNO;
                        const CZylImageIO::OneValueLossQuestion run;
                        for (const std::string& path : paths) {
                            EXPECT_EQ(save(path), 0);
                            EXPECT_FALSE(fs::exists(path)) << "No writes nothing";
                        }
                        if (route == Route::kRun) EXPECT_TRUE(CZylImageIO::OneValueLossQuestion::Refused());
                    }
                    EXPECT_EQ(conversions, 0);
                    ASSERT_EQ(boxes.asked.size(), 1u) << "asked once";
                    const auto& [text, boxType] = boxes.asked[0];
                    EXPECT_EQ(text.rfind(paths[0] + "\n\n", 0), 0u) << text;
                    EXPECT_NE(text.find("・" + std::to_string(static_cast<int>(t)) + " ビット整数に収まらない値"),
                              std::string::npos)
                        << text;
                    EXPECT_EQ(boxType & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
                    boxes.answer = lumivex::IDYES;
                    EXPECT_EQ(save(paths[0]), 1);
                    ExpectFitsVerifies(paths[0]);
                }
            }
        }
    }
    ExpectHeld(kept);
}

// SBIG and Mutoh convert to 16 bits unsigned: a sum beyond them at a level
// no question of the save chose (a level expansion set, a quiet option
// set's level) is asked about first, No writing nothing; a 16-bit frame,
// which goes in raw, is handed over exactly, unasked.
TEST_F(UnaskedConversion, SbigAndMutohAskBeforeTheirLevelMovesValues) {
    auto frame = FloatImage(manager_, Spread(65535.0, 2897));
    auto sum = FloatImage(manager_, Spread(500000.0, 20857));
    enum class Route { kDialogExpansion, kQuietOptionSet };
    AnsweredBoxes boxes;
    int conversions = 0;
    lumivex::FileWriteUi ui;
    ui.askSaveSbig = [](lumivex::SaveSbigChoice&) { return 1; };
    ui.askChangeBits = [&](int&, const std::vector<std::string>&) { return ++conversions, 1; };
    for (const char* name : {"a.ST7", "a.mtf", "a.bin"}) {
        for (const Route route : {Route::kDialogExpansion, Route::kQuietOptionSet}) {
            for (const Level level : {Level::Cooked, Level::MinMax}) {
                SCOPED_TRACE(std::string(name) + (route == Route::kDialogExpansion ? " expansion " : " quiet set ") +
                             std::to_string(static_cast<int>(level)));
                ClearSaveSettings();
                lumivex::SetFileWriteUi(ui);
                const std::string path = Path(name);
                fs::remove(path);
                SetInt("SaveFitsLevelExpansion", static_cast<int>(level));
                const auto save = [&](CZylImage* image) {
                    if (route == Route::kDialogExpansion) return CZylImageIO::WriteImageFile(image, path, 1);
                    CWriteParam p;
                    p.m_bShowDialog = 0;
                    p.m_bQuiet = 1;
                    p.m_nSbigBitsLevel = level;
                    p.m_nMutohBitsLevel = level;
                    return CZylImageIO::WriteImageFile(image, path, &p);
                };
                boxes.asked.clear();
                boxes.answer = lumivex::IDNO;
                handed_.reset();
                EXPECT_EQ(save(sum.get()), 0);
                EXPECT_FALSE(handed_) << "No writes nothing";
                ASSERT_EQ(boxes.asked.size(), 1u);
                EXPECT_EQ(boxes.asked[0].first.rfind(path + "\n\n", 0), 0u) << boxes.asked[0].first;
                EXPECT_NE(boxes.asked[0].first.find("・16 ビット整数に収まらない値"), std::string::npos);
                EXPECT_EQ(boxes.asked[0].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
                boxes.answer = lumivex::IDYES;
                EXPECT_EQ(save(sum.get()), 1);
                EXPECT_TRUE(handed_);
                boxes.asked.clear();
                handed_.reset();
                EXPECT_EQ(save(frame.get()), 1);
                EXPECT_TRUE(boxes.asked.empty());
                ASSERT_TRUE(handed_);
                EXPECT_EQ(*handed_, HeldValues(*frame));
                EXPECT_EQ(conversions, 0);
            }
        }
    }
}

// SBIG and Mutoh files hold their samples without a scale or an offset,
// so a value goes as it is or not at all, nor do they hold a value for an
// undefined pixel. A dark-subtracted frame with values below zero, a frame
// times 8 (beyond 16 bits), a frame with three undefined pixels (a division
// by zero) and one below zero with them, by every route: each value in 0
// ... 65535 is handed over as it is, those beyond at the range's ends, the
// undefined pixels as 65535. The saves that chose no conversion ask first,
// naming each loss (No writing nothing); the dialog routes show the
// conversion question where values lie beyond the range, whose 切り詰め is
// the answer (cancelling it writes nothing), and still ask about the
// undefined pixels, which it does not name; a run asks once.
TEST_F(UnaskedConversion, SbigAndMutohWriteTheValuesTheirRangeHoldsAsTheyAre) {
    std::vector<float> below = Spread(65535.0, 2897);
    for (float& v : below) v -= 100.0f;
    std::vector<float> beyond = Spread(65535.0, 2897);
    for (float& v : beyond) v *= 8.0f;
    beyond[2] = 248.0f, beyond[3] = 40000.0f, beyond[4] = 65528.0f, beyond[5] = 65535.0f;
    const auto undefinedIn = [](std::vector<float> values) {
        for (const std::size_t i : {3u, 10u, 17u}) values[i] = NAN;
        return values;
    };
    struct Source {
        const char* name;
        std::vector<float> values;
        bool beyond;    // some value lies outside 0 ... 65535
        int undefined;  // pixels
    };
    const Source sources[] = {{"below zero", below, true, 0},
                              {"times 8", beyond, true, 0},
                              {"undefined pixels", undefinedIn(Spread(65535.0, 2897)), false, 3},
                              {"below zero, undefined pixels", undefinedIn(below), true, 3}};
    const std::string outside = "・16 ビット整数に収まらない値 (範囲の端の値で保存されます)";
    const std::string undefined = "・未定義のピクセル 3 個 (65535 で保存されます)";
    enum class Route { kPlain, kGivenType, kQuietOptionSet, kDialog, kOptionSetDialog, kRun };
    const std::pair<Route, const char*> routes[] = {{Route::kPlain, "plain"},
                                                    {Route::kGivenType, "given type"},
                                                    {Route::kQuietOptionSet, "quiet option set"},
                                                    {Route::kDialog, "dialog"},
                                                    {Route::kOptionSetDialog, "option set's dialog"},
                                                    {Route::kRun, "a run's two saves"}};
    AnsweredBoxes boxes;
    int conversions = 0;
    int conversionAnswer = 1;
    lumivex::FileWriteUi ui;
    ui.askSaveSbig = [](lumivex::SaveSbigChoice&) { return 1; };
    ui.askChangeBits = [&](int& choice, const std::vector<std::string>&) {
        ++conversions;
        choice = 0;  // 切り詰め
        return conversionAnswer;
    };
    for (const char* name : {"a.ST7", "a.mtf"})
        for (const Source& source : sources)
            for (const auto& [route, routeName] : routes)
                for (const int answer : {lumivex::IDNO, lumivex::IDYES}) {
                    SCOPED_TRACE(std::string(name) + ", " + source.name + ", " + routeName +
                                 (answer == lumivex::IDYES ? ", yes" : ", no"));
                    ClearSaveSettings();
                    lumivex::SetFileWriteUi(ui);
                    auto image = FloatImage(manager_, source.values);
                    const std::string path = Path(name);
                    fs::remove(path);
                    const bool dialog = route == Route::kDialog || route == Route::kOptionSetDialog;
                    // The conversion question shows, and is the question of
                    // the values beyond the range.
                    const bool question = dialog && source.beyond;
                    boxes.asked.clear();
                    boxes.answer = answer;
                    conversions = 0;
                    conversionAnswer = answer == lumivex::IDYES ? 1 : 0;
                    handed_.reset();
                    int written = 0;
                    switch (route) {
                        case Route::kPlain: written = CZylImageIO::WriteImageFile(image.get(), path, 0); break;
                        case Route::kRun: {
                            // The run's one question holds for its second save.
                            CZylImageIO::OneValueLossQuestion run;
                            written = CZylImageIO::WriteImageFile(image.get(), path, 0);
                            EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), path, 0), written);
                            break;
                        }
                        case Route::kGivenType:
                            written = CZylImageIO::WriteImageFileBpp(image.get(), path, DataTypeInt16);
                            break;
                        case Route::kDialog: written = CZylImageIO::WriteImageFile(image.get(), path, 1); break;
                        case Route::kQuietOptionSet:
                        case Route::kOptionSetDialog: {
                            CWriteParam p;
                            p.m_bShowDialog = dialog ? 1 : 0;
                            p.m_bQuiet = dialog ? 0 : 1;
                            written = CZylImageIO::WriteImageFile(image.get(), path, &p);
                            break;
                        }
                    }
                    EXPECT_EQ(conversions, question ? 1 : 0);
                    // A cancelled conversion question ends the save there.
                    const bool boxed = !(question && answer == lumivex::IDNO) && (!question || source.undefined > 0);
                    if (!boxed) {
                        EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                    } else {
                        ASSERT_EQ(boxes.asked.size(), 1u);
                        const std::string& text = boxes.asked[0].first;
                        EXPECT_EQ(text.rfind(path + "\n\n", 0), 0u) << text;
                        EXPECT_EQ(text.find(outside) != std::string::npos, source.beyond && !question) << text;
                        EXPECT_EQ(text.find(undefined) != std::string::npos, source.undefined > 0) << text;
                        EXPECT_EQ(boxes.asked[0].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
                    }
                    if (answer == lumivex::IDNO) {
                        EXPECT_EQ(written, 0);
                        EXPECT_FALSE(handed_) << "No writes nothing";
                        continue;
                    }
                    EXPECT_EQ(written, 1);
                    ASSERT_TRUE(handed_);
                    std::vector<double> kept;
                    for (const float v : source.values)
                        kept.push_back(std::isnan(v) ? 65535.0 : std::clamp(static_cast<double>(v), 0.0, 65535.0));
                    EXPECT_EQ(*handed_, kept);
                }
}

// Each value averaged with its right neighbour, as a blur leaves the
// values: halves between the file's steps.
void Smooth(CImage& image) {
    for (int y = 0; y < image.GetHeight(); ++y) {
        auto* row = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, 0, false, false));
        for (int x = 0; x + 1 < image.GetWidth(); ++x) row[x] = (row[x] + row[x + 1]) / 2.0f;
    }
}

// A 16-bit file (signed, and unsigned by its BZERO), opened as a document,
// smoothed so that its values leave the file's steps, and saved back onto
// itself with 整数 and 16 ビット chosen in the FITS options (the save's own
// dialog, and the option operation's): BITPIX 16 is written, each value
// within a unit of the image's (its fraction cut), nothing asked. The save
// without options, which chose no type, keeps every value in a real type;
// one to a new name writes 16 as chosen.
TEST_F(UnaskedConversion, ASaveBackWritesTheTypeItsOptionsChose) {
    lumivex::FileWriteUi ui;
    ImageDataType offered = DataTypeNone;
    ui.askSaveFits = [&](const CImage&, lumivex::SaveFitsChoice& c) {
        offered = c.bitsPixel;
        c.bitsPixel = DataTypeInt16;
        return 1;
    };
    AnsweredBoxes boxes;
    std::vector<std::string> judged;
    enum class Route { kDialog, kOptionDialog, kPlain, kNewName };
    const std::pair<Route, const char*> routes[] = {{Route::kDialog, "the options' dialog"},
                                                    {Route::kOptionDialog, "the option operation's dialog"},
                                                    {Route::kPlain, "the save without options"},
                                                    {Route::kNewName, "the dialog to a new name"}};
    int n = 0;
    for (const char* kind : {"fits16", "fits16unsigned"}) {
        const std::string original = Path(std::string(kind) + ".fits");
        const auto made = RunPython({Script("save_back_files.py"), "make", kind, original});
        ASSERT_EQ(made.exit_code, 0) << made.out;
        for (const auto& [route, name] : routes) {
            SCOPED_TRACE(std::string(kind) + ", " + name);
            ClearSaveSettings();
            lumivex::SetFileWriteUi(ui);
            const std::string path = Path("own" + std::to_string(++n) + ".fits");
            fs::copy_file(original, path);
            auto image = std::make_unique<CZylImage>();
            CReadParam param;
            param.SetFileTypeDefaulted(path);
            int autoLevel = 0;
            ASSERT_EQ(CZylImageIO::ReadFile(manager_, image.get(), path, &param, DataTypeReal32, &autoLevel, 1, 0), 1);
            Smooth(*image);
            const std::vector<double> values = HeldValues(*image);
            boxes.asked.clear();
            offered = DataTypeNone;
            std::string target = path;
            int written = 0;
            switch (route) {
                case Route::kDialog: written = CZylImageIO::WriteImageFile(image.get(), path, 1); break;
                case Route::kOptionDialog: {
                    CWriteParam p;
                    written = CZylImageIO::WriteImageFile(image.get(), path, &p);
                    break;
                }
                case Route::kPlain: written = CZylImageIO::WriteImageFile(image.get(), path, 0); break;
                case Route::kNewName:
                    target = path + ".new.fits";
                    written = CZylImageIO::WriteImageFile(image.get(), target, 1);
                    break;
            }
            EXPECT_EQ(written, 1);
            EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
            if (route == Route::kDialog || route == Route::kOptionDialog)
                EXPECT_EQ(offered, DataTypeReal32) << "the options offer the real type that holds the values";
            WriteHeld(target, route == Route::kPlain ? -32 : 16, values, route == Route::kPlain ? "exact" : "rounded");
            judged.push_back(target);
        }
    }
    ExpectHeld(judged);
}

// The ways a save reaches the SBIG and Mutoh writers: without options, with
// a quiet option set at Raw, inside a run, and through the options' dialog.
enum class SbigRoute { kPlain, kQuietOptionSet, kRun, kDialog };

// `image` saved as `path` along `route` (a run's question is the caller's
// to hold open).
int SaveAlong(SbigRoute route, CZylImage* image, const std::string& path) {
    if (route == SbigRoute::kQuietOptionSet) {
        CWriteParam p;
        p.m_bShowDialog = 0;
        p.m_bQuiet = 1;
        p.m_nSbigBitsLevel = Level::Raw;
        p.m_nMutohBitsLevel = Level::Raw;
        return CZylImageIO::WriteImageFile(image, path, &p);
    }
    return CZylImageIO::WriteImageFile(image, path, route == SbigRoute::kDialog ? 1 : 0);
}

// The SBIG and Mutoh files the routes save.
constexpr const char* kSbigMutohNames[] = {"a.ST7", "a.mtf", "a.bin"};
constexpr SbigRoute kSbigRoutes[] = {SbigRoute::kPlain, SbigRoute::kQuietOptionSet, SbigRoute::kRun,
                                     SbigRoute::kDialog};

// The SBIG save's options taken as they come and the conversion question
// answered with `choice`, each time it shows counted in `conversions` and
// the losses it names kept in `named` where one is given.
lumivex::FileWriteUi SbigAnswers(int& conversions, int choice, std::vector<std::string>* named = nullptr) {
    lumivex::FileWriteUi ui;
    ui.askSaveSbig = [](lumivex::SaveSbigChoice&) { return 1; };
    ui.askChangeBits = [&conversions, choice, named](int& chosen, const std::vector<std::string>& losses) {
        if (named) *named = losses;
        chosen = choice;
        return ++conversions, 1;
    };
    return ui;
}

// SBIG and Mutoh files hold whole numbers alone: a flat divided by its
// mean (0.97 ... 1.03) would go as 0 and 1, and so would one beside a hot
// pixel, a bias of 1000.2 +- 0.1 with a border of zeros as 1000
// (variation_cases.py). The save without options, a quiet option set at Raw
// and a run ask once, naming the rounding, No handing nothing over; the
// options' dialog shows its conversion question, whose 圧縮 hands the
// values over spread. Frames whose variation spans many units (1000 ...
// 1200 in halves, stars on a sky of 1000 +- 20, also clipped at 0 below it)
// go unasked, each value within a unit.
TEST_F(UnaskedConversion, SbigAndMutohAskBeforeRoundingTakesTheVariationAway) {
    std::vector<float> flat, halves;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        flat.push_back(static_cast<float>(0.97 + 0.06 * i / (kWidth * kHeight - 1)));
        halves.push_back(static_cast<float>(1000.0 + std::fmod(i * 37.5, 200.5)));
    }
    const auto made = [this](const char* kind) {
        const std::string path = Path(std::string(kind) + ".fits");
        const auto r = RunPython({Script("variation_cases.py"), "make", kind, path});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        return OpenLikeADocument(manager_, path);
    };
    std::vector<std::pair<const char*, std::unique_ptr<CZylImage>>> lost, kept;
    lost.emplace_back("a normalised flat", FloatImage(manager_, flat));
    lost.emplace_back("a flat with a hot pixel", made("hotflat"));
    lost.emplace_back("a bias with a border of zeros", made("borderbias"));
    lost.emplace_back("a frame divided by its sky, its object over 30 %", made("skyobject30"));
    lost.emplace_back("counts divided by their exposure", made("countrate"));
    lost.emplace_back("the mean of 4 bias frames beside an empty part", made("meanbias4wide"));
    kept.emplace_back("halves", FloatImage(manager_, halves));
    kept.emplace_back("stars on a sky", made("starsky"));
    kept.emplace_back("stars clipped at 0 below their sky", made("clippedsky"));
    kept.emplace_back("stars on a sky of 200 +- 8", made("sky200"));
    kept.emplace_back("faint stars less their background, 90 % exactly 0", made("bgsub90"));
    kept.emplace_back("stars resampled beside a 40 % empty part", made("resampled40"));
    const std::string line = "16 ビット整数に丸めると失われる値の変化";
    AnsweredBoxes boxes;
    int conversions = 0;
    const lumivex::FileWriteUi ui = SbigAnswers(conversions, 1);
    using Route = SbigRoute;
    for (const char* name : kSbigMutohNames) {
        for (const Route route : kSbigRoutes) {
            SCOPED_TRACE(std::string(name) + " route " + std::to_string(static_cast<int>(route)));
            ClearSaveSettings();
            lumivex::SetFileWriteUi(ui);
            const std::string path = Path(name);
            const auto save = [&](CZylImage* image) { return SaveAlong(route, image, path); };
            for (const auto& [what, image] : lost) {
                SCOPED_TRACE(what);
                const std::vector<double> values = HeldValues(*image);
                boxes.asked.clear();
                boxes.answer = lumivex::IDNO;
                conversions = 0;
                handed_.reset();
                if (route == Route::kDialog) {
                    EXPECT_EQ(save(image.get()), 1);
                    EXPECT_EQ(conversions, 1) << "the conversion question";
                    EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                    ASSERT_TRUE(handed_);
                    const auto low = std::min_element(values.begin(), values.end()) - values.begin();
                    const double step = (*std::max_element(values.begin(), values.end()) - values[low]) / 65535.0;
                    for (std::size_t i = 0; i < values.size(); ++i)
                        EXPECT_NEAR((*handed_)[i] - (*handed_)[low], (values[i] - values[low]) / step, 1.5) << i;
                } else {
                    {
                        std::optional<CZylImageIO::OneValueLossQuestion> run;
                        if (route == Route::kRun) run.emplace();
                        EXPECT_EQ(save(image.get()), 0);
                        if (run) EXPECT_EQ(save(image.get()), 0);
                    }
                    EXPECT_FALSE(handed_) << "No writes nothing";
                    ASSERT_EQ(boxes.asked.size(), 1u);
                    EXPECT_NE(boxes.asked[0].first.find("・" + line + " (整数の値で保存されます)"), std::string::npos)
                        << boxes.asked[0].first;
                    EXPECT_EQ(boxes.asked[0].second & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
                }
            }
            for (const auto& [what, image] : kept) {
                SCOPED_TRACE(what);
                const std::vector<double> values = HeldValues(*image);
                boxes.asked.clear();
                conversions = 0;
                handed_.reset();
                EXPECT_EQ(save(image.get()), 1);
                EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                EXPECT_EQ(conversions, 0);
                ASSERT_TRUE(handed_);
                for (std::size_t i = 0; i < values.size(); ++i)
                    EXPECT_LT(std::abs((*handed_)[i] - values[i]), 1.0) << i;
            }
        }
    }
}

// SBIG and Mutoh files hold no offset, so a clip keeps 0 ... 65535 as it
// is: a ratio beside three values in the hundreds of thousands
// (clip_cases.py) loses those and the ratio's variation to whole units
// both. The save without options, a quiet option set at Raw and a run
// name both losses, No handing nothing over, Yes each value 0 ... 65535
// holds within its fraction and the others at 65535; the options'
// conversion question names both for its 切り詰め, which hands over the same.
TEST_F(UnaskedConversion, SbigAndMutohNameEveryLossOfAClip) {
    const std::string path = Path("ratiofew.fits");
    const auto r = RunPython({Script("clip_cases.py"), "make", "ratiofew", path});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> lines{"16 ビット整数に収まらない値 (範囲の端の値で保存されます)",
                                         "16 ビット整数に丸めると失われる値の変化 (整数の値で保存されます)"};
    AnsweredBoxes boxes;
    int conversions = 0;
    std::vector<std::string> clipLosses;
    const lumivex::FileWriteUi ui = SbigAnswers(conversions, 0, &clipLosses);
    using Route = SbigRoute;
    for (const char* name : kSbigMutohNames) {
        for (const Route route : kSbigRoutes) {
            SCOPED_TRACE(std::string(name) + " route " + std::to_string(static_cast<int>(route)));
            ClearSaveSettings();
            lumivex::SetFileWriteUi(ui);
            auto image = OpenLikeADocument(manager_, path);
            const std::vector<double> values = HeldValues(*image);
            const std::string target = Path(name);
            const auto save = [&, route = route] { return SaveAlong(route, image.get(), target); };
            boxes.asked.clear();
            conversions = 0;
            clipLosses.clear();
            handed_.reset();
            if (route == Route::kDialog) {
                EXPECT_EQ(save(), 1);
                EXPECT_EQ(conversions, 1);
                EXPECT_EQ(clipLosses, lines);
                EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
            } else {
                {
                    std::optional<CZylImageIO::OneValueLossQuestion> run;
                    if (route == Route::kRun) run.emplace();
                    boxes.answer = lumivex::IDNO;
                    EXPECT_EQ(save(), 0);
                }
                EXPECT_FALSE(handed_) << "No writes nothing";
                ASSERT_EQ(boxes.asked.size(), 1u);
                for (const std::string& line : lines)
                    EXPECT_NE(boxes.asked[0].first.find("・" + line), std::string::npos) << boxes.asked[0].first;
                boxes.answer = lumivex::IDYES;
                EXPECT_EQ(save(), 1);
            }
            ASSERT_TRUE(handed_);
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (values[i] < 65536.0) {
                    EXPECT_LT(std::abs((*handed_)[i] - values[i]), 1.0) << i;
                } else {
                    EXPECT_EQ((*handed_)[i], 65535.0) << i;
                }
            }
        }
    }
}

// Each defined value of the document's image replaced by `map` of it, its
// display window the new data range, as after a user's arithmetic.
template <class Map>
void Remap(CImage& image, Map map) {
    for (int y = 0; y < image.GetHeight(); ++y) {
        auto* row = reinterpret_cast<float*>(image.GetVmImage()->GetImageAdr(0, y, 0, false, false));
        for (int x = 0; x < image.GetWidth(); ++x) row[x] = static_cast<float>(map(double(row[x])));
    }
    const auto [low, high] = image.GetMinMax(0);
    EXPECT_TRUE(image.SetLevel(0, low, high, 1.0));
}

double MeanOf(const CImage& image) {
    const std::vector<double> values = HeldValues(image);
    double sum = 0.0;
    for (const double v : values) sum += v;
    return sum / double(values.size());
}

// Images whose values vary by less than a unit (a 16-bit flat divided by
// its mean, a ratio 0 ... 2, values near 1e-15, a 0 ... 3 image made 16-bit
// by MinMax), also where a few hot pixels, an empty border or a mosaic's
// empty part beside them, or other planes at other levels, make the image
// as a whole vary by many units, where an object or hot pixels cover up to
// half of it, an empty part and a patch at 65535 lie beside it, or more
// than half of it is one value (counts of 0, 0.1 ..., a bias averaged from
// 4 frames) (variation_cases.py), and images whose variation spans many
// units (a blurred 16-bit sky, a dark-subtracted frame of +-50, stars on a
// sky of 1000 +- 20 or 200 +- 8, also clipped at 0 below its background or
// resampled beside an empty part, a nebula over 45 % of it, a debayered
// frame, the mean of 16 whole-number frames, whole numbers), saved to
// new files at a remembered 8, 16 and 32 bits and at the source's type
// (SaveRegFileFormat no). Where the integer copy would take the variation
// away, every save that chose no conversion itself (without options, of a
// given type, a quiet option set at 切り詰め) asks once (a run's two saves
// too) naming the rounding, No the default and writing nothing, and
// io.save's check names it; a remembered 圧縮 writes the values spread over
// the type, unasked, unless the type's steps are still coarser than the
// picture's variation, where it asks the same, naming the spreading (also
// after the conversion question's 圧縮, which names nothing of it); the
// options' dialog shows its conversion question
// (圧縮 spreading them, 切り詰め rounding them as chosen). The others are
// written unasked, their fractions cut; a grid or a real type that holds
// the values writes them exactly. astropy and fitsverify judge every file.
TEST_F(UnaskedConversion, ASaveAsksBeforeRoundingTakesTheVariationAway) {
    // kBeyond: values beyond the type, which
    // ASaveAsksBeforeItsRememberedConversionMovesValues asks about.
    enum class Kept { kLost, kRounded, kExact, kBeyond };
    struct Case {
        const char* name;
        const char* file;                      // the kind of `script` opened
        std::function<void(CZylImage&)> make;  // what the user did to it
        int sourceType;                        // the type it was read from
        int sourceWritten;                     // what a save at that type writes (an integer image as it is)
        Kept at[4];                            // at 8, 16, 32 bits and at the source's type
        const char* script = "save_back_files.py";
        // The settings (bit 0: 8 bits ... bit 3: the source's type) at which
        // the values spread over the type still lose the picture: its steps
        // are coarser than the picture's variation (a flat beside a hot
        // pixel at 8 bits, values near 1e-15 beside a 1 at any width).
        unsigned spreadLost = 0;
    };
    const auto asMade = [](CZylImage&) {};
    constexpr Kept kLostRaw[4] = {Kept::kLost, Kept::kLost, Kept::kLost, Kept::kExact};
    constexpr Kept kRoundedRaw[4] = {Kept::kRounded, Kept::kRounded, Kept::kRounded, Kept::kExact};
    // Values of 1000 and more, beyond 8 bits.
    constexpr Kept kWideLost[4] = {Kept::kBeyond, Kept::kLost, Kept::kLost, Kept::kExact};
    constexpr Kept kWide[4] = {Kept::kBeyond, Kept::kRounded, Kept::kRounded, Kept::kExact};
    constexpr Kept kOnGrid[4] = {Kept::kExact, Kept::kExact, Kept::kExact, Kept::kExact};
    const auto made = [&](const char* name, const char* kind, const Kept(&at)[4], unsigned spreadLost = 0) {
        return Case{name, kind, asMade, -32, -32, {at[0], at[1], at[2], at[3]}, "variation_cases.py", spreadLost};
    };
    const auto divideByMean = [](CZylImage& image) {
        const double mean = MeanOf(image);
        Remap(image, [mean](double v) { return v / mean; });
    };
    const Case cases[] = {
        {"normalised flat", "fits16flat", divideByMean, 16, 16, {Kept::kLost, Kept::kLost, Kept::kLost, Kept::kLost}},
        {"ratio 0...2",
         "fits16unsigned",
         [](CZylImage& image) { Remap(image, [](double v) { return v / 32767.5; }); },
         16,
         16,
         {Kept::kLost, Kept::kLost, Kept::kLost, Kept::kLost}},
        {"values near 1e-15",
         "fitsreal32",
         [](CZylImage& image) { Remap(image, [](double v) { return (v + 5000.0) * 1e-18; }); },
         -32,
         -32,
         {Kept::kLost, Kept::kLost, Kept::kLost, Kept::kExact}},
        {"0...3 made INT16 by MinMax",
         "fitsreal32",
         [](CZylImage& image) {
             Remap(image, [](double v) { return (v + 4000.0) * 3.0 / 8000.0; });
             ASSERT_TRUE(image.ChangeBits(DataTypeInt16, true, Level::MinMax));
         },
         -32,
         16,
         {Kept::kLost, Kept::kExact, Kept::kExact, Kept::kExact}},
        {"blurred sky",
         "fits16sky",
         [](CZylImage& image) { Smooth(image); },
         16,
         16,
         {Kept::kRounded, Kept::kRounded, Kept::kRounded, Kept::kRounded}},
        {"dark-subtracted +-50",
         "fits16dark",
         [](CZylImage& image) { Remap(image, [](double v) { return v - 1000.4; }); },
         16,
         16,
         {Kept::kRounded, Kept::kRounded, Kept::kRounded, Kept::kRounded}},
        made("a flat with a hot pixel", "hotflat", kLostRaw, 1u),
        made("a flat with five hot pixels", "hotsflat", kLostRaw, 1u),
        made("a flat with a border of zeros", "borderflat", kLostRaw),
        made("a bias with a border of zeros", "borderbias", kWideLost),
        made("a bias beside a mosaic's empty part", "mosaicbias", kWideLost),
        made("values near 1e-15 with one at 1", "tinyone", kLostRaw, 7u),
        made("a frame divided by its sky", "skyratio", kLostRaw, 1u),
        made("RGB planes at 5, 10 and 20", "rgblevels", kLostRaw, 1u),
        made("a frame divided by its sky, its object over 30 %", "skyobject30", kLostRaw, 1u),
        made("a frame divided by its sky, its object over 45 %", "skyobject45", kLostRaw, 1u),
        made("a flat 30 % of whose pixels are hot", "hotthird", kLostRaw, 1u),
        made("a flat beside an empty part and a patch at 65535", "twofills", kWideLost, 2u),
        made("counts divided by their exposure with one at 100", "countrate", kLostRaw, 1u),
        made("those counts over a pedestal of 1000", "countpedestal", kWideLost),
        made("the mean of 4 bias frames beside an 11 % empty part", "meanbias4", kWideLost),
        made("the mean of 4 bias frames beside a 44 % empty part", "meanbias4wide", kWideLost),
        made("a mask of 0 and 0.5", "halfmask", kLostRaw),
        made("stars on a sky", "starsky", kWide),
        made("stars clipped at 0 below their sky", "clippedsky", kWide),
        made("stars resampled with a border of zeros", "bordersky", kWide),
        made("a blurred 16-bit frame", "blurred16", kRoundedRaw),
        made("a dark-subtracted frame", "darkdiff", kRoundedRaw),
        made("whole numbers with a border of zeros", "wholes", kOnGrid),
        made("stars on a sky of 200 +- 8", "sky200", kWide),
        made("faint stars less their background, 90 % exactly 0", "bgsub90", kRoundedRaw),
        made("stars resampled beside a 40 % empty part", "resampled40", kWide),
        made("a nebula over 45 % of the sky", "nebula", kWide),
        made("a debayered frame", "debayered", kWide),
        made("an RGB frame with 40 % of one plane zeros", "rgbzeros40", kWide),
        made("the mean of 16 whole-number frames", "mean16", kWide),
    };
    enum class Route { kPlain, kGivenType, kOptionSet, kRun, kRememberedCompress, kDialogCompress, kDialogClip };
    const std::pair<Route, const char*> routes[] = {
        {Route::kPlain, "the save without options"},           {Route::kGivenType, "the save of a given type"},
        {Route::kOptionSet, "a quiet option set at 切り詰め"}, {Route::kRun, "a run's two saves"},
        {Route::kRememberedCompress, "a remembered 圧縮"},     {Route::kDialogCompress, "the dialog, 圧縮"},
        {Route::kDialogClip, "the dialog, 切り詰め"}};
    ImageDataType offered = DataTypeNone;
    int conversions = 0;
    int choice = 0;
    const lumivex::FileWriteUi ui = AnsweringSaveUiChoosing(offered, conversions, [&choice] { return choice; });
    AnsweredBoxes boxes;
    std::vector<std::string> judged;
    int n = 0;
    for (const Case& c : cases) {
        const std::string original = Path(std::string(c.file) + ".fits");
        if (!fs::exists(original)) {
            const auto r = RunPython({Script(c.script), "make", c.file, original});
            ASSERT_EQ(r.exit_code, 0) << r.out;
        }
        for (int setting = 0; setting < 4; ++setting) {
            const int bits = setting == 3 ? c.sourceType : 8 << setting;
            const Kept kept = c.at[setting];
            if (kept == Kept::kBeyond) continue;
            for (const auto& [route, routeName] : routes) {
                const std::string trace = std::string(c.name) + ", " +
                                          (setting == 3 ? "the source's type " : "remembered ") + std::to_string(bits) +
                                          ", " + routeName;
                SCOPED_TRACE(trace);
                ClearSaveSettings();
                lumivex::SetFileWriteUi(ui);
                auto image = OpenLikeADocument(manager_, original);
                c.make(*image);
                const std::vector<double> values = HeldValues(*image);
                if (setting == 3)
                    ASSERT_TRUE(CRegistry::Write("IO", "SaveRegFileFormat", std::string("no")));
                else
                    SetInt("SaveFitsBitsPixel", bits);
                SetInt("ChangeBitsMode", route == Route::kRememberedCompress ? 1 : 0);
                offered = static_cast<ImageDataType>(bits);
                choice = route == Route::kDialogCompress ? 1 : 0;
                const bool dialog = route == Route::kDialogCompress || route == Route::kDialogClip;
                const std::string stem = Path("v" + std::to_string(++n));
                const std::vector<std::string> paths =
                    route == Route::kRun ? std::vector{stem + "a.fits", stem + "b.fits"} : std::vector{stem + ".fits"};
                const auto save = [&, dialog = dialog, route = route](const std::string& path) {
                    if (route == Route::kGivenType) return CZylImageIO::WriteImageFileBpp(image.get(), path, offered);
                    if (route == Route::kOptionSet) return QuietFitsSave(image.get(), path, offered, Level::Raw);
                    return CZylImageIO::WriteImageFile(image.get(), path, dialog ? 1 : 0);
                };
                const std::string line = std::to_string(bits) + " ビット整数に丸めると失われる値の変化";
                if (route == Route::kPlain) {
                    const auto losses = CZylImageIO::GetPlainSaveNewFileLosses(image.get(), paths[0]);
                    EXPECT_EQ(losses, kept == Kept::kLost ? std::vector{line} : std::vector<std::string>{});
                }
                boxes.asked.clear();
                boxes.answer = lumivex::IDNO;
                conversions = 0;
                const bool spreadLoses = (c.spreadLost >> setting & 1u) != 0;
                const bool asks =
                    (kept == Kept::kLost && (route == Route::kPlain || route == Route::kGivenType ||
                                             route == Route::kOptionSet || route == Route::kRun)) ||
                    (spreadLoses && (route == Route::kRememberedCompress || route == Route::kDialogCompress));
                if (!asks) {
                    for (const std::string& path : paths) EXPECT_EQ(save(path), 1);
                    EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                    EXPECT_EQ(conversions, kept == Kept::kLost && dialog ? 1 : 0);
                    // What the file holds: the values spread where 圧縮
                    // took them, rounded where 切り詰め was chosen.
                    const char* how = kept == Kept::kExact          ? "exact"
                                      : kept == Kept::kRounded      ? "rounded"
                                      : route == Route::kDialogClip ? "rounded"
                                                                    : "spread";
                    for (const std::string& path : paths) {
                        WriteHeld(path, setting == 3 ? c.sourceWritten : bits, values, how);
                        judged.push_back(path);
                    }
                    continue;
                }
                {
                    std::optional<CZylImageIO::OneValueLossQuestion> run;
                    if (route == Route::kRun) run.emplace();
                    for (const std::string& path : paths) {
                        EXPECT_EQ(save(path), 0);
                        EXPECT_FALSE(fs::exists(path)) << "No writes nothing";
                    }
                    if (run) EXPECT_EQ(CZylImageIO::OneValueLossQuestion::RefusedLoss(), line);
                }
                if (boxes.asked.size() != 1u) {
                    ADD_FAILURE() << "asked " << boxes.asked.size() << " times, not once";
                    continue;
                }
                const auto& [text, boxType] = boxes.asked[0];
                EXPECT_EQ(text.rfind(paths[0] + "\n\n", 0), 0u) << text;
                const bool spread = route == Route::kRememberedCompress || route == Route::kDialogCompress;
                EXPECT_NE(text.find("・" + line +
                                    (spread ? " (表示の階調に変換して保存されます)" : " (整数の値で保存されます)")),
                          std::string::npos)
                    << text;
                EXPECT_EQ(boxType & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
                // The conversion question's 圧縮 named nothing of what it loses.
                EXPECT_EQ(conversions, route == Route::kDialogCompress ? 1 : 0);
                boxes.answer = lumivex::IDYES;
                EXPECT_EQ(save(paths[0]), 1);
                WriteHeld(paths[0], bits, values, spread ? "spread" : "rounded");
                judged.push_back(paths[0]);
            }
        }
    }
    ExpectHeld(judged);
}

// Images some of whose values lie beyond 8 or 16 bits (clip_cases.py): a
// ratio beside three values in the hundreds of thousands, a flat beside a
// pixel at 300, a stacked frame whose brightest pixel alone lies beyond 16
// bits, a 16-bit frame of stars saved at 8 bits. Every save that clips
// (without options at a remembered type and 切り詰め, of a given type, a
// quiet option set, a run's save after a Yes to another file's values
// beyond the type, the conversion question's 切り詰め) names every kind of
// loss its copy makes: the values beyond the type and, where whole units
// take the kept values' variation away too, that rounding; No writes
// nothing, Yes writes the values of the window of the type's width that
// holds the most of them as they were (within their fractions) and only the
// others at the range's ends, as numpy counts them (held_values.py
// "fullest"). A run's question says that No ends the run.
TEST_F(UnaskedConversion, AClipNamesEveryLossItsCopyMakesAndMovesNoValueItDidNotName) {
    struct Case {
        const char* kind;
        int bits;
        bool beyond, rounding;
        ImageDataType read = DataTypeReal32;
    };
    const Case cases[] = {
        {"ratiofew", 16, true, true},
        {"ratiofew", 8, true, true},
        {"flat300", 8, true, true},
        {"flat300", 16, false, true},
        {"stackedstars", 16, true, false},
        {"stackedstars", 8, true, false},
        {"skystars16", 8, true, false, DataTypeInt16},
    };
    enum class Route { kPlain, kGivenType, kOptionSet, kRun, kDialogClip };
    const std::pair<Route, const char*> routes[] = {{Route::kPlain, "the save without options"},
                                                    {Route::kGivenType, "the save of a given type"},
                                                    {Route::kOptionSet, "a quiet option set at 切り詰め"},
                                                    {Route::kRun, "a run's save after a Yes to values beyond"},
                                                    {Route::kDialogClip, "the dialog, 切り詰め"}};
    ImageDataType offered = DataTypeNone;
    int conversions = 0;
    std::vector<std::string> clipLosses;
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [&offered](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = offered;
        return 1;
    };
    ui.askChangeBits = [&](int& chosen, const std::vector<std::string>& named) {
        ++conversions;
        clipLosses = named;
        chosen = 0;
        return 1;
    };
    const auto made = [&](const char* kind) {
        const std::string path = Path(std::string("clip-") + kind + ".fits");
        if (!fs::exists(path)) {
            const auto r = RunPython({Script("clip_cases.py"), "make", kind, path});
            EXPECT_EQ(r.exit_code, 0) << r.out;
        }
        return path;
    };
    constexpr const char* kEnds = " (範囲の端の値で保存されます)";
    constexpr const char* kWhole = " (整数の値で保存されます)";
    constexpr const char* kRunEnds = "「いいえ」を選ぶと処理を中止し、このファイルとこの後のファイルは保存されません。";
    AnsweredBoxes boxes;
    std::vector<std::string> judged;
    int n = 0;
    for (const Case& c : cases) {
        const std::string original = made(c.kind);
        const std::string beyond = std::to_string(c.bits) + " ビット整数に収まらない値";
        const std::string rounding = std::to_string(c.bits) + " ビット整数に丸めると失われる値の変化";
        std::vector<std::string> named, lines;
        if (c.beyond) named.push_back(beyond), lines.push_back(beyond + kEnds);
        if (c.rounding) named.push_back(rounding), lines.push_back(rounding + kWhole);
        for (const auto& [route, routeName] : routes) {
            SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.bits) + " bits, " + routeName);
            ClearSaveSettings();
            lumivex::SetFileWriteUi(ui);
            SetInt("SaveFitsBitsPixel", c.bits);
            SetInt("ChangeBitsMode", 0);
            offered = static_cast<ImageDataType>(c.bits);
            auto image = OpenLikeADocument(manager_, original, c.read);
            const std::vector<double> values = HeldValues(*image);
            const std::string path = Path("clip" + std::to_string(++n) + ".fits");
            const auto save = [&, route = route](CZylImage* what, const std::string& to) {
                if (route == Route::kGivenType) return CZylImageIO::WriteImageFileBpp(what, to, offered);
                if (route == Route::kOptionSet) return QuietFitsSave(what, to, offered, Level::Raw);
                return CZylImageIO::WriteImageFile(what, to, route == Route::kDialogClip ? 1 : 0);
            };
            boxes.asked.clear();
            conversions = 0;
            clipLosses.clear();
            if (route == Route::kPlain) {
                EXPECT_EQ(CZylImageIO::GetPlainSaveNewFileLosses(image.get(), path), named);
            }
            if (route == Route::kDialogClip) {
                // The question names what 切り詰め loses; taken, it is the
                // answer, and nothing more is asked.
                EXPECT_EQ(save(image.get(), path), 1);
                EXPECT_EQ(conversions, 1);
                EXPECT_EQ(clipLosses, lines);
                EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
            } else if (route == Route::kRun) {
                // A stacked frame's values beyond the type answered Yes
                // first: the same run asks again where this copy rounds
                // the variation away too.
                auto first = OpenLikeADocument(manager_, made("stackedstars"));
                const CZylImageIO::OneValueLossQuestion run;
                boxes.answer = lumivex::IDYES;
                EXPECT_EQ(save(first.get(), path + ".first.fits"), 1);
                ASSERT_EQ(boxes.asked.size(), 1u);
                EXPECT_NE(boxes.asked[0].first.find(kRunEnds), std::string::npos) << boxes.asked[0].first;
                boxes.answer = lumivex::IDNO;
                const bool asks = c.rounding;
                EXPECT_EQ(save(image.get(), path), asks ? 0 : 1);
                ASSERT_EQ(boxes.asked.size(), asks ? 2u : 1u);
                if (!asks) {
                    WriteHeld(path, c.bits, values, "fullest");
                    judged.push_back(path);
                    continue;
                }
                const std::string& text = boxes.asked[1].first;
                EXPECT_EQ(text.rfind(path + "\n\n", 0), 0u) << text;
                for (const std::string& line : lines) EXPECT_NE(text.find("・" + line), std::string::npos) << text;
                EXPECT_NE(text.find(kRunEnds), std::string::npos) << text;
                EXPECT_FALSE(fs::exists(path)) << "No writes nothing";
                continue;
            } else {
                boxes.answer = lumivex::IDNO;
                EXPECT_EQ(save(image.get(), path), 0);
                EXPECT_FALSE(fs::exists(path)) << "No writes nothing";
                ASSERT_EQ(boxes.asked.size(), 1u);
                const std::string& text = boxes.asked[0].first;
                EXPECT_EQ(text.rfind(path + "\n\n", 0), 0u) << text;
                for (const std::string& line : lines) EXPECT_NE(text.find("・" + line), std::string::npos) << text;
                EXPECT_EQ(text.find("・", text.find("・" + lines.back()) + 1), std::string::npos)
                    << "names no other loss: " << text;
                EXPECT_EQ(text.find(kRunEnds), std::string::npos) << "a save alone ends no run: " << text;
                boxes.answer = lumivex::IDYES;
                EXPECT_EQ(save(image.get(), path), 1);
            }
            WriteHeld(path, c.bits, values, "fullest");
            judged.push_back(path);
        }
    }
    ExpectHeld(judged);
}

// A 16-bit frame of stars to 60,000 (clip_cases.py bright16, unsigned by
// its BZERO) opened as a document, made half as bright again, and saved back
// onto itself with 整数 and 16 ビット chosen in the FITS options, 切り詰め
// on the conversion question and every question answered Yes: BITPIX 16 is
// written, every value of the window of 16 bits that holds the most of
// them as it was (within its fraction), only the brightest stars beyond it
// at the range's end (held_values.py "fullest"), not the stars above the
// window centred on the frame's mean.
TEST_F(UnaskedConversion, ASaveBackAtAChosenTypeClipsOnlyTheValuesNoWindowHolds) {
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = DataTypeInt16;
        return 1;
    };
    int conversions = 0;
    ui.askChangeBits = [&conversions](int& chosen, const std::vector<std::string>&) {
        ++conversions;
        chosen = 0;
        return 1;
    };
    AnsweredBoxes boxes;
    boxes.answer = lumivex::IDYES;
    ClearSaveSettings();
    lumivex::SetFileWriteUi(ui);
    const std::string path = Path("bright16.fits");
    const auto made = RunPython({Script("clip_cases.py"), "make", "bright16", path});
    ASSERT_EQ(made.exit_code, 0) << made.out;
    auto image = OpenLikeADocument(manager_, path);
    Remap(*image, [](double v) { return v * 1.5; });
    const std::vector<double> values = HeldValues(*image);
    EXPECT_EQ(CZylImageIO::WriteImageFile(image.get(), path, 1), 1);
    EXPECT_EQ(conversions, 1);
    WriteHeld(path, 16, values, "fullest");
    ExpectHeld({path});
}

}  // namespace
