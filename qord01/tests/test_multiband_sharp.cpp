// The models of the multi-band sharpening and smart multi-band unsharp mask
// dialogs: their lines, readable texts, settings names, power-law slider
// and band table against an independent Python model, the readers of lines
// and history steps, the control rules, the twelve band values they hand
// the operation (through a recording layer) and replays against the
// operation called directly, with the step each leaves.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/MultiBandSharpModel.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qord01/SmartMbusmModel.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace {

using lumivex::ImageParameters;
using namespace lumivex::dlg;

// Hands the request rows to the Python model through a file in a fresh temporary directory and
// returns its output, one string per line. Callers compare by position, so requests and expected
// rows must be queued in the same order.
std::vector<std::string> RunOracle(const std::string& input) {
    const auto dir = lumivex::test::MakeTempDir("multiband-oracle");
    {
        // The inner scope closes the stream, so the whole request is on disk before the child
        // process opens it.
        std::ofstream in(dir / "in.txt");
        in << input;
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/multiband_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    // An ASSERT cannot be used in a function that returns a value. After a failed run the rows may
    // be missing or short, which is why the table comparisons assert the row count before
    // indexing.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> rows;
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

// Seventeen significant digits bring a double back exactly, so Python computes from the same bits
// as the C++ side.
std::string R17(double v) { return FormatReal("%.17g", v); }

// The protection part is left at its defaults; tests that need it set it afterwards.
MultiBandRecord Bands(std::array<int, 6> on, std::array<double, 6> r, std::array<double, 6> w) {
    MultiBandRecord rec;
    rec.on = on;
    rec.radius = r;
    rec.weight = w;
    return rec;
}

TEST(MultiBandSharpModel, LinesTextsNamesAndSliderAgainstPython) {
    // The fixed seed repeats the same rows from run to run, so the index printed on a failure
    // leads back to the same input.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> real(0, 300);
    std::uniform_int_distribution<int> bit(0, 1), ch(0, 3);
    std::ostringstream in;
    // A global locale with digit grouping or a decimal comma would otherwise change the numbers
    // the Python side parses.
    in.imbue(std::locale::classic());
    std::vector<std::string> got;
    // Rows 0, 3, 6 and so on get whole numbers up to 300, the others fractions up to about 42.9,
    // so both the short and the long number formats are exercised.
    auto value = [&](int i) { return i % 3 == 0 ? std::trunc(real(rng)) : real(rng) / 7.0; };
    for (int i = 0; i < 60; ++i) {
        MultiBandSharpModel m;
        const int colour = bit(rng);
        m.values.channel = ch(rng);
        in << "line " << colour << ' ' << m.values.channel;
        for (MultiBandRecord& r : m.values.records) {
            for (int& on : r.on) on = bit(rng);
            for (double& v : r.radius) v = value(i);
            for (double& v : r.weight) v = value(i);
            auto& p = r.protection;
            p.useDark = bit(rng), p.dark = value(i), p.darkBuf = value(i);
            p.useHigh = bit(rng), p.high = value(i), p.highBuf = value(i);
            p.useBrighter = bit(rng), p.brighter = value(i);
            // The order is part of the agreement with the Python reader: six switches, six radii,
            // six strengths and eight protection values, 26 numbers for each of the four records.
            // A field added here must be read there at the same place.
            for (int on : r.on) in << ' ' << on;
            for (double v : r.radius) in << ' ' << R17(v);
            for (double v : r.weight) in << ' ' << R17(v);
            for (double v : {double(p.useDark), p.dark, p.darkBuf, double(p.useHigh), p.high, p.highBuf,
                             double(p.useBrighter), p.brighter})
                in << ' ' << R17(v);
        }
        in << '\n';
        m.values.UpdateParam(0);
        const std::string line = m.ScriptLine(colour != 0);
        // The tab joins script line and readable text into one row. The comparison further down
        // also uses it to tell these rows from the slider rows.
        got.push_back(line + "\t" + MultiBandSharpModel::ScriptToCmd(line));
    }
    for (double power : {2.0, 1.0, 3.0, 0.5, 2.7}) {
        for (double w : {0.0, 25.0, 64.0, 1.0, 99.9, 150.0, 0.37}) {
            // Brings the position into the slider's range 0 to 100: 99.9 gives 99, and 150 gives
            // 49. The strength itself is passed on unreduced, so WeightPos also meets a value
            // beyond the slider's end.
            const int pos = int(w) % 101;
            MultiBandSharpModel m;
            m.power = power;
            in << "slider " << R17(power) << ' ' << R17(w) << ' ' << pos << '\n';
            got.push_back(std::to_string(m.WeightPos(w)) + " " + FormatReal("%.17g", m.WeightFromPos(pos)));
        }
    }
    for (int rec = 0; rec < 4; ++rec)
        for (int band : {0, 5}) {
            in << "names " << rec << ' ' << band << '\n';
            got.push_back(MultiBandSharpModel::ValueName("Check", rec, band) + " " +
                          MultiBandSharpModel::ValueName("Size", rec, band) + " " +
                          MultiBandSharpModel::ValueName("Weight", rec, band));
        }
    // The requests go to one Python run, and row i of the answer belongs to row i of the collected
    // results.
    const auto want = RunOracle(in.str());
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // A slider row is known by its leading digit, a blank and no tab. The cast matters because
        // isdigit is undefined for negative char values, which UTF-8 text can hold where char is
        // signed.
        if (got[i].find('\t') == std::string::npos && got[i].find(' ') != std::string::npos &&
            std::isdigit(static_cast<unsigned char>(got[i][0]))) {
            // The slider rows: position exact, strength to the last bit.
            std::istringstream a(got[i]), b(want[i]);
            a.imbue(std::locale::classic());
            b.imbue(std::locale::classic());
            int pa = 0, pb = 0;
            double sa = 0, sb = 0;
            a >> pa >> sa;
            b >> pb >> sb;
            EXPECT_EQ(pa, pb) << i;
            // Compared as numbers with a tolerance of four units in the last place, since two
            // maths libraries may round a power differently. The text rows have to match exactly.
            EXPECT_DOUBLE_EQ(sa, sb) << i;
        } else {
            EXPECT_EQ(got[i], want[i]) << i;
        }
    }

    // The examples: first use, and two bands with the dark side.
    (void)lumivex::CRegistry::RemoveRegKey(MultiBandSharpModel::kSection);
    // With the key removed, UpdateRegistry(0) finds no stored values and the first-use defaults
    // remain: six bands switched on, radii doubling from 1 to 32, strengths 0.
    MultiBandSharpModel fresh;
    fresh.UpdateRegistry(0);
    EXPECT_EQ(fresh.ScriptLine(false),
              "MBSharp Radius1=1 Weight1=0 Radius2=2 Weight2=0 Radius3=4 Weight3=0 Radius4=8 Weight4=0 Radius5=16 "
              "Weight5=0 Radius6=32 Weight6=0");
    MultiBandSharpModel ex;
    // Bands that are off leave no keys, and the others keep their own number: band 3 is written as
    // Radius3, not Radius2. The two sides of the protection that are off are missing from the line
    // in the same way.
    ex.values.records[0] = Bands({1, 0, 1, 0, 0, 0}, {1, 2, 4, 8, 16, 32}, {10, 0, 25.5, 0, 0, 0});
    ex.values.records[0].protection.useDark = 1;
    ex.values.records[0].protection.dark = 5;
    ex.values.records[0].protection.darkBuf = 2;
    EXPECT_EQ(ex.ScriptLine(false), "MBSharp Radius1=1 Weight1=10 Radius3=4 Weight3=25.5 ThresholdMin=5 MarginMin=2");
}

TEST(MultiBandSharpModel, ReadingLines) {
    (void)lumivex::CRegistry::RemoveRegKey(MultiBandSharpModel::kSection);
    // Stored values that the lines below must not leak into the bands.
    {
        // 7 and 9 occur in none of the lines below, so a band that wrongly falls back to the
        // settings is recognised at once. UpdateRegistry(1) writes the values.
        MultiBandSharpModel stored;
        for (MultiBandRecord& r : stored.values.records)
            r = Bands({1, 1, 1, 1, 1, 1}, {7, 7, 7, 7, 7, 7}, {9, 9, 9, 9, 9, 9});
        stored.UpdateRegistry(1);
    }
    const MultiBandRecord storedRec = Bands({1, 1, 1, 1, 1, 1}, {7, 7, 7, 7, 7, 7}, {9, 9, 9, 9, 9, 9});
    // A band that is off shows its default radius and strength 0, not the stored 7 and 9.
    const MultiBandRecord allOff = Bands({0, 0, 0, 0, 0, 0}, {1, 2, 4, 8, 16, 32}, {});
    struct Case {
        const char* params;
        bool colour;
        int channel;
        std::size_t record;
        MultiBandRecord want;
    };
    // The copies supply the stored state's default protection; the six bands are all overwritten
    // below. The dash in the G place of Radius1 switches that band off and puts its radius back to
    // 1.
    MultiBandRecord perR = storedRec, perG = storedRec, perB = storedRec;
    perR.on[0] = 1, perR.radius[0] = 2, perR.weight[0] = 50;
    perG.on[0] = 0, perG.radius[0] = 1, perG.weight[0] = 0;
    perB.on[0] = 1, perB.radius[0] = 3, perB.weight[0] = 20;
    // Bands 2..6 are absent from the line: their lists are empty, the bands
    // on with 0 read and clamped.
    for (MultiBandRecord* r : {&perR, &perB, &perG})
        for (std::size_t k = 1; k < 6; ++k) r->on[k] = 1, r->radius[k] = 0.1, r->weight[k] = 0;
    MultiBandRecord single = allOff;
    // Index 1 is band 2: radius 500 is held at 100 and strength 1e9 at 20000. Index 3 is band 4:
    // radius 0 is raised to 0.1, and the absent Weight4 reads as 0 while the band stays on.
    single.on[1] = 1, single.radius[1] = 100, single.weight[1] = 20000;
    single.on[3] = 1, single.radius[3] = 0.1, single.weight[3] = 0;
    // There is no key for the switch itself; the presence of ThresholdMax turns the side on.
    single.protection.useHigh = 1, single.protection.high = 200, single.protection.highBuf = 3;
    // Being a colour image is not enough for the per-channel form. The last row has single values,
    // so it goes to record 0 and returns channel 0 although colour is true.
    const Case cases[] = {
        {" Radius1=2,-,3 Weight1=50,0,20", true, 1, 2, perG},
        {" Radius1=2,-,3 Weight1=50,0,20", true, 1, 1, perR},
        {" Radius1=2,-,3 Weight1=50,0,20", true, 1, 3, perB},
        // The same line on grey: every band of record 0 off.
        {" Radius1=2,-,3 Weight1=50,0,20", false, 0, 0, allOff},
        // Clamps, a radius without its weight, the maximum side.
        {" Radius2=500 Weight2=1e9 Radius4=0 ThresholdMax=200 MarginMax=3", true, 0, 0, single},
    };
    for (const Case& c : cases) {
        MultiBandSharpModel m;
        // The return value is the channel to show: 1 for lists on a colour image, otherwise 0.
        EXPECT_EQ(m.SetScriptParam(c.params, c.colour), c.channel) << c.params;
        const MultiBandRecord& want = c.want;
        EXPECT_EQ(m.values.records[c.record].on, want.on) << c.params << ' ' << c.record;
        EXPECT_EQ(m.values.records[c.record].radius, want.radius) << c.params << ' ' << c.record;
        EXPECT_EQ(m.values.records[c.record].weight, want.weight) << c.params << ' ' << c.record;
        EXPECT_EQ(m.values.records[c.record].protection, want.protection) << c.params << ' ' << c.record;
    }
    (void)lumivex::CRegistry::RemoveRegKey(MultiBandSharpModel::kSection);
}

TEST(MultiBandSharpModel, HistorySteps) {
    // Single form: bands present on, the others off with their values.
    MultiBandSharpModel m;
    // Set to 2 beforehand to show that a step in the single form fills record 0 without moving the
    // shown channel. The per-channel form below does move it, to 1.
    m.values.channel = 2;
    ImageParameters single;
    // Band 2 has no entry, so it goes off but keeps radius 2. "brighter" has no separate flag in
    // this form: its presence alone switches that side on.
    single.set("radius1", 1.5).set("weight1", 3.0).set("radius3", 6.0).set("weight3", 0.5).set("brighter", 40.0);
    m.SetImageParameters(single);
    EXPECT_EQ(m.values.channel, 2);
    const MultiBandRecord& r0 = m.values.records[0];
    EXPECT_EQ(r0.on, (std::array<int, 6>{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(r0.radius, (std::array<double, 6>{1.5, 2, 6, 8, 16, 32}));
    EXPECT_EQ(r0.weight, (std::array<double, 6>{3, 0, 0.5, 0, 0, 0}));
    EXPECT_EQ(r0.protection, (ProtectionSet{0, 0, 0, 0, 255, 0, 1, 40}));

    // Per channel: a band read only from arrays of exactly three; a
    // missing flag array leaves its side off.
    MultiBandSharpModel p;
    // radius2 and weight2 have two entries, so band 2 is passed over and its radius stays 2. The
    // dark values are complete, but without use_dark_threshold the side stays off for the three
    // channels.
    ImageParameters arrays;
    arrays.set("radius1", std::vector<double>{1, 2, 3})
        .set("weight1", std::vector<double>{4, 5, 6})
        .set("radius2", std::vector<double>{1, 2})
        .set("weight2", std::vector<double>{4, 5})
        .set("dark_threshold", std::vector<double>{10, 11, 12})
        .set("dark_buffer", std::vector<double>{1, 1, 1})
        .set("use_highlight_threshold", std::vector<bool>{false, true, false})
        .set("highlight_threshold", std::vector<double>{200, 201, 202})
        .set("highlight_buffer", std::vector<double>{2, 3, 4});
    p.SetImageParameters(arrays);
    EXPECT_EQ(p.values.channel, 1);
    for (std::size_t c = 0; c < 3; ++c) {
        // Array entry c belongs to record c + 1, because record 0 holds the values for the image
        // as a whole.
        const MultiBandRecord& r = p.values.records[c + 1];
        EXPECT_EQ(r.on, (std::array<int, 6>{1, 0, 0, 0, 0, 0})) << c;
        EXPECT_EQ(r.radius[0], 1.0 + c);
        EXPECT_EQ(r.weight[0], 4.0 + c);
        EXPECT_EQ(r.radius[1], 2.0);  // kept
        EXPECT_EQ(r.protection.useDark, 0);
        EXPECT_EQ(r.protection.useHigh, c == 1 ? 1 : 0);
    }
    EXPECT_EQ(p.values.records[2].protection.high, 201);
    EXPECT_EQ(p.values.records[2].protection.highBuf, 3);
}

TEST(MultiBandSharpModel, ControlRulesAndPreviewAmounts) {
    MultiBandSharpModel m;
    m.values.channel = 2;
    m.values.UpdateParam(0);
    // Typing stores the number as it is; the lower limit of 0.1 is applied when the bands are
    // handed to the operation. The slider simply shows position 0 meanwhile.
    m.TypeRadius(0, 0);
    EXPECT_EQ(m.values.records[2].radius[0], 0.0);  // typed, not clamped
    EXPECT_EQ(MultiBandSharpModel::RadiusPos(0), 0);
    // A positive spin delta lowers the value. One step down from 0.15 would fall below the limit,
    // so it ends at 0.1.
    m.TypeRadius(0, 0.15);
    m.SpinRadius(0, 1);
    EXPECT_DOUBLE_EQ(m.Current().radius[0], 0.1);
    // A negative delta raises the value, and the step past the upper end stops at 20000.
    m.TypeWeight(1, 19999.95);
    m.SpinWeight(1, -1);
    EXPECT_EQ(m.Current().weight[1], 20000.0);
    m.TypeWeight(2, 10);
    // Steps are 0.1 per unit of delta, so -5 raises 10 by 0.5.
    m.SpinWeight(2, -5);  // the delta's magnitude counts
    EXPECT_DOUBLE_EQ(m.Current().weight[2], 10.5);
    m.TypeWeight(3, 150);
    EXPECT_EQ(m.Current().weight[3], 150.0);
    // The position stops at 100 while the strength keeps its 150. Below that the default curve is
    // a square: 100 * sqrt(64 / 100) = 80, and back from position 50, 100 * 0.5 * 0.5 = 25.
    EXPECT_EQ(m.WeightPos(150), 100);
    EXPECT_EQ(m.WeightPos(64), 80);
    m.SlideWeight(4, 50);
    EXPECT_DOUBLE_EQ(m.Current().weight[4], 25.0);
    // The radius slider counts in tenths, so 123 means 12.3.
    m.SlideRadius(5, 123);
    EXPECT_DOUBLE_EQ(m.Current().radius[5], 12.3);
    // Only G changed; Reset restores G alone.
    EXPECT_EQ(m.values.records[1], MultiBandRecord{});
    m.Reset();
    EXPECT_EQ(m.values.records[2], MultiBandRecord{});

    struct Amount {
        std::array<int, 6> on;
        int want;
    };
    // The amounts fit 60 less the largest sum of switched-on radii in one channel, with a floor of
    // 5. Band 5 alone gives 60 - 16 = 44; all six add up to 63 and reach the floor.
    for (const Amount& a : {Amount{{1, 0, 0, 0, 0, 0}, 59}, Amount{{1, 1, 1, 1, 1, 1}, 5},
                            Amount{{0, 0, 0, 0, 1, 0}, 44}, Amount{{0, 0, 0, 0, 0, 0}, 60}}) {
        MultiBandSharpModel q;
        for (std::size_t c = 1; c <= 3; ++c) q.values.records[c].on = {1, 0, 0, 0, 0, 0};
        q.values.records[2].on = a.on;
        q.values.records[0].on = {1, 1, 1, 1, 1, 1};  // record 0 not counted
        // With G switched off entirely, R and B still have band 1 with radius 1, so the result is
        // 59 rather than 60. That is what the min allows for.
        EXPECT_EQ(q.PreviewAmount(), std::min(a.want, 59)) << a.want;
    }
}

// Takes the operation's place behind Apply and keeps the arguments of the latest call without
// touching the image. Both forms are stored in the per-channel layout, so a test can read them the
// same way, and perChannel tells which one was used.
struct Recorder : MultiBandSharpCalls {
    bool perChannel = false;
    std::array<std::array<double, 3>, 12> bands{};
    ProtectionArrays p{};
    // run starts at -1, a value the tests never pass, so a recorder that was not called cannot
    // look like a finished run of 0 or 1.
    int run = -1, calls = 0;
    void Single(CZylImage&, const BandValues& b, const ProtectionSet& s, CZylImage*, lumivex::ImageProcExecuteContext*,
                int r) override {
        perChannel = false;
        // Index k runs over radius and strength in turn: 2 * band is the radius, 2 * band + 1 the
        // strength. The single value is repeated for the three channels.
        for (std::size_t k = 0; k < 12; ++k) bands[k] = {b[k], b[k], b[k]};
        p = ProtectionArrays::From(s, s, s);
        run = r;
        ++calls;
    }
    void PerChannel(CZylImage&, const std::array<std::array<double, 3>, 12>& b, const ProtectionArrays& a, CZylImage*,
                    lumivex::ImageProcExecuteContext*, int r) override {
        perChannel = true;
        bands = b;
        p = a;
        run = r;
        ++calls;
    }
};

TEST(MultiBandSharpModel, OperationArgumentsThroughARecorder) {
    auto colour = helpertest::MakeImage(8, 6, 3, helpertest::RandomValues(8 * 6 * 3, 2));
    auto grey = helpertest::MakeImage(8, 6, 1, helpertest::RandomValues(8 * 6, 2));
    MultiBandSharpModel m;
    for (std::size_t c = 0; c < 4; ++c) {
        // Covers the limits in one record: radius 0.0 and 200 and strength 30000 lie outside their
        // ranges, and band 3 is off although it has values. Band 6 has the record's number as its
        // strength, which shows where a value came from.
        m.values.records[c] = Bands({1, 1, 0, 1, 1, 1}, {0.0, 2, 4, 200, 16, 32}, {1, 2, 3, 30000, 5, double(c)});
        m.values.records[c].protection.dark = double(c);
        // Lies above the usual range on purpose: the protection values must reach the operation
        // unchanged, unlike the bands.
        m.values.records[c].protection.darkBuf = 300;  // as stored
    }
    m.values.channel = 3;
    m.values.UpdateParam(0);
    Recorder rec;
    ASSERT_EQ(m.Apply(*colour, colour.get(), nullptr, 1, rec), 1);
    ASSERT_TRUE(rec.perChannel);
    // Read in pairs of radius and strength. 0.0 has become 0.1, the switched-off band 3 is 0 and
    // 0, 200 has become 100 and 30000 has become 20000.
    const double want[12] = {0.1, 1, 2, 2, 0, 0, 100, 20000, 16, 5, 32, 0};
    for (std::size_t k = 0; k < 12; ++k)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_EQ(rec.bands[k][c], k == 11 ? double(c + 1) : want[k]) << k << ' ' << c;
    EXPECT_EQ(rec.p.dark[2], 3);
    EXPECT_EQ(rec.p.darkBuf[0], 300);
    EXPECT_EQ(rec.run, 1);
    // A grey image works on record 0 even with channel B shown.
    ASSERT_EQ(m.Apply(*grey, grey.get(), nullptr, 0, rec), 1);
    EXPECT_FALSE(rec.perChannel);
    // Record 0 was given strength 0 for band 6, so this 0 and the dark value below identify it;
    // record 3, the one shown, would give 3.
    EXPECT_EQ(rec.bands[11][0], 0.0);
    EXPECT_EQ(rec.p.dark[0], 0.0);
    EXPECT_EQ(rec.run, 0);
}

TEST(MultiBandSharpHost, ReplayMatchesTheOperationAndTheStepReadsBack) {
    auto image = helpertest::MakeImage(24, 18, 3, helpertest::RandomValues(24 * 18 * 3, 9, 0, 1000));
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0, 1000);
    // Both copies are taken before the replay, because the replay changes image in place. source
    // is the untouched input of the direct call and expected receives its result.
    auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    // These arrays spell out what the replay line means: a dash in the line reaches the operation
    // as radius 0 and strength 0 for that channel.
    const double r1[3] = {1, 0, 2}, w1[3] = {50, 0, 20}, r2[3] = {2, 2, 0}, w2[3] = {10, 10, 0};
    const double z[3] = {0, 0, 0};
    const int useDark[3] = {1, 0, 0}, off[3] = {0, 0, 0};
    // Sides that are off still pass values, the defaults 255 for the maximum and 100 for the ring,
    // so the direct call repeats them.
    const double dark[3] = {10, 0, 0}, darkBuf[3] = {2, 0, 0}, high[3] = {255, 255, 255}, br[3] = {100, 100, 100};
    lumivex::LentImage<CImgFilterSharp>(*expected)->SubBandUnSharpMask(r1, w1, r2, w2, z, z, z, z, z, z, z, z, useDark,
                                                                       dark, darkBuf, off, high, z, off, br,
                                                                       source.get(), nullptr, 0);
    // The lookup key is in lower case, whereas the script line itself starts with MBSharp.
    const auto* row = FindReplayDialog("mbsharp");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->changesPixels);
    auto host = row->make();
    // The image comes in without a target window. The second, empty image is a separate object, so
    // the input copy made above is not shared with the host.
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params =
        " Radius1=1,-,2 Weight1=50,-,20 Radius2=2,2,- Weight2=10,10,- Radius3=-,-,- Weight3=-,-,- Radius4=-,-,- "
        "Weight4=-,-,- Radius5=-,-,- Weight5=-,-,- Radius6=-,-,- Weight6=-,-,- ThresholdMin=10,-,- MarginMin=2,-,- "
        "ThresholdMax=-,-,- MarginMax=-,-,- AntiBlackRing=-,-,-";
    // The replay sequence is prepare, run with the parameters, finish. The pixels and the history
    // are looked at after the last of the three.
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(image->GetPixel(x, y, p), expected->GetPixel(x, y, p)) << x << ',' << y << ',' << p;
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), MultiBandSharpModel::kOperation);
    EXPECT_EQ(host->SetCmd(), 1);
    // Comes back unchanged only because params is already in the writer's own form: all six bands
    // named, dashes for what is off, no blank at the end.
    EXPECT_EQ(host->GetScript(), "MBSharp" + params);

    // The operation's step comes back: bands whose three strengths are 0
    // were not recorded and return switched off.
    MultiBandSharpModel back;
    back.SetImageParameters(image->HistoryNode()->params());
    // The step does not say which channel was shown, so reading arrays selects channel 1.
    EXPECT_EQ(back.values.channel, 1);
    EXPECT_EQ(back.values.records[1].on, (std::array<int, 6>{1, 1, 0, 0, 0, 0}));
    // Band 1 was recorded for the three channels together, so B gets its radius 2 back from the
    // third array entry.
    EXPECT_EQ(back.values.records[3].radius[0], 2.0);
    EXPECT_EQ(back.values.records[1].protection.useDark, 1);
    EXPECT_EQ(back.values.records[1].protection.dark, 10.0);
}

// --- Smart multi-band unsharp mask ---

TEST(SmartMbusmModel, BandTablesLinesAndTextsAgainstPython) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> real(0, 300);
    std::uniform_int_distribution<int> bit(0, 1), ch(0, 3);
    std::ostringstream in;
    in.imbue(std::locale::classic());
    std::vector<std::string> got;
    // Rows are radius, strength and detail. Some lie outside the dialog's limits, such as strength
    // 300 and -1 or radius 100 and 0.05, because the table function is compared with Python
    // directly, without the model's clamping in between.
    const double tables[][3] = {{32, 1, 0},    {32, 1, 1},     {0.5, 3, 0},     {1, 2, 2.5},
                                {0.6, 300, 4}, {100, -1, 0.3}, {2.4, 7.5, 1.7}, {0.05, 5, 0}};
    for (const auto& t : tables) {
        in << "bands " << R17(t[0]) << ' ' << R17(t[1]) << ' ' << R17(t[2]) << '\n';
        std::string row;
        // One table is twelve numbers, radius and strength for six bands in turn, joined by single
        // blanks.
        for (double v : SmartMbusmModel::BandTable(t[0], t[1], t[2])) row += (row.empty() ? "" : " ") + R17(v);
        got.push_back(row);
    }
    auto value = [&](int i) { return i % 3 == 0 ? std::trunc(real(rng)) : real(rng) / 7.0; };
    for (int i = 0; i < 40; ++i) {
        SmartMbusmModel m;
        const int colour = bit(rng);
        m.values.channel = ch(rng);
        in << "smart " << colour << ' ' << m.values.channel;
        for (SmartMbusmRecord& r : m.values.records) {
            r.radius = value(i), r.weight = value(i), r.detail = value(i);
            auto& p = r.protection;
            p.useDark = bit(rng), p.dark = value(i), p.darkBuf = value(i);
            p.useHigh = bit(rng), p.high = value(i), p.highBuf = value(i);
            p.useBrighter = bit(rng), p.brighter = value(i);
            // Eleven numbers for each of the four records, in the order the Python reader expects:
            // the three settings, then the eight protection values.
            for (double v : {r.radius, r.weight, r.detail, double(p.useDark), p.dark, p.darkBuf, double(p.useHigh),
                             p.high, p.highBuf, double(p.useBrighter), p.brighter})
                in << ' ' << R17(v);
        }
        in << '\n';
        m.values.UpdateParam(0);
        const std::string line = m.ScriptLine(colour != 0);
        got.push_back(line + "\t" + SmartMbusmModel::ScriptToCmd(line));
    }
    const auto want = RunOracle(in.str());
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The table rows were queued first, so the index alone tells them from the script lines;
        // moving the loops above would break this test.
        if (i < std::size(tables)) {
            // Band tables: to the last bit of a double.
            std::istringstream a(got[i]), b(want[i]);
            a.imbue(std::locale::classic());
            b.imbue(std::locale::classic());
            for (int k = 0; k < 12; ++k) {
                double x = 0, y = 0;
                a >> x;
                b >> y;
                EXPECT_DOUBLE_EQ(x, y) << i << ' ' << k;
            }
        } else {
            EXPECT_EQ(got[i], want[i]) << i;
        }
    }
    // The example line, with its trailing blank.
    SmartMbusmModel ex;
    // The inner list is the protection in field order: minimum on with 10 and 5, maximum off at
    // 255 and 0, ring off at 100. The two that are off leave no keys in the line.
    ex.values.records[0] = SmartMbusmRecord{32, 1.5, 0, {1, 10, 5, 0, 255, 0, 0, 100}};
    EXPECT_EQ(ex.ScriptLine(false), "SmartMBUSM Radius=32 Weight=1.5 Details=0 ThresholdMin=10 MarginMin=5 ");
}

TEST(SmartMbusmModel, ReadingLinesAndHistorySteps) {
    (void)lumivex::CRegistry::RemoveRegKey(SmartMbusmModel::kSection);
    {
        SmartMbusmModel stored;
        // Distinct from both the defaults and the numbers in the lines, so it shows which fields
        // fall back to the settings and which do not.
        for (SmartMbusmRecord& r : stored.values.records) r = SmartMbusmRecord{7, 9, 2, {1, 3, 1, 0, 255, 0, 0, 100}};
        stored.UpdateRegistry(1);
    }
    struct Case {
        const char* params;
        bool colour;
        int channel;
        std::size_t record;
        SmartMbusmRecord want;
    };
    const SmartMbusmRecord stored{7, 9, 2, {1, 3, 1, 0, 255, 0, 0, 100}};
    // The limits show in the wants: radius 0.1 to 50, strength 0 to 200, detail 0 to 4. In the
    // per-channel rows a dash for the radius reads as 0 and becomes 0.1, whereas a dash in
    // ThresholdMin switches the minimum off for that channel.
    const Case cases[] = {
        // A scalar line's missing keys take 32, 0 and 0, not the settings;
        // the minimum is off without its key.
        {" Radius=5 ", true, 0, 0, {5, 0, 0, {}}},
        {" ", false, 0, 0, {32, 0, 0, {}}},
        {" Radius=90 Weight=300 Details=-1 ThresholdMax=200 MarginMax=4",
         false,
         0,
         0,
         {50, 200, 0, {0, 0, 0, 1, 200, 4, 0, 100}}},
        // Per channel: each channel its own entry, clamped; RGB keeps its
        // settings.
        {" Radius=1,60,- Weight=2,3,250 Details=0,5,1 ThresholdMin=10,-,20 MarginMin=1,-,2",
         true,
         1,
         1,
         {1, 2, 0, {1, 10, 1, 0, 255, 0, 0, 100}}},
        {" Radius=1,60,- Weight=2,3,250 Details=0,5,1 ThresholdMin=10,-,20 MarginMin=1,-,2",
         true,
         1,
         2,
         {50, 3, 4, {}}},
        {" Radius=1,60,- Weight=2,3,250 Details=0,5,1 ThresholdMin=10,-,20 MarginMin=1,-,2",
         true,
         1,
         3,
         {0.1, 200, 1, {1, 20, 2, 0, 255, 0, 0, 100}}},
        {" Radius=1,60,- Weight=2,3,250", true, 1, 0, stored},
    };
    for (const Case& c : cases) {
        SmartMbusmModel m;
        // As in the other dialog, lists on a colour image return channel 1 and scalar values
        // channel 0.
        EXPECT_EQ(m.SetScriptParam(c.params, c.colour), c.channel) << c.params;
        EXPECT_EQ(m.values.records[c.record], c.want) << c.params << ' ' << c.record;
    }
    (void)lumivex::CRegistry::RemoveRegKey(SmartMbusmModel::kSection);

    // History: the dialog's own step comes back whole in both forms.
    for (int channel : {0, 2}) {
        SmartMbusmModel m;
        // The four records use different combinations of protection sides, so a swapped channel or
        // a lost switch cannot go unnoticed.
        m.values.records[0] = SmartMbusmRecord{12, 3, 1.5, {0, 0, 0, 1, 220, 6, 1, 40}};
        m.values.records[1] = SmartMbusmRecord{1, 2, 3, {1, 5, 1, 0, 255, 0, 0, 100}};
        m.values.records[2] = SmartMbusmRecord{4, 5, 0.5, {0, 0, 0, 1, 200, 2, 1, 30}};
        m.values.records[3] = SmartMbusmRecord{7, 8, 0, {1, 9, 3, 1, 250, 0, 1, 70}};
        m.values.channel = channel;
        SmartMbusmModel back;
        back.SetImageParameters(m.HistoryParameters(true));
        EXPECT_EQ(back.values.channel, channel == 0 ? 0 : 1);
        if (channel == 0) {
            EXPECT_EQ(back.values.records[0], m.values.records[0]);
        } else {
            for (std::size_t c = 1; c <= 3; ++c) EXPECT_EQ(back.values.records[c], m.values.records[c]) << c;
        }
    }
    // A group is read only from arrays of exactly three; each group on its
    // own; a step without "radius" reads radius 0 into RGB.
    SmartMbusmModel h;
    const SmartMbusmRecord before = h.values.records[1];
    ImageParameters step;
    // Three groups, three outcomes: the radius pair is too short and ignored, the strengths are
    // complete and read, and the dark arrays are too short so that side stays as it was. The
    // highlight values are scalars and go to record 0, where their presence switches the side on.
    step.set("radius", std::vector<double>{1, 2})
        .set("weight", std::vector<double>{4, 5, 6})
        .set("use_dark_threshold", std::vector<bool>{true, false})
        .set("dark_threshold", std::vector<double>{1, 2})
        .set("dark_buffer", std::vector<double>{1, 2})
        .set("highlight_threshold", 200.0)
        .set("highlight_buffer", 3.0);
    h.SetImageParameters(step);
    EXPECT_EQ(h.values.channel, 0);  // the scalar groups mark the step
    EXPECT_EQ(h.values.records[1].radius, before.radius);
    EXPECT_EQ(h.values.records[3].weight, 6.0);
    EXPECT_EQ(h.values.records[1].protection, before.protection);
    // With no detail in the step, record 0 gets 0 for it.
    EXPECT_EQ(h.values.records[0].detail, 0.0);
    EXPECT_EQ(h.values.records[0].protection.useHigh, 1);
    EXPECT_EQ(h.values.records[0].protection.high, 200.0);
    EXPECT_EQ(h.values.records[0].protection.useBrighter, 0);
    SmartMbusmModel none;
    none.SetImageParameters(ImageParameters{});
    EXPECT_EQ(none.values.records[0].radius, 0.0);
    // Index 2 * k + 1 is the strength of band k. An empty step thus leads to radius 0, and a table
    // built from radius 0 has no strength in its six bands even when the strength asked for is 5.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(SmartMbusmModel::BandTable(0.0, 5, 0)[std::size_t(2 * k + 1)], 0.0);
}

TEST(SmartMbusmModel, ControlRulesAndPreviewAmounts) {
    SmartMbusmModel m;
    m.values.channel = 3;
    m.values.UpdateParam(0);
    // Here typing clamps at once, 300 to 200 and radius 0 to 0.1, unlike the multi-band dialog,
    // which keeps a typed radius until the operation runs.
    m.TypeWeight(300);
    EXPECT_EQ(m.Current().weight, 200.0);
    EXPECT_EQ(SmartMbusmModel::WeightPos(m.Current().weight), 500);
    m.TypeRadius(0);
    EXPECT_EQ(m.Current().radius, 0.1);
    EXPECT_EQ(SmartMbusmModel::RadiusPos(0.1), 1);
    // A delta of 0 counts as a step up, so 0.1 becomes 0.2. A positive delta steps down, and the
    // detail below is already at its minimum 0 and stays there.
    m.SpinRadius(0);
    EXPECT_DOUBLE_EQ(m.Current().radius, 0.2);
    m.SpinDetail(1);
    EXPECT_EQ(m.Current().detail, 0.0);
    // The detail slider counts in hundredths: 250 means 2.5.
    m.SlideDetail(250);
    EXPECT_EQ(m.Current().detail, 2.5);
    m.Current().protection.useDark = 1;
    m.values.UpdateParam(1);
    // Reset puts back radius, strength and protection of the shown channel but leaves the detail
    // at 2.5. The other channels are not touched.
    m.Reset();
    EXPECT_EQ(m.values.records[3], (SmartMbusmRecord{32, 0, 2.5, {}}));
    EXPECT_EQ(m.values.records[1], SmartMbusmRecord{});
    struct Amount {
        double radius;
        int want;
    };
    // The amounts fit 60 less the whole part of the six radii added up, with a floor of 5. Radius
    // 8 gives 8 + 4 + 2 + 1 + 0.5 + 0.25 = 15.75, so 60 - 15 = 45; radius 32 adds up to 63 and
    // reaches the floor.
    for (const Amount& a : {Amount{32, 5}, Amount{1, 58}, Amount{0.1, 60}, Amount{8, 45}}) {
        SmartMbusmModel q;
        q.Current().radius = a.radius;
        EXPECT_EQ(q.PreviewAmount(), a.want) << a.radius;
    }
}

TEST(SmartMbusmModel, OperationArgumentsThroughARecorder) {
    auto colour = helpertest::MakeImage(8, 6, 3, helpertest::RandomValues(8 * 6 * 3, 2));
    auto grey = helpertest::MakeImage(8, 6, 1, helpertest::RandomValues(8 * 6, 2));
    SmartMbusmModel m;
    m.values.records[0] = SmartMbusmRecord{32, 1, 0, {1, 4, 2, 0, 255, 0, 0, 100}};
    // The records are chosen for different parts of the table: detail 1 for the growth of the
    // strengths, radius 0.5 for the bands that drop out, radius 100 for the upper limit. The
    // margin 300 must pass through unclamped.
    m.values.records[1] = SmartMbusmRecord{32, 1, 1, {0, 0, 300, 0, 255, 0, 0, 100}};
    m.values.records[2] = SmartMbusmRecord{0.5, 2, 0, {}};
    m.values.records[3] = SmartMbusmRecord{100, 1, 0, {}};
    m.values.channel = 2;
    m.values.UpdateParam(0);
    Recorder rec;
    ASSERT_EQ(m.Apply(*colour, colour.get(), nullptr, 1, rec), 1);
    ASSERT_TRUE(rec.perChannel);
    const double r[6] = {32, 16, 8, 4, 2, 1};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(rec.bands[2 * k][0], r[k]);
        // From band to band the strength is multiplied by (k + 1) to the power 1 + detail. Detail
        // 1 gives 1, 4, 9 up to 36; the grey case below has detail 0 and gives 1, 2, 3 up to 6.
        EXPECT_EQ(rec.bands[2 * k + 1][0], double((k + 1) * (k + 1)));
        // From radius 0.5 the second band would be 0.25, which is too small to count, so the first
        // band alone keeps its strength.
        EXPECT_EQ(rec.bands[2 * k + 1][1], k == 0 ? 2.0 : 0.0);
        // The halving starts from the unclamped 100 and each result is limited afterwards: bands
        // one and two are both 50, band three is 25.
        EXPECT_EQ(rec.bands[2 * k][2], std::min(50.0, 100.0 / double(1 << k)));
    }
    EXPECT_EQ(rec.bands[2][1], 0.25);
    // The fifth radius would be 0.5 / 16 = 0.03125 and is raised to the minimum 0.1.
    EXPECT_EQ(rec.bands[8][1], 0.1);
    EXPECT_EQ(rec.p.darkBuf[0], 300);  // as stored
    // The recorder leaves the image alone, so this step must have been written by Apply itself,
    // under the dialog's own name.
    EXPECT_EQ(colour->HistoryNode()->name(), SmartMbusmModel::kOperation);
    // A grey image works on record 0 even with channel G shown.
    ASSERT_EQ(m.Apply(*grey, grey.get(), nullptr, 0, rec), 1);
    EXPECT_FALSE(rec.perChannel);
    // Strengths 1 to 6 come from record 0 with detail 0. Record 2, the shown one, would have given
    // 2 and then zeros.
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(rec.bands[2 * k + 1][0], double(k + 1));
    EXPECT_EQ(rec.p.dark[0], 4);
    EXPECT_EQ(rec.run, 0);
}

TEST(SmartMbusmHost, ReplayMatchesTheOperationAndRecordsTheDialogStep) {
    for (bool perChannel : {false, true}) {
        auto image = helpertest::MakeImage(24, 18, 3, helpertest::RandomValues(24 * 18 * 3, 4, 0, 1000));
        for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0, 1000);
        auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
        // Made as the filter class itself, so the operation can be called on it directly; it
        // starts from the same pixels as image.
        auto expected = std::make_shared<CImgFilterSharp>(*image, CZylImage::ProgressPtr{});
        auto& op = *expected;
        std::string params;
        if (!perChannel) {
            // Radius 2, strength 1.5, detail 1: bands 2, 1, 0.5 with 1.5, 6,
            // 13.5, then radii 0.25, 0.125, 0.1 with strength 0.
            op.SubBandUnSharpMask(2, 1.5, 1, 6, 0.5, 13.5, 0.25, 0, 0.125, 0, 0.1, 0, 1, 10, 5, 0, 255, 0, 0, 100,
                                  source.get(), nullptr, 0);
            params = " Radius=2 Weight=1.5 Details=1 ThresholdMin=10 MarginMin=5 ";
        } else {
            // The tables behind the line below, written out by channel. B starts at 0.6 and goes
            // on with 0.3, 0.15 and then 0.1, the lower limit. Its 0.3 still has strength 6, while
            // R's 0.25 and B's 0.15 have 0.
            const double r1[3] = {1, 2, 0.6}, w1[3] = {1, 2, 3}, r2[3] = {0.5, 1, 0.3}, w2[3] = {2, 4, 6};
            const double r3[3] = {0.25, 0.5, 0.15}, w3[3] = {0, 6, 0}, r4[3] = {0.125, 0.25, 0.1}, z[3] = {0, 0, 0};
            const double r5[3] = {0.1, 0.125, 0.1}, r6[3] = {0.1, 0.1, 0.1};
            // The lone 50 in AntiBlackRing switches the ring on for G; R and B are off and carry
            // the default 100.
            const int off[3] = {0, 0, 0}, ring[3] = {0, 1, 0};
            const double high[3] = {255, 255, 255}, br[3] = {100, 50, 100};
            op.SubBandUnSharpMask(r1, w1, r2, w2, r3, w3, r4, z, r5, z, r6, z, off, z, z, off, high, z, ring, br,
                                  source.get(), nullptr, 0);
            params =
                " Radius=1,2,0.6 Weight=1,2,3 Details=0,0,0 ThresholdMin=-,-,- MarginMin=-,-,- ThresholdMax=-,-,- "
                "MarginMax=-,-,- AntiBlackRing=-,50,- ";
        }
        const auto* row = FindReplayDialog("smartmbusm");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->changesPixels);
        auto host = row->make();
        host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
        ASSERT_EQ(host->PreScriptProc(), 1);
        EXPECT_EQ(host->ScriptProc(params), 1);
        EXPECT_EQ(host->AfterScriptProc(), 1);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 18; ++y)
                for (int x = 0; x < 24; ++x)
                    ASSERT_EQ(image->GetPixel(x, y, p), expected->GetPixel(x, y, p)) << x << ',' << y << ',' << p;
        ASSERT_TRUE(image->HistoryNode());
        EXPECT_EQ(image->HistoryNode()->name(), SmartMbusmModel::kOperation);
        const auto& step = image->HistoryNode()->params();
        // The replay goes through the same multi-band operation, which would record its twelve
        // values as radius1 and so on. The history must show the dialog's three settings instead.
        EXPECT_EQ(step.contains("radius1"), false);  // never the operation's nested step
        // Flags are written in the array form alone, where the channels can differ. In the scalar
        // form the minimum is on as well, but the presence of its threshold says so.
        EXPECT_EQ(step.contains("use_dark_threshold"), perChannel);
        EXPECT_EQ(host->SetCmd(), 1);
        // The blank at the end of params belongs to the line this dialog writes, so it has to
        // survive the round trip.
        EXPECT_EQ(host->GetScript(), "SmartMBUSM" + params);
        std::string statements;
        // The step is also turned into script statements, one request row each, and the Python
        // side answers "ok" for a statement it accepts.
        for (const auto& l : lumivex::history_script_lines(image->HistoryNode())) statements += "statement " + l + "\n";
        for (const auto& verdict : RunOracle(statements)) EXPECT_EQ(verdict, "ok");
    }
}

}  // namespace
