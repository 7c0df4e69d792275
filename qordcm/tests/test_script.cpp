// The script reader and the number-field rules as tables of cases, the
// recorders' quirks included (they depend on them).
#include "qordcm/NumberText.h"
#include "qordcm/RemainingTime.h"
#include "qordcm/Script.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace lumivex;

// Keys match whole and without regard to case: "radius" finds Radius, but "Mod" does not find
// Mode. Blanks around the '=' are dropped and the value ends at the next blank, unless it is
// quoted; then it keeps its inner blanks and the quotes too. A '*' reads as a blank, the first of
// two equal keys wins, and later '=' signs belong to the value, so "Expr=a=b" gives "a=b".
TEST(Script, TextValues) {
    struct Row {
        const char* params;
        const char* key;
        const char* value;
    } rows[] = {
        {"  Method=Standard   Radius = 2.5  ", "radius", "2.5"},
        {" Method=Standard\tRadius= 2.5", "RADIUS", "2.5"},
        {"File=\"C:/my dir/a b.fts\" Mode=1 ", "file", "\"C:/my dir/a b.fts\""},
        {"Name=ab*cd ", "Name", "ab cd"},
        {"Key=1 Key=2 ", "key", "1"},
        {"Expr=a=b ", "Expr", "a=b"},
        {"Flag Other=3 ", "Flag", ""},
        {"Other=3 ", "Missing", ""},
        {"Mode=CW", "Mod", ""},
        {"", "Mode", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(CScript::Read(r.params, r.key), r.value) << r.params << " / " << r.key;
    // The default stands in only for a key that is absent; a key that is present returns its own
    // value.
    EXPECT_EQ(CScript::Read("A=1 ", "B", std::string("dflt")), "dflt");
    EXPECT_EQ(CScript::Read("A=x ", "A", std::string("dflt")), "x");
}

// Kind 0 reads an integer and kind 1 a truth value, where only "true" in whatever case gives 1, so
// "V=1" reads as 0 there. The default is for a missing key, not for an unreadable value: "V=abc"
// gives 0, not 7. Other kinds return kUnknownKind whether or not the key exists.
TEST(Script, TypedValues) {
    struct Row {
        const char* params;
        int def;
        int kind;
        int expected;
    } ints[] = {
        {"V=42 ", 7, 0, 42},
        {"V=-3x ", 7, 0, -3},
        {"V=abc ", 7, 0, 0},
        {"W=1 ", 7, 0, 7},
        {"V=true ", 5, 1, 1},
        {"V=TRUE ", 5, 1, 1},
        {"V=1 ", 5, 1, 0},
        {"V=FALSE ", 5, 1, 0},
        {"W=1 ", 5, 1, 5},
        {"V=1 ", 5, 2, CScript::kUnknownKind},
        {"W=1 ", 5, -1, CScript::kUnknownKind},
    };
    for (const auto& r : ints)
        EXPECT_EQ(CScript::Read(r.params, "v", r.def, r.kind), r.expected) << r.params << " kind " << r.kind;
    EXPECT_DOUBLE_EQ(CScript::Read(" Method=Standard Radius = 2.5 ", "radius", 1.0), 2.5);
    // The number is read as far as it goes and the rest is ignored: "1.5e2px" gives 150. A value
    // without a number gives 0, and the default 1.0 would appear only if R were missing.
    EXPECT_DOUBLE_EQ(CScript::Read("R=1.5e2px ", "R", 1.0), 150.0);
    EXPECT_DOUBLE_EQ(CScript::Read("R=px ", "R", 1.0), 0.0);
    EXPECT_DOUBLE_EQ(CScript::Read("Q=2 ", "R", 1.25), 1.25);
}

TEST(Script, Lists) {
    std::vector<std::string> items{"untouched"};
    // A value without a comma does not count as a list: the result is 0 and the caller's vector is
    // left as it was.
    EXPECT_EQ(CScript::Read("Min=5 ", "Min", items), 0);
    EXPECT_EQ(items, std::vector<std::string>{"untouched"});
    EXPECT_EQ(CScript::Read("Other=1,2 ", "Min", items), 0);
    // A list that is found replaces the vector's contents, so "untouched" is gone and the result
    // is the number of items.
    EXPECT_EQ(CScript::Read("Min=1,2.5,3 ", "min", items), 3);
    EXPECT_EQ(items, (std::vector<std::string>{"1", "2.5", "3"}));
    // Empty items are skipped and not counted, so "1,,2" gives two items.
    EXPECT_EQ(CScript::Read("Min=1,,2 ", "Min", items), 2);
    EXPECT_EQ(items, (std::vector<std::string>{"1", "2"}));
    // The last argument caps the items: of four values the first two are kept and the rest
    // dropped.
    EXPECT_EQ(CScript::Read("Min=1,2,3,4 ", "Min", items, 2), 2);
    EXPECT_EQ(items, (std::vector<std::string>{"1", "2"}));
}

TEST(Script, SplitAndFind) {
    std::string cmd = "keep", params = "keep";
    // A line of blanks holds no command: the result is false and the command variable keeps its
    // former content.
    EXPECT_FALSE(CScript::SplitCmd(" \t ", cmd, params));
    EXPECT_EQ(cmd, "keep");
    // Leading blanks are skipped, and a command standing alone empties the parameters, so nothing
    // is left over from an earlier line.
    EXPECT_TRUE(CScript::SplitCmd("\t Rotate180", cmd, params));
    EXPECT_EQ(cmd, "Rotate180");
    EXPECT_EQ(params, "");
    EXPECT_TRUE(CScript::SplitCmd("Flip Mode=Vertical", cmd, params));
    EXPECT_EQ(cmd, "Flip");
    // The command ends at the first blank or tab, and that separator stays at the head of the
    // parameters.
    EXPECT_EQ(params, " Mode=Vertical");
    EXPECT_TRUE(CScript::SplitCmd("Rotate90\tMode=CW ", cmd, params));
    EXPECT_EQ(cmd, "Rotate90");
    EXPECT_EQ(params, "\tMode=CW ");

    // Unlike Read, this search minds case and allows at most one blank or tab between the key and
    // '='; two blanks already fail.
    EXPECT_TRUE(CScript::find("Flip Mode=1", "Mode"));
    EXPECT_TRUE(CScript::find("Flip Mode =1", "Mode"));
    EXPECT_TRUE(CScript::find("Flip Mode\t=1", "Mode"));
    EXPECT_FALSE(CScript::find("Flip mode=1", "Mode"));
    EXPECT_FALSE(CScript::find("Flip Mode  =1", "Mode"));
    EXPECT_TRUE(CScript::Same("Rotate", "rOTATE"));
    EXPECT_FALSE(CScript::Same("Rotate", "Rotat"));
}

// The filter keeps digits, one '.' when decimals are allowed and a leading '-' when signs are; a
// '+' is dropped even then. Zeros at the start shrink while another zero follows, so "0005"
// becomes "05" and "000" becomes "0", but not behind a minus: "-005" stays.
TEST(NumberText, Filter) {
    struct Row {
        const char* in;
        int decimals;
        int sign;
        const char* out;
        int changed;
    } rows[] = {
        {"12a3", 0, 0, "123", 1},   {"-5", 0, 0, "5", 1},      {"-", 0, 1, "-", 0},     {"-", 0, 0, "", 1},
        {"1.2.3", 1, 0, "1.23", 1}, {"1.5", 0, 0, "15", 1},    {"0005", 0, 0, "05", 1}, {"000", 0, 0, "0", 1},
        {"0012", 1, 1, "012", 1},   {"-005", 0, 1, "-005", 0}, {".5.", 1, 0, ".5", 1},  {".5", 0, 0, "5", 1},
        {"", 1, 1, "", 0},          {"7", 0, 0, "7", 0},       {"x", 0, 0, "", 1},      {"+1,5", 1, 1, "+15", 1},
        {"1 2", 0, 0, "12", 1},     {"5-", 0, 1, "5", 1},      {"0.0", 1, 0, "0.0", 0}, {"3.", 1, 0, "3.", 0},
    };
    for (const auto& r : rows) {
        std::string t = r.in;
        // The text is edited in place, and the result says only whether anything changed.
        EXPECT_EQ(FilterNumberText(t, r.decimals, r.sign), r.changed) << r.in;
        EXPECT_EQ(t, r.out) << r.in << " decimals " << r.decimals << " sign " << r.sign;
    }
}

// Zeros are stripped only behind a decimal point, and then the point itself if nothing follows it:
// "3.000000" becomes "3" while "100" stays. A text of only a point and zeros ends up empty.
TEST(NumberText, StripZeroAndStepPrecision) {
    struct Strip {
        const char* in;
        const char* out;
    } strips[] = {{"3.000000", "3"}, {"0.500000", "0.5"}, {"100", "100"}, {".000", ""}, {"10.10", "10.1"}};
    for (const auto& s : strips) {
        std::string t = s.in;
        StripZero(t);
        EXPECT_EQ(t, s.out) << s.in;
    }
    // The expected counts agree with -log10(step) cut to a whole number: 0.05 gives 1.30 and so 1,
    // 0.25 gives 0.60 and so 0. Zero, negative and NaN steps have no usable logarithm and count as
    // 0.
    struct Step {
        double step;
        int decimals;
    } steps[] = {{1, 0},    {5, 0},    {0, 0},   {-0.1, 0},  {0.1, 1}, {0.05, 1},
                 {0.01, 2}, {0.25, 0}, {0.5, 0}, {0.001, 3}, {NAN, 0}};
    for (const auto& s : steps) EXPECT_EQ(CFltPtrCtrl::Decimals(s.step), s.decimals) << s.step;
    CFltPtrCtrl c;
    // Str rounds to the step's decimals and also leaves the text in Buffer(). With step 0.25 there
    // are no decimals, so 1.26 shows as "1".
    EXPECT_EQ(c.Str(1.26, 0.1), "1.3");
    EXPECT_EQ(c.Buffer(), "1.3");
    EXPECT_EQ(c.Str(1.26, 0.05), "1.3");
    EXPECT_EQ(c.Str(1.26, 0.25), "1");
    EXPECT_EQ(c.Str(2.0, 0.01), "2.00");
    // V goes down to a multiple of the step, towards minus infinity and not towards zero: -1.21
    // with step 0.1 becomes -1.3.
    EXPECT_DOUBLE_EQ(CFltPtrCtrl::V(1.29, 0.1), 1.2);
    EXPECT_DOUBLE_EQ(CFltPtrCtrl::V(-1.21, 0.1), -1.3);
    EXPECT_DOUBLE_EQ(CFltPtrCtrl::V(7.9, 1), 7.0);
}

// A field that behaves as an edit control: a limit, a text, a selection.
class FakeField : public NumberField {
public:
    std::string text = "0";
    int limit = 10;
    int start = 0, end = 0;
    // Counts the writes, so a test can tell a text left alone from one rewritten with the same
    // characters.
    int sets = 0;
    // While this is set, a load must leave an unfinished entry to the user.
    bool typing = false;
    int keyboard = 0;  // how often the field was given the keyboard
    std::string Text() const override { return text; }
    bool Typing() const override { return typing; }
    void TakeKeyboard() override { ++keyboard; }
    void SetText(const std::string& t) override {
        text = t;
        ++sets;
    }
    int Limit() const override { return limit; }
    void SetLimit(int l) override { limit = l; }
    void GetSel(int& s, int& e) const override { s = start, e = end; }
    // Both ends are held within the present text, and a negative end means the end of the text, so
    // (0, -1) selects everything. Because of this the selection has to be set after the text.
    void SetSel(int s, int e) override {
        const int n = static_cast<int>(text.size());
        start = std::min(s, n);
        end = e < 0 ? n : std::min(e, n);
    }
};

// The first argument is the direction: true reads the field into the variable, false writes the
// variable to the field. One field serves all the steps and carries its text, limit and selection
// along, so their order matters.
TEST(NumberText, Exchange) {
    FakeField f;
    int v = 0;
    // The filtered text goes back into the field as well as into the variable, and the caret stays
    // at 2.
    f.text = "12a3", f.start = f.end = 2;
    DDX_Int(true, f, v, 0, 10);
    EXPECT_EQ(f.text, "123");
    EXPECT_EQ(v, 123);
    EXPECT_EQ(f.start, 2);

    // With signs allowed a lone '-' is a number being typed: it reads as 0 but stays in the field.
    f.text = "-", f.start = 0, f.end = 1;
    DDX_Int(true, f, v, 1, 10);
    EXPECT_EQ(f.text, "-");
    EXPECT_EQ(v, 0);

    // Without signs a load raises the negative variable itself to 0, not just the text shown.
    v = -3;
    f.text = "5";
    DDX_Int(false, f, v, 0, 10);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(f.text, "0");

    // A new limit resets the text first.
    f.text = "77";
    v = 77;
    DDX_Int(false, f, v, 0, 4);
    EXPECT_EQ(f.limit, 4);
    EXPECT_EQ(f.text, "77");

    unsigned u = 9;
    // An unsigned field never accepts a sign, so the '-' is filtered out and 8 remains.
    f.text = "-8";
    DDX_Uint(true, f, u, 4);
    EXPECT_EQ(u, 8u);

    double d = 2.5;
    // "2.50" already reads as 2.5, so the load leaves it and the count of writes stays 0. This
    // relies on the limit being 4 from the steps before, since a new limit would reset the text.
    f.text = "2.50", f.sets = 0;
    DDX_Double(false, f, d, 0, 4);
    EXPECT_EQ(f.text, "2.50");
    EXPECT_EQ(f.sets, 0);
    d = 2.25;
    DDX_Double(false, f, d, 0, 4);
    EXPECT_EQ(f.text, "2.25");
    d = 2.0;
    DDX_Double(false, f, d, 0, 4);
    EXPECT_EQ(f.text, "2");
    d = NAN;
    f.text = "nan";
    DDX_Double(false, f, d, 1, 4);
    EXPECT_EQ(f.text, "nan");  // a NaN never equals the text, so it is written
    f.text = "1.2.3";
    DDX_Double(true, f, d, 0, 4);
    EXPECT_DOUBLE_EQ(d, 1.23);

    // An all-text selection stays all the text when the text changes.
    f.text = "1234", f.start = 0, f.end = 4;
    // The selection covered all 4 characters, so after the load it must cover all 5; keeping the
    // old numbers would leave the last digit out.
    v = 98765;
    DDX_Int(false, f, v, 0, 4);
    EXPECT_EQ(f.text, "98765");
    EXPECT_EQ(f.start, 0);
    EXPECT_EQ(f.end, 5);

    // Here reading stops at the comma and gives 3. The filter used by the other exchanges would
    // join the digits to 35.
    f.text = "3,5";
    DDX_DoubleFmt(true, f, d, "%.3f", 4);
    EXPECT_DOUBLE_EQ(d, 3.0);
    d = 1.5;
    // The format decides the text, so trailing zeros stay: "1.500", not "1.5".
    DDX_DoubleFmt(false, f, d, "%.3f", 4);
    EXPECT_EQ(f.text, "1.500");
}

// Texts on the way to a number read as 0 while the user types; at OK (a
// check alive) they are refused, the variable kept, one message for the
// first field only, which takes the keyboard.
TEST(NumberText, EntryCheckRefusesTextsWithoutANumber) {
    std::vector<std::string> shown;
    // The handler refers to a local vector, so it has to be removed before the test returns, as
    // the last statement does.
    SetMessageHandler([&](const std::string& text, unsigned type) {
        EXPECT_EQ(type, MB_OK | MB_ICONWARNING);
        shown.push_back(text);
        return IDOK;
    });
    struct Row {
        const char* text;
        bool refused;
    };
    // One digit is enough to pass, so "5." and "-.0" are numbers while "-." is not.
    const Row rows[] = {{"", true},   {"-", true},   {".", true},   {"-.", true},  {"+", true},
                        {"0", false}, {"-0", false}, {".5", false}, {"5.", false}, {"-.0", false}};
    // The three exchanges with their kind's text; negatives allowed so that
    // the signs survive the filter.
    const std::function<void(FakeField&, double&)> exchanges[] = {
        [](FakeField& f, double& v) {
            // The table works on doubles, so the integer exchange goes through a local int. When
            // the text is refused the int keeps its 9, and 9 is copied back.
            int i = static_cast<int>(v);
            DDX_Int(true, f, i, 1, 10);
            v = i;
        },
        [](FakeField& f, double& v) { DDX_Double(true, f, v, 1, 10); },
        [](FakeField& f, double& v) { DDX_DoubleFmt(true, f, v, "%.2f", 10); },
    };
    const char* const refusals[] = {kIntegerEntryRefusal, kRealEntryRefusal, kRealEntryRefusal};
    for (int kind = 0; kind < 3; ++kind) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string("exchange ") + std::to_string(kind) + ", text \"" + row.text + "\"");
            // Two fields with the same text show that the second one is refused too, but without a
            // message or the keyboard.
            FakeField f, g;
            f.text = g.text = row.text;
            f.start = f.end = g.start = g.end = static_cast<int>(f.text.size());
            double a = 9.0, b = 9.0;
            exchanges[kind](f, a);  // outside an OK's check such a text reads as 0
            EXPECT_EQ(a == 0.0, std::string(row.text).find_first_of("123456789") == std::string::npos);
            shown.clear();
            a = 9.0;
            bool refused = false;
            {
                // The exchanges are not handed the check; they find it because it is alive.
                // Refused() must therefore be asked inside this block.
                const NumberEntryCheck check;
                exchanges[kind](f, a);
                exchanges[kind](g, b);
                refused = check.Refused();
            }
            EXPECT_EQ(refused, row.refused);
            // No row reads as 9, so a 9 left in the variable proves that it was not written.
            EXPECT_EQ(a == 9.0, row.refused);
            EXPECT_EQ(b == 9.0, row.refused);
            EXPECT_EQ(shown, row.refused ? std::vector<std::string>{refusals[kind]} : std::vector<std::string>{});
            EXPECT_EQ(f.keyboard, row.refused ? 1 : 0);
            EXPECT_EQ(g.keyboard, 0);
        }
    }
    // Once the check is gone, exchanges read silently again.
    FakeField f;
    f.text = "";
    double d = 4.0;
    shown.clear();
    DDX_Double(true, f, d, 0, 10);
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(shown.empty());
    SetMessageHandler({});
}

// Loading writes the value over a text that shows no number, 0 included,
// unless the user is typing in the field.
TEST(NumberText, LoadWritesOverAFieldWithoutANumber) {
    for (const char* text : {"", "-", ".", "-."}) {
        for (const bool typing : {false, true}) {
            SCOPED_TRACE(std::string("text \"") + text + (typing ? "\", typing" : "\""));
            // Being typed, the text is only filtered as the kind asks.
            std::string real = text, integer = text;
            (void)FilterNumberText(real, 1, 1);
            (void)FilterNumberText(integer, 0, 1);
            FakeField f;
            f.typing = typing;
            f.text = text;
            double d = 0.0;
            DDX_Double(false, f, d, 1, 10);
            // A typed "-." stays for the real field; for the integer field the filter removes the
            // point and "-" is left. When nobody is typing, the value 0 must show as "0" although
            // both texts read as 0.
            EXPECT_EQ(f.text, typing ? real : "0");
            f.text = text;
            int v = 0;
            DDX_Int(false, f, v, 1, 10);
            EXPECT_EQ(f.text, typing ? integer : "0");
        }
    }
}

// The time left is elapsed * (100 - percent) / percent: 500000 ms at 10 % leaves 4500 s, shown as
// 1 hour 15 minutes. Minutes are rounded, so 90 s shows as 2. At 3000 ms, or at 1 or 2 %, there is
// no estimate yet.
TEST(RemainingTime, Bands) {
    struct Row {
        std::uint32_t elapsedMs;
        int percent;
        const char* text;
    } rows[] = {
        {10000, 50, "残り30秒未満"},     {60000, 1, "残り時間 ----"},   {500000, 10, "残り1時間15分"},
        {400000, 10, "残り60分"},        {3000, 50, "残り時間 ----"},   {100000, 2, "残り時間 ----"},
        {31000, 50, "残り1分未満"},      {60000, 50, "残り1分未満"},    {61000, 50, "残り1分"},
        {90000, 50, "残り2分"},          {3601000, 50, "残り1時間0分"}, {36000000, 50, "残り10時間以上"},
        {35999000, 50, "残り9時間59分"}, {4000, 100, "残り30秒未満"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RemainingTime::Text(r.elapsedMs, r.percent), r.text) << r.elapsedMs << " ms, " << r.percent << " %";
}

TEST(RemainingTime, InjectedClockAndRestart) {
    // The start lies 4096 ms below the top of 32 bits, so the first 10000 ms cross it. Only
    // unsigned subtraction still gives 10 s.
    std::uint32_t now = 0xFFFFF000u;  // wraps during the run
    // The clock reads the variable by reference, so adding to it is how time passes here.
    RemainingTime t([&] { return now; });
    now += 10000;
    EXPECT_EQ(t.Update(50), "残り30秒未満");
    EXPECT_DOUBLE_EQ(t.Elapsed(), 10.0);
    now += 490000;
    EXPECT_EQ(t.Update(10), "残り1時間15分");
    // Zero percent restarts the measurement at the present tick. The 10000 ms added next then
    // count alone and give 10 s at 50 %; with the 500 s before them the estimate would be far
    // longer.
    EXPECT_EQ(t.Update(0), "残り時間 ----");
    EXPECT_EQ(t.StartTick(), now);
    now += 10000;
    EXPECT_EQ(t.Update(50), "残り30秒未満");
    // Halves round away from zero: 15 / 2 is 7.5 and gives 8, or -8 when negative. A zero divisor
    // gives -1.
    EXPECT_EQ(MulDiv(5, 3, 2), 8);
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace
