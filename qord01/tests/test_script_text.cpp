// The shared text and value rules of the dialogs.
#include "qord01/ChannelRules.h"
#include "qord01/ScriptText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace lumivex::dlg;

// Parses without regard to the locale, so it can check text written under any locale. The result
// of from_chars is ignored: text that doesn't parse leaves v at 0.0.
double Back(const std::string& t) {
    double v = 0.0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

TEST(RealText, ShortFormWhenItKeepsTheValueElseFullPrecision) {
    struct Case {
        double value;
        const char* text;
    };
    // Six significant digits decide the form. 0.1 + 0.2 would shrink to 0.3 and read back as
    // another double, so 17 digits are written; 1234567 has seven digits and also needs the longer
    // form.
    const Case cases[] = {
        {0.0, "0"},
        {255.0, "255"},
        {1.0, "1"},
        {0.5, "0.5"},
        {-30.6, "-30.6"},
        {1e-7, "1e-07"},
        {123456.0, "123456"},
        {1234567.0, "1234567"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.33333333333333331"},
        {65535.0, "65535"},
    };
    for (const Case& c : cases) EXPECT_EQ(RealText(c.value), c.text) << c.value;
    // The fixed seed keeps the values the same from run to run. The comparison is exact, since 17
    // significant digits are enough to restore a double.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i) {
        const double v = d(rng);
        EXPECT_EQ(Back(RealText(v)), v);
    }
}

TEST(RealText, IgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the storage that old points to.
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(RealText(0.5), "0.5");
    EXPECT_EQ(EditText("%.2f", 1.5), "1.50");
    // The locale belongs to the whole process and would leak into later tests. The checks above
    // are EXPECT, not ASSERT, so a mismatch still reaches this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ScriptLineBuilder, EachItemEndsInOneBlankAndTheLineChoosesItsLast) {
    ScriptLineBuilder b("Level");
    b.Real("Min", 0).Reals("Max", {1, 2.5, 3}).Int("Mode", -2).Text("File", "\"a b\"");
    EXPECT_EQ(b.Line(true), "Level Min=0 Max=1,2.5,3 Mode=-2 File=\"a b\" ");
    // The second call on the same builder shows that Line leaves the collected items in place.
    EXPECT_EQ(b.Line(false), "Level Min=0 Max=1,2.5,3 Mode=-2 File=\"a b\"");
    EXPECT_EQ(ScriptLineBuilder("Flip").Line(false), "Flip");
}

TEST(ReplaceInOrder, SequentialReplaceAllOnTheEvolvingText) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* out;
    };
    // The first row goes from "ab" to "bb" to "cc". Matching runs from the left, so "aaa" gives
    // "ba", and an empty search text changes nothing.
    const Case cases[] = {
        // A later pair sees what an earlier one wrote.
        {"ab", {{"a", "b"}, {"b", "c"}}, "cc"},
        // Case-sensitive, every occurrence, no rescan within one pair.
        {"Min min MinMin", {{"Min", "MinMin"}}, "MinMin min MinMinMinMin"},
        {"aaa", {{"aa", "b"}}, "ba"},
        {"x", {{"", "y"}}, "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceInOrder(c.text, c.pairs), c.out) << c.text;
}

TEST(EditText, FormatsAndTheirRoundTrips) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // Plain %f drops trailing zeros and the sign of a rounded zero; a stated precision keeps its
    // zeros. 1.005 is stored just below its decimal value and gives 1.00, while 2.345 is stored
    // just above and gives 2.35.
    const Case cases[] = {
        {"%f", 1.5, "1.5"},      {"%f", 2.0, "2"},        {"%f", -0.0000001, "0"},   {"%f", 1.23456789, "1.234568"},
        {"%.2f", 1.005, "1.00"}, {"%.2f", 2.345, "2.35"}, {"%.3f", 0.0005, "0.001"}, {"%.4f", -1.0, "-1.0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditText(c.format, c.value), c.text) << c.format << " " << c.value;
        EXPECT_EQ(EditRoundTrip(c.format, c.value), Back(c.text));
    }
}

TEST(SpinStep, TheThreeRulesAtZeroOneAndLargeDeltas) {
    struct Case {
        SpinRule rule;
        int delta;
        double out;  // from 10 with step 0.5
    };
    // The first two rules move one step whatever the size of the delta. The scaled rule computes
    // 10 - delta * 0.5, so 3 gives 8.5 and 0 stays put.
    const Case cases[] = {
        {SpinRule::kUpAtOrBelowZero, 0, 10.5}, {SpinRule::kUpAtOrBelowZero, -3, 10.5},
        {SpinRule::kUpAtOrBelowZero, 1, 9.5},  {SpinRule::kUpAtOrBelowZero, 5, 9.5},
        {SpinRule::kUpBelowOne, 0, 10.5},      {SpinRule::kUpBelowOne, 1, 9.5},
        {SpinRule::kUpBelowOne, -4, 10.5},     {SpinRule::kScaledByDelta, 0, 10.0},
        {SpinRule::kScaledByDelta, 3, 8.5},    {SpinRule::kScaledByDelta, -2, 11.0},
    };
    for (const Case& c : cases) EXPECT_EQ(SpinStep(c.rule, 10.0, c.delta, 0.5), c.out) << c.delta;
}

TEST(CarryLinked, BothEndsMoveByTheRedFractionsOfTheirOwnWidth) {
    // Red moves by 20 on a width of 100, a fraction of 0.2 at both ends. The other pair is 200
    // wide, so each of its ends moves by 40.
    const LevelPair g = CarryLinked({0, 100}, {20, 120}, {10, 210});
    EXPECT_DOUBLE_EQ(g.min, 50);
    EXPECT_DOUBLE_EQ(g.max, 250);
    const LevelPair b = CarryLinked({0, 100}, {20, 120}, {0, 50});
    EXPECT_DOUBLE_EQ(b.min, 10);
    EXPECT_DOUBLE_EQ(b.max, 60);
    // A red pair without width carries nothing.
    const LevelPair same = CarryLinked({5, 5}, {1, 9}, {3, 4});
    EXPECT_EQ(same.min, 3);
    EXPECT_EQ(same.max, 4);
}

}  // namespace
