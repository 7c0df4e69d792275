// The channel palette's pixel readout texts: coordinates, values lined up
// on their points, bytes, labels and colours, for grey and colour pixels
// and without a document (the whole program also runs in a comma locale).
#include "lumivex/PaletteReadout.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace lumivex;
using Texts = std::array<std::string, 4>;

TEST(PaletteReadout, DecimalsLineUpOnThePoint) {
    const struct {
        Texts in, out;
    } cases[] = {
        {{"12.5", "3.25", "100", "0.33"}, {"12.5 ", "3.25", "100   ", "0.33"}},
        {{"1", "22", "333", "4"}, {"1", "22", "333", "4"}},  // no point anywhere
        {{"1.0", "2.0", "3.0", "4.00"}, {"1.0 ", "2.0 ", "3.0 ", "4.00"}},
    };
    for (const auto& c : cases) {
        Texts t = c.in;
        AlignDecimals(t);
        EXPECT_EQ(t, c.out) << c.in[0];
    }
}

TEST(PaletteReadout, ColourAndGreyPixelsAndNoDocument) {
    CChannelPalettePixelInfo info;
    EXPECT_FALSE(info.IsValid());
    EXPECT_EQ(info.Labels(), (Texts{"赤　：", "緑　：", "青　：", "輝度："}));
    EXPECT_EQ(info.LabelColour(), Colour(0x6B6B6B));
    EXPECT_EQ(info.ValueRows(), 0);

    info.SetValues({12, 345}, true, 0.01, {1.5, 2.25, 3.0, 2.1234}, {300, 7, 255}, 12.3);
    EXPECT_TRUE(info.IsValid() && info.IsColour() && info.HasValues());
    EXPECT_EQ(info.Coordinates(), "(    12,    345)");
    EXPECT_EQ(info.Values(), (Texts{"1.50 ", "2.25 ", "3.00 ", "2.123"}));
    EXPECT_EQ(info.Bytes(), (Texts{"( 44  )", "(  7  )", "(255  )", "( 12.3)"}));
    EXPECT_EQ(info.ValueRows(), 4);
    EXPECT_EQ(info.LabelColour(), Colour(0xC4C4C4));
    const Colour rows[] = {0x3D31E9, 0x00C500, 0xF86A49, 0xC4C4C4};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(info.ValueColour(r), rows[r]) << r;

    // A grey pixel: one value, its byte; the luminance's decimal still
    // lines the value up.
    info.SetValues({-3, 0}, false, 1.0, {100.0, 9.0, 9.0, 9.0}, {100, 9, 9}, 9.0);
    EXPECT_EQ(info.Labels(), (Texts{"値　：", "", "", ""}));
    EXPECT_EQ(info.Coordinates(), "(    -3,      0)");
    EXPECT_EQ(info.Values()[0], "100  ");
    EXPECT_EQ(info.Bytes()[0], "(100  )");
    EXPECT_EQ(info.ValueRows(), 1);
    EXPECT_EQ(info.ValueColour(0), Colour(0xC4C4C4));

    // Leaving the image keeps the labels; without a document they dim.
    info.ShowValues(false);
    EXPECT_EQ(info.ValueRows(), 0);
    EXPECT_EQ(info.Labels()[0], "値　：");
    info.SetState(false, true);
    EXPECT_EQ(info.Labels(), (Texts{"赤　：", "緑　：", "青　：", "輝度："}));
    EXPECT_EQ(info.LabelColour(), Colour(0x6B6B6B));
}
