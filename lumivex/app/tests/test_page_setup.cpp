// The page-setup model: the scale and the sizes on paper computed from each
// other, their rounding rules, the texts, and the refusals of OK.
#include "lumivex/PageSetupModel.h"

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// A 600 x 300 image on a 300 x 150 DPI printer with an A4-like area.
CPageSetupModel Model(int scale = 10000) {
    PrinterFacts p;
    p.printableWidth = 2400;
    p.printableHeight = 1650;
    p.dpiX = 300;
    p.dpiY = 150;
    return CPageSetupModel(600, 300, p, scale);
}

TEST(PageSetupModel, FieldsFollowEachOtherWithTheirRounding) {
    CPageSetupModel m = Model();
    // 600 px at 100 % and 300 DPI: 2 inches; 300 px at 150 DPI: 2 inches.
    EXPECT_EQ(m.WidthText(), "50.8");
    EXPECT_EQ(m.HeightText(), "50.8");
    EXPECT_EQ(m.ScaleText(), "100");

    struct Row {
        char field;  // s scale, w width, h height
        const char* text;
        int scale;
        const char* width;
        const char* height;
        const char* scaleText;
    };
    const Row rows[] = {
        {'s', "50", 5000, "25.4", "25.4", "50"},
        {'s', "12.345", 1235, "6.3", "6.3", "12.35"},  // floor(1234.5 + 0.5)
        {'s', "12.344", 1234, "6.3", "6.3", "12.34"},
        {'w', "25.4", 5000, "25.4", "25.4", "50"},
        {'w', "30", 5905, "30.0", "30.0", "59.05"},  // 5905.51... truncated
        {'h', "10", 1968, "10.0", "10.0", "19.68"},  // 1968.5 truncated
        {'s', "abc", 0, "0.0", "0.0", "0"},
    };
    for (const Row& r : rows) {
        CPageSetupModel x = Model();
        if (r.field == 's') x.EditScale(r.text);
        if (r.field == 'w') x.EditWidth(r.text);
        if (r.field == 'h') x.EditHeight(r.text);
        EXPECT_EQ(x.Scale(), r.scale) << r.field << " " << r.text;
        EXPECT_EQ(x.WidthText(), r.width) << r.field << " " << r.text;
        EXPECT_EQ(x.HeightText(), r.height) << r.field << " " << r.text;
        EXPECT_EQ(x.ScaleText(), r.scaleText) << r.field << " " << r.text;
    }
    // The width field keeps the value typed, not the one the scale gives
    // back.
    CPageSetupModel w = Model();
    w.EditWidth("30.04");
    EXPECT_EQ(w.WidthMm(), 30.04);
}

TEST(PageSetupModel, TextsAndRefusals) {
    const CPageSetupModel m = Model();
    EXPECT_EQ(m.ResolutionText(), "横 300 × 縦 150 DPI");
    EXPECT_EQ(m.PrintableAreaText(false), "横 203.2 × 縦 279.4 mm");
    EXPECT_EQ(m.PrintableAreaText(true), "横 279.4 × 縦 203.2 mm");

    struct Row {
        const char* text;
        int scale;  // 0: refused
    };
    const Row scales[] = {{"0.01", 1}, {"0.004", 0}, {"0", 0}, {"9999.99", 999999}, {"10000", 0}, {"-5", 0}, {"x", 0}};
    for (const Row& r : scales) {
        std::string warning;
        const std::optional<int> s = CPageSetupModel::AcceptScale(r.text, &warning);
        EXPECT_EQ(s.value_or(0), r.scale) << r.text;
        EXPECT_EQ(warning.empty(), r.scale != 0) << r.text;
        if (!s) EXPECT_EQ(warning, ScaleRangeText());
    }
    const Row brightness[] = {{"0", 0}, {"70", 70}, {"71", -1}, {"-1", -1}, {"35", 35}};
    for (const Row& r : brightness) {
        std::string warning;
        const std::optional<int> b = CPageSetupModel::AcceptBrightness(r.text, &warning);
        EXPECT_EQ(b.value_or(-1), r.scale) << r.text;
        if (!b) EXPECT_EQ(warning, BrightnessRangeText());
    }
    EXPECT_EQ(CPageSetupModel::ScaledSize(600, 5000), 300);
    EXPECT_EQ(CPageSetupModel::ScaledSize(3, 5000), 2);  // 1.5 rounds up, as MulDiv does
    EXPECT_EQ(CPageSetupModel::ScaledSize(1, 4999), 0);
}

}  // namespace
