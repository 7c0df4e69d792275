// The rules between the save option dialogs' controls and the option values.
#include "qorios/SaveOptionForms.h"

#include <gtest/gtest.h>

namespace {

using namespace lumivex;

TEST(SaveForms, FitsFormsRoundTripAndTheEnablingRule) {
    for (int bits : {8, 16, 32, -32, -64}) {
        FitsSaveForm f = FitsFormOf(bits);
        // The enabling rule runs between the two conversions, so a form made from a valid value
        // must pass through it with its selection unmoved.
        ApplyFitsEnabling(f);
        EXPECT_EQ(FitsBitsPixelOf(f), bits);
    }
    // Another value leaves the form as it was.
    EXPECT_EQ(FitsFormOf(12, FitsSaveForm{1, 0, {}}).bitsIndex, 1);
    struct Case {
        int bitsIndex, kind, afterIndex;
        bool enabled8, enabled64;
    };
    // Index 2 is the one entry both kinds allow, so a selection the kind rules out lands there:
    // {0, 1} and {3, 0} both end at 2, while {3, 1} stays at 3.
    for (const Case& c : {Case{0, 1, 2, false, true}, Case{1, 1, 2, false, true}, Case{3, 0, 2, true, false},
                          Case{3, 1, 3, false, true}, Case{0, 0, 0, true, false}}) {
        // The flags start value-initialised, so a true one below was set by ApplyFitsEnabling.
        FitsSaveForm f{c.bitsIndex, c.kind, {}};
        ApplyFitsEnabling(f);
        EXPECT_EQ(f.bitsIndex, c.afterIndex);
        EXPECT_EQ(f.enabled[0], c.enabled8);
        EXPECT_EQ(f.enabled[1], c.enabled8);
        EXPECT_TRUE(f.enabled[2]);
        EXPECT_EQ(f.enabled[3], c.enabled64);
    }
    // Without ApplyFitsEnabling first, a pairing the kind rules out converts to no value rather
    // than to a neighbouring type.
    EXPECT_FALSE(FitsBitsPixelOf(FitsSaveForm{0, 1, {}}));
    EXPECT_FALSE(FitsBitsPixelOf(FitsSaveForm{3, 0, {}}));
}

TEST(SaveForms, GifTiffAndTheEditChecks) {
    const int items[] = {2, 3, 0, 1};  // the list shows 89a, 89a interlaced, 87a, 87a interlaced
    for (int item = 0; item < 4; ++item) {
        EXPECT_EQ(GifTypeOfItem(item), items[item]);
        EXPECT_EQ(GifItemOfType(items[item]), item);
    }
    // The fallbacks differ: an unknown type selects the last item, an item outside the list gives
    // the first item's type.
    EXPECT_EQ(GifItemOfType(7), 3);
    EXPECT_EQ(GifTypeOfItem(-1), 2);

    // Bits 16 becomes index 1, compression 2 passes through, and byte order 5 becomes index 1.
    const TiffSaveIndexes t = TiffIndexesOf(16, 2, 5);
    EXPECT_EQ(t.compress, 2);
    EXPECT_EQ(t.byteOrder, 1);
    EXPECT_EQ(t.bits, 1);
    int bits = 0, compress = 0, order = 0;
    // The first member is the compression, so 1 comes back as compression 1, while bits index 0
    // gives 8.
    TiffValuesOf({1, 0, 0}, bits, compress, order);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(compress, 1);
    EXPECT_EQ(order, 0);

    std::string refusal;
    EXPECT_EQ(JpegQualityOf("10", refusal), 10);
    // A sign or a leading space already counts as not an integer, so "-1" gets this message and
    // not the range one.
    for (const char* bad : {"", "1a", " 5", "-1"}) {
        EXPECT_FALSE(JpegQualityOf(bad, refusal)) << bad;
        EXPECT_EQ(refusal, "画質は整数(1～10)で入力してください。");
    }
    // Digits alone get the range message, even when the number is too large for a 32-bit int.
    for (const char* bad : {"0", "11", "99999999999"}) {
        EXPECT_FALSE(JpegQualityOf(bad, refusal)) << bad;
        EXPECT_EQ(refusal, "画質には1から10の値を入力してください。10で最高画質になります。");
    }
    EXPECT_EQ(SliderValueOfEdit("7"), 7);
    EXPECT_FALSE(SliderValueOfEdit("12"));
    EXPECT_FALSE(SliderValueOfEdit("x"));
    // Unlike the quality, a sign is accepted and 12 and -3 come back as typed; trailing letters or
    // empty text give no value.
    EXPECT_EQ(PngCompressionOf("12"), 12);
    EXPECT_EQ(PngCompressionOf("-3"), -3);
    EXPECT_FALSE(PngCompressionOf("3x"));
    EXPECT_FALSE(PngCompressionOf(""));
}

}  // namespace
