// The custom filter dialog's model: the kernel, sum, normalise and divisor
// rules, the validation, the script lines both ways, the history step's two
// forms, the settings and the calls it makes (through a recording layer).
#include "HelperTestSupport.h"
#include "TestSupport.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcst/Services.h"
#include "qord01/CustomFilterModel.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <locale>
#include <sstream>

#include <cstdio>

namespace {

using lumivex::ImageParameters;
using namespace lumivex::dlg;

// "%g" in the C locale, as script lines hold it.
std::string G(double v) {
    // The classic locale matters because a decimal comma from the global locale would look like
    // the separator between two weights.
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

std::string Joined(const std::array<double, 81>& k) {
    std::string s;
    for (std::size_t i = 0; i < k.size(); ++i) s += (i ? "," : "") + G(k[i]);
    return s;
}

// Keeps what the model hands over instead of filtering. The number of stored kernels tells which
// call came last: one after Single, three in R, G, B order after PerChannel.
struct Recorder : CustomFilterCalls {
    std::vector<std::vector<double>> kernels;
    std::vector<ProtectionSet> single;
    ProtectionArrays arrays{};
    int runs = 0;
    void Single(CZylImage&, double* kernel, const ProtectionSet& p, CZylImage*, lumivex::ImageProcExecuteContext*,
                int) override {
        // Copies the 81 weights, since the pointer need not stay valid after the call returns.
        kernels.assign(1, std::vector<double>(kernel, kernel + 81));
        single.assign(1, p);
        ++runs;
    }
    void PerChannel(CZylImage&, double* const k[3], const ProtectionArrays& p, CZylImage*,
                    lumivex::ImageProcExecuteContext*, int) override {
        kernels.clear();
        for (int i = 0; i < 3; ++i) kernels.emplace_back(k[i], k[i] + 81);
        arrays = p;
        ++runs;
    }
};

TEST(CustomFilterModel, KernelSumNormaliseAndDivisor) {
    CustomFilterModel m;
    EXPECT_EQ(m.Current(), CustomFilterSet::Default());
    EXPECT_EQ(m.sum, 1.0);
    EXPECT_EQ(m.Current().divisor, 1.0);

    m.SetNormalise(1);
    // The divisor follows the sum while normalise is on: 81 cells of 1 give 81. Switching it off
    // below puts the divisor back to 1, and only then is a typed one tried.
    for (int i = 0; i < 81; ++i) m.EditCell(i, 1.0);
    EXPECT_EQ(m.sum, 81.0);
    EXPECT_EQ(m.Current().divisor, 81.0);
    EXPECT_EQ(m.values.records[0], m.Current());  // every change is stored
    m.SetNormalise(0);
    EXPECT_EQ(m.Current().divisor, 1.0);
    m.EditDivisor(4.0);
    EXPECT_EQ(m.values.records[0].divisor, 4.0);

    // Switching the channel swaps the working set; reset resets all four
    // and keeps the channel.
    ASSERT_TRUE(m.ChangeChannel(2));
    EXPECT_EQ(m.Current(), CustomFilterSet::Default());
    // The default kernel has a single 1 in its centre, so a 5 in the corner makes the sum 6. The
    // 81 after switching back shows that the sum belongs to the set shown, not to the dialog.
    m.EditCell(0, 5.0);
    EXPECT_EQ(m.sum, 6.0);
    ASSERT_TRUE(m.ChangeChannel(0));
    EXPECT_EQ(m.sum, 81.0);
    m.Init();
    EXPECT_EQ(m.values.channel, 0);
    for (const auto& s : m.values.records) EXPECT_EQ(s, CustomFilterSet::Default());

    // A typed rate stays as typed; the spin holds it.
    m.TypeBrighter(250.0);
    EXPECT_EQ(m.Current().protection.brighter, 250.0);
    m.SpinBrighter(-1);
    // The typed 250 is above the spin's range, so one step down must land at 100 or below, not at
    // 249.
    EXPECT_LE(m.Current().protection.brighter, 100.0);
    // No stop on a typed threshold: 0 is taken at once.
    m.gap = 12.0;
    // Writes to the working set alone; UpdateThresholdMin is the call that carries the 0 into the
    // stored record, even with a gap of 12.
    m.Current().protection.dark = 0.0;
    EXPECT_TRUE(m.UpdateThresholdMin(true));
    EXPECT_EQ(m.values.records[0].protection.dark, 0.0);
}

TEST(CustomFilterModel, ValidationOrder) {
    struct Case {
        bool colour;
        int channel;
        int badSet;  // -1: none
        bool order;  // threshold order wrong, else divisor 0
        int preview;
        unsigned expect;
    } cases[] = {
        {false, 0, 0, false, 1, 0},  // the preview never validates
        {false, 0, 0, false, 0, CustomFilterModel::kMsgDivideByZero},
        {false, 0, 0, true, 0, CustomFilterModel::kMsgThresholdOrder},
        {true, 2, 1, true, 0, CustomFilterModel::kMsgThresholdOrder},  // R blocks while G is shown
        {true, 2, 3, false, 0, CustomFilterModel::kMsgDivideByZero},
        {true, 2, 0, false, 0, 0},   // the RGB set plays no part
        {false, 2, 1, false, 0, 0},  // grey: the working set only
    };
    // Breaks one record at a time. A colour image checks the R, G and B records whichever is
    // shown, a grey one checks just the working set, and a preview accepts everything here.
    for (const Case& c : cases) {
        CustomFilterModel m;
        m.values.channel = c.channel;
        if (c.badSet >= 0) {
            CustomFilterSet& s = m.values.records[std::size_t(c.badSet)];
            // The use flags keep their defaults, so the order check goes by the two values: 200
            // over 100 is refused.
            if (c.order)
                s.protection.dark = 200.0, s.protection.high = 100.0;
            else
                s.divisor = 0.0;
        }
        // Loads the shown channel's record into the working set. The record was changed directly,
        // so without this a grey check would still see the old values.
        m.values.UpdateParam(0);
        EXPECT_EQ(m.CheckValues(c.preview, c.colour), c.expect) << c.colour << c.channel << c.badSet;
    }
    // Normalise over a kernel summing to 0.
    CustomFilterModel m;
    // Cell 40 is row 4, column 4 of the 9 by 9 kernel and holds the default's only weight, so the
    // sum and with it the divisor become 0.
    m.EditCell(40, 0.0);
    m.SetNormalise(1);
    EXPECT_EQ(m.CheckValues(1, false), 0u);
    EXPECT_EQ(m.CheckValues(0, false), CustomFilterModel::kMsgDivideByZero);
}

TEST(CustomFilterModel, ScriptLinesBothWays) {
    (void)lumivex::CRegistry::RemoveRegKey(CustomFilterModel::kSection);
    CustomFilterModel m;
    std::array<double, 81> k{};
    k[40] = 2.5;
    k[0] = -1;
    k[80] = 0.125;
    m.values.records[0].kernel = k;
    m.values.records[0].divisor = 3;
    m.values.records[0].protection.useHigh = 1;
    m.values.records[0].protection.high = 200;
    m.values.records[0].protection.highBuf = 4;
    const std::string single = m.ScriptLine(false);
    // The dark threshold and the ring rate are switched off, so their keys are left out of the
    // single form altogether.
    EXPECT_EQ(single, "Custom Matrix=" + Joined(k) + " Div=3 Normalize=False ThresholdMax=200 MarginMax=4");
    // "MatrixR" begins with "Matrix" and must be translated as a whole, and each entry of a list
    // such as "True,False" gets its own text.
    EXPECT_EQ(CustomFilterModel::ScriptToCmd("Custom MatrixR=1 Matrix=2 Div=3 Normalize=True,False "
                                             "ThresholdMin=1 MarginMin=2 ThresholdMax=3 MarginMax=4 AntiBlackRing=5"),
              "カスタムフィルタ 行列(R)=1 行列=2 係数=3 正規化=行う,行わない しきい値最小=1 緩衝幅最小=2 "
              "しきい値最大=3 緩衝幅最大=4 黒縁抑制率=5");

    // Per channel on a colour image with G shown.
    m.values.channel = 2;
    // Each record gets its weight in another cell, 10, 20 or 30, so swapped channels would show in
    // the line and after reading it back.
    for (std::size_t i = 1; i <= 3; ++i) {
        CustomFilterSet& s = m.values.records[i];
        s.kernel.fill(0.0);
        s.kernel[i * 10] = double(i);
        s.divisor = i == 2 ? 0.5 : 1.0;
        s.normalise = i == 3;
        s.protection = {};
        s.protection.brighter = 0.0;
    }
    m.values.records[1].protection.useDark = 1;
    m.values.records[1].protection.dark = 10;
    m.values.records[1].protection.darkBuf = 2;
    m.values.records[3].protection.useBrighter = 1;
    m.values.records[3].protection.brighter = 40;
    const std::string per = m.ScriptLine(true);
    const auto& r = m.values.records;
    // Three-part lists need a place for each channel, so a switched-off entry is written as "-".
    // Without it B's 40 would move to R's place.
    EXPECT_EQ(per, "Custom MatrixR=" + Joined(r[1].kernel) + " MatrixG=" + Joined(r[2].kernel) +
                       " MatrixB=" + Joined(r[3].kernel) +
                       " Div=1,0.5,1 Normalize=False,False,True ThresholdMin=10,-,- MarginMin=2,-,- "
                       "ThresholdMax=-,-,- MarginMax=-,-,- AntiBlackRing=-,-,40");

    // Read back: the R, G and B sets as written, R shown.
    CustomFilterModel back;
    // Drops the six letters of "Custom" and keeps the blank before the first key, the form the
    // other parameter texts here have.
    EXPECT_EQ(back.SetScriptParam(per.substr(6), true), 1);
    for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(back.values.records[i], r[i]) << i;
    // The line was written with G shown, but it does not say so: reading starts at R.
    EXPECT_EQ(back.Current(), r[1]);
    // The same line on a grey image: one set, the first list entries only.
    CustomFilterModel grey;
    EXPECT_EQ(grey.SetScriptParam(per.substr(6), false), 0);
    // "MatrixR" must not be taken for "Matrix", so a grey image keeps the default kernel.
    EXPECT_EQ(grey.values.records[0].kernel, CustomFilterSet::Default().kernel);  // no "Matrix"

    struct Case {
        const char* line;
        double divisor;
        int useHigh;
        double high;
        double centre;
    } cases[] = {
        {" Matrix=0,0,1 Div=0", 1.0, 0, 255.0, 0.0},  // 0 becomes 1; missing weights 0
        {" Matrix=7 Div=2", 2.0, 0, 255.0, 1.0},      // no comma: the default kernel
        {" Div=5 ThresholdMax=250 MarginMax=3", 5.0, 1, 250.0, 1.0},
        {" ThresholdMax=1,2", 1.0, 0, 255.0, 1.0},  // a list is no single value
    };
    for (const Case& c : cases) {
        CustomFilterModel s;
        EXPECT_EQ(s.SetScriptParam(c.line, false), 0);
        const CustomFilterSet& v = s.values.records[0];
        EXPECT_EQ(v.divisor, c.divisor) << c.line;
        EXPECT_EQ(v.protection.useHigh, c.useHigh) << c.line;
        EXPECT_EQ(v.protection.high, c.high) << c.line;
        // The centre tells the two outcomes apart: 1 means the default kernel was kept, 0 that a
        // short list was read and filled up with zeros.
        EXPECT_EQ(v.At(4, 4), c.centre) << c.line;
        EXPECT_EQ(v.protection.brighter, 0.0) << c.line;
    }
    CustomFilterModel s;
    (void)s.SetScriptParam(" Matrix=0,0,1 Div=1", false);
    EXPECT_EQ(s.values.records[0].kernel[2], 1.0);
    EXPECT_EQ(s.values.records[0].kernel[3], 0.0);
}

TEST(CustomFilterModel, HistoryFormsAndCalls) {
    struct Case {
        std::vector<std::pair<int, double>> cells;  // (index, weight)
        double divisor;
        int radius;
        std::vector<double> filter;
        bool scale;
    } cases[] = {
        {{{40, 3.0}}, 1.0, 0, {3.0}, false},
        {{{40, 3.0}}, 0.0, 0, {3.0}, false},
        {{{30, 1.0}, {40, 2.0}, {50, 1.0}}, 4.0, 1, {1, 0, 0, 0, 2, 0, 0, 0, 1}, true},
    };
    // The step stores the smallest centred square that holds the weights. Cell 40 alone gives
    // radius 0; cells 30 and 50 are (3,3) and (5,5), one step from the centre, so the radius is 1
    // and nine weights are kept. They stay undivided, and "scale" carries the divisor when it is
    // neither 0 nor 1.
    for (const Case& c : cases) {
        CustomFilterModel m;
        m.Current().kernel.fill(0.0);
        for (auto [i, w] : c.cells) m.Current().kernel[std::size_t(i)] = w;
        m.Current().divisor = c.divisor;
        // The other direction from UpdateParam(0): stores the edited working set in its record.
        m.values.UpdateParam(1);
        const ImageParameters p = m.HistoryParameters(false);
        EXPECT_EQ(p.get("radius").get_int32(), c.radius);
        EXPECT_EQ(p.get("filter").get_float64_array(), c.filter);
        EXPECT_EQ(p.contains("scale"), c.scale);
        EXPECT_FALSE(p.contains("dark_threshold"));
        EXPECT_FALSE(p.contains("brighter"));

        // The kernel handed over is divided unless the divisor is 0 or 1.
        Recorder rec;
        // The pixel values play no part, as the recorder does not filter.
        auto image = helpertest::MakeImage(4, 4, 1, std::vector<float>(16, 1.f));
        EXPECT_EQ(m.Apply(*image, image.get(), nullptr, 1, rec), 1);
        ASSERT_EQ(rec.kernels.size(), 1u);
        const double d = c.divisor == 0.0 || c.divisor == 1.0 ? 1.0 : c.divisor;
        for (auto [i, w] : c.cells) EXPECT_EQ(rec.kernels[0][std::size_t(i)], w / d);
    }

    // Per channel: three kernels, their own divisors and the arrays.
    CustomFilterModel m;
    m.values.channel = 3;
    m.values.records[1].divisor = 2.0;
    m.values.records[2].protection.useHigh = 1;
    m.values.records[2].protection.high = 99.0;
    m.values.UpdateParam(0);
    const ImageParameters p = m.HistoryParameters(true);
    for (const char* key : {"radius_r", "radius_g", "radius_b"}) EXPECT_EQ(p.get(key).get_int32(), 0) << key;
    EXPECT_EQ(p.get("scale_r").get_float64(), 2.0);
    EXPECT_FALSE(p.contains("scale_g"));
    // Unlike the single form, which leaves out what is off, the arrays have an entry for each
    // channel; R and B show the default 255 beside a false flag.
    EXPECT_EQ(p.get("use_highlight_threshold").get_bool_array(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(p.get("highlight_threshold").get_float64_array(), (std::vector<double>{255.0, 99.0, 255.0}));
    EXPECT_FALSE(p.contains("radius"));
    Recorder rec;
    auto image = helpertest::MakeImage(4, 4, 3, std::vector<float>(48, 1.f));
    EXPECT_EQ(m.Apply(*image, image.get(), nullptr, 1, rec), 1);
    ASSERT_EQ(rec.kernels.size(), 3u);
    // R's centre weight 1 over its divisor 2; G keeps its weight because its divisor is 1.
    EXPECT_EQ(rec.kernels[0][40], 0.5);
    EXPECT_EQ(rec.kernels[1][40], 1.0);
    EXPECT_EQ(rec.arrays.high[1], 99.0);
    // The step is recorded under the dialog's operation.
    ASSERT_TRUE(image->HistoryNode());
    EXPECT_EQ(image->HistoryNode()->name(), "custom_filter");
}

TEST(CustomFilterModel, SettingsRoundTripAndFileThroughTheHost) {
    (void)lumivex::CRegistry::RemoveRegKey(CustomFilterModel::kSection);
    CustomFilterModel fresh;
    // With the section removed, each value falls back to its default.
    fresh.UpdateRegistry(0);
    EXPECT_EQ(fresh.Current(), CustomFilterSet::Default());
    EXPECT_EQ(fresh.Current().protection.brighter, 0.0);

    CustomFilterModel saved;
    saved.values.channel = 2;
    saved.values.records[2].kernel[3] = 0.75;
    saved.values.records[2].normalise = 1;
    saved.values.records[3].protection.useBrighter = 1;
    saved.values.records[3].protection.brighter = 12.5;
    saved.UpdateRegistry(1);
    double cell = 0.0;
    // Pins the stored name of record 2's fourth weight; under another name, settings saved earlier
    // would no longer be found. The fallback is 0, so 0.75 must come from the registry.
    lumivex::CRegistry::UpdateReg(CustomFilterModel::kSection, "A003000G", 0.0, cell, 0);
    EXPECT_EQ(cell, 0.75);
    CustomFilterModel loaded;
    loaded.UpdateRegistry(0);
    EXPECT_EQ(loaded.values.records, saved.values.records);
    EXPECT_EQ(loaded.values.channel, 2);
    // Loading has to refresh the working set as well as the records, or the dialog would show the
    // default under channel 2.
    EXPECT_EQ(loaded.Current(), saved.values.records[2]);
    (void)lumivex::CRegistry::RemoveRegKey(CustomFilterModel::kSection);

    // A filter file written and read by the host shows the channel's set.
    const auto dir = lumivex::test::MakeTempDir("custom-host");
    CustomFilterHost host;
    host.Model().values = saved.values;
    const std::string path = (dir / "f.txt").string();
    // The flag works as for the registry: 1 writes and 0 reads.
    EXPECT_EQ(host.UpdateParamter(path, 1), CustomFilterFile::Outcome::Written);
    CustomFilterHost other;
    other.Model().values.channel = 2;
    EXPECT_EQ(other.UpdateParamter(path, 0), CustomFilterFile::Outcome::ReadV5);
    EXPECT_EQ(other.Model().Current().kernel[3], 0.75);
    // The sum is stored apart from the kernel, so it must be worked out again after a read: 1 +
    // 0.75 = 1.75 here, not the default's 1.
    EXPECT_EQ(other.Model().sum, other.Model().GetSum());
}

}  // namespace
