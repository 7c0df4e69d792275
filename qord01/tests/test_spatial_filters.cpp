// The blur and minimum/maximum dialogs' models: their lines and readable
// texts against an independent Python model, the readers of lines and
// history steps, the settings, the control rules, the preview amounts and
// the calls they make (through recording layers).
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageParameterValue.h"
#include "qord01/BlurModel.h"
#include "qord01/MinMaxModel.h"
#include "qord01/ScriptText.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using namespace lumivex::dlg;

std::string R17(double v) { return FormatReal("%.17g", v); }

BlurRecord Rec(double radius, double weight, ProtectionSet p = {}) { return {radius, weight, p}; }
ProtectionSet Sides(int useDark, double dark, double darkBuf, int useHigh, double high, double highBuf) {
    return {useDark, dark, darkBuf, useHigh, high, highBuf, 0, 100.0};
}

TEST(BlurModel, LinesAndReadableTextsAgainstPython) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> real(0, 300);
    std::uniform_int_distribution<int> bit(0, 1), ch(0, 3), kind(-1, 4);
    std::ostringstream in;
    in.imbue(std::locale::classic());
    std::vector<std::string> got;
    for (int i = 0; i < 120; ++i) {
        auto value = [&] { return i % 3 == 0 ? std::trunc(real(rng)) : real(rng) / 7.0; };
        BlurModel m;
        m.kind = i < 8 ? i % 4 : kind(rng);
        const int colour = bit(rng);
        m.values.channel = ch(rng);
        in << m.kind << ' ' << colour << ' ' << m.values.channel;
        for (BlurRecord& r : m.values.records) {
            r.radius = value();
            r.weight = value();
            auto& p = r.protection;
            p.useDark = bit(rng), p.dark = value(), p.darkBuf = value();
            p.useHigh = bit(rng), p.high = value(), p.highBuf = value();
            for (double v :
                 {r.radius, r.weight, double(p.useDark), p.dark, p.darkBuf, double(p.useHigh), p.high, p.highBuf})
                in << ' ' << R17(v);
        }
        in << '\n';
        m.values.UpdateParam(0);
        const std::string line = m.ScriptLine(colour != 0);
        got.push_back(line.empty() ? "" : line + "\t" + BlurModel::ScriptToCmd(line));
    }
    std::uniform_int_distribution<int> fn(-1, 3), rk(-3, 40);
    for (int i = 0; i < 60; ++i) {
        MinMaxModel m;
        const int colour = bit(rng);
        m.channel = ch(rng);
        in << "minmax " << colour << ' ' << m.channel;
        for (std::size_t c = 0; c < 4; ++c) {
            m.functions[c] = i < 12 ? int(c + i) % 3 : fn(rng);
            m.ranks[c] = rk(rng);
            m.radii[c] = i % 2 ? std::trunc(real(rng)) / 10.0 : real(rng) / 7.0;
            in << ' ' << m.functions[c] << ' ' << m.ranks[c] << ' ' << R17(m.radii[c]);
        }
        in << '\n';
        const std::string line = m.ScriptLine(colour != 0);
        got.push_back(line + "\t" + MinMaxModel::ScriptToCmd(line));
    }
    const auto dir = lumivex::test::MakeTempDir("blur-oracle");
    {
        std::ofstream f(dir / "in.txt");
        f << in.str();
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/blur_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> want;
    for (std::string row; std::getline(out, row);) want.push_back(row);
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;

    // The dialog's own examples.
    BlurModel g;
    g.kind = 3;
    g.values.current = Rec(2.5, 0, Sides(0, 0, 0, 1, 200, 10));
    EXPECT_EQ(g.ScriptLine(false), "Blur Method=Gaussian Radius=2.5 ThresholdMax=200 MarginMax=10 ");
    EXPECT_EQ(BlurModel::ScriptToCmd(g.ScriptLine(false)),
              "ぼかし 種類=ガウス 半径=2.5 しきい値最大=200 緩衝幅最大=10 ");
    EXPECT_EQ(BlurModel::ScriptToCmd("Blur Plane=1 "), "ぼかし プレーン=1 ");
}

TEST(BlurModel, ReadingLines) {
    (void)lumivex::CRegistry::RemoveRegKey(BlurModel::kSection);
    const BlurRecord stored{};
    const ProtectionSet off = Sides(0, 0, 0, 0, 255, 0);
    struct Case {
        const char* line;
        bool colour;
        int kind, channel;
        BlurRecord rgb, r, g, b;
    };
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
        const int channel = m.SetScriptParam(c.line, c.colour);
        EXPECT_EQ(channel, c.channel) << c.line;
        EXPECT_EQ(m.kind, c.kind) << c.line;
        EXPECT_EQ(m.values.records[0], c.rgb) << c.line;
        EXPECT_EQ(m.values.records[1], c.r) << c.line;
        EXPECT_EQ(m.values.records[2], c.g) << c.line;
        EXPECT_EQ(m.values.records[3], c.b) << c.line;
        EXPECT_EQ(m.Current(), m.values.records[std::size_t(channel)]) << c.line;
    }
}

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
    m.kind = 2;
    m.values.records[0].protection = Sides(1, 7, 3, 0, 255, 0);
    m.values.UpdateParam(0);
    m.SetImageParameters("mean_filter", single);
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.kindLocked, 1);
    EXPECT_EQ(m.values.channel, 0);
    EXPECT_EQ(m.Current(), Rec(3.5, 1, Sides(0, 7, 3, 1, 200, 4)));
    EXPECT_EQ(m.values.records[0], Rec(0.1, 0, Sides(1, 7, 3, 0, 255, 0)));
    // The median takes no weight; the radius is clamped.
    BlurModel med;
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
    arrays.set("dark_threshold_buffer", std::vector<double>{1, 2});
    BlurModel a;
    a.SetImageParameters("gaussian_filter", arrays);
    EXPECT_EQ(a.kind, 3);
    EXPECT_EQ(a.values.channel, 1);
    EXPECT_EQ(a.values.records[1], Rec(1, 0, Sides(1, 7, 0, 0, 255, 0)));
    EXPECT_EQ(a.values.records[3], Rec(3, 0, Sides(1, 9, 0, 0, 255, 0)));
    EXPECT_EQ(a.Current(), a.values.records[1]);
    BlurModel w;
    w.SetImageParameters("mean_without_edge_filter", arrays);
    EXPECT_EQ(w.values.records[2].weight, 5);
    arrays.set("radius", std::vector<double>{1, 2});
    BlurModel s;
    s.SetImageParameters("median_filter", arrays);
    EXPECT_EQ(s.values.records[2].radius, 0.1);

    // Another operation unlocks and changes nothing; no operation does
    // nothing at all.
    BlurModel o;
    o.kind = 1;
    o.kindLocked = 1;
    o.SetImageParameters("unsharp_masking", single);
    EXPECT_EQ(o.kindLocked, 0);
    EXPECT_EQ(o.kind, 1);
    EXPECT_EQ(o.Current(), BlurRecord{});
    BlurModel n;
    n.SetImageParameters(nullptr, single);
    EXPECT_EQ(n.Current(), BlurRecord{});
}

TEST(BlurModel, SettingsNamesAndDamagedKinds) {
    (void)lumivex::CRegistry::RemoveRegKey(BlurModel::kSection);
    BlurModel m;
    m.UpdateRegistry(0);
    EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(m.values.records[2], BlurRecord{});
    m.values.records[3] = Rec(250, 9, Sides(1, 300, 2, 1, 100, 1));  // stored as it is
    m.values.channel = 3;
    m.kind = 3;
    m.UpdateRegistry(1);
    double v = 0;
    lumivex::CRegistry::UpdateReg(BlurModel::kSection, "SizeB", 0.0, v, 0);
    EXPECT_EQ(v, 250);
    lumivex::CRegistry::UpdateReg(BlurModel::kSection, "ThresholdMinB", 0.0, v, 0);
    EXPECT_EQ(v, 300);
    std::string flag;
    lumivex::CRegistry::UpdateReg(BlurModel::kSection, "CheckThresholdMaxB", std::string(), flag, 0);
    EXPECT_EQ(flag, "yes");
    BlurModel back;
    back.UpdateRegistry(0);
    EXPECT_EQ(back.values.records[3], m.values.records[3]);
    EXPECT_EQ(back.kind, 3);
    EXPECT_EQ(back.values.channel, 3);
    for (const auto& [stored, want] : std::vector<std::pair<int, int>>{{7, 3}, {-4, 0}, {2, 2}}) {
        int k = stored;
        lumivex::CRegistry::UpdateReg(BlurModel::kSection, "Filter", 0, k, lumivex::CRegistry::TYPE_INT, 1);
        BlurModel d;
        d.UpdateRegistry(0);
        EXPECT_EQ(d.kind, want) << stored;
    }
}

TEST(BlurModel, ControlRulesAndPreviewAmounts) {
    BlurModel m;
    m.kind = 0;
    m.TypeRadius(150);
    EXPECT_EQ(m.Current().radius, 100);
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
    EXPECT_EQ(BlurModel::WeightPos(5), 200);
    m.Current().weight = 4.95;
    m.SpinWeight(-1);
    EXPECT_EQ(m.Current().weight, 5);
    m.Current().radius = 0.15;
    m.SpinRadius(1);
    EXPECT_EQ(m.Current().radius, 0.1);
    EXPECT_EQ(m.values.records[0], m.Current());

    struct Amount {
        int kind;
        double radius;
        int mode, amount;
    };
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
    EXPECT_EQ(m.kind, 3);
}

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
        calls.push_back(
            {kind, false, {radius, radius, radius}, {weight, weight, weight}, ProtectionArrays::From(s, s, s), run});
        return kind == 0 ? meanResult : 7;
    }
    int PerChannel(int kind, CZylImage&, const double radius[3], const double weight[3], const ProtectionArrays& p,
                   CZylImage*, lumivex::ImageProcExecuteContext*, int run) override {
        calls.push_back({kind, true, {radius[0], radius[1], radius[2]}, {weight[0], weight[1], weight[2]}, p, run});
        return kind == 0 ? meanResult : 7;
    }
};

TEST(BlurModel, OperationCallsThroughARecorder) {
    auto colour = helpertest::MakeImage(8, 6, 3, helpertest::RandomValues(8 * 6 * 3, 2));
    auto grey = helpertest::MakeImage(8, 6, 1, helpertest::RandomValues(8 * 6, 2));
    BlurModel m;
    m.kind = 2;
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
    m.values.channel = 0;
    m.values.UpdateParam(0);
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 0);
    for (int bad : {-1, 4}) {
        m.kind = bad;
        EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 0);
    }
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_TRUE(rec.calls[0].perChannel);
    EXPECT_EQ(rec.calls[0].kind, 2);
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
    m.values.records[2].protection = Sides(0, 200, 0, 0, 100, 0);
    m.values.channel = 1;
    m.values.UpdateParam(0);
    EXPECT_TRUE(m.CheckValues(1, true));   // preview: the current (R) set
    EXPECT_FALSE(m.CheckValues(0, true));  // OK: R, G and B
    EXPECT_TRUE(m.CheckValues(0, false));
}

// --- Minimum and maximum ---

TEST(MinMaxModel, ReadingLinesAndHistorySteps) {
    EXPECT_EQ(MinMaxModel::Nmax(1), 5);
    EXPECT_EQ(MinMaxModel::Nmax(1.5), 9);
    EXPECT_EQ(MinMaxModel::Nmax(2), 13);
    EXPECT_EQ(MinMaxModel::Nmax(-3), 5);  // held to 1..10
    struct Case {
        const char* line;
        bool colour;
        int channel;
        std::array<int, 4> functions, ranks;
        std::array<double, 4> radii;
    };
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
    EXPECT_EQ(a.functions, (std::array<int, 4>{0, 1, 2, 0}));
    EXPECT_EQ(a.ranks, (std::array<int, 4>{1, 5, 7, 1}));
    EXPECT_EQ(a.radii, (std::array<double, 4>{1, 1, 2, 1}));
    EXPECT_EQ(a.function, 1);
}

TEST(MinMaxModel, ControlRulesSettingsAndPreviewAmounts) {
    MinMaxModel m;
    m.channel = 0;
    m.LoadCurrent();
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
    m.SlideRadius(5);
    EXPECT_EQ(m.radius, 3.5);
    EXPECT_EQ(m.radii[0], 3.5);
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
    for (const Amount& a : {Amount{1.5, false, false, 0, 40}, Amount{3, false, false, 0, 26},
                            Amount{10, true, true, 0, 8}, Amount{1, false, true, 1, 13994},
                            // A radius typed below 1 is held to 1 (k = 3), not
                            // a negative amount.
                            Amount{-4, false, true, 1, 13994}, Amount{25, false, false, 0, 8}}) {
        MinMaxModel p;
        p.radius = a.radius;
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
    v = 9;
    lumivex::CRegistry::UpdateReg(MinMaxModel::kSection, "Type_B", 0, v, lumivex::CRegistry::TYPE_INT, 1);
    MinMaxModel r;
    r.UpdateRegistry(0);
    EXPECT_EQ(r.functions, (std::array<int, 4>{1, 2, 0, 2}));
    EXPECT_EQ(r.radii, s.radii);  // not clamped
    EXPECT_EQ(r.ranks, s.ranks);
}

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
    m.ranks[3] = 99;
    m.radii[1] = 40;
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 1);
    m.channel = 0;
    m.LoadCurrent();
    EXPECT_EQ(m.Apply(*grey, grey.get(), nullptr, 0, rec), 1);
    m.channel = 2;
    EXPECT_EQ(m.Apply(*grey, grey.get(), nullptr, 0, rec), 1);  // still the RGB entry on grey
    m.functions[1] = 5;
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 0);
    ASSERT_EQ(rec.calls.size(), 4u);
    const int n2 = MinMaxModel::Nmax(2), n3 = MinMaxModel::Nmax(3);
    EXPECT_EQ(rec.calls[0].rank[0], 0);
    EXPECT_EQ(rec.calls[0].rank[1], n2 - 1);
    EXPECT_EQ(rec.calls[0].rank[2], 3);
    EXPECT_EQ(rec.calls[0].run, 1);
    EXPECT_EQ(rec.calls[1].radius[0], 10);
    EXPECT_EQ(rec.calls[1].rank[2], n3 - 1);
    EXPECT_EQ(rec.calls[2].radius[1], 2.5);
    EXPECT_EQ(rec.calls[2].rank[2], 2);
    EXPECT_EQ(rec.calls[3].rank[0], 2);
}

}  // namespace
