// The one-plane type decision: monochrome, Bayer or honeycomb data, the
// colour-filter pattern, the white-balance gains and the source bit depth.
#include "FitsTestSupport.h"

using namespace fitstest;

namespace {

using Method = CFits::Method;

// One row of the decision table: the cards added to a small fixed header, how the header is read,
// and what the image must report afterwards. The rows are filled by position, so a new field
// belongs at the end with a default; put in the middle, it would shift the values of the rows
// below.
struct PlaneTypeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<std::string> cards;  // after the mandatory cards
    // AUTO leaves the decision to the cards. The forced methods override it: the same binned
    // camera header is monochrome with AUTO and Bayer with FORCE_RAW, while FORCE_MONO clears the
    // Bayer flag but still records the pattern code.
    Method method;
    bool bayer, honeycomb;
    // As the rows show, 0 is no Bayer pattern, 1 RGGB, 2 GRBG, 3 RGGB shifted by one column and
    // one row, 4 GBRG, and 11 the honeycomb BGRG. The code is independent of the two flags: a
    // forced Bayer image without a pattern card has code 0.
    int cfa;  // header pattern code
    // The default equals the BITPIX that the test writes; a row differs only where a QO-ORGBP card
    // gives another depth.
    int source = 16;
    // Empty means the gain flag must be clear. Four values are compared as Bayer gains and eight
    // as honeycomb gains; with another count only the flag would be checked.
    std::vector<double> gains = {};  // stored gains when the flag is set
    bool threePlanes = false;
};

class PlaneType : public ::testing::TestWithParam<PlaneTypeCase> {};

// Writes a file that is a header and nothing else, reads it with the row's method and compares the
// outcome. No pixels are needed, because the decision rests on the cards alone.
TEST_P(PlaneType, Decides) {
    const PlaneTypeCase& c = GetParam();
    std::vector<std::string> cards{"SIMPLE  =                    T", "BITPIX  =                   16"};
    // The axis cards must follow BITPIX directly and agree with NAXIS, as FITS fixes their order.
    // The image is 4 by 2, with a third axis of 3 only for the three-plane row.
    if (c.threePlanes) {
        cards.insert(cards.end(), {"NAXIS   =                    3", "NAXIS1  =                    4",
                                   "NAXIS2  =                    2", "NAXIS3  =                    3"});
    } else {
        cards.insert(cards.end(), {"NAXIS   =                    2", "NAXIS1  =                    4",
                                   "NAXIS2  =                    2"});
    }
    cards.insert(cards.end(), c.cards.begin(), c.cards.end());
    const fs::path p = lumivex::test::MakeTempDir("planetype") / "t.fits";
    WriteBytes(p, HeaderBytes(cards));

    CImage image;
    // A failed read ends the row here, since the checks below would only describe an image that
    // was never filled.
    ASSERT_EQ(CFits::ReadHeader(&image, p, c.method), FitsResult::kOk);
    EXPECT_EQ(image.IsBayerImage(), c.bayer);
    EXPECT_EQ(image.IsHoneyCombImage(), c.honeycomb);
    const auto pattern = image.GetHeader()->GetCFAPattern();
    // This must be an ASSERT: the next line dereferences the optional, which is undefined when it
    // is empty. A monochrome image therefore has to record code 0 rather than nothing.
    ASSERT_TRUE(pattern.has_value()) << "the pattern is always recorded";
    EXPECT_EQ(static_cast<int>(*pattern), c.cfa);
    EXPECT_EQ(image.GetSourceType(), c.source);
    // Checked for rows without gains too. That is how the row with only the R and B gain cards
    // proves that an incomplete set leaves the flag clear.
    EXPECT_EQ(image.GetHeader()->IsWBShootingGain() != 0, !c.gains.empty());
    if (c.gains.size() == 4) {
        // The gains are per cell, not per colour. For GBRG with R 2, G 1 and B 1.5 the cells read
        // 1, 1.5, 2, 1. These values are exact in binary, so plain equality holds.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(image.GetHeader()->GetWBShootingGainBayer(i), c.gains[i]) << i;
    } else if (c.gains.size() == 8) {
        for (int i = 0; i < 8; ++i) EXPECT_EQ(image.GetHeader()->GetWBShootingGainHoneyComb(i), c.gains[i]) << i;
    }
}

// An odd column offset swaps neighbouring columns, so RGGB becomes GRBG (2); an odd row offset
// such as 3 swaps rows and gives GBRG (4); both give 3. An offset of -1 leaves RGGB at 1. The
// SharpCap rows depend on the version text: v3 or no version flips the rows even with offset 0 or
// none, build 4.1.10200 ignores a row offset of 1, and build 4.1.10341 applies it. Rows that share
// cards and differ in one value pin down which card decides.
INSTANTIATE_TEST_SUITE_P(
    Cards, PlaneType,
    ::testing::Values(
        PlaneTypeCase{"RggbFlippedX",
                      {"BAYERPAT= 'RGGB'", "XBAYROFF=                    1"},
                      Method::AUTO,
                      true,
                      false,
                      2},
        PlaneTypeCase{"RggbFlippedXY",
                      {"BAYERPAT= 'RGGB'", "XBAYROFF=                    1", "YBAYROFF=                    1"},
                      Method::AUTO,
                      true,
                      false,
                      3},
        PlaneTypeCase{"NegativeOddOffsetCountsEven",
                      {"BAYERPAT= 'RGGB'", "XBAYROFF=                   -1"},
                      Method::AUTO,
                      true,
                      false,
                      1},
        PlaneTypeCase{"OffsetFromTheSecondName",
                      {"BAYERPAT= 'rggb'", "BAYOFFY =                    3"},
                      Method::AUTO,
                      true,
                      false,
                      4},
        PlaneTypeCase{"UnquotedPattern", {"BAYERPAT= GRBG"}, Method::AUTO, true, false, 2},
        PlaneTypeCase{
            "SharpCap3FlipsVertically",
            {"BAYERPAT= 'RGGB'", "YBAYROFF=                    0", "SWCREATE= 'SharpCap v3.2.6482.0, 64 bit'"},
            Method::AUTO,
            true,
            false,
            4},
        PlaneTypeCase{"SharpCapWithoutVersion",
                      {"BAYERPAT= 'RGGB'", "SWCREATE= 'SharpCap'"},
                      Method::AUTO,
                      true,
                      false,
                      4},
        PlaneTypeCase{"SharpCap41EarlyBuildIgnoresOffsets",
                      {"BAYERPAT= 'RGGB'", "YBAYROFF=                    1", "SWCREATE= 'SharpCap v4.1.10200.0'"},
                      Method::AUTO,
                      true,
                      false,
                      1},
        PlaneTypeCase{"SharpCap41LaterBuildUsesOffsets",
                      {"BAYERPAT= 'RGGB'", "YBAYROFF=                    1", "SWCREATE= 'SharpCap v4.1.10341.0'"},
                      Method::AUTO,
                      true,
                      false,
                      4},
        PlaneTypeCase{"HoneycombNameIsNotABayerPattern", {"BAYERPAT= 'BGRG'"}, Method::AUTO, false, false, 0},
        PlaneTypeCase{"BinnedQhyStaysMono",
                      {"BAYERPAT= 'RGGB'", "XBINNING=                    2", "INSTRUME= 'QHY268C'"},
                      Method::AUTO,
                      false,
                      false,
                      0},
        PlaneTypeCase{"BinnedQhyForcedRaw",
                      {"BAYERPAT= 'RGGB'", "XBINNING=                    2", "INSTRUME= 'QHY268C'"},
                      Method::FORCE_RAW,
                      true,
                      false,
                      1},
        PlaneTypeCase{"UnbinnedQhy",
                      {"BAYERPAT= 'RGGB'", "XBINNING=                    1", "INSTRUME= 'QHY268C'"},
                      Method::AUTO,
                      true,
                      false,
                      1},
        PlaneTypeCase{"MonochromeCardWins",
                      {"BAYERPAT= 'RGGB'", "QO-MTYPE= 'Monochrome          '"},
                      Method::AUTO,
                      false,
                      false,
                      0},
        PlaneTypeCase{"ForcedMonoKeepsThePattern", {"QO-CFAPT= 'GRBG    '"}, Method::FORCE_MONO, false, false, 2},
        PlaneTypeCase{"ForcedRawWithoutPattern", {}, Method::FORCE_RAW, true, false, 0},
        PlaneTypeCase{"BayerCardWithHoneycombPattern",
                      {"QO-CFAPT= 'BGRG    '", "QO-MTYPE= 'Bayer               '"},
                      Method::AUTO,
                      true,
                      false,
                      0},
        PlaneTypeCase{"BayerGainsInCellOrder",
                      {"QO-CFAPT= 'GBRG    '", "QO-MTYPE= 'Bayer               '", "QO-SWGR =                  2.0",
                       "QO-SWGG =                    1", "QO-SWGB =                  1.5"},
                      Method::AUTO,
                      true,
                      false,
                      4,
                      16,
                      {1.0, 1.5, 2.0, 1.0}},
        PlaneTypeCase{"HoneycombGainsInCellOrder",
                      {"QO-CFAPT= 'BGRG    '", "QO-MTYPE= 'Honeycomb           '", "QO-SWGR =                    2",
                       "QO-SWGG =                    1", "QO-SWGB =                    3"},
                      Method::AUTO,
                      false,
                      true,
                      11,
                      16,
                      {3, 1, 2, 1, 2, 1, 3, 1}},
        PlaneTypeCase{"GainsNeedAllThreeCards",
                      {"QO-CFAPT= 'RGGB    '", "QO-MTYPE= 'Bayer               '", "QO-SWGR =                    2",
                       "QO-SWGB =                    3"},
                      Method::AUTO,
                      true,
                      false,
                      1},
        PlaneTypeCase{"SourceBitDepth",
                      {"BAYERPAT= 'RGGB'", "QO-ORGBP=                   14"},
                      Method::AUTO,
                      true,
                      false,
                      1,
                      14},
        PlaneTypeCase{"ThreePlanesGetNoPattern",
                      {"BAYERPAT= 'RGGB'", "QO-ORGBP=                   12"},
                      Method::AUTO,
                      false,
                      false,
                      0,
                      12,
                      {},
                      true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
