// The filter dialogs' protection thresholds and channel records, and the
// models of the sharpen, hot/cool pixel and Lab denoise dialogs: their
// lines and readable texts against an independent Python model, the
// readers of lines and history steps, the settings, the control rules and
// the calls they make (through recording layers), and replays against the
// operations called directly.
#include "ChildProcess.h"
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qord01/HotCoolPixelModel.h"
#include "qord01/LabDenoiseModel.h"
#include "qord01/ProtectionSet.h"
#include "qord01/ReplayDialogs.h"
#include "qord01/ScriptText.h"
#include "qord01/SharpModel.h"
#include "qorimg/ImgFilterMisc.h"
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

// Writes the cases to a temporary file, has the Python model answer them in a child process, and
// returns its output one row per line. Callers compare by position, so cases and rows must keep
// the same order.
std::vector<std::string> RunOracle(const std::string& input) {
    const auto dir = lumivex::test::MakeTempDir("filter-kit-oracle");
    {
        // The inner block closes the file, and so flushes it, before the child process opens it.
        std::ofstream in(dir / "in.txt");
        in << input;
    }
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qord01/tests/filter_kit_oracle.py",
                                              (dir / "in.txt").string(), (dir / "out.txt").string()});
    // A fatal assertion cannot be used in a function that returns a value, so a failed child still
    // goes on to the reading below. The caller therefore has to check the number of rows.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    std::ifstream out(dir / "out.txt");
    std::vector<std::string> rows;
    // Empty rows are kept, because a case that yields no script line still takes up its place.
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

// Seventeen significant digits carry a double through text without loss, so the Python model
// computes with exactly the same numbers.
std::string R17(double v) { return FormatReal("%.17g", v); }

// --- Protection thresholds ---

TEST(ProtectionSet, ThresholdGapFromTheSliderWidth) {
    // The results fit 3060 divided by the slider width, with the fraction dropped while the
    // quotient is at least 1: 3060 / 200 = 15.3 gives 15.
    EXPECT_EQ(ProtectionSetModel::ThresholdGap(200), 15.0);
    EXPECT_EQ(ProtectionSetModel::ThresholdGap(280), 10.0);  // 10.93 floored
    EXPECT_EQ(ProtectionSetModel::ThresholdGap(3060), 1.0);
    // Wider still, the fraction is kept.
    EXPECT_DOUBLE_EQ(ProtectionSetModel::ThresholdGap(6120), 0.5);
}

TEST(ProtectionSet, CouplingFromEverySource) {
    struct Case {
        // The candidate value is already in dark or high, isMin says which of the two was moved,
        // and dark2 and high2 are the pair expected afterwards.
        double gap;
        double dark, high;
        bool isMin, fromEdit, stopOnEdit;
        bool applied;
        double dark2, high2;
    };
    const Case cases[] = {
        // Typed 250 into the minimum below a maximum of 255: 240.
        {15, 250, 255, true, true, true, true, 240, 255},
        // Typed 100 into the maximum above a minimum of 90: stays typed.
        {15, 90, 100, false, true, true, false, 90, 100},
        {15, 90, 120, false, true, true, true, 90, 120},
        // The spin (not from the edit) down from 106 gives 105.
        {15, 90, 105, false, false, true, true, 90, 105},
        // A thumb dragged below minimum + gap lands there.
        {15, 90, 40, false, false, true, true, 90, 105},
        // Typed 0 (or cleared) stops; a spin to 0 does not.
        {15, 0, 255, true, true, true, false, 0, 255},
        {15, -1, 255, true, false, true, true, 0, 255},
        // The variant without the stop takes the candidate.
        {15, 0, 255, true, true, false, true, 0, 255},
        {15, 90, 100, false, true, false, true, 90, 105},
        // Above 255 the maximum is 255.
        {10, 10, 300, false, true, true, true, 10, 255},
        // A gap below 1 from a very wide slider.
        {0.5, 254.9, 255, true, true, true, true, 254.5, 255},
        {0.5, 100, 100.2, false, false, true, true, 100, 100.5},
    };
    for (const Case& c : cases) {
        ProtectionSet s;
        s.dark = c.dark;
        s.high = c.high;
        // The result says whether the candidate was accepted, not whether a number changed: 90 and
        // 120 with a gap of 15 return true and stay as they are. When it is false, the record is
        // left untouched.
        const bool applied = c.isMin ? ProtectionSetModel::CoupleMin(s, c.gap, c.fromEdit, c.stopOnEdit)
                                     : ProtectionSetModel::CoupleMax(s, c.gap, c.fromEdit, c.stopOnEdit);
        EXPECT_EQ(applied, c.applied) << c.dark << ' ' << c.high;
        EXPECT_DOUBLE_EQ(s.dark, c.dark2) << c.dark << ' ' << c.high;
        EXPECT_DOUBLE_EQ(s.high, c.high2) << c.dark << ' ' << c.high;
    }
}

TEST(ProtectionSet, SpinsAndTheAntiBlackRing) {
    // The size of the delta does not count: anything below 1 adds one and anything from 1 up takes
    // one off. A delta of 0 therefore raises.
    for (const auto& [delta, want] : std::vector<std::pair<int, double>>{{0, 11}, {-1, 11}, {1, 9}, {2, 9}})
        EXPECT_EQ(ProtectionSetModel::Spin1(10, delta), want) << delta;
    // The ring amount is held to 0..100, so a step up from 98 ends at 100 and a step down from 3
    // ends at 0.
    EXPECT_EQ(ProtectionSetModel::SpinBrighter(98, -1), 100);
    EXPECT_EQ(ProtectionSetModel::SpinBrighter(3, 1), 0);
    EXPECT_EQ(ProtectionSetModel::ClampBrighter(140), 100);
}

TEST(ProtectionSet, CheckValuesAtOkAndInPreview) {
    // Index 0 is the linked RGB record, and 1 to 3 are R, G and B. The result of the check is the
    // index of the first bad record, or -1.
    std::array<ProtectionSet, 4> records{};
    records[3].dark = 200;
    records[3].high = 100;  // B out of order, switches off
    ProtectionSet current;  // G shown, in order
    // At OK on a colour image with G selected the B record fails.
    EXPECT_EQ(ProtectionSetModel::FirstOutOfOrder(current, records, 2, true, 0), 3);
    // Not in a preview, nor on a grey image, nor with RGB selected.
    EXPECT_EQ(ProtectionSetModel::FirstOutOfOrder(current, records, 2, true, 1), -1);
    EXPECT_EQ(ProtectionSetModel::FirstOutOfOrder(current, records, 2, false, 0), -1);
    EXPECT_EQ(ProtectionSetModel::FirstOutOfOrder(current, records, 0, true, 0), -1);
    // Equal thresholds already count as out of order. The shown record is tested in a preview too,
    // and is reported under the selected channel, here 0.
    current.dark = current.high = 50;
    EXPECT_EQ(ProtectionSetModel::FirstOutOfOrder(current, records, 0, true, 1), 0);
}

TEST(ProtectionSet, ReadingBothForms) {
    // Single form: a side is on when its key holds a number.
    const ProtectionSet a = ProtectionSetModel::ReadSingle(" ThresholdMin=12 MarginMin=3 AntiBlackRing=140");
    // The numbers run: dark switch, threshold and margin, the same three for the highlight side,
    // then the ring's switch and amount. The ring's 140 is cut to 100, and the absent maximum
    // leaves its side off at 255.
    EXPECT_EQ(a, (ProtectionSet{1, 12, 3, 0, 255, 0, 1, 100}));
    const ProtectionSet b = ProtectionSetModel::ReadSingle(" ThresholdMax=200");
    EXPECT_EQ(b, (ProtectionSet{0, 0, 0, 1, 200, 0, 0, 100}));

    struct Case {
        const char* line;
        ProtectionSet want[3];
    };
    // A dash switches a side off for that channel and leaves its default behind: 0 for the
    // minimum, 255 for the maximum, 100 for the ring. A fourth entry, as in MarginMin=1,2,3,4, is
    // ignored.
    const Case cases[] = {
        {" ThresholdMin=10,-,5 MarginMin=2,-,0 ThresholdMax=-,250,240 MarginMax=-,1,2 AntiBlackRing=50,-,120",
         {{1, 10, 2, 0, 255, 0, 1, 50}, {0, 0, 0, 1, 250, 1, 0, 100}, {1, 5, 0, 1, 240, 2, 1, 100}}},
        // Absent keys and keys without a comma switch the side off in all
        // three records.
        {" Radius=1,2,3 ThresholdMin=10 MarginMin=1",
         {{0, 0, 0, 0, 255, 0, 0, 100}, {0, 0, 0, 0, 255, 0, 0, 100}, {0, 0, 0, 0, 255, 0, 0, 100}}},
        // A short list: the missing entry reads as on at 0.
        {" ThresholdMin=10,20 MarginMin=1,2,3,4 ThresholdMax=200,,210 MarginMax=5",
         {{1, 10, 1, 1, 200, 0, 0, 100}, {1, 20, 2, 1, 0, 0, 0, 100}, {1, 0, 3, 1, 210, 0, 0, 100}}},
    };
    for (const Case& c : cases) {
        ProtectionSet got[3];
        ProtectionSetModel::ReadPerChannel(c.line, got);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], c.want[i]) << c.line << " channel " << i;
    }
    // The key matches whatever its case, the entries stay raw text, and what follows the third is
    // dropped. EntryNumber then reads the leading number, so "1.5x" counts as 1.5.
    const auto list = ChannelList(" Radius=1.5x,,3,9", "radius");
    EXPECT_EQ(list, (std::array<std::string, 3>{"1.5x", "", "3"}));
    EXPECT_EQ(EntryNumber(list[0]), 1.5);
}

TEST(ProtectionSet, HistoryReaders) {
    ImageParameters single;
    single.set("dark_threshold", 10.0);  // without its buffer: off
    single.set("highlight_threshold", 200.0);
    single.set("highlight_buffer", 4.0);
    // An absent ring amount reads as 0 from a history step, unlike the 100 that a line leaves.
    EXPECT_EQ(ProtectionSetModel::ReadHistorySingle(single), (ProtectionSet{0, 0, 0, 1, 200, 4, 0, 0}));

    ImageParameters arrays;
    arrays.set("use_dark_threshold", std::vector<bool>{true, false, true});
    arrays.set("use_highlight_threshold", std::vector<bool>{false, false, true});
    arrays.set("use_brighter", std::vector<bool>{true, true, false});
    // The same three numbers in every array make record i hold i + 1 throughout, so record 1 must
    // show 2 in all five places whatever its switches say.
    for (const char* k : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        arrays.set(k, std::vector<double>{1, 2, 3});
    ProtectionSet got[3];
    ASSERT_TRUE(ProtectionSetModel::ReadHistoryArrays(arrays, got));
    EXPECT_EQ(got[1], (ProtectionSet{0, 2, 2, 0, 2, 2, 1, 2}));
    // Short arrays and flag arrays of another length are not taken.
    ImageParameters shortArrays = arrays;
    shortArrays.set("brighter", std::vector<double>{1, 2});
    EXPECT_FALSE(ProtectionSetModel::ReadHistoryArrays(shortArrays, got));
    ImageParameters longFlags = arrays;
    longFlags.set("use_brighter", std::vector<bool>{true, true, false, true});
    EXPECT_FALSE(ProtectionSetModel::ReadHistoryArrays(longFlags, got));
}

TEST(ProtectionSet, PreviewAmountsIn64Bits) {
    // The first argument is the wanted amount and the next two are its limits: 2500 / 49 is about
    // 51 and is cut to 50. An image size of 0 by 0 applies no further cap.
    EXPECT_EQ(PreviewBandAmount(2500.0 / 49.0, 1, 50, 0, 0), 50);
    // Capped where one band already covers the image: 100 x 30 needs 2.
    EXPECT_EQ(PreviewBandAmount(50, 1, 50, 100, 30), 2);
    // A band has amount * 2000 / width lines. At width 100, an amount of 1 gives 20 lines, too few
    // for a height of 30, while 2 gives 40.
    EXPECT_GE(PreviewBandLines(2, 100), 30);
    // Huge images: no int overflow in the cap or the band.
    EXPECT_EQ(PreviewBandAmount(1e12, 1, 2000000000, 100000, 100000), 5000000);
    // The cast must stand on the first factor so that the multiplication itself runs in 64 bits.
    EXPECT_EQ(PreviewBandLines(2000000000, 3), std::int64_t(2000000000) * 2000 / 3);
    // With both flags false the dialog opens on the linked channel 0; either flag alone lets the
    // requested channel stand.
    EXPECT_EQ(OpeningChannel(2, false, false), 0);
    EXPECT_EQ(OpeningChannel(2, false, true), 2);
    EXPECT_EQ(OpeningChannel(3, true, false), 3);
}

// --- Lines and readable texts against Python ---

TEST(FilterKit, LinesAndReadableTextsAgainstPython) {
    // The fixed seed repeats the same cases on each run, so a failing index can be looked up
    // again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> real(0, 300);
    std::uniform_int_distribution<int> bit(0, 1), ch(0, 3);
    std::ostringstream in;
    // The classic locale keeps digit grouping and decimal commas of a changed global locale out of
    // the text that Python parses.
    in.imbue(std::locale::classic());
    std::vector<std::string> got;
    // Every third case uses whole numbers and the others long fractions, since the two print
    // differently in a script line.
    auto value = [&](int i) { return i % 3 == 0 ? std::trunc(real(rng)) : real(rng) / 7.0; };
    for (int i = 0; i < 80; ++i) {
        SharpModel m;
        // Case 5 takes method 3, outside the 0 to 2 of the other cases, to cover a method that may
        // have no script line.
        m.method = i == 5 ? 3 : i % 3;
        const int colour = bit(rng);
        m.values.channel = ch(rng);
        in << "sharp " << m.method << ' ' << colour << ' ' << m.values.channel;
        // All four records are sent whatever channel is selected, so the Python model has to make
        // the choice between single values and lists itself. The order of the fields here is the
        // input format the script must follow.
        for (SharpRecord& r : m.values.records) {
            r.radius = value(i);
            r.weight = value(i);
            auto& p = r.protection;
            p.useDark = bit(rng), p.dark = value(i), p.darkBuf = value(i);
            p.useHigh = bit(rng), p.high = value(i), p.highBuf = value(i);
            p.useBrighter = bit(rng), p.brighter = value(i);
            for (double v : {r.radius, r.weight, double(p.useDark), p.dark, p.darkBuf, double(p.useHigh), p.high,
                             p.highBuf, double(p.useBrighter), p.brighter})
                in << ' ' << R17(v);
        }
        in << '\n';
        // The records were filled directly, so the shown values are brought into line with the
        // selected channel before the script line is built.
        m.values.UpdateParam(0);
        const std::string line = m.ScriptLine(colour != 0);
        // An empty line is stored without the tab and readable text, so it matches an empty row
        // from Python.
        got.push_back(line.empty() ? "" : line + "\t" + SharpModel::ScriptToCmd(line));
    }
    // The list mixes two Bayer orders, two honeycomb orders and GMYC. The index i % 5 gives each
    // of them eight of the forty cases.
    const CFAPattern patterns[] = {CFAPattern::RGGB, CFAPattern::GBRG, CFAPattern::HC_BGRG, CFAPattern::HC_GRGB,
                                   CFAPattern::GMYC};
    for (int i = 0; i < 40; ++i) {
        HotCoolPixelModel m;
        const int colour = bit(rng);
        m.hotOn = bit(rng), m.hot = value(i), m.coolOn = bit(rng), m.cool = value(i);
        m.cfaOn = bit(rng), m.cfaChoice = bit(rng), m.manual = patterns[i % 5];
        in << "hotcool " << colour << ' ' << m.hotOn << ' ' << R17(m.hot) << ' ' << m.coolOn << ' ' << R17(m.cool)
           << ' ' << m.cfaOn << ' ' << m.cfaChoice << ' ' << int(m.manual) << '\n';
        const std::string line = m.ScriptLine(colour != 0);
        got.push_back(line + "\t" + HotCoolPixelModel::ScriptToCmd(line));
    }
    for (int i = 0; i < 20; ++i) {
        LabDenoiseModel m;
        m.lBlur = value(i);
        // The shifted index keeps the two radii from being whole numbers in the same case: at i =
        // 0 only the first is whole, at i = 2 only the second.
        m.abBlur = value(i + 1);
        in << "lab " << R17(m.lBlur) << ' ' << R17(m.abBlur) << '\n';
        const std::string line = m.ScriptLine();
        got.push_back(line + "\t" + LabDenoiseModel::ScriptToCmd(line));
    }
    // All three dialogs' cases go through a single child process, in the order in which their rows
    // were collected.
    const auto want = RunOracle(in.str());
    // This has to be fatal, because the loop below indexes want by the size of got.
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;

    // Worked examples of the gap.
    HotCoolPixelModel h;
    // The cool threshold is written before the hot one, and choice 0 is written as Auto, whatever
    // manual pattern is set.
    h.cool = 10, h.hot = 12.5, h.cfaOn = 1, h.cfaChoice = 0;
    EXPECT_EQ(h.ScriptLine(false),
              "HotCoolPixel ThresholdCool=10 ThresholdHot=12.5 IsColorFilter=True PixelOrder=Auto");
    EXPECT_EQ(HotCoolPixelModel::ScriptToCmd("HotCoolPixel ThresholdCool=10 IsColorFilter=False"),
              "ホット/クールピクセル除去 クールピクセルしきい値=10 カラーフィルタ=オフ");
    // Only the words are replaced. The blank at the end of the line survives into the readable
    // text.
    EXPECT_EQ(SharpModel::ScriptToCmd("Sharp Method=Unsharp "), "シャープ 種類=アンシャープマスク ");
}

// --- Sharpen ---

TEST(SharpModel, ReadingLines) {
    (void)lumivex::CRegistry::RemoveRegKey(SharpModel::kSection);
    struct Case {
        const char* line;
        bool colour;
        int method, channel;
        SharpRecord rgb, r, b;
    };
    // What a record holds when neither settings nor a line have touched it. The registry key is
    // removed first, so earlier runs cannot alter these defaults.
    const SharpRecord stored{};
    // The first two cases show the clamps. A radius of 0.05 rises to 0.1 and 70 falls to 50, while
    // a weight of 300 stands for method 2 but is cut to 20 for method 0.
    const Case cases[] = {
        {" Method=unsharp Radius=0.05 Weight=300",
         false,
         2,
         0,
         {0.1, 300, {0, 0, 0, 0, 255, 0, 0, 100}},
         stored,
         stored},
        {" Method=Standard Radius=70 Weight=300 ThresholdMin=5 MarginMin=1",
         true,
         0,
         0,
         {50, 20, {1, 5, 1, 0, 255, 0, 0, 100}},
         stored,
         stored},
        // Any other method keeps the stored one (0).
        {" Method=Other Radius=2", false, 0, 0, {2, 0, {}}, stored, stored},
        // A comma anywhere on a colour image: per channel into R, G, B.
        {" Method=EdgeOnly Radius=1,,3 Weight=2,40 ThresholdMin=10,-,5 MarginMin=2,-,0",
         true,
         1,
         1,
         stored,
         {1, 2, {1, 10, 2, 0, 255, 0, 0, 100}},
         {3, 0, {1, 5, 0, 0, 255, 0, 0, 100}}},
        // On a grey image a comma gives the single form.
        {" Radius=3,4", false, 0, 0, {3, 0, {}}, stored, stored},
    };
    for (const Case& c : cases) {
        SharpModel m;
        // The result is the channel the dialog should show: 0 after a single form, 1 after a
        // per-channel line.
        const int channel = m.SetScriptParam(c.line, c.colour);
        EXPECT_EQ(channel, c.channel) << c.line;
        EXPECT_EQ(m.method, c.method) << c.line;
        EXPECT_EQ(m.values.records[0], c.rgb) << c.line;
        EXPECT_EQ(m.values.records[1], c.r) << c.line;
        // In the per-channel case the weight list ends after two entries, so B gets a weight of 0
        // and not the last number given.
        EXPECT_EQ(m.values.records[3], c.b) << c.line;
        // The shown values have to follow the selection made by the line, otherwise the dialog
        // would go on editing the old numbers.
        EXPECT_EQ(m.Current(), m.values.records[std::size_t(channel)]) << c.line;
    }
}

TEST(SharpModel, HistoryStepsAndSettings) {
    (void)lumivex::CRegistry::RemoveRegKey(SharpModel::kSection);
    SharpModel m;
    // An argument of 0 loads the settings and 1 saves them. With the key removed, the load has to
    // supply the defaults.
    m.UpdateRegistry(0);
    EXPECT_EQ(m.values.records[2].radius, 0.1);
    EXPECT_EQ(m.values.records[2].protection.brighter, 100);
    m.values.records[3].weight = 7.5;
    m.values.records[0].protection.useBrighter = 1;
    m.method = 2;
    m.UpdateRegistry(1);
    double v = 0;
    // The value is read back directly, past the model, to pin down the stored name. The default of
    // 0.0 differs from 7.5, so a value that was not saved cannot pass.
    lumivex::CRegistry::UpdateReg(SharpModel::kSection, "WeightB", 0.0, v, 0);
    EXPECT_EQ(v, 7.5);
    std::string flag;
    lumivex::CRegistry::UpdateReg(SharpModel::kSection, "CheckBrighterRGB", std::string(), flag, 0);
    // Switches are stored as text, not as numbers.
    EXPECT_EQ(flag, "yes");
    int method = 0;
    lumivex::CRegistry::UpdateReg(SharpModel::kSection, "Filter", 0, method, lumivex::CRegistry::TYPE_INT, 0);
    EXPECT_EQ(method, 2);

    // An unsharp step with scalars and no brighter: channel RGB, the same
    // values in all records, the ring off at 0; the method locked.
    ImageParameters single;
    single.set("radius", 2.5);
    single.set("weight", 300.0);
    SharpModel h;
    h.SetImageParameters("unsharp_masking", single);
    // The step's name picks the method, and a weight of 300 is kept because method 2 allows it.
    EXPECT_EQ(h.method, 2);
    EXPECT_EQ(h.methodLocked, 1);
    EXPECT_EQ(h.values.channel, 0);
    for (const SharpRecord& r : h.values.records) EXPECT_EQ(r, (SharpRecord{2.5, 300, {0, 0, 0, 0, 255, 0, 0, 0}}));
    // A step name that is not known releases the lock but leaves the method chosen before.
    h.SetImageParameters("something_else", single);
    EXPECT_EQ(h.methodLocked, 0);
    EXPECT_EQ(h.method, 2);

    ImageParameters arrays;
    arrays.set("radius", std::vector<double>{1, 2, 3});
    arrays.set("weight", std::vector<double>{4, 5, 6});
    arrays.set("use_dark_threshold", std::vector<bool>{true, false, true});
    arrays.set("use_highlight_threshold", std::vector<bool>{false, false, false});
    arrays.set("use_brighter", std::vector<bool>{false, false, false});
    for (const char* k : {"dark_threshold", "dark_buffer", "highlight_threshold", "highlight_buffer", "brighter"})
        arrays.set(k, std::vector<double>{7, 8, 9});
    SharpModel p;
    // A null step name is accepted, and the parameters are still read.
    p.SetImageParameters(nullptr, arrays);
    // Arrays select R and fill records 1 to 3, so the linked record 0 keeps its defaults.
    EXPECT_EQ(p.values.channel, 1);
    EXPECT_EQ(p.values.records[2].radius, 2);
    EXPECT_EQ(p.values.records[3].protection.dark, 9);
    EXPECT_EQ(p.values.records[0], SharpRecord{});
    // A step whose radius array is short keeps everything stored.
    arrays.set("radius", std::vector<double>{1, 2});
    SharpModel q;
    q.SetImageParameters(nullptr, arrays);
    // The weight and protection arrays are still full length here, yet none of them is taken: the
    // step is read as a whole or not at all.
    EXPECT_EQ(q.values.channel, 0);
    EXPECT_EQ(q.values.records[2], SharpRecord{});
}

TEST(SharpModel, ControlRules) {
    SharpModel m;
    m.TypeRadius(0.05);
    EXPECT_EQ(m.Current().radius, 0.1);
    // One step up would give 50.05, which the upper limit brings back to 50.
    m.Current().radius = 49.95;
    m.SpinRadius(-1);
    EXPECT_EQ(m.Current().radius, 50);
    // As with the thresholds, only the side of 1 on which the delta falls matters. The step is 0.1
    // here.
    for (const auto& [delta, want] : std::vector<std::pair<int, double>>{{0, 1.1}, {-1, 1.1}, {1, 0.9}, {2, 0.9}}) {
        m.Current().radius = 1.0;
        m.SpinRadius(delta);
        EXPECT_DOUBLE_EQ(m.Current().radius, want) << delta;
    }
    // The slider counts tenths, so position 37 stands for a radius of 3.7.
    m.SlideRadius(37);
    EXPECT_EQ(m.Current().radius, 3.7);
    // The weight clamps by the method when typed, not when it changes.
    m.method = 2;
    m.TypeWeight(300);
    EXPECT_EQ(m.Current().weight, 300);
    m.method = 0;
    EXPECT_EQ(m.Current().weight, 300);
    m.TypeWeight(300);
    EXPECT_EQ(m.Current().weight, 20);
    // The weight slider counts hundredths and ends at 500. A weight of 8 is pinned to that end,
    // although larger weights can be typed.
    EXPECT_EQ(SharpModel::WeightPos(3), 300);
    EXPECT_EQ(SharpModel::WeightPos(8), 500);
    // The amounts fit 2500 / radius², held to 1..50: radius 10 gives 25, radius 50 gives 1, and
    // radius 7 would give 51. The tiny 0.01 shows that the upper limit also tames a huge quotient.
    for (const auto& [radius, amount] : std::vector<std::pair<double, int>>{{7, 50}, {10, 25}, {50, 1}, {0.01, 50}}) {
        m.Current().radius = radius;
        EXPECT_EQ(m.PreviewAmount(), amount) << radius;
    }
    m.values.channel = 2;
    m.Reset();
    // Reset has to reach the record of the shown channel, here G, as well as the numbers on
    // display.
    EXPECT_EQ(m.values.records[2], (SharpRecord{0.1, 0, {0, 0, 0, 0, 255, 0, 0, 100}}));
}

// Takes the place of the real sharpening calls and logs their arguments, so no pixel is processed.
// Both forms are kept in one layout, with perChannel telling them apart.
struct SharpRecorder : SharpCalls {
    struct Call {
        int method;
        bool perChannel;
        double radius[3], weight[3];
        ProtectionArrays p;
        int run;
    };
    std::vector<Call> calls;
    void Single(int method, CZylImage&, double radius, double weight, const ProtectionSet& s, CZylImage*,
                lumivex::ImageProcExecuteContext*, int run) override {
        // The one value is repeated three times so that tests can index both forms in the same
        // way.
        calls.push_back(
            {method, false, {radius, radius, radius}, {weight, weight, weight}, ProtectionArrays::From(s, s, s), run});
    }
    void PerChannel(int method, CZylImage&, const double radius[3], const double weight[3], const ProtectionArrays& p,
                    CZylImage*, lumivex::ImageProcExecuteContext*, int run) override {
        // The array parameters are really pointers, so their elements are copied out one by one to
        // remain readable after the call returns.
        calls.push_back({method, true, {radius[0], radius[1], radius[2]}, {weight[0], weight[1], weight[2]}, p, run});
    }
};

TEST(SharpModel, OperationCallsThroughARecorder) {
    auto colour = helpertest::MakeImage(8, 6, 3, helpertest::RandomValues(8 * 6 * 3, 2));
    auto grey = helpertest::MakeImage(8, 6, 1, helpertest::RandomValues(8 * 6, 2));
    SharpModel m;
    m.method = 2;
    // Every record gets its own numbers, so a logged value shows which record it came from: a
    // weight of 30 can only be record 3.
    for (int c = 0; c < 4; ++c) {
        m.values.records[std::size_t(c)].radius = c + 1.0;
        m.values.records[std::size_t(c)].weight = 10.0 * c;
        m.values.records[std::size_t(c)].protection.dark = c;
    }
    m.values.records[2].radius = 70;  // clamped in the call
    m.values.channel = 1;
    // The channel was set by assignment alone. This loads the shown values from record 1, which
    // the call on the grey image then uses.
    m.values.UpdateParam(0);
    SharpRecorder rec;
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 1, rec), 1);
    EXPECT_EQ(m.Apply(*grey, grey.get(), nullptr, 0, rec), 1);
    m.values.channel = 0;
    m.values.UpdateParam(0);
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 1);
    // Method 4 is refused with 0 before any call is made, which is why three calls are logged for
    // four attempts.
    m.method = 4;
    EXPECT_EQ(m.Apply(*colour, colour.get(), nullptr, 0, rec), 0);
    ASSERT_EQ(rec.calls.size(), 3u);
    // R shown on colour: R, G, B records (even the G one not shown).
    EXPECT_TRUE(rec.calls[0].perChannel);
    // Slot i of the call holds record i + 1, so slot 1 is the G record, whose 70 has been cut to
    // 50.
    EXPECT_EQ(rec.calls[0].radius[1], 50);
    EXPECT_EQ(rec.calls[0].weight[2], 30);
    EXPECT_EQ(rec.calls[0].p.dark[2], 3);
    EXPECT_EQ(rec.calls[0].run, 1);
    // On grey the single form with the current (R) values.
    EXPECT_FALSE(rec.calls[1].perChannel);
    // Record 1 was given the radius 1 + 1 = 2.
    EXPECT_EQ(rec.calls[1].radius[0], 2);
    EXPECT_FALSE(rec.calls[2].perChannel);
    // With the linked channel selected, even a colour image takes the single form, with record 0
    // and its radius of 1.
    EXPECT_EQ(rec.calls[2].radius[0], 1);
    EXPECT_EQ(rec.calls[2].method, 2);
}

TEST(SharpHost, ReplayMatchesTheOperation) {
    auto image = helpertest::MakeImage(20, 16, 3, helpertest::RandomValues(20 * 16 * 3, 9, 0, 1000));
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0, 1000);
    // Both copies have to be taken before the replay, which changes the image in place. The direct
    // call reads from one copy and writes to the other.
    auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    // These arrays spell out the script line below: a dash becomes a switch of 0 with its default
    // number, so ThresholdMin=10,-,5 is useDark 1, 0, 1 with dark 10, 0, 5.
    const double radius[3] = {1.5, 2, 3}, weight[3] = {2, 1, 0.5};
    const int useDark[3] = {1, 0, 1}, useHigh[3] = {0, 0, 0}, useBr[3] = {0, 1, 0};
    const double dark[3] = {10, 0, 5}, darkBuf[3] = {2, 0, 0}, high[3] = {255, 255, 255}, highBuf[3] = {0, 0, 0},
                 br[3] = {100, 40, 100};
    lumivex::LentImage<CImgFilterSharp>(*expected)->UnSharpMask(radius, weight, useDark, dark, darkBuf, useHigh, high,
                                                                highBuf, useBr, br, source.get(), nullptr, 0);
    const auto* row = FindReplayDialog("sharp");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->changesPixels);
    auto host = row->make();
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    // The blank at the end matters, because the line rebuilt at the end of the test is compared
    // character by character.
    std::string params =
        " Method=Unsharp Radius=1.5,2,3 Weight=2,1,0.5 ThresholdMin=10,-,5 MarginMin=2,-,0 ThresholdMax=-,-,- "
        "MarginMax=-,-,- AntiBlackRing=-,40,- ";
    // The three host steps run in this order, and each must report 1. The history node is looked
    // at after the last of them.
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(image->GetPixel(x, y, p), expected->GetPixel(x, y, p)) << x << ',' << y << ',' << p;
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), "unsharp_masking");
    // The recorded line comes back as it went in.
    EXPECT_EQ(host->SetCmd(), 1);
    EXPECT_EQ(host->GetScript(), "Sharp" + params);
}

// --- Hot and cool pixels ---

struct HotCoolRecorder : HotCoolCalls {
    int detects = 0;
    // What Detect reports next. Tests change it between calls to play a recognised or an
    // unrecognised pattern.
    CFAPattern detected = CFAPattern::NONE;
    // Each call becomes one line of text, so that a whole run, including its order, can be
    // compared at once.
    std::vector<std::string> calls;
    int Detect(const CZylImage&, CFAPattern* p) override {
        // A failed detection returns 0 and leaves the caller's pattern unwritten, so the model has
        // to bring its own fallback.
        if (detected == CFAPattern::NONE) return 0;
        *p = detected;
        return 1;
    }
    // The logged order is radius, cool switch and amount, hot switch and amount, then the run
    // argument.
    void NoiseCut(CZylImage&, double radius, int cool, double ct, int hot, double ht, CZylImage*,
                  lumivex::ImageProcExecuteContext*, int run) override {
        calls.push_back("NoiseCut " + R17(radius) + ' ' + std::to_string(cool) + ' ' + R17(ct) + ' ' +
                        std::to_string(hot) + ' ' + R17(ht) + ' ' + std::to_string(run));
    }
    void CFANoiseCut(CZylImage&, CFAPattern cfa, int cool, double ct, int hot, double ht, CZylImage*,
                     lumivex::ImageProcExecuteContext*, int run) override {
        calls.push_back("CFANoiseCut " + std::to_string(int(cfa)) + ' ' + std::to_string(cool) + ' ' + R17(ct) + ' ' +
                        std::to_string(hot) + ' ' + R17(ht) + ' ' + std::to_string(run));
    }
};

TEST(HotCoolPixelModel, ReadingLinesAndSteps) {
    struct Case {
        const char* line;
        int hotOn;
        double hot;
        int coolOn;
        double cool;
        int cfaOn, choice;
        CFAPattern manual;
    };
    // Thresholds are held to 0..200. PixelOrder ignores case, and an unknown order such as XYZ
    // gives RGGB. The colour filter goes on for "true" in any case, but not for "yes".
    const Case cases[] = {
        {" ThresholdHot=300", 1, 200, 0, 10, 0, 0, CFAPattern::GBRG},
        {" ThresholdCool=-4 ThresholdHot=12.5 IsColorFilter=true PixelOrder=hgbgr", 1, 12.5, 1, 0, 1, 1,
         CFAPattern::HC_GBGR},
        {" IsColorFilter=TRUE PixelOrder=Auto", 0, 10, 0, 10, 1, 0, CFAPattern::GBRG},
        {" IsColorFilter=True PixelOrder=XYZ", 0, 10, 0, 10, 1, 1, CFAPattern::RGGB},
        {" IsColorFilter=yes", 0, 10, 0, 10, 0, 0, CFAPattern::GBRG},
    };
    for (const Case& c : cases) {
        HotCoolPixelModel m;
        // Starting from GBRG shows whether a line touched the manual pattern. PixelOrder=Auto must
        // leave it alone.
        m.manual = CFAPattern::GBRG;
        m.SetScriptParam(c.line);
        EXPECT_EQ(m.hotOn, c.hotOn) << c.line;
        EXPECT_EQ(m.hot, c.hot) << c.line;
        EXPECT_EQ(m.coolOn, c.coolOn) << c.line;
        EXPECT_EQ(m.cool, c.cool) << c.line;
        EXPECT_EQ(m.cfaOn, c.cfaOn) << c.line;
        // The choice is compared only when the colour filter is on, since the other lines say
        // nothing about it.
        if (c.cfaOn) EXPECT_EQ(m.cfaChoice, c.choice) << c.line;
        EXPECT_EQ(m.manual, c.manual) << c.line;
    }
    ImageParameters step;
    step.set("hot_threshold", 7.5);
    step.set("cfa", CFAPattern::HC_RGBG);
    HotCoolPixelModel h;
    // The step has no cool threshold, so that side goes off while its number stays at 33 for when
    // it is switched on again.
    h.cool = 33;
    h.SetImageParameters(step);
    EXPECT_EQ(h.hotOn, 1);
    EXPECT_EQ(h.hot, 7.5);
    EXPECT_EQ(h.coolOn, 0);
    EXPECT_EQ(h.cool, 33);
    EXPECT_EQ(h.cfaOn, 1);
    EXPECT_EQ(h.cfaChoice, 1);
    EXPECT_EQ(h.manual, CFAPattern::HC_RGBG);
    ImageParameters noCfa;
    // A number in place of a pattern counts as no pattern, and turns off the switch that the
    // previous step had turned on.
    noCfa.set("cfa", 3.0);
    h.SetImageParameters(noCfa);
    EXPECT_EQ(h.cfaOn, 0);
}

TEST(HotCoolPixelModel, OpeningAndCalls) {
    HotCoolRecorder rec;
    auto mosaic = helpertest::MakeImage(8, 8, 1, helpertest::RandomValues(64, 4));
    mosaic->SetBayerImage(true);
    HotCoolPixelModel m;
    // The settings left over do not fit: a honeycomb order for a Bayer image, and automatic choice
    // although nothing is detected. Open has to move to manual choice and the first pattern of the
    // image's own list.
    m.manual = CFAPattern::HC_RGBG;
    m.cfaChoice = 0;
    m.Open(mosaic.get(), rec);  // not detected
    EXPECT_EQ(m.cfaOn, 1);
    EXPECT_EQ(m.cfaChoice, 1);
    EXPECT_EQ(m.manual, CFAPattern::RGGB);
    ASSERT_EQ(m.rows.size(), 4u);
    EXPECT_FALSE(m.AutoUsable(*mosaic, rec));
    // The index refers to the rows filled by Open, so it must not be used before that call.
    m.SelectCombo(2);
    EXPECT_EQ(m.manual, CFAPattern::BGGR);

    auto honeycomb = helpertest::MakeImage(8, 8, 1, helpertest::RandomValues(64, 4));
    honeycomb->SetHoneyCombImage(true);
    HotCoolPixelModel hc;
    hc.Open(honeycomb.get(), rec);
    ASSERT_EQ(hc.rows.size(), 4u);
    hc.SelectCombo(0);
    // For a honeycomb image the same kind of index picks from the honeycomb orders, with HC_BGRG
    // at row 0.
    EXPECT_EQ(hc.manual, CFAPattern::HC_BGRG);
    EXPECT_EQ(hc.Apply(*honeycomb, honeycomb.get(), nullptr, 1, rec), 1);

    // Automatic: the detected pattern, the fallback when not detected, and
    // no run at all for GMYC.
    hc.cfaChoice = 0;
    rec.detected = CFAPattern::HC_GRGB;
    EXPECT_EQ(hc.Apply(*honeycomb, honeycomb.get(), nullptr, 0, rec), 1);
    rec.detected = CFAPattern::NONE;
    // Without a detected pattern the run still takes place, using the manual HC_BGRG.
    EXPECT_EQ(hc.Apply(*honeycomb, honeycomb.get(), nullptr, 0, rec), 1);
    rec.detected = CFAPattern::GMYC;
    EXPECT_EQ(hc.Apply(*honeycomb, honeycomb.get(), nullptr, 0, rec), 0);
    // A colour image takes the plain form whatever the switch says.
    auto colour = helpertest::MakeImage(8, 8, 3, helpertest::RandomValues(192, 4));
    hc.hot = 150;
    EXPECT_EQ(hc.Apply(*colour, colour.get(), nullptr, 1, rec), 1);
    // The slider ends at 100 although the threshold may go up to 200, so 150 is pinned to the end
    // without being changed.
    EXPECT_EQ(HotCoolPixelModel::SliderPos(150), 100);
    // For a colour image the line leaves out the colour filter keys, although the switch is still
    // on.
    EXPECT_EQ(hc.ScriptLine(true), "HotCoolPixel ThresholdCool=10 ThresholdHot=150");
    // Thresholds reach the operation divided by 100: 10 becomes 0.1 and 150 becomes 1.5. Pattern
    // 11 is the manual HC_BGRG and 14 the detected HC_GRGB. The refused GMYC run leaves no entry.
    const std::vector<std::string> want = {
        "CFANoiseCut 11 1 0.10000000000000001 1 0.10000000000000001 1",
        "CFANoiseCut 14 1 0.10000000000000001 1 0.10000000000000001 0",
        "CFANoiseCut 11 1 0.10000000000000001 1 0.10000000000000001 0",
        "NoiseCut 1 1 0.10000000000000001 1 1.5 1",
    };
    EXPECT_EQ(rec.calls, want);
    for (const auto& [delta, v] : std::vector<std::pair<int, double>>{{0, 11}, {-1, 11}, {1, 9}, {2, 9}})
        EXPECT_EQ(HotCoolPixelModel::Spin(10, delta), v) << delta;
    EXPECT_EQ(HotCoolPixelModel::Spin(200, 0), 200);
}

TEST(HotCoolPixelHost, ReplayMatchesTheOperation) {
    auto values = helpertest::RandomValues(16 * 12, 11, 100, 200);
    // The index is y * 16 + x, so this sets one bright pixel at (5, 5), and the next line one dark
    // pixel at x 9, y 3.
    values[5 * 16 + 5] = 5000.f;
    values[3 * 16 + 9] = 1.f;
    auto image = helpertest::MakeImage(16, 12, 1, values);
    auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    // The direct call gets the script's 20 and 30 as the fractions 0.2 and 0.3.
    lumivex::LentImage<CImgFilterMisc>(*expected)->NoiseCut(1.0, 1, 0.2, 1, 0.3, source.get(), nullptr, 0);
    const auto* row = FindReplayDialog("HotCoolPixel");
    ASSERT_NE(row, nullptr);
    auto host = row->make();
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " ThresholdCool=20 ThresholdHot=30 IsColorFilter=False";
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(image->GetPixel(x, y, 0), expected->GetPixel(x, y, 0)) << x << ',' << y;
    // Without this, the comparison above would also pass if neither path had changed anything.
    EXPECT_NE(image->GetPixel(5, 5, 0), 5000.f);
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), "defective_pixel_correction");
    EXPECT_EQ(host->SetCmd(), 1);
    EXPECT_EQ(host->GetScript(), "HotCoolPixel" + params);
}

// --- Lab denoise ---

TEST(LabDenoiseModel, RulesAndSettings) {
    EXPECT_EQ(LabDenoiseModel::SliderPos(0.35), 35);
    EXPECT_EQ(LabDenoiseModel::FromSlider(1234), 12.34);
    // The step is 0.1 and the range 0..100, so both of these would overshoot and end at the limit.
    EXPECT_EQ(LabDenoiseModel::Spin(99.95, -1), 100);
    EXPECT_EQ(LabDenoiseModel::Spin(0.05, 1), 0);
    for (const auto& [delta, v] : std::vector<std::pair<int, double>>{{0, 1.1}, {-1, 1.1}, {1, 0.9}, {2, 0.9}})
        EXPECT_DOUBLE_EQ(LabDenoiseModel::Spin(1, delta), v) << delta;
    (void)lumivex::CRegistry::RemoveRegKey(LabDenoiseModel::kSection);
    LabDenoiseModel m;
    m.lBlur = 3, m.abBlur = 4;
    // The first argument of 1 saves, and the second says whether the image is a colour one.
    m.UpdateRegistry(1, true);
    m.abBlur = 0;
    m.UpdateRegistry(1, false);  // a grey image leaves "AbBlurR" alone
    LabDenoiseModel back;
    // A fresh model reads 4 and not 0, which proves that the second save skipped the a/b radius.
    back.UpdateRegistry(0, true);
    EXPECT_EQ(back.lBlur, 3);
    EXPECT_EQ(back.abBlur, 4);
    // Script values are taken unclamped.
    m.SetScriptParam(" LBlurR=150 AbBlurR=-2");
    EXPECT_EQ(m.lBlur, 150);
    EXPECT_EQ(m.abBlur, -2);
}

TEST(LabDenoiseHost, ReplayPreparesTheLabPlanesAndRecordsItsStep) {
    auto image = helpertest::MakeImage(24, 20, 3, helpertest::RandomValues(24 * 20 * 3, 13, 0, 60000));
    // The display range takes in all the random values, which run from 0 to 60000.
    for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, 0, 65535);
    auto source = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    auto expected = std::make_shared<CZylImage>(*image, CZylImage::ProgressPtr{});
    LabDenoiseModel direct;
    direct.lBlur = 5, direct.abBlur = 8;
    // Prepare fills lab, lMin and lMax, which the direct call below needs. It works on the
    // untouched copy, as the replay has to do with its own source.
    direct.Prepare(*source);
    // The Lab image is dereferenced in the next statement, so the test must stop here if there is
    // none.
    ASSERT_TRUE(direct.lab);
    lumivex::LentImage<CImgFilterMisc>(*expected)->LabDenoise(5, 8, direct.lMin, direct.lMax, source.get(),
                                                              direct.lab.get(), nullptr, 0);
    const auto* row = FindReplayDialog("LabDenoise");
    ASSERT_NE(row, nullptr);
    auto host = row->make();
    host->Set(nullptr, image, std::make_shared<CZylImage>(), nullptr, 0, 1);
    std::string params = " LBlurR=5 AbBlurR=8";
    ASSERT_EQ(host->PreScriptProc(), 1);
    EXPECT_EQ(host->ScriptProc(params), 1);
    EXPECT_EQ(host->AfterScriptProc(), 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(image->GetPixel(x, y, p), expected->GetPixel(x, y, p)) << x << ',' << y << ',' << p;
    const auto head = image->HistoryNode();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->name(), "lab_denoise");
    EXPECT_EQ(head->params().get("l_blur_radius").get_float64(), 5);
    // The step stores the two lightness limits as well as the radii, and they must equal those
    // that Prepare found for the same pixels.
    EXPECT_EQ(head->params().get("l_min_trimmed").get_float64(), direct.lMin);
    EXPECT_EQ(head->params().get("l_max_trimmed").get_float64(), direct.lMax);
    // Equal limits would let the two checks above pass on an empty lightness range.
    EXPECT_LT(direct.lMin, direct.lMax);
}

}  // namespace
