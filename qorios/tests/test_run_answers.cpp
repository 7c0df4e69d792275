// A run's questions (the saves inside a CZylImageIO::OneValueLossQuestion
// scope): one for each kind of loss, each naming its file whole; a Yes
// covers the kinds its question named and no other, and after a No the
// run writes nothing more. And the conversion question of a save's own
// options: where its 切り詰め would take a normalised flat's variation
// away it shows 圧縮 first and names that loss, so that Return keeps the
// values (astropy and fitsverify judge the file, held_values.py).
#include "QoriosTestSupport.h"

#include "qorios/ImageWriters.h"
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <cmath>
#include <functional>
#include <optional>

namespace {

using namespace qoriostest;

constexpr int kWidth = 6, kHeight = 4;

// A document's image of `value(i)` at each pixel, its window the data range.
std::unique_ptr<CZylImage> Made(const std::shared_ptr<CVmManager>& manager, const std::function<double(int)>& value) {
    return DocumentImage(manager, kWidth, kHeight, value);
}

// A flat divided by its mean: 0.97 ... 1.03.
double Flat(int i) { return 0.97 + 0.06 * i / (kWidth * kHeight - 1); }
// A sum of frames: whole numbers 0 ... 500,000.
double Sum(int i) { return i == 1 ? 500000.0 : std::fmod(i * 20857.0, 500001.0); }
// Whole numbers every integer type holds.
double Small(int i) { return std::fmod(i * 37.0, 201.0); }

class RunAnswers : public StandInSbigMutohTest {
protected:
    RunAnswers() : StandInSbigMutohTest("run-answers") {}
};

// Two saves of a run, of the kinds of loss a run meets (values beyond the
// type, whole units taking the variation away, header text a FITS header
// cannot hold, undefined pixels an SBIG file cannot mark), each pair in
// both orders, the second question answered
// Yes and No after a Yes to the first. A loss of the kind the first
// question named is not asked about again (a rounding at another width,
// the header text of other cards, another count of undefined pixels); one of another kind (a clip at another
// width among them) is asked, naming its own file and loss: Yes writes
// it, No writes it not, and after that No a save of the kind the first Yes
// covered writes nothing either, unasked, nor does a save that loses
// nothing, the run refused with the second loss named. The run's first
// question names a file given by a bare name with the folder it goes to.
TEST_F(RunAnswers, AYesCoversOnlyTheKindsItsQuestionNamed) {
    auto flat = Made(manager_, Flat);
    auto sum = Made(manager_, Sum);
    auto object = Made(manager_, Small);
    object->GetHeader()->Add("OBJECT  = 'オリオン大星雲'");
    auto observer = Made(manager_, Small);
    observer->GetHeader()->Add("OBSERVER= '天文 太郎'");
    auto plain = Made(manager_, Small);
    auto threeUndefined = Made(manager_, [](int i) { return i % 8 == 1 ? NAN : Small(i); });
    auto oneUndefined = Made(manager_, [](int i) { return i == 5 ? NAN : Small(i); });
    struct Save {
        const char* what;
        CZylImage* image;
        ImageDataType type;
        const char* line;  // what its question names
        const char* ext = ".fits";
    };
    const Save flat16{"flat at 16", flat.get(), DataTypeInt16, "16 ビット整数に丸めると失われる値の変化"};
    const Save flat8{"flat at 8", flat.get(), DataTypeInt8, "8 ビット整数に丸めると失われる値の変化"};
    const Save sum16{"sum at 16", sum.get(), DataTypeInt16, "16 ビット整数に収まらない値"};
    const Save sum8{"sum at 8", sum.get(), DataTypeInt8, "8 ビット整数に収まらない値"};
    const Save objectText{"OBJECT text", object.get(), DataTypeInt16, "ヘッダーの ASCII 以外の文字 (OBJECT)"};
    const Save observerText{"OBSERVER text", observer.get(), DataTypeInt16, "ヘッダーの ASCII 以外の文字 (OBSERVER)"};
    const Save undefined3{"3 undefined", threeUndefined.get(), DataTypeInt16,
                          "未定義のピクセル 3 個 (65535 で保存されます)", ".ST7"};
    const Save undefined1{"1 undefined", oneUndefined.get(), DataTypeInt16,
                          "未定義のピクセル 1 個 (65535 で保存されます)", ".ST7"};
    const struct {
        Save a, b;
        bool sameKind;
    } pairs[] = {{flat16, sum16, false},           {sum16, sum8, false},        {flat16, flat8, true},
                 {objectText, observerText, true}, {objectText, flat16, false}, {objectText, sum16, false},
                 {undefined3, undefined1, true},   {undefined3, sum16, false}};
    AnsweredBoxes boxes;
    int n = 0;
    for (const auto& pair : pairs) {
        for (const bool swapped : {false, true}) {
            const Save& first = swapped ? pair.b : pair.a;
            const Save& second = swapped ? pair.a : pair.b;
            for (const int answer : {lumivex::IDYES, lumivex::IDNO}) {
                SCOPED_TRACE(std::string(first.what) + " then " + second.what + ", answered " +
                             (answer == lumivex::IDYES ? "Yes" : "No"));
                const auto save = [](const Save& s, const std::string& path) {
                    return CZylImageIO::WriteImageFileBpp(s.image, path, s.type);
                };
                const std::string stem = Path("r" + std::to_string(++n));
                const std::string one = stem + "-1" + first.ext, two = stem + "-2" + second.ext,
                                  three = stem + "-3" + first.ext, four = stem + "-4.fits";
                boxes.asked.clear();
                const CZylImageIO::OneValueLossQuestion run;
                boxes.answer = lumivex::IDYES;
                EXPECT_EQ(save(first, one), 1);
                ASSERT_EQ(boxes.asked.size(), 1u);
                EXPECT_NE(boxes.asked[0].first.find("・" + std::string(first.line)), std::string::npos)
                    << boxes.asked[0].first;
                boxes.answer = answer;
                const bool written = pair.sameKind || answer == lumivex::IDYES;
                EXPECT_EQ(save(second, two), written ? 1 : 0);
                EXPECT_EQ(fs::exists(two), written);
                if (pair.sameKind) {
                    EXPECT_EQ(boxes.asked.size(), 1u) << "covered by the first Yes: " << boxes.asked.back().first;
                } else {
                    ASSERT_EQ(boxes.asked.size(), 2u) << "a loss of another kind";
                    const auto& [text, type] = boxes.asked[1];
                    EXPECT_EQ(text.rfind(two + "\n\n", 0), 0u) << text;
                    EXPECT_NE(text.find("・" + std::string(second.line)), std::string::npos) << text;
                    EXPECT_EQ(type & 0xF0Fu, unsigned(lumivex::MB_YESNO | lumivex::MB_DEFBUTTON2));
                }
                // The first kind again, after that answer.
                boxes.answer = lumivex::IDYES;
                const std::size_t before = boxes.asked.size();
                EXPECT_EQ(save(first, three), written ? 1 : 0);
                EXPECT_EQ(fs::exists(three), written);
                EXPECT_EQ(boxes.asked.size(), before) << boxes.asked.back().first;
                EXPECT_EQ(CZylImageIO::WriteImageFileBpp(plain.get(), four, DataTypeInt16), written ? 1 : 0);
                EXPECT_EQ(fs::exists(four), written);
                EXPECT_EQ(boxes.asked.size(), before) << boxes.asked.back().first;
                EXPECT_EQ(CZylImageIO::OneValueLossQuestion::Refused(), !written);
                EXPECT_EQ(CZylImageIO::OneValueLossQuestion::RefusedLoss(), written ? "" : second.line);
                for (const std::string& path : {one, two, three, four})
                    if (fs::exists(path) && fs::path(path).extension() == ".fits") ExpectFitsVerifies(path);
            }
        }
    }
    // A bare name goes into the working folder, which the question names.
    const fs::path work = fs::current_path();
    fs::current_path(dir_);
    boxes.asked.clear();
    boxes.answer = lumivex::IDNO;
    {
        const CZylImageIO::OneValueLossQuestion run;
        EXPECT_EQ(CZylImageIO::WriteImageFileBpp(flat.get(), "dark.fts", DataTypeInt16), 0);
    }
    fs::current_path(work);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].first.rfind(Path("dark.fts") + "\n\n", 0), 0u) << boxes.asked[0].first;
    EXPECT_FALSE(fs::exists(dir_ / "dark.fts"));
}

// The kind a run's answer covers, by the lines of the questions: a count
// is no part of it, nor what a line gives in brackets, nor a rounding's
// width; a clip's width is.
TEST(LossKinds, ACountOrTheCardsNamedMakeNoOtherKind) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } lines[] = {
        {"未定義のピクセル 3 個 (65535 で保存されます)", "未定義のピクセル 1200 個 (65535 で保存されます)", true},
        {"未定義のピクセル 3 個 (255 で保存されます)", "未定義のピクセル 3 個 (65535 で保存されます)", true},
        {"ヘッダーの ASCII 以外の文字 (OBJECT)", "ヘッダーの ASCII 以外の文字 (OBSERVER、COMMENT)", true},
        {"16 ビット整数に丸めると失われる値の変化", "8 ビット整数に丸めると失われる値の変化", true},
        {"16 ビット整数に収まらない値", "16 ビット整数に収まらない値 (範囲の端の値で保存されます)", true},
        {"16 ビット整数に収まらない値", "8 ビット整数に収まらない値", false},
        {"16 ビット整数に収まらない値", "16 ビット整数に丸めると失われる値の変化", false},
        {"未定義のピクセル 3 個 (65535 で保存されます)", "16 ビット整数に収まらない値", false},
        {"ヘッダーの ASCII 以外の文字 (OBJECT)", "未定義のピクセル 3 個", false},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(CZylImageIO::OneValueLossQuestion::LossKind(l.a) == CZylImageIO::OneValueLossQuestion::LossKind(l.b),
                  l.same)
            << l.a << " | " << l.b;
    }
}

// The conversion question of each save with options (名前を付けて保存's
// FITS options, an option set asked for, SBIG and Mutoh) over a
// normalised flat, whose 切り詰め leaves 0 and 1, and a sum beyond 16 bits,
// with 切り詰め and 圧縮 remembered. For the flat it shows 圧縮 first and
// names the variation 切り詰め would lose, and Return (the choice shown)
// writes the values spread over the type; for the sum it shows the
// remembered choice and names the values beyond the type. Nothing else is
// asked.
TEST_F(RunAnswers, TheConversionQuestionShowsFirstTheChoiceThatKeepsTheVariation) {
    auto flat = Made(manager_, Flat);
    auto sum = Made(manager_, Sum);
    int shown = -1;
    std::vector<std::string> named;
    lumivex::FileWriteUi ui;
    ui.askSaveFits = [](const CImage&, lumivex::SaveFitsChoice& c) {
        c.bitsPixel = DataTypeInt16;
        return 1;
    };
    ui.askSaveSbig = [](lumivex::SaveSbigChoice&) { return 1; };
    ui.askChangeBits = [&](int& choice, const std::vector<std::string>& clipLosses) {
        shown = choice;
        named = clipLosses;
        return 1;
    };
    enum class Route { kFitsDialog, kFitsOptionSet, kSbig, kMutoh };
    const std::pair<Route, const char*> routes[] = {{Route::kFitsDialog, "名前を付けて保存, FITS"},
                                                    {Route::kFitsOptionSet, "an option set asked for"},
                                                    {Route::kSbig, "SBIG"},
                                                    {Route::kMutoh, "Mutoh"}};
    const char* const modes[] = {"ChangeBitsMode", "SaveFitsChangeBitsMode", "SaveSbigChangeBitsMode",
                                 "SaveMtfChangeBitsMode"};
    AnsweredBoxes boxes;
    std::vector<std::string> judged;
    int n = 0;
    for (const auto& [route, routeName] : routes) {
        for (const bool isFlat : {true, false}) {
            for (const int remembered : {0, 1}) {
                SCOPED_TRACE(std::string(routeName) + (isFlat ? ", the flat" : ", the sum") + ", remembered " +
                             (remembered ? "圧縮" : "切り詰め"));
                ClearSaveSettings();
                for (const char* mode : modes) SetInt(mode, remembered);
                lumivex::SetFileWriteUi(ui);
                CZylImage* image = isFlat ? flat.get() : sum.get();
                const std::string ext = route == Route::kSbig ? ".ST7" : route == Route::kMutoh ? ".mtf" : ".fits";
                const std::string path = Path("c" + std::to_string(++n) + ext);
                shown = -1;
                named.clear();
                handed_.reset();
                boxes.asked.clear();
                int written = 0;
                if (route == Route::kFitsOptionSet) {
                    CWriteParam p;
                    p.m_bShowDialog = 1;
                    p.m_bQuiet = 0;
                    written = CZylImageIO::WriteImageFile(image, path, &p);
                } else {
                    written = CZylImageIO::WriteImageFile(image, path, 1);
                }
                EXPECT_EQ(written, 1);
                EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front().first;
                EXPECT_EQ(shown, isFlat ? 1 : remembered);
                EXPECT_EQ(named, std::vector<std::string>{
                                     isFlat ? "16 ビット整数に丸めると失われる値の変化 (整数の値で保存されます)"
                                            : "16 ビット整数に収まらない値 (範囲の端の値で保存されます)"});
                if (!isFlat) continue;
                if (route == Route::kSbig || route == Route::kMutoh) {
                    // Spread over the 16 bits, each step of the flat's in its place.
                    ASSERT_TRUE(handed_);
                    const std::vector<double> values = HeldValues(*flat);
                    const double step = (values.back() - values.front()) / 65535.0;
                    for (std::size_t i = 0; i < values.size(); ++i)
                        EXPECT_NEAR((*handed_)[i] - (*handed_)[0], (values[i] - values[0]) / step, 1.5) << i;
                    continue;
                }
                WriteHeld(path, 16, HeldValues(*flat), "spread");
                judged.push_back(path);
            }
        }
    }
    ASSERT_FALSE(judged.empty());
    ExpectHeld(judged);
}

}  // namespace
