// The two-image composite's line and display text for every method against
// the independent model, the read-back fallbacks and quirks, the method
// table's lookups, the size rules and the paths a line cannot carry.
#include "qord01/CompositeModel.h"

#include "ChildProcess.h"

#include "qord01/ScriptText.h"
#include "qordcm/Script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>

using lumivex::dlg::CompositeModel;

namespace {

// Cuts a line with the reader's own splitter, so the round trips below feed SetScriptParam the
// text that follows the command name. ASSERT macros need a void function, hence EXPECT: after a
// bad split the test goes on with whatever params holds.
std::string Params(const std::string& line) {
    std::string cmd, params;
    EXPECT_TRUE(CScript::SplitCmd(line, cmd, params)) << line;
    EXPECT_EQ(cmd, "Composite");
    return params;
}

}  // namespace

// Writes one row per method and variant to in.txt, lets the Python model turn the rows into lines
// and display texts, and compares its out.txt with the C++ results. Both sides rely on the same
// row and column order, so a new field has to be added here and in the script together.
TEST(Composite, LinesAndDisplayTextsMatchTheModel) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_composite_oracle";
    std::filesystem::create_directories(dir);
    std::ofstream in(dir / "in.txt");
    in.imbue(std::locale::classic());
    std::vector<std::string> rows;
    const char* paths[] = {"/data/m42 b.fts", "/data/AvrSub.fit"};
    for (int method = 0; method < CompositeModel::kMethodCount; ++method)
        for (int variant = 0; variant < 2; ++variant) {
            CompositeModel m;
            m.method = method;
            m.rate = variant ? 37.5 : 500;
            m.shiftX = variant ? -12.25 : 3;
            m.shiftY = variant ? 0.1 + 0.2 : 0;  // needs more than six digits
            m.rotation = variant ? -359.5 : 0;
            m.size = variant ? 1.2345 : 1;
            m.useLevel = variant;
            // Opposite to useLevel in both variants, so a line that mixed up the two flags would
            // differ from the model's.
            m.keepPositive = 1 - variant;
            m.saturationLevel = variant ? 80.5 : 95;
            m.darkBandWidth = variant * 2;
            // The two remainders run through the codes 0 to 4 and 0 to 3 and fall out of step with
            // each other: method 7 in variant 1 gives 8 % 5 = 3 and 8 % 4 = 0.
            m.interpolation = (method + variant) % 5;
            m.alignment = (method + variant) % 4;
            // Variant 0 keeps the points and centre a new model has, so the text for those
            // starting values is compared too.
            if (variant) {
                const double p[4] = {10.5, 20, 30, 40.25};
                std::copy(p, p + 4, m.points);
                m.center[0] = 10.5;
                m.center[1] = 20;
            }
            const std::string path = paths[variant];
            in << path;
            // One path and eighteen numbers with no header, so position is the only key. Seventeen
            // digits bring back the same double: 0.1 + 0.2 travels as 0.30000000000000004, where
            // six digits would give 0.3.
            for (const double v :
                 {double(method), m.rate, m.shiftX, m.shiftY, m.rotation, m.size, double(m.useLevel),
                  double(m.keepPositive), m.saturationLevel, double(m.darkBandWidth), double(m.interpolation),
                  double(m.alignment), m.points[0], m.points[1], m.points[2], m.points[3], m.center[0], m.center[1]})
                in << '\t' << lumivex::dlg::FormatReal("%.17g", v);
            in << '\n';
            const std::string line = m.ScriptLine(path);
            rows.push_back(line + "\t" + CompositeModel::ScriptToCmd(line));

            // The line gives back every value it carries.
            CompositeModel back;
            back.SetScriptParam(Params(line));
            EXPECT_EQ(CompositeModel::ScriptFile(Params(line)), path);
            EXPECT_EQ(back.method, m.method) << line;
            // Fields are not compared one by one, because a line leaves out what its method does
            // not use and those come back as defaults. Writing the line again checks just the
            // values it carries.
            EXPECT_EQ(back.ScriptLine(path), line);
        }
    // Closing flushes the rows; the child process could otherwise read a file whose end is still
    // in the buffer.
    in.close();
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/composite_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    // Stops with the child's output; otherwise a failed script would show up only as missing rows.
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::string row;
    // Two rows per method in loop order, so the index in a failure message gives the case: row 7
    // is method 3, variant 1.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(std::getline(out, row));
        EXPECT_EQ(rows[i], row) << i;
    }
}

TEST(Composite, DisplayNamesAreNeverCutFromLongerNames) {
    // "WeightedAvr" ends in "Avr" and "AbsSub" in "Sub"; replacing the short name first would
    // leave half-translated words. The keys X, Y and Z stay as they are, yet their values are
    // translated.
    const std::string d = CompositeModel::ScriptToCmd("Composite Method=WeightedAvr X=AbsSub Y=Unscreen Z=Sub");
    EXPECT_EQ(d, "コンポジット 合成方法=加重平均 X=差の絶対値 Y=アンスクリーン Z=減算");
}

TEST(Composite, ReadBackFallbacksAndQuirks) {
    // The reals expected here are exact in binary, such as 12.5 and -360, which is why plain
    // equality works below.
    struct Case {
        const char* params;
        int method;
        double rate, sx, sy, rotation, size;
        int useLevel, keep;
        double sat;
        int dark, interp, align;
    };
    const Case cases[] = {
        // Nothing but the file: every default.
        {" File=\"a.fts\"", 0, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        // The comma after the angle ends the number; blanks around "=".
        {" Method=add Shift=1.5,-2 Rotate=12.5, Size = 0.5 Interp=Lanczos3 Align=Centroid", 1, 50, 1.5, -2, 12.5, 0.5,
         0, 1, 95, 0, 3, 2},
        // Method in another case; the rotation clamped.
        {" Method=WEIGHTEDAVR Factor=20 Rotate=-999, UseLevel=true", 2, 20, 0, 0, -360, 1, 1, 1, 95, 0, 1, 0},
        // Sub: a missing or unknown keep-positive keeps positive.
        {" Method=Sub", 3, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        {" Method=Sub KeepPositive=false", 3, 50, 0, 0, 0, 1, 0, 0, 95, 0, 1, 0},
        {" Method=Sub KeepPositive=maybe", 3, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        // Other methods never read it.
        {" Method=Add KeepPositive=False", 1, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        // NBR values clamped; others never read them.
        {" Method=NBR NBRThreshold=150 DarkBandPixel=7", 11, 50, 0, 0, 0, 1, 0, 1, 100, 2, 1, 0},
        {" Method=NBR NBRThreshold=-3 DarkBandPixel=-1", 11, 50, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0},
        {" Method=Avr NBRThreshold=10 DarkBandPixel=2", 0, 50, 0, 0, 0, 1, 0, 1, 95, 0, 1, 0},
        // Unknown names: "Avr", bicubic, reference points; extra list items
        // ignored.
        {" Method=Median Interp=Cubic Align=Stars Shift=1,2,3", 0, 50, 1, 2, 0, 1, 0, 1, 95, 0, 1, 0},
    };
    for (const Case& c : cases) {
        CompositeModel m;
        // The model is new for each row, and a row spells out even the fields its text does not
        // mention, so a key that spilled into another field is caught.
        m.SetScriptParam(c.params);
        EXPECT_EQ(m.method, c.method) << c.params;
        EXPECT_EQ(m.rate, c.rate) << c.params;
        EXPECT_EQ(m.shiftX, c.sx) << c.params;
        EXPECT_EQ(m.shiftY, c.sy) << c.params;
        EXPECT_EQ(m.rotation, c.rotation) << c.params;
        EXPECT_EQ(m.size, c.size) << c.params;
        EXPECT_EQ(m.useLevel, c.useLevel) << c.params;
        EXPECT_EQ(m.keepPositive, c.keep) << c.params;
        EXPECT_EQ(m.saturationLevel, c.sat) << c.params;
        EXPECT_EQ(m.darkBandWidth, c.dark) << c.params;
        EXPECT_EQ(m.interpolation, c.interp) << c.params;
        EXPECT_EQ(m.alignment, c.align) << c.params;
    }

    // Lists take at most their count; missing items and keys read 0.
    CompositeModel m;
    m.SetScriptParam(" Points=1,2,3,4,5,6 Center=7,8,9");
    EXPECT_EQ(std::vector<double>(m.points, m.points + 4), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<double>(m.center, m.center + 2), (std::vector<double>{7, 8}));
    // Reuses the model whose centre is 7,8: a text without "Center" clears it to 0,0. The missing
    // fourth number also reads 0, not the -1 that stands for an unset point.
    m.SetScriptParam(" Points=-1,-1,5");
    EXPECT_EQ(std::vector<double>(m.points, m.points + 4), (std::vector<double>{-1, -1, 5, 0}));
    EXPECT_EQ(std::vector<double>(m.center, m.center + 2), (std::vector<double>{0, 0}));
}

TEST(Composite, ScreenLinesCarryNoLevelAndReplayWithout) {
    for (const int method : {CompositeModel::kMethodScreen, CompositeModel::kMethodUnscreen}) {
        CompositeModel m;
        m.method = method;
        m.useLevel = 1;
        const std::string line = m.ScriptLine("/a.fts");
        EXPECT_EQ(line.find("UseLevel"), std::string::npos) << line;
        CompositeModel back;
        // Starts at 1, so the 0 below must come from reading a line without the key, not from a
        // new model's value.
        back.useLevel = 1;
        back.SetScriptParam(Params(line));
        EXPECT_EQ(back.useLevel, 0);
    }
}

TEST(Composite, MethodTableLookupsAndSizeRules) {
    // The two directions treat bad input differently. An unknown type gives -1, which a caller
    // must test before using it as an index, while an index outside the table is clamped: -1 gives
    // 0 and 99 gives 11.
    EXPECT_EQ(CompositeModel::MethodType2Index(11), 11);
    EXPECT_EQ(CompositeModel::MethodType2Index(12), -1);
    EXPECT_EQ(CompositeModel::MethodType2Index(-1), -1);
    EXPECT_EQ(CompositeModel::Index2MethodType(-1), 0);
    EXPECT_EQ(CompositeModel::Index2MethodType(99), 11);
    EXPECT_EQ(CompositeModel::ScriptValueString2Description("weightedavr"), "加重平均");
    // An unknown name gets the text of method 0, in line with the read-back, which also falls back
    // to 0 for "Median".
    EXPECT_EQ(CompositeModel::ScriptValueString2Description("nothing"), "加算平均");
    EXPECT_EQ(CompositeModel::ScriptName(12), "");

    struct Case {
        double size, scale;
        bool magnifies;
    };
    // A positive size gives 1 / size: 2 becomes 0.5 and 0.25 becomes 4. Zero and -3 give 1 instead
    // of an infinite or negative scale, yet Magnifies is still true for them, so it cannot be
    // replaced by a test for Scale() != 1.
    for (const Case& c : {Case{1.0, 1.0, false}, Case{2.0, 0.5, true}, Case{0.0, 1.0, true}, Case{-3.0, 1.0, true},
                          Case{0.25, 4.0, true}}) {
        CompositeModel m;
        m.size = c.size;
        EXPECT_EQ(m.Scale(), c.scale) << c.size;
        EXPECT_EQ(m.Magnifies(), c.magnifies) << c.size;
    }
    CompositeModel m;
    for (int a = 0; a <= 3; ++a) {
        m.alignment = a;
        // Code 1, the star alignment, is the one that does without the centre.
        EXPECT_EQ(m.UseCenter(), a != 1) << a;
    }
}

TEST(Composite, PathsTheLineCannotCarryAreRefused) {
    struct Case {
        const char* path;
        bool ok;
    };
    // The path stands between quotes in the line, so a quote inside it would end the value early,
    // while blanks and text that looks like a key are kept.
    const Case cases[] = {
        {"/data/m42.fts", true},    {"/data/two words/m 42.fts", true},
        {"/data/Method.fts", true}, {"", false},
        {"/data/a\"b.fts", false},  {"/data/a\nb.fts", false},
        {"/data/a\tb.fts", false},  {"/data/x Method=Sub.fts", true},  // a quoted value stays whole
        {"/data/star*.fts", false},                                    // the reader turns "*" into a blank
    };
    for (const Case& c : cases) EXPECT_EQ(CompositeModel::PathCarriable(c.path), c.ok) << c.path;
}

// ---------------------------------------------------------------------------

#include "DialogFakes.h"
#include "ImageTestSupport.h"

#include "qorcim/Header.h"
#include "qorimg/ZylImage.h"

namespace {

// The images share one manager, built on the first call and kept until the program ends, so it
// outlasts the images the tests hold locally.
std::shared_ptr<CZylImage> Image(int w = 16, int h = 12) {
    static const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy(0));
    return std::make_shared<CZylImage>(manager, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
}

// Points of an image; an x of -1 leaves the point unset.
void Points(CZylImage& image, double x1, double y1, double x2, double y2) {
    // Only x decides: an x of 0 is a real position, and a pair such as (-1, 5) is skipped whole.
    if (x1 >= 0) image.SetStdPt(0, CfPoint(x1, y1));
    if (x2 >= 0) image.SetStdPt(1, CfPoint(x2, y2));
}

// Answers both measuring calls with values set by the test, so the cases check what the model does
// with a result, not how it is measured. An answer of 0 means nothing was found; the offsets are
// written even then, and the model has to ignore them.
class FakeMeasure : public lumivex::dlg::CompositeMeasure {
public:
    int answer = 1;
    double x = 0, y = 0, angle = 0;
    bool angleAsked = false;
    int StarAlign(CZylImage*, CZylImage*, int, int, double* ox, double* oy, double* oa) override {
        // A null oa says that no angle is wanted. The flag keeps that for the test, and the
        // pointer is checked before the angle is written.
        angleAsked = oa != nullptr;
        *ox = x, *oy = y;
        if (oa) *oa = angle;
        return answer;
    }
    // Matching has no way to return an angle, so the 9 in a matching case below must not reach the
    // rotation.
    int Match(CZylImage*, CZylImage*, int, int, double* ox, double* oy) override {
        *ox = x, *oy = y;
        return answer;
    }
};

}  // namespace

TEST(Composite, ReferencePointFitsAndSize) {
    struct Case {
        double d[4], t[4];  // document and target points
        double sx, sy, rotation, size;
        bool autoSize;
    };
    const double pi = std::acos(-1.0);
    // The shift is the document's first point minus the target's: 5 - 3 = 2 and 4 - 1 = 3. The
    // size is the document's distance over the target's, 4 / 2 = 2 in the second case, whose
    // rotation is 90 - 180 = -90 degrees.
    const Case cases[] = {
        // One point each: the shift only.
        {{5, 4, -1, -1}, {3, 1, -1, -1}, 2, 3, 0, 1, false},
        // Two each, the target turned by 90 degrees and half the length.
        {{2, 2, 6, 2}, {4, 4, 4, 6}, -2, -2, (std::atan2(2.0, 0.0) - std::atan2(0.0, -4.0)) * 180 / pi, 2, true},
        // The document's two points on one pixel: no turn; d(document) 0.
        {{3, 3, 3, 3}, {1, 1, 3, 1}, 2, 2, 0, 0, true},
        // No points.
        {{-1, -1, -1, -1}, {-1, -1, -1, -1}, 0, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        auto doc = Image();
        auto target = Image();
        Points(*doc, c.d[0], c.d[1], c.d[2], c.d[3]);
        Points(*target, c.t[0], c.t[1], c.t[2], c.t[3]);
        CompositeModel m;
        m.InitialFit(doc.get(), target.get());
        EXPECT_NEAR(m.shiftX, c.sx, 1e-12) << c.d[0];
        EXPECT_NEAR(m.shiftY, c.sy, 1e-12) << c.d[0];
        EXPECT_NEAR(m.rotation, c.rotation, 1e-9) << c.d[0];
        EXPECT_NEAR(m.size, c.size, 1e-12) << c.d[0];
        // Auto size depends on the number of points, not on their distance: the coincident pair
        // still enables it although its size comes out as 0, which Scale() then treats as 1.
        EXPECT_EQ(m.Enabled(doc->GetStdPtNum(), target->GetStdPtNum()).autoSize, c.autoSize);
    }
    // Coincident target points: size 1.
    auto doc = Image();
    auto target = Image();
    Points(*doc, 1, 1, 5, 1);
    Points(*target, 2, 2, 2, 2);
    // The distances are 4 and 0, and the quotient would be infinite.
    EXPECT_EQ(CompositeModel::MagSize(doc.get(), target.get()), 1.0);
}

TEST(Composite, AlignmentByEveryMethod) {
    // Gathers the progress messages of a run. One object serves the whole test, so the log is
    // cleared before each run that is checked.
    dcmtest::FakeMain main;
    struct Case {
        int alignment, answer;
        double x, y, angle;
        double sx, sy, rotation;
        CompositeModel::AlignResult result;
    };
    using R = CompositeModel::AlignResult;
    // Measured values come back negated: 3.5 becomes -3.5. An offset no larger than the double
    // epsilon, 2.220446049250313e-16 itself included, becomes 0, while the angle of 3e-16 is kept.
    const Case cases[] = {
        {1, 1, 3.5, -2, 1.5, -3.5, 2, -1.5, R::Done},
        {1, 1, 1e-17, -2.220446049250313e-16, 3e-16, 0, 0, -3e-16, R::Done},  // the epsilon rule
        {1, 0, 3.5, -2, 1.5, 0, 0, 0, R::NotFound},
        {3, 1, 4, 5, 9, -4, -5, 0, R::Done},  // matching never turns
        {3, 0, 4, 5, 0, 0, 0, 0, R::NotFound},
    };
    for (const Case& c : cases) {
        auto ref = Image();
        auto target = Image();
        FakeMeasure measure;
        measure.answer = c.answer;
        measure.x = c.x, measure.y = c.y, measure.angle = c.angle;
        CompositeModel m;
        m.alignment = c.alignment;
        // A leftover shift: a measured result replaces it instead of adding to it, and a failed
        // one sets it to 0.
        m.shiftX = 7;
        std::vector<bool> enabling;
        main.log.clear();
        EXPECT_EQ(m.RunAlignment(ref.get(), target.get(), measure, [&](bool on) { enabling.push_back(on); }), c.result);
        EXPECT_EQ(m.shiftX, c.sx) << c.alignment << c.answer;
        EXPECT_EQ(m.shiftY, c.sy);
        EXPECT_EQ(m.rotation, c.rotation);
        // Off, then on again, for NotFound as well; a path that returned without the second call
        // would leave the caller's controls disabled.
        EXPECT_EQ(enabling, (std::vector<bool>{false, true}));
        EXPECT_EQ(main.Codes(lumivex::WM_PROGRESS), (std::vector<dcmtest::msg::WPARAM>{14, 15}));
        if (c.alignment == 1) EXPECT_TRUE(measure.angleAsked);  // rotation on by default
    }

    // Centroids: a bright dot at (3, 2) in the reference and at (5, 6) in
    // the target moves the target by (-2, -4).
    auto ref = Image();
    auto target = Image();
    for (CZylImage* im : {ref.get(), target.get()}) {
        // Clears the image so that the dot is the only weight in the centroid; another bright
        // pixel would pull it away.
        for (int y = 0; y < im->GetHeight(); ++y)
            for (int x = 0; x < im->GetWidth(); ++x) im->SetPixelGrayRaw(x, y, 0.0f, 0);
        (void)im->SetLevel(0, 0.0, 100.0);
    }
    ref->SetPixelGrayRaw(3, 2, 100.0f, 0);
    target->SetPixelGrayRaw(5, 6, 100.0f, 0);
    FakeMeasure measure;
    CompositeModel m;
    m.alignment = 2;
    // An empty callback is accepted. The fake's offsets are still 0, so the shift below can only
    // come from the centroids.
    EXPECT_EQ(m.RunAlignment(ref.get(), target.get(), measure, {}), R::Done);
    EXPECT_NEAR(m.shiftX, -2, 1e-9);
    EXPECT_NEAR(m.shiftY, -4, 1e-9);

    // Reference points: missing in one image, nothing runs.
    m = CompositeModel{};
    m.shiftX = 7;
    Points(*ref, 4, 4, -1, -1);
    main.log.clear();
    EXPECT_EQ(m.RunAlignment(ref.get(), target.get(), measure, {}), R::NoPoints);
    // Unlike NotFound, which zeroes the shift, a run refused for lack of points leaves the old one
    // alone and reports no progress.
    EXPECT_EQ(m.shiftX, 7);
    EXPECT_EQ(main.Count(lumivex::WM_PROGRESS), 0);
    Points(*target, 1, 2, -1, -1);
    EXPECT_EQ(m.RunAlignment(ref.get(), target.get(), measure, {}), R::Done);
    // 4 - 1 = 3 and 4 - 2 = 2: one point in each image is enough.
    EXPECT_EQ(m.shiftX, 3);
    EXPECT_EQ(m.shiftY, 2);
}

TEST(Composite, StepsWithModifiers) {
    using M = CompositeModel;
    struct Case {
        const char* what;
        int method, modifiers, delta;
        double start, want;
    };
    // A delta of 0 steps up and 1 steps down, and Control wins when both keys are held. The size
    // differs from the rest: its plain step is 1, Shift makes it 0.01 and Control 0.0001, and it
    // does not stop at 0, so 0.5 goes to -0.5.
    const Case cases[] = {
        {"rate", 0, 0, 0, 99.5, 100},  // other methods stop at 100
        {"rate", 2, M::kShiftKey, 0, 495, 500},
        {"rate", 11, M::kShiftKey | M::kControlKey, 0, 499.95, 500},
        {"rate", 2, M::kControlKey, 1, 0.05, 0},
        {"rotation", 0, M::kShiftKey, 0, 355, 360},
        {"rotation", 0, M::kControlKey, 1, 0.004, -0.1},  // the text "0.00" first
        {"size", 0, M::kShiftKey, 0, 1, 1.01},
        {"size", 0, M::kControlKey | M::kShiftKey, 1, 1.00004, 0.9999},
        {"size", 0, 0, 1, 0.5, -0.5},
        {"saturation", 0, M::kShiftKey, 0, 95, 100},
        {"saturation", 0, M::kControlKey, 1, 0.05, 0},
    };
    for (const Case& c : cases) {
        CompositeModel m;
        m.method = c.method;
        const std::string w = c.what;
        // The comma keeps the start value and the step in one branch. A new word in the table
        // needs its own branch here and in the choice below, which otherwise falls through to the
        // saturation.
        if (w == "rate") m.rate = c.start, m.StepRate(c.delta, c.modifiers);
        if (w == "rotation") m.rotation = c.start, m.StepRotation(c.delta, c.modifiers);
        if (w == "size") m.size = c.start, m.StepSize(c.delta, c.modifiers);
        if (w == "saturation") m.saturationLevel = c.start, m.StepSaturation(c.delta, c.modifiers);
        const double got = w == "rate"       ? m.rate
                           : w == "rotation" ? m.rotation
                           : w == "size"     ? m.size
                                             : m.saturationLevel;
        EXPECT_NEAR(got, c.want, 1e-12) << c.what << " " << c.start;
    }
    // The size spin through its text: 0.9999 + 0.0001 is 1 exactly.
    CompositeModel m;
    m.size = 0.9999;
    // The two steps go from 0.9999 to 1.0000 to 1.0001; starting each from the four-decimal text
    // keeps rounding errors from adding up.
    m.StepSize(0, M::kControlKey);
    m.StepSize(0, M::kControlKey);
    EXPECT_EQ(lumivex::dlg::EditText("%.4f", m.size), "1.0001");
    m.darkBandWidth = 2;
    m.StepDarkBand(0);
    EXPECT_EQ(m.darkBandWidth, 2);
    m.StepDarkBand(1);
    EXPECT_EQ(m.darkBandWidth, 1);
    // The limit on a typed rate takes no method, so 500 passes here, while the spin stops at 100
    // for method 0.
    EXPECT_EQ(M::ClampRateEdit(500), 500);
    EXPECT_EQ(M::ClampRateEdit(501), 500);
    EXPECT_EQ(M::ClampDarkBandEdit(3), 2);
    EXPECT_EQ(M::ClampDarkBandEdit(-1), 0);

    struct PadCase {
        int code, modifiers;
        double x, y;
    };
    // Codes 0 and 1 lower and raise y, 2 and 3 raise and lower x, and 4 moves nothing. The step is
    // 1, with Shift 10 and with Control 0.1; code 3 shows that Control wins over Shift.
    for (const PadCase& p : {PadCase{0, 0, 0, -1}, PadCase{1, M::kShiftKey, 0, 10}, PadCase{2, M::kControlKey, 0.1, 0},
                             PadCase{3, M::kShiftKey | M::kControlKey, -0.1, 0}, PadCase{4, 0, 0, 0}}) {
        CompositeModel pad;
        pad.Pad(p.code, p.modifiers);
        EXPECT_NEAR(pad.shiftX, p.x, 1e-12) << p.code;
        EXPECT_NEAR(pad.shiftY, p.y, 1e-12) << p.code;
    }
}

TEST(Composite, EnablingByMethod) {
    for (int method = 0; method < CompositeModel::kMethodCount; ++method) {
        CompositeModel m;
        m.method = method;
        // One point against two: auto size needs two on both sides.
        const auto e = m.Enabled(1, 2);
        // Enabled even for Screen and Unscreen, whose lines leave the key out.
        EXPECT_TRUE(e.useLevel);
        EXPECT_EQ(e.keepPositive, method == 3);
        EXPECT_EQ(e.nbr, method == 11);
        EXPECT_EQ(e.rate, method == 2 || method == 11);
        EXPECT_FALSE(e.autoSize);
    }
}

TEST(Composite, ObservationTimesMerge) {
    // Julian days of two exposures: 60 s from JD0, 120 s from JD0 + 1 h.
    const double jd0 = 2460000.5, day = 86400.0;
    struct Case {
        int method;
        double exposure;
        int count;
    };
    // Method 1 adds: 60 + 120 = 180 s from two frames. Method 0 averages: 90 s, counted as one
    // frame.
    for (const Case& c : {Case{1, 180, 2}, Case{0, 90, 1}}) {
        auto doc = Image();
        auto target = Image();
        ASSERT_EQ(doc->GetHeader()->SetMidDateTime(jd0, jd0 + 60 / day, 60), 1);
        ASSERT_EQ(target->GetHeader()->SetMidDateTime(jd0 + 3600 / day, jd0 + 3720 / day, 120), 1);
        CompositeModel m;
        m.method = c.method;
        ASSERT_EQ(m.MergeObservation(doc->GetHeader(), target->GetHeader()), 1);
        double mid = 0, exposure = 0, each = 0;
        int count = 0;
        ASSERT_EQ(doc->GetHeader()->GetMidDateTime(&mid), 1);
        ASSERT_EQ(doc->GetHeader()->GetExposureTime(&exposure), 1);
        // The middle of the whole span, from the first start to the last end: 3720 / 2 = 1860 s.
        // The mean of the two mid-times would be (30 + 3660) / 2 = 1845 s, outside the 1 s
        // allowed.
        EXPECT_NEAR((mid - jd0) * day, 3720 / 2.0, 1.0) << c.method;
        EXPECT_EQ(exposure, c.exposure);
        ASSERT_EQ(doc->GetHeader()->GetHeaderDouble("EXP1TIME", each), 1);
        ASSERT_EQ(doc->GetHeader()->GetHeaderInt("COADD", count), 1);
        // The time per counted frame: 180 / 2 and 90 / 1 both give 90.
        EXPECT_EQ(each, 90);
        EXPECT_EQ(count, c.count);
    }
    // A target without times changes nothing.
    auto doc = Image();
    auto target = Image();
    ASSERT_EQ(doc->GetHeader()->SetMidDateTime(jd0, jd0 + 60 / day, 60), 1);
    CompositeModel m;
    EXPECT_EQ(m.MergeObservation(doc->GetHeader(), target->GetHeader()), 0);
    double exposure = 0;
    ASSERT_EQ(doc->GetHeader()->GetExposureTime(&exposure), 1);
    EXPECT_EQ(exposure, 60);
}

TEST(Composite, RecordingRefusesTargetsTheLineCannotName) {
    dcmtest::FakeMain main;
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "qord01_composite_paths";
    std::filesystem::create_directories(dir);
    // Each stream is a temporary, so its file is written and closed by the end of the statement.
    // The file system must permit a quote in a name, as POSIX ones do.
    for (const char* name : {"plain.fts", "quote\".fts"}) std::ofstream(dir / name) << "x";
    struct Case {
        std::string path;
        int ok;
    };
    const Case cases[] = {
        {(dir / "plain.fts").string(), 1},
        {(dir / "quote\".fts").string(), 0},  // saved, but the line cannot carry it
        {(dir / "missing.fts").string(), 0},  // not saved
    };
    for (const Case& c : cases) {
        lumivex::dlg::CompositeDialogHost host;
        host.Set(nullptr, Image(), Image(), nullptr, 1, 1);
        auto target = Image();
        target->SetStdPt(0, CfPoint(3.5, 4.0));
        host.Session().SetTarget(target);
        host.Session().SetTargetPath(c.path);
        EXPECT_EQ(host.SetCmd(), c.ok) << c.path;
        if (c.ok) {
            // The target's one point appears both as the first pair and as the centre; the unset
            // second point is written as -1,-1.
            EXPECT_NE(host.GetScript().find("Points=3.5,4,-1,-1 Center=3.5,4"), std::string::npos) << host.GetScript();
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix.
            EXPECT_EQ(host.GetCmdText().rfind("コンポジット ターゲット画像=", 0), 0u);
        }
    }
}
