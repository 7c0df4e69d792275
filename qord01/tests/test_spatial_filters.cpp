// The blur and minimum/maximum dialogs' models: their lines and readable
// texts against an independent Python model, the readers of lines and
// history steps, the settings, the control rules, the preview amounts and
// the calls they make (through recording layers).
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcst/Services.h"
#include "qord01/BlurModel.h"
#include "qord01/EdgeContourModels.h"
#include "qord01/MinMaxModel.h"
#include "qord01/RotationalGradientModel.h"
#include "qorimg/ImgFilter.h"
#include "qorimg/ZylImage.h"
#include "qord01/ScriptText.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using namespace lumivex::dlg;

// Seventeen significant digits are enough to bring any double back unchanged, so the Python side
// works from exactly the numbers the model had.
std::string R17(double v) { return FormatReal("%.17g", v); }

// Without a third argument the record gets a default ProtectionSet.
BlurRecord Rec(double radius, double weight, ProtectionSet p = {}) { return {radius, weight, p}; }
// Fills the dark and highlight sides and pins the last two fields at 0 and 100, so the blur tests
// vary nothing but the thresholds, their buffers and their switches.
ProtectionSet Sides(int useDark, double dark, double darkBuf, int useHigh, double high, double highBuf) {
    return {useDark, dark, darkBuf, useHigh, high, highBuf, 0, 100.0};
}

// Each random model is written as a row of numbers for the Python script and turned into text
// here. The two lists are then compared by index, so a model must add exactly one row to the input
// and one entry to `got`. The script is handed the numbers themselves, so the check doesn't depend
// on which sequence the random distributions produce.
TEST(BlurModel, LinesAndReadableTextsAgainstPython) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> real(0, 300);
    // `kind` runs one step past both ends of 0..3, so damaged kinds are compared too. `ch` covers
    // 0 for RGB and 1 to 3 for R, G and B.
    std::uniform_int_distribution<int> bit(0, 1), ch(0, 3), kind(-1, 4);
    std::ostringstream in;
    // Keeps a global locale from putting group separators into the integers written to the stream,
    // which the script could not read.
    in.imbue(std::locale::classic());
    std::vector<std::string> got;
    for (int i = 0; i < 120; ++i) {
        // Every third row uses whole numbers from 0 to 299, the others long fractions below 43
        // (300 / 7), so number formatting is tried with and without decimals.
        auto value = [&] { return i % 3 == 0 ? std::trunc(real(rng)) : real(rng) / 7.0; };
        BlurModel m;
        // The first eight rows run through kinds 0 to 3 twice, so each is certain to occur; later
        // rows are random.
        m.kind = i < 8 ? i % 4 : kind(rng);
        const int colour = bit(rng);
        m.values.channel = ch(rng);
        in << m.kind << ' ' << colour << ' ' << m.values.channel;
        for (BlurRecord& r : m.values.records) {
            r.radius = value();
            r.weight = value();
            auto& p = r.protection;
            // The comma operators fix the order of the draws from left to right. Separate function
            // arguments would leave that order to the compiler.
            p.useDark = bit(rng), p.dark = value(), p.darkBuf = value();
            p.useHigh = bit(rng), p.high = value(), p.highBuf = value();
            for (double v :
                 {r.radius, r.weight, double(p.useDark), p.dark, p.darkBuf, double(p.useHigh), p.high, p.highBuf})
                in << ' ' << R17(v);
        }
        in << '\n';
        // Loads the record of the selected channel into the current values. The records were
        // filled directly, so without this a line built from the current values would not match
        // the row just written.
        m.values.UpdateParam(0);
        const std::string line = m.ScriptLine(colour != 0);
        // An empty line is stored as an empty entry without the tab; skipping it would shift every
        // later comparison by one.
        got.push_back(line.empty() ? "" : line + "\t" + BlurModel::ScriptToCmd(line));
    }
    // Functions run from one below to one above the valid 0..2, and ranks from -3 to 40, so values
    // on both sides of the permitted range reach the line.
    std::uniform_int_distribution<int> fn(-1, 3), rk(-3, 40);
    for (int i = 0; i < 60; ++i) {
        MinMaxModel m;
        const int colour = bit(rng);
        m.channel = ch(rng);
        in << "minmax " << colour << ' ' << m.channel;
        for (std::size_t c = 0; c < 4; ++c) {
            // The first twelve rows rotate the functions through the channels: row 1 gives 1, 2,
            // 0, 1. That way minimum, maximum and custom meet in one line.
            m.functions[c] = i < 12 ? int(c + i) % 3 : fn(rng);
            m.ranks[c] = rk(rng);
            // Odd rows give radii in tenths up to 29.9, even rows long fractions up to about 42.9.
            // Both go beyond the upper limit of 10.
            m.radii[c] = i % 2 ? std::trunc(real(rng)) / 10.0 : real(rng) / 7.0;
            in << ' ' << m.functions[c] << ' ' << m.ranks[c] << ' ' << R17(m.radii[c]);
        }
        in << '\n';
        // The row holds just the four entries, the channel and the colour flag, so the line has to
        // follow from those; the single function, rank and radius fields are not loaded here.
        const std::string line = m.ScriptLine(colour != 0);
        got.push_back(line + "\t" + MinMaxModel::ScriptToCmd(line));
    }
    const auto dir = lumivex::test::MakeTempDir("blur-oracle");
    {
        // The inner block closes the stream, and so flushes it, before the child process opens the
        // file.
        std::ofstream f(dir / "in.txt");
        f << in.str();
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/blur_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    // Stops here if the script failed, since its output file may be absent or cut short; the
    // child's own output goes into the failure text.
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> want;
    for (std::string row; std::getline(out, row);) want.push_back(row);
    // Must be an ASSERT: the loop below indexes `want` up to the size of `got`.
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;

    // The dialog's own examples.
    BlurModel g;
    g.kind = 3;
    // Sets the current values directly and leaves the records alone. The Gaussian line carries no
    // weight, and the dark side is off, so just the two Max keys follow the radius. The space at
    // the end belongs to the text.
    g.values.current = Rec(2.5, 0, Sides(0, 0, 0, 1, 200, 10));
    EXPECT_EQ(g.ScriptLine(false), "Blur Method=Gaussian Radius=2.5 ThresholdMax=200 MarginMax=10 ");
    EXPECT_EQ(BlurModel::ScriptToCmd(g.ScriptLine(false)),
              "ぼかし 種類=ガウス 半径=2.5 しきい値最大=200 緩衝幅最大=10 ");
    EXPECT_EQ(BlurModel::ScriptToCmd("Blur Plane=1 "), "ぼかし プレーン=1 ");
}

// The settings section is removed first, so values saved by another test cannot show up as stored
// ones. Each line is read into a fresh model, and all four records are compared, including those
// the line must leave alone.
TEST(BlurModel, ReadingLines) {
    (void)lumivex::CRegistry::RemoveRegKey(BlurModel::kSection);
    // An untouched record: radius 0.1, weight 0. Expecting it for a channel means that the line
    // did not write there.
    const BlurRecord stored{};
    // What a read leaves when no threshold is given: both switches off, the thresholds at the ends
    // 0 and 255.
    const ProtectionSet off = Sides(0, 0, 0, 0, 255, 0);
    struct Case {
        const char* line;
        bool colour;
        int kind, channel;
        BlurRecord rgb, r, g, b;
    };
    // A threshold without its margin still turns the side on, with buffer 0, as the second row
    // shows. In the per-channel form a "-" turns the side off for that channel alone: "10,-,5"
    // gives R 10, G off and B 5.
    const Case cases[] = {
        // Case does not matter for the kind.
        {" method=gaussian radius=3", false, 3, 0, Rec(3, 0, off), stored, stored, stored},
        {" Method=Mean Radius=2 ThresholdMin=10", false, 0, 0, Rec(2, 0, Sides(1, 10, 0, 0, 255, 0)), stored, stored,
         stored},
        // Clamps: radius 0.1..100, weight 0..5; another kind keeps the
        // stored one (0).
        {" Method=Other Radius=150 Weight=7", true, 0, 0, Rec(100, 5, off), stored, stored, stored},
        {" Method=Mean Radius=1,2,3 Weight=0.5,1,1.5 ThresholdMin=10,-,5 MarginMin=2,-,0 ThresholdMax=-,-,- "
         "MarginMax=-,-,- ",
         true, 0, 1, stored, Rec(1, 0.5, Sides(1, 10, 2, 0, 255, 0)), Rec(2, 1, off),
         Rec(3, 1.5, Sides(1, 5, 0, 0, 255, 0))},
        // Per channel because of its commas: radius and weight without a
        // comma give 0.1 and 0; an absent dark key leaves the dark sides
        // off.
        {" Method=Mean Radius=2 Weight=1 ThresholdMax=200,210,220 MarginMax=0,0,0", true, 0, 1, stored,
         Rec(0.1, 0, Sides(0, 0, 0, 1, 200, 0)), Rec(0.1, 0, Sides(0, 0, 0, 1, 210, 0)),
         Rec(0.1, 0, Sides(0, 0, 0, 1, 220, 0))},
        // The same line on a grey image: single values.
        {" Method=Mean Radius=2 Weight=1 ThresholdMax=200,210,220 MarginMax=0,0,0", false, 0, 0, Rec(2, 1, off), stored,
         stored, stored},
    };
    for (const Case& c : cases) {
        BlurModel m;
        // The return value is the channel to select afterwards: 1 (R) once a colour line was read
        // per channel, otherwise 0.
        const int channel = m.SetScriptParam(c.line, c.colour);
        EXPECT_EQ(channel, c.channel) << c.line;
        EXPECT_EQ(m.kind, c.kind) << c.line;
        EXPECT_EQ(m.values.records[0], c.rgb) << c.line;
        EXPECT_EQ(m.values.records[1], c.r) << c.line;
        EXPECT_EQ(m.values.records[2], c.g) << c.line;
        EXPECT_EQ(m.values.records[3], c.b) << c.line;
        // The reader has to refresh the current values as well as the records; otherwise the
        // controls would go on showing the earlier numbers.
        EXPECT_EQ(m.Current(), m.values.records[std::size_t(channel)]) << c.line;
    }
}

// Plain numbers go to the current values with channel 0 selected, arrays to the R, G and B records
// with channel 1 selected. The operation's name decides the kind and whether a weight is taken.
TEST(BlurModel, HistoryStepsInBothForms) {
    // A mean step with a dark threshold but no buffer: the dark side off,
    // the kind locked on the mean, only the current values take the step.
    ImageParameters single;
    single.set("radius", 3.5);
    single.set("weight", 1.0);
    single.set("dark_threshold", 20.0);
    single.set("highlight_threshold", 200.0);
    single.set("highlight_threshold_buffer", 4.0);
    BlurModel m;
    // Starts from another kind and from a dark side that is switched on, so the checks can tell
    // values the step set from values that were there before.
    m.kind = 2;
    m.values.records[0].protection = Sides(1, 7, 3, 0, 255, 0);
    m.values.UpdateParam(0);
    m.SetImageParameters("mean_filter", single);
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.kindLocked, 1);
    EXPECT_EQ(m.values.channel, 0);
    // The step's dark threshold 20 comes without a buffer, so it is not taken: the switch goes
    // from 1 to 0 while 7 and 3 stay. The highlight side has both numbers and comes on with 200
    // and 4.
    EXPECT_EQ(m.Current(), Rec(3.5, 1, Sides(0, 7, 3, 1, 200, 4)));
    EXPECT_EQ(m.values.records[0], Rec(0.1, 0, Sides(1, 7, 3, 0, 255, 0)));
    // The median takes no weight; the radius is clamped.
    BlurModel med;
    // `single` still holds weight 1 from above, so the 0 expected below shows that the median
    // passes over a weight that is present.
    single.set("radius", 500.0);
    med.SetImageParameters("median_filter", single);
    EXPECT_EQ(med.Current().radius, 100);
    EXPECT_EQ(med.Current().weight, 0);

    // Arrays of three fill R, G, B; an array of another length leaves its
    // value stored; the current values come from R.
    ImageParameters arrays;
    arrays.set("radius", std::vector<double>{1, 2, 3});
    arrays.set("weight", std::vector<double>{4, 9, 6});
    arrays.set("use_dark_threshold", std::vector<bool>{true, false, true});
    arrays.set("dark_threshold", std::vector<double>{7, 8, 9});
    // Two elements instead of three, so the buffers stay at their stored 0. The dark side still
    // follows its own switch array here, unlike the single form, where a lacking buffer turns it
    // off.
    arrays.set("dark_threshold_buffer", std::vector<double>{1, 2});
    BlurModel a;
    a.SetImageParameters("gaussian_filter", arrays);
    EXPECT_EQ(a.kind, 3);
    EXPECT_EQ(a.values.channel, 1);
    // R takes radius 1 and dark threshold 7. The weight 4 in the array is ignored because the
    // Gaussian has none.
    EXPECT_EQ(a.values.records[1], Rec(1, 0, Sides(1, 7, 0, 0, 255, 0)));
    EXPECT_EQ(a.values.records[3], Rec(3, 0, Sides(1, 9, 0, 0, 255, 0)));
    EXPECT_EQ(a.Current(), a.values.records[1]);
    BlurModel w;
    w.SetImageParameters("mean_without_edge_filter", arrays);
    // G's weight 9 is held to the upper limit 5.
    EXPECT_EQ(w.values.records[2].weight, 5);
    arrays.set("radius", std::vector<double>{1, 2});
    BlurModel s;
    s.SetImageParameters("median_filter", arrays);
    // With two radii for three channels none is taken, and G keeps the default 0.1 instead of 2.
    EXPECT_EQ(s.values.records[2].radius, 0.1);

    // Another operation unlocks and changes nothing; no operation does
    // nothing at all.
    BlurModel o;
    o.kind = 1;
    o.kindLocked = 1;
    // `single` carries radius 500 at this point, so a value read by mistake would show in the
    // current record.
    o.SetImageParameters("unsharp_masking", single);
    EXPECT_EQ(o.kindLocked, 0);
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.Current(), BlurRecord{});
    BlurModel n;
    n.SetImageParameters(nullptr, single);
    EXPECT_EQ(n.Current(), BlurRecord{});
}

// UpdateRegistry(0) reads the section and UpdateRegistry(1) writes it. The key names and the "yes"
// text are checked one by one because renaming them would orphan settings that are already saved.
TEST(BlurModel, SettingsNamesAndDamagedKinds) {
    (void)lumivex::CRegistry::RemoveRegKey(BlurModel::kSection);
    BlurModel m;
    // Nothing is stored yet, so this read has to end in the defaults.
    m.UpdateRegistry(0);
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.values.records[2], BlurRecord{});
    m.values.records[3] = Rec(250, 9, Sides(1, 300, 2, 1, 100, 1));  // stored as it is
    m.values.channel = 3;
    m.kind = 3;
    m.UpdateRegistry(1);
    double v = 0;
    // Reads the raw key past the model. A round trip through the model alone would also pass if
    // reading and writing shared the same wrong name.
    lumivex::CRegistry::UpdateReg(BlurModel::kSection, "SizeB", 0.0, v, 0);
    EXPECT_EQ(v, 250);
    lumivex::CRegistry::UpdateReg(BlurModel::kSection, "ThresholdMinB", 0.0, v, 0);
    EXPECT_EQ(v, 300);
    std::string flag;
    lumivex::CRegistry::UpdateReg(BlurModel::kSection, "CheckThresholdMaxB", std::string(), flag, 0);
    EXPECT_EQ(flag, "yes");
    BlurModel back;
    back.UpdateRegistry(0);
    // Radius 250, weight 9 and the crossed thresholds 300 and 100 come back as saved: neither
    // writing nor reading clamps the record.
    EXPECT_EQ(back.values.records[3], m.values.records[3]);
    EXPECT_EQ(back.kind, 3);
    EXPECT_EQ(back.values.channel, 3);
    // A damaged kind goes to the nearest valid one, not to the default: 7 becomes 3 and -4 becomes
    // 0.
    for (const auto& [stored, want] : std::vector<std::pair<int, int>>{{7, 3}, {-4, 0}, {2, 2}}) {
        // UpdateReg needs a variable it could also fill, so the constant table value is copied
        // first.
        int k = stored;
        lumivex::CRegistry::UpdateReg(BlurModel::kSection, "Filter", 0, k, lumivex::CRegistry::TYPE_INT, 1);
        BlurModel d;
        d.UpdateRegistry(0);
        EXPECT_EQ(d.kind, want) << stored;
    }
}

// Typing, sliding and spinning all change the current values of the selected channel, hold them to
// radius 0.1..100 and weight 0..5, and write them back to that channel's record.
TEST(BlurModel, ControlRulesAndPreviewAmounts) {
    BlurModel m;
    m.kind = 0;
    m.TypeRadius(150);
    EXPECT_EQ(m.Current().radius, 100);
    // The slider counts tenths but ends at 500, which is radius 50. Radius 100 would be position
    // 1000 and is shown at the end stop, so larger radii can be typed but not slid to.
    EXPECT_EQ(BlurModel::RadiusPos(100), 500);
    m.TypeRadius(0.05);
    EXPECT_EQ(m.Current().radius, 0.1);
    EXPECT_EQ(BlurModel::RadiusPos(0.1), 1);
    m.SlideRadius(25);
    EXPECT_EQ(m.Current().radius, 2.5);
    m.SlideWeight(150);
    EXPECT_EQ(m.Current().weight, 1.5);
    m.TypeWeight(7);
    EXPECT_EQ(m.Current().weight, 5);
    // The weight slider counts hundredths and ends at 200, so weight 5 (position 500) also sits at
    // the stop.
    EXPECT_EQ(BlurModel::WeightPos(5), 200);
    m.Current().weight = 4.95;
    // A negative delta raises the value: from 4.95 the step ends at the limit 5. A positive one
    // lowers it, as with the radius below.
    m.SpinWeight(-1);
    EXPECT_EQ(m.Current().weight, 5);
    m.Current().radius = 0.15;
    m.SpinRadius(1);
    EXPECT_EQ(m.Current().radius, 0.1);
    // Current() is a separate copy, not a view of the record, so this equality holds because the
    // spin stored its result in both.
    EXPECT_EQ(m.values.records[0], m.Current());

    struct Amount {
        int kind;
        double radius;
        int mode, amount;
    };
    // Kinds 0 to 2 use mode 0 with an amount that falls as the radius grows, from 50 down to no
    // less than 1. The Gaussian uses mode 1 with the same 512 at radius 0.5 and at 40.
    for (const Amount& a : {Amount{0, 10, 0, 25}, Amount{0, 0.1, 0, 50}, Amount{1, 5, 0, 50}, Amount{2, 50, 0, 1},
                            Amount{2, 80, 0, 1}, Amount{3, 0.5, 1, 512}, Amount{3, 40, 1, 512}}) {
        m.kind = a.kind;
        m.Current().radius = a.radius;
        EXPECT_EQ(m.PreviewMode(), a.mode) << a.kind << ' ' << a.radius;
        EXPECT_EQ(m.PreviewAmount(), a.amount) << a.kind << ' ' << a.radius;
    }
    // Reset keeps the kind.
    m.values.channel = 2;
    m.values.current = Rec(3, 2, Sides(1, 5, 5, 1, 100, 1));
    m.Reset();
    EXPECT_EQ(m.values.records[2], BlurRecord{});
    // The 3 is left over from the last row of the preview table above, so that row's kind and this
    // check belong together.
    EXPECT_EQ(m.kind, 3);
}

// Stands in for the processing layer: it notes the arguments and touches no pixel. Kind 0 answers
// with the settable `meanResult`, the others with 7, a value that would be noticed if Apply handed
// it on.
struct BlurRecorder : BlurCalls {
    struct Call {
        int kind;
        bool perChannel;
        double radius[3], weight[3];
        ProtectionArrays p;
        int run;
    };
    std::vector<Call> calls;
    int meanResult = 1;
    int Single(int kind, CZylImage&, double radius, double weight, const ProtectionSet& s, CZylImage*,
               lumivex::ImageProcExecuteContext*, int run) override {
        // The single values are repeated for three channels, so both forms can be checked through
        // the same fields.
        calls.push_back(
            {kind, false, {radius, radius, radius}, {weight, weight, weight}, ProtectionArrays::From(s, s, s), run});
        return kind == 0 ? meanResult : 7;
    }
    int PerChannel(int kind, CZylImage&, const double radius[3], const double weight[3], const ProtectionArrays& p,
                   CZylImage*, lumivex::ImageProcExecuteContext*, int run) override {
        // The arrays belong to the caller, so their elements are copied; a kept pointer could
        // dangle after the call.
        calls.push_back({kind, true, {radius[0], radius[1], radius[2]}, {weight[0], weight[1], weight[2]}, p, run});
        return kind == 0 ? meanResult : 7;
    }
};

// Apply chooses the form: per channel for a colour image with a single channel selected, otherwise
// the single form with the current values. The recorded calls are checked at the end, in the order
// they were made.
TEST(BlurModel, OperationCallsThroughARecorder) {
    auto colour = helpertest::MakeImage(8, 6, 3, helpertest::RandomValues(8 * 6 * 3, 2));
    auto grey = helpertest::MakeImage(8, 6, 1, helpertest::RandomValues(8 * 6, 2));
    BlurModel m;
    m.kind = 2;
    // Every record gets its own numbers, radius c + 1 and highlight threshold 200 + c, so a
    // mixed-up channel shows in the recorded call.
    for (int c = 0; c < 4; ++c)
        m.values.records[std::size_t(c)] = Rec(c + 1.0, c * 0.5, Sides(c % 2, c, 1, 1, 200 + c, 0));
    m.values.records[2].radius = 170;  // clamped in the call
    m.values.channel = 3;
    m.values.UpdateParam(0);
    BlurRecorder rec;
    // Kinds 1..3 report 1 whatever the operation answers.
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 1, rec), 1);
    EXPECT_EQ(m.Apply(*grey, grey.get(), nullptr, 0, rec), 1);
    m.kind = 0;
    rec.meanResult = 0;
    // Channel 0 makes even the colour image use the single form. UpdateParam must follow, or the
    // current values would still be those of B.
    m.values.channel = 0;
    m.values.UpdateParam(0);
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 0);
    for (int bad : {-1, 4}) {
        m.kind = bad;
        EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 0);
    }
    // Five Apply calls but three records: an invalid kind returns 0 before reaching the layer.
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_TRUE(rec.calls[0].perChannel);
    EXPECT_EQ(rec.calls[0].kind, 2);
    // The arrays start at R, so index 1 is records[2], whose radius 170 arrives as 100. Likewise
    // high[2] comes from records[3], 200 + 3.
    EXPECT_EQ(rec.calls[0].radius[1], 100);
    EXPECT_EQ(rec.calls[0].p.useDark[0], 1);
    EXPECT_EQ(rec.calls[0].p.high[2], 203);
    EXPECT_EQ(rec.calls[0].run, 1);
    // Grey: the single form with the current (B) values.
    EXPECT_FALSE(rec.calls[1].perChannel);
    EXPECT_EQ(rec.calls[1].radius[0], 4);
    EXPECT_FALSE(rec.calls[2].perChannel);
    EXPECT_EQ(rec.calls[2].radius[0], 1);
}

TEST(BlurModel, ValidationComparesTheThresholds) {
    BlurModel m;
    // G's dark threshold 200 lies above its highlight threshold 100. Both switches are off, and
    // the pair is still refused for OK, so the comparison doesn't depend on them.
    m.values.records[2].protection = Sides(0, 200, 0, 0, 100, 0);
    m.values.channel = 1;
    m.values.UpdateParam(0);
    EXPECT_TRUE(m.CheckValues(1, true));   // preview: the current (R) set
    EXPECT_FALSE(m.CheckValues(0, true));  // OK: R, G and B
    // With the colour flag off G's record is not looked at, so its crossed pair doesn't matter.
    EXPECT_TRUE(m.CheckValues(0, false));
}

// --- Minimum and maximum ---

TEST(MinMaxModel, ReadingLinesAndHistorySteps) {
    // The counts match the pixels whose centres lie within the radius: the centre and four
    // neighbours give 5, the diagonals at distance 1.41 make 9, and four more at distance 2 make
    // 13. This count is the highest valid rank.
    EXPECT_EQ(MinMaxModel::Nmax(1), 5);
    EXPECT_EQ(MinMaxModel::Nmax(1.5), 9);
    EXPECT_EQ(MinMaxModel::Nmax(2), 13);
    EXPECT_EQ(MinMaxModel::Nmax(-3), 5);  // held to 1..10
    // The arrays are ordered RGB, R, G, B. Function 0 is the minimum, 1 the maximum and 2 the
    // custom rank.
    struct Case {
        const char* line;
        bool colour;
        int channel;
        std::array<int, 4> functions, ranks;
        std::array<double, 4> radii;
    };
    // Radius is held to 1..10 first, then the rank to that radius: B's radius 0.5 becomes 1, and
    // its rank 40 becomes Nmax(1) = 5. An empty rank between commas gives 1.
    const Case cases[] = {
        {" Method=max Radius=12", true, 0, {1, 0, 0, 0}, {1, 1, 1, 1}, {10, 1, 1, 1}},
        {" Method=Custom CustomRank=99 Radius=1", false, 0, {2, 0, 0, 0}, {5, 1, 1, 1}, {1, 1, 1, 1}},
        // A grey image reads the per-channel line as single values.
        {" Method=Min,Max,Max Radius=1,2,3", false, 0, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        // The per-channel form leaves the RGB entries as they were.
        {" Method=Min,Max,custom CustomRank=1,,40 Radius=1,2,0.5", true, 1, {2, 0, 1, 2}, {1, 1, 1, 5}, {4, 1, 2, 1}},
        // Absent keys take the defaults, not the stored values.
        {"", false, 0, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        MinMaxModel m;
        // A starting RGB entry unlike the defaults separates "left alone" from "reset to the
        // default".
        m.functions[0] = 2;
        m.radii[0] = 4;
        EXPECT_EQ(m.SetScriptParam(c.line, c.colour), c.channel) << c.line;
        EXPECT_EQ(m.functions, c.functions) << c.line;
        EXPECT_EQ(m.ranks, c.ranks) << c.line;
        EXPECT_EQ(m.radii, c.radii) << c.line;
    }

    // History: index 1 is the minimum, N the maximum, others custom;
    // invalid pairs change nothing.
    struct Step {
        double radius;
        int index;
        int function, rank, channel;
        double radiusAfter;
    };
    // Radius 2 has 13 ranks, so index 13 is the maximum, 1 the minimum and 6 a custom rank. Index
    // 0, radius 0, and index 6 with radius 1 (5 ranks) are invalid, and there even the selected
    // channel stays at 2.
    for (const Step& s : {Step{2, 13, 1, 13, 0, 2}, Step{2, 1, 0, 1, 0, 2}, Step{2, 6, 2, 6, 0, 2},
                          Step{2, 0, 2, 3, 2, 4}, Step{0, 1, 2, 3, 2, 4}, Step{1, 6, 2, 3, 2, 4}}) {
        MinMaxModel m;
        m.channel = 2;
        m.functions[0] = 2, m.ranks[0] = 3, m.radii[0] = 4;
        m.function = 2, m.rank = 3, m.radius = 4;
        ImageParameters p;
        p.set("radius", s.radius);
        p.set("index", std::int32_t(s.index));
        m.SetImageParameters(p);
        EXPECT_EQ(m.function, s.function) << s.radius << ' ' << s.index;
        EXPECT_EQ(m.rank, s.rank) << s.radius << ' ' << s.index;
        EXPECT_EQ(m.channel, s.channel) << s.radius << ' ' << s.index;
        EXPECT_EQ(m.radius, s.radiusAfter) << s.radius << ' ' << s.index;
    }
    ImageParameters arrays;
    arrays.set("radius", std::vector<double>{1, 2, -1});
    arrays.set("index", std::vector<std::int32_t>{5, 7, 1});
    MinMaxModel a;
    a.SetImageParameters(arrays);
    EXPECT_EQ(a.channel, 1);
    // R: index 5 of 5 is the maximum. G: index 7 of 13 is custom. B's radius -1 is invalid, so B
    // alone keeps its defaults while the other two are taken.
    EXPECT_EQ(a.functions, (std::array<int, 4>{0, 1, 2, 0}));
    EXPECT_EQ(a.ranks, (std::array<int, 4>{1, 5, 7, 1}));
    EXPECT_EQ(a.radii, (std::array<double, 4>{1, 1, 2, 1}));
    EXPECT_EQ(a.function, 1);
}

TEST(MinMaxModel, ControlRulesSettingsAndPreviewAmounts) {
    MinMaxModel m;
    m.channel = 0;
    m.LoadCurrent();
    // The radius is 1 here, which has 5 ranks, so 99 is held to 5.
    m.TypeRank(99);
    EXPECT_EQ(m.rank, 5);
    m.rank = 99;  // the edit still shows 99; the spin reads it
    m.SpinRank(1);
    EXPECT_EQ(m.rank, 5);
    m.radius = 10;
    m.SpinRadius(0);
    EXPECT_EQ(m.radius, 10);
    m.radius = 1;
    m.SpinRadius(1);
    EXPECT_EQ(m.radius, 1);
    // Position 0 is radius 1 and a step is 0.5, so position 5 gives 1 + 2.5 = 3.5. Radius 10 is
    // position 18, the end of the slider, where the typed 15 is shown too.
    m.SlideRadius(5);
    EXPECT_EQ(m.radius, 3.5);
    EXPECT_EQ(m.radii[0], 3.5);
    // A typed radius is kept as typed. The limit 1..10 is applied where the value is used, as the
    // range text shows for 15 and for -2.
    m.TypeRadius(15);
    EXPECT_EQ(m.radius, 15);
    EXPECT_EQ(MinMaxModel::RadiusPos(15), 18);
    EXPECT_EQ(m.RangeText(), "1-" + std::to_string(MinMaxModel::Nmax(10)));
    m.TypeRadius(-2);
    EXPECT_EQ(m.RangeText(), "1-5");

    struct Amount {
        double radius;
        bool custom, wholePlanes;
        int mode, amount;
    };
    // Mode 1 needs whole planes and no custom rank; the row with radius 10 has whole planes but a
    // custom entry and stays in mode 0. Radius 25 counts as 10 and so gives the same 8.
    for (const Amount& a : {Amount{1.5, false, false, 0, 40}, Amount{3, false, false, 0, 26},
                            Amount{10, true, true, 0, 8}, Amount{1, false, true, 1, 13994},
                            // A radius typed below 1 is held to 1 (k = 3), not
                            // a negative amount.
                            Amount{-4, false, true, 1, 13994}, Amount{25, false, false, 0, 8}}) {
        MinMaxModel p;
        p.radius = a.radius;
        // One custom entry among the four is enough to change the mode, even though it isn't the
        // selected one.
        p.functions[2] = a.custom ? 2 : 1;
        const auto got = p.PreviewAmount(a.wholePlanes);
        EXPECT_EQ(got.mode, a.mode) << a.radius;
        EXPECT_EQ(got.amount, a.amount) << a.radius;
    }

    (void)lumivex::CRegistry::RemoveRegKey(MinMaxModel::kSection);
    MinMaxModel s;
    s.functions = {1, 2, 0, 1};
    s.ranks = {3, 4, 5, 6};
    s.radii = {2, 3.5, 15, 0};
    s.UpdateRegistry(1);
    int v = 0;
    lumivex::CRegistry::UpdateReg(MinMaxModel::kSection, "N_G", 0, v, lumivex::CRegistry::TYPE_INT, 0);
    EXPECT_EQ(v, 5);
    // Overwrites a valid type with 9. The read below holds it to 2, while the other entries come
    // back as saved.
    v = 9;
    lumivex::CRegistry::UpdateReg(MinMaxModel::kSection, "Type_B", 0, v, lumivex::CRegistry::TYPE_INT, 1);
    MinMaxModel r;
    r.UpdateRegistry(0);
    EXPECT_EQ(r.functions, (std::array<int, 4>{1, 2, 0, 2}));
    EXPECT_EQ(r.radii, s.radii);  // not clamped
    // Rank 6 is kept although radius 0 would allow no more than 5: ranks are not fitted to the
    // radius on loading.
    EXPECT_EQ(r.ranks, s.ranks);
}

// This layer has one form with three values per call, for grey images too, and returns nothing, so
// the 0 or 1 checked below comes from Apply itself.
struct MinMaxRecorder : MinMaxCalls {
    struct Call {
        double radius[3];
        int rank[3];
        int run;
    };
    std::vector<Call> calls;
    void Filter(CZylImage&, const double radius[3], const int rank[3], CZylImage*, lumivex::ImageProcExecuteContext*,
                int run) override {
        calls.push_back({{radius[0], radius[1], radius[2]}, {rank[0], rank[1], rank[2]}, run});
    }
};

TEST(MinMaxModel, OperationCallsAndLines) {
    auto colour = helpertest::MakeImage(8, 6, 3, helpertest::RandomValues(8 * 6 * 3, 2));
    auto grey = helpertest::MakeImage(8, 6, 1, helpertest::RandomValues(8 * 6, 2));
    MinMaxModel m;
    m.functions = {2, 0, 1, 2};
    m.ranks = {3, 1, 1, 4};
    m.radii = {2.5, 1, 2, 3};
    m.channel = 2;
    m.LoadCurrent();
    EXPECT_EQ(m.ScriptLine(true), "MinMax Method=Min,Max,Custom CustomRank=1,1,4 Radius=1,2,3");
    // A grey image works on the RGB entries, in the line and the call.
    EXPECT_EQ(m.ScriptLine(false), "MinMax Method=Custom CustomRank=3 Radius=2.5");
    EXPECT_EQ(MinMaxModel::ScriptToCmd(m.ScriptLine(false)), "ミニマム/マキシマム 機能=任意 順位=3 半径=2.5");
    MinMaxRecorder rec;
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 1, rec), 1);
    // Puts B's rank and R's radius out of range, to show that Apply limits them for the call.
    m.ranks[3] = 99;
    m.radii[1] = 40;
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 1);
    m.channel = 0;
    m.LoadCurrent();
    EXPECT_EQ(m.Apply(*grey, grey.get(), nullptr, 0, rec), 1);
    m.channel = 2;
    EXPECT_EQ(m.Apply(*grey, grey.get(), nullptr, 0, rec), 1);  // still the RGB entry on grey
    // Function 5 does not exist, so Apply returns 0 and records nothing; that leaves four calls.
    m.functions[1] = 5;
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 0);
    ASSERT_EQ(rec.calls.size(), 4u);
    const int n2 = MinMaxModel::Nmax(2), n3 = MinMaxModel::Nmax(3);
    // The layer counts ranks from 0: the minimum is 0, the maximum of 13 ranks is 12, and the
    // custom rank 4 is passed as 3.
    EXPECT_EQ(rec.calls[0].rank[0], 0);
    EXPECT_EQ(rec.calls[0].rank[1], n2 - 1);
    EXPECT_EQ(rec.calls[0].rank[2], 3);
    EXPECT_EQ(rec.calls[0].run, 1);
    EXPECT_EQ(rec.calls[1].radius[0], 10);
    EXPECT_EQ(rec.calls[1].rank[2], n3 - 1);
    // A grey image sends the RGB entry in all three places: radius 2.5, and rank 3 as 2.
    EXPECT_EQ(rec.calls[2].radius[1], 2.5);
    EXPECT_EQ(rec.calls[2].rank[2], 2);
    EXPECT_EQ(rec.calls[3].rank[0], 2);
}

// --- Corona ---

TEST(RotationalGradientModel, OpeningSpinsPadAndPick) {
    (void)lumivex::CRegistry::RemoveRegKey(RotationalGradientModel::kSection);
    RotationalGradientModel m;
    m.UpdateRegistry(0);
    // After loading the settings, OpenOn fits the model to the image: the centre goes to half the
    // width and height, and a radius is chosen because none is stored.
    m.OpenOn(1024, 768);
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.angle, 0);
    EXPECT_EQ(m.strength, 2);
    EXPECT_EQ(m.cx, 512);
    EXPECT_EQ(m.cy, 384);
    EXPECT_EQ(m.radius, 128);
    EXPECT_EQ(m.steps, 1);
    EXPECT_EQ(m.promMask, 1);
    EXPECT_EQ(m.protection, (ProtectionSet{0, 0, 0, 0, 255, 0, 0, 0}));
    // Stored centre not used; a stored radius stays; a collapsed pair of
    // thresholds opens as 0 and 255.
    m.cx = 7, m.cy = 9, m.radius = 30;
    m.protection.dark = m.protection.high = 300;
    m.UpdateRegistry(1);
    RotationalGradientModel o;
    o.UpdateRegistry(0);
    // A different image size shows that the centre is worked out anew, 50 and 25, instead of being
    // taken from the settings.
    o.OpenOn(100, 50);
    EXPECT_EQ(o.cx, 50);
    EXPECT_EQ(o.cy, 25);
    EXPECT_EQ(o.radius, 30);
    EXPECT_EQ(o.protection.dark, 0);
    EXPECT_EQ(o.protection.high, 255);

    // Pointers to members let one table drive three spin methods, each paired with the field it
    // changes.
    struct Spin {
        void (RotationalGradientModel::*op)(int);
        double RotationalGradientModel::*field;
        double from;
        int delta;
        double want;
    };
    // A delta of 0 counts as up, so 900 becomes 901, and a positive delta goes down. Angle stops
    // at 0 and 10, strength at 5 and the radius at 0; 901 shows that the radius has no such low
    // upper limit.
    for (const Spin& c : {Spin{&RotationalGradientModel::SpinAngle, &RotationalGradientModel::angle, 9.98, 0, 10},
                          Spin{&RotationalGradientModel::SpinAngle, &RotationalGradientModel::angle, 0.03, 1, 0},
                          Spin{&RotationalGradientModel::SpinStrength, &RotationalGradientModel::strength, 4.95, -1, 5},
                          Spin{&RotationalGradientModel::SpinRadius, &RotationalGradientModel::radius, 0.5, 1, 0},
                          Spin{&RotationalGradientModel::SpinRadius, &RotationalGradientModel::radius, 900, 0, 901}}) {
        RotationalGradientModel r;
        // The member is picked by c.field first and then applied to r. The call below needs its
        // parentheses because a function call binds tighter than the pointer-to-member operator.
        r.*c.field = c.from;
        (r.*c.op)(c.delta);
        EXPECT_DOUBLE_EQ(r.*c.field, c.want) << c.from;
    }
    // The sliders count tenths. Angle 20 is held to 10 and so gives 100.
    EXPECT_EQ(RotationalGradientModel::AnglePos(20), 100);
    EXPECT_EQ(RotationalGradientModel::StrengthPos(1.5), 15);

    using D = lumivex::ImageDialogCore;
    // Directions 0 and 1 lower and raise cy, 2 and 3 raise and lower cx. The step is 1, with SHIFT
    // 10 and with CTRL 0.1; CTRL wins when both are down. Other directions move nothing and return
    // false.
    struct Pad {
        int direction;
        unsigned mods;
        double dx, dy;
        bool moved;
    };
    for (const Pad& c :
         {Pad{0, 0, 0, -1, true}, Pad{1, D::kModShift, 0, 10, true}, Pad{2, D::kModCtrl, 0.1, 0, true},
          Pad{3, D::kModCtrl | D::kModShift, -0.1, 0, true}, Pad{-1, 0, 0, 0, false}, Pad{4, 0, 0, 0, false}}) {
        RotationalGradientModel r;
        r.cx = 5, r.cy = 5;
        EXPECT_EQ(r.Pad(c.direction, c.mods), c.moved) << c.direction;
        EXPECT_DOUBLE_EQ(r.cx, 5 + c.dx) << c.direction;
        EXPECT_DOUBLE_EQ(r.cy, 5 + c.dy) << c.direction;
    }
    RotationalGradientModel p;
    // The centre is cut to whole pixels for the comparison: 100.7 counts as 100, not as 101, so
    // picking 100, 200 is no change and picking 101 is.
    p.cx = 100.7, p.cy = 200.2;
    EXPECT_FALSE(p.Pick(1, 100, 200));  // the same pixel
    EXPECT_FALSE(p.Pick(0, 3, 4));
    EXPECT_TRUE(p.Pick(1, 101, 200));
    EXPECT_EQ(p.cx, 101);
}

TEST(RotationalGradientModel, LinesAndHistorySteps) {
    RotationalGradientModel m;
    m.kind = 0, m.angle = 1.5, m.strength = 2, m.cx = 512, m.cy = 384, m.radius = 64, m.steps = 1, m.promMask = 1;
    // With all three switches off the line must carry no protection keys.
    m.protection = ProtectionSet{0, 0, 0, 0, 255, 0, 0, 0};
    EXPECT_EQ(m.ScriptLine(), "Corona Method=RotGrad Angle=1.5 Weight=2 Center=512,384,64 Step=1 PromMask=True");
    m.kind = 1;
    // Dark side on, highlight side off, last switch on with 40: the line names the first and the
    // last and leaves out ThresholdMax and MarginMax.
    m.protection = ProtectionSet{1, 10, 2, 0, 255, 0, 1, 40};
    const std::string line = m.ScriptLine();
    EXPECT_EQ(line,
              "Corona Method=RUsm Angle=1.5 Weight=2 Center=512,384,64 Step=1 PromMask=True ThresholdMin=10 "
              "MarginMin=2 AntiBlackRing=40");
    EXPECT_EQ(RotationalGradientModel::ScriptToCmd(line),
              "コロナ処理 種類=回転アンシャープマスク 回転角=1.5 強度=2 中心=512,384,64 段階=1 "
              "プロミネンス偽色マスク=する しきい値最小=10 緩衝幅最小=2 黒縁抑制率=40");
    // Kind 2 has no line, so the text is empty rather than half filled.
    m.kind = 2;
    EXPECT_EQ(m.ScriptLine(), "");

    // Reading: every value set, the centre's commas no channel mark.
    RotationalGradientModel r;
    r.SetScriptParam(line);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.cx, 512);
    EXPECT_EQ(r.radius, 64);
    EXPECT_EQ(r.protection, (ProtectionSet{1, 10, 2, 0, 255, 0, 1, 40}));
    // Read into the same model on purpose: the absent keys must replace the earlier centre, radius
    // and protection with defaults. Angle 20 is held to 10, weight -1 to 0 and step 30 to 10.
    r.SetScriptParam(" Method=rusm Angle=20 Weight=-1 Step=30");
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.angle, 10);
    EXPECT_EQ(r.strength, 0);
    EXPECT_EQ(r.steps, 10);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.cy, 0);
    EXPECT_EQ(r.radius, 0);
    EXPECT_EQ(r.promMask, 1);
    EXPECT_EQ(r.protection, (ProtectionSet{0, 0, 0, 0, 255, 0, 0, 0}));

    ImageParameters step;
    step.set("angle", 3.0);
    step.set("strength", 1.25);
    step.set("center_x", 10.5);
    step.set("center_y", 20.0);
    step.set("radius", 4.0);
    step.set("step", std::int32_t(6));
    step.set("lrgb", false);
    step.set("dark_threshold", 30.0);
    step.set("dark_buffer", 5.0);
    step.set("highlight_threshold", 200.0);
    RotationalGradientModel h;
    // Values unlike the defaults, which the step below doesn't validly replace, so it can be seen
    // that they survive.
    h.protection.brighter = 35;
    h.protection.high = 250;
    h.SetImageParameters("rotational_unsharp_masking", step);
    EXPECT_EQ(h.historyLock, 1);
    EXPECT_EQ(h.kind, 1);
    EXPECT_EQ(h.strength, 1.25);
    EXPECT_EQ(h.steps, 6);
    EXPECT_EQ(h.promMask, 0);
    EXPECT_EQ(h.cx, 10.5);
    // The dark side has threshold and buffer and comes on with 30 and 5. The highlight threshold
    // 200 has no buffer, so that side stays off and keeps 250; the 35 stays as well.
    EXPECT_EQ(h.protection, (ProtectionSet{1, 30, 5, 0, 250, 0, 0, 35}));
    RotationalGradientModel g;
    g.SetImageParameters("rotational_gradient", step);
    EXPECT_EQ(g.steps, 1);  // the gradient takes no steps
    RotationalGradientModel other;
    other.SetImageParameters("unsharp_masking", step);
    // Any named operation sets the lock, even one whose values are not taken: the angle stays 0
    // although the step holds 3. A null name leaves the lock at 0.
    EXPECT_EQ(other.historyLock, 1);
    EXPECT_EQ(other.angle, 0);
    RotationalGradientModel none;
    none.SetImageParameters(nullptr, step);
    EXPECT_EQ(none.historyLock, 0);
}

// Notes which method was called as kind 0 or 1. The gradient has no mask argument, so 0 is
// recorded for it.
struct RotationalRecorder : RotationalCalls {
    struct Call {
        int kind;
        double k, cx, radius;
        int maskOnly, run;
        ProtectionSet p;
    };
    std::vector<Call> calls;
    void Gradient(CZylImage&, double, double k, double cx, double, double radius, const ProtectionSet& p, CZylImage*,
                  lumivex::ImageProcExecuteContext*, int run) override {
        calls.push_back({0, k, cx, radius, 0, run, p});
    }
    void UnsharpMask(CZylImage&, double, double k, int, int, double cx, double, double radius, const ProtectionSet& p,
                     int maskOnly, CZylImage*, lumivex::ImageProcExecuteContext*, int run) override {
        calls.push_back({1, k, cx, radius, maskOnly, run, p});
    }
};

TEST(RotationalGradientModel, CallsMarksAndMaskOnly) {
    auto image = helpertest::MakeImage(8, 6, 3, helpertest::RandomValues(8 * 6 * 3, 2));
    using D = lumivex::ImageDialogCore;
    RotationalGradientModel m;
    m.kind = 1, m.strength = 1.1, m.cx = 3, m.cy = 2, m.radius = 1.5, m.centreLines = 1;
    m.protection = ProtectionSet{1, 5, 1, 1, 200, 2, 1, 50};
    RotationalRecorder rec;
    // Run 0 is the preview: with centreLines set, Apply also puts the cross and its circle on the
    // image. The final run takes them away again, so the marks are checked right after each call.
    EXPECT_EQ(m.Apply(*image, image.get(), nullptr, 0, D::kModAlt, rec), 1);
    EXPECT_EQ(image->IsShowCrossGauge(), 1);
    EXPECT_EQ(image->IsShowCrossGaugeCircle(), 1);
    EXPECT_EQ(image->GetCrossGaugeCircleR(), 1.5);
    EXPECT_EQ(m.Apply(*image, image.get(), nullptr, 1, D::kModAlt, rec), 1);
    EXPECT_EQ(image->IsShowCrossGauge(), 0);
    EXPECT_EQ(m.Apply(*image, image.get(), nullptr, 1, D::kModShift, rec), 1);
    m.kind = 0;
    m.centreLines = 0;
    EXPECT_EQ(m.Apply(*image, image.get(), nullptr, 0, 0, rec), 1);
    EXPECT_EQ(image->IsShowCrossGauge(), 0);
    m.kind = 3;
    EXPECT_EQ(m.Apply(*image, image.get(), nullptr, 1, 0, rec), 0);
    ASSERT_EQ(rec.calls.size(), 4u);
    // The layer does not receive the strength as entered: 1.1 arrives as 2.0.
    EXPECT_DOUBLE_EQ(rec.calls[0].k, 2.0);
    EXPECT_EQ(rec.calls[0].maskOnly, 0);  // previews ignore ALT
    // The mask alone is produced when ALT is held in a final run; SHIFT in the next call does not
    // ask for it.
    EXPECT_EQ(rec.calls[1].maskOnly, 1);
    EXPECT_EQ(rec.calls[2].maskOnly, 0);
    EXPECT_EQ(rec.calls[3].kind, 0);
    EXPECT_EQ(rec.calls[3].p, m.protection);
}

// --- Edge detection and isophotes ---

TEST(EdgeContourModels, LinesHistoryAndClamps) {
    // Lines count patterns from 1 and the model from 0, so Pattern=2 is stored as 1. Values
    // outside 1..3 go to the nearest end, and an absent key gives the first pattern.
    for (const auto& [line, pattern] : std::vector<std::pair<std::string, int>>{
             {" Pattern=7", 2}, {" Pattern=0", 0}, {" Pattern=-4", 0}, {"", 0}, {" Pattern=2", 1}}) {
        LaplacianModel m;
        m.SetScriptParam(line);
        EXPECT_EQ(m.pattern, pattern) << line;
    }
    LaplacianModel l;
    l.pattern = 1;
    EXPECT_EQ(l.ScriptLine(), "Edge Pattern=2");
    EXPECT_EQ(LaplacianModel::ScriptToCmd(l.ScriptLine()), "輪郭検出 パターン=2");
    ImageParameters typed;
    typed.set("type", EdgeFilterType::LAPLACIAN3);
    l.SetImageParameters(typed);
    EXPECT_EQ(l.pattern, 2);
    // The same key with a plain integer instead of the enum type. If it were read as a number, the
    // pattern would change from 2 to 0.
    ImageParameters integer;
    integer.set("type", std::int32_t(0));
    l.SetImageParameters(integer);
    EXPECT_EQ(l.pattern, 2);  // an integer is no registered value

    ContourModel c;
    EXPECT_EQ(c.ScriptLine(), "Isophote Step=10 DrawOutOfLevel=False");
    EXPECT_EQ(ContourModel::ScriptToCmd(c.ScriptLine()), "等光度曲線 段階=10 レベル範囲外=描画しない");
    // Lines hold the step to 1..256, and an absent DrawOutOfLevel turns the option off.
    c.SetScriptParam(" Step=0");
    EXPECT_EQ(c.step, 1);
    EXPECT_EQ(c.outOfLevel, 0);
    c.SetScriptParam(" Step=1000 DrawOutOfLevel=true");
    EXPECT_EQ(c.step, 256);
    EXPECT_EQ(c.outOfLevel, 1);
    c.step = 500;
    c.SpinStep(0);
    EXPECT_EQ(c.step, 256);
    ImageParameters step;
    // The step holds no out-of-level value, so the option keeps the 1 read from the line above.
    step.set("step", std::int32_t(1000));
    c.SetImageParameters(step);
    EXPECT_EQ(c.step, 1000);  // taken as it stands
    EXPECT_EQ(c.outOfLevel, 1);

    (void)lumivex::CRegistry::RemoveRegKey(LaplacianModel::kSection);
    // A damaged pattern is held to the last valid one, 2.
    int damaged = 9;
    lumivex::CRegistry::UpdateReg(LaplacianModel::kSection, "Pattern", 0, damaged, lumivex::CRegistry::TYPE_INT, 1);
    LaplacianModel d;
    d.UpdateRegistry(0);
    EXPECT_EQ(d.pattern, 2);
}

// Images too small for the mean's window (one pixel, one row, one column,
// or as wide as the window): OK ends with one message that names the size,
// never the memory message; the other kinds blur such images.
TEST(BlurHost, ImagesTooSmallForTheMeanSaySo) {
    struct Case {
        int w, h;
        bool meanFits;
    };
    // At radius 0.1 the mean's window is 3 pixels wide, and both sides of the image must be larger
    // than that: 3x3 is refused and 4x4 is the smallest square that fits.
    const Case cases[] = {{1, 1, false}, {64, 1, false}, {1, 64, false}, {3, 3, false}, {4, 4, true}};
    for (int kind = 0; kind < 4; ++kind)
        for (const Case& c : cases) {
            const std::string what =
                "kind " + std::to_string(kind) + " " + std::to_string(c.w) + "x" + std::to_string(c.h);
            std::vector<std::string> texts;
            // Collects messages instead of showing them and answers 1. The handler refers to the
            // local `texts`, so it has to be removed before this pass of the loop ends.
            lumivex::SetMessageHandler([&](const std::string& text, unsigned) {
                texts.push_back(text);
                return 1;
            });
            auto image = helpertest::MakeImage(c.w, c.h, 1, std::vector<float>(std::size_t(c.w) * c.h, 777.f));
            (void)image->SetLevel(0, 0.0, 1000.0);
            BlurHost host;
            host.Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
            host.Model().kind = kind;
            host.OnOK();
            lumivex::SetMessageHandler({});
            if (kind != 0 || c.meanFits) {
                EXPECT_TRUE(texts.empty()) << what << ": " << (texts.empty() ? "" : texts[0]);
                EXPECT_EQ(host.GetError(), 0) << what;
                // A blur of a constant image is that constant.
                EXPECT_EQ(image->GetPixelGrayRaw(0, 0, 0), 777.f) << what;
                continue;
            }
            char want[512];
            // kTooSmall is a printf format, so the arguments must keep this order and these types:
            // width, height, the radius as text and the window size.
            std::snprintf(want, sizeof want, BlurModel::kTooSmall, c.w, c.h, "0.1", 3);
            // Comparing the whole list checks the wording and also that exactly one message came.
            EXPECT_EQ(texts, std::vector<std::string>{want}) << what;
            EXPECT_EQ(host.GetError(), 1) << what;
        }
}

}  // namespace
