// Filter texts of the file dialogs and their toolkit form.
#include "qorcst/FileFilter.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// The open and save filters of the file front, as their string tables hold them.
const std::string kOpen =
    "すべてのファイル(*.*)|*.*|ARWファイル(*.arw)|*.arw;*.ARW|BMP/DIBファイル(*.bmp,*.dib)|*.bmp;*.BMP;*.dib;*.DIB|"
    "Bitranファイル(*.ccd,*.drk,*.flt,*.fdk)|*.ccd;*.CCD;*.drk;*.DRK;*.flt;*.FLT;*.fdk;*.FDK|"
    "CRW/CR2/CR3ファイル(*.crw,*.cr2,*.cr3)|*.crw;*.CRW;*.cr2;*.CR2;*.cr3;*.CR3|"
    "DNGファイル(*.dng)|*.dng;*.DNG|FITSファイル(*.fts,*.fit,*.fits)|*.fts;*.FTS;*.fit;*.FIT;*.fits;*.FITS|"
    "GIFファイル(*.gif)|*.gif;*.GIF|JPEGファイル(*.jpg,*.jpeg)|*.jpg;*.JPG;*.jpeg;*.JPEG|MRWファイル(*.mrw)|*.mrw;*."
    "MRW|"
    "Mutohファイル(*.mtf,*.bin)|*.mtf;*.MTF;*.bin;*.BIN|NEFファイル(*.nef)|*.nef;*.NEF|ORFファイル(*.orf)|*.orf;*.ORF|"
    "PEFファイル(*.pef)|*.pef;*.PEF|PNGファイル(*.png)|*.png;*.PNG|RAFファイル(*.raf)|*.raf;*.RAF|"
    "SBIGファイル(*.sbig,*.st*,*.237,*.255,*.[rgb])|*.sbig;*.SBIG;*.st*;*.ST*;*.237;*.255;*.r;*.R;*.g;*.G;*.b;*.B|"
    "TIFFファイル(*.tif,*.tiff)|*.tif;*.tiff;*.TIF;*.TIFF||";
// The third pattern in the label reads "*,fits" with a comma, while the pattern field after the
// bar has "*.fits", so this text shows which of the two fields supplies the patterns.
const std::string kUnsignedFits = "すべてのファイル(*.*)|*.*|Fitsファイル(*.fts,*.fit,*,fits)|*.fts;*.fit;*.fits||";
// This text ends in one bar where the two above end in two. The single bar still closes the last
// pattern, so all seven pairs count. The semicolons inside some labels do not separate pairs.
const std::string kMovie =
    "AVIファイル(*.avi)|*.avi|MPEGファイル(*.mpg,*.mpeg)|*.mpg;*.mpeg|MP4ファイル(*.mp4)|*.mp4|"
    "MOVファイル(*.mov;*.qt)|*.mov;*.qt|WMVファイル(*.wmv)|*.wmv|MTSファイル(*.mts;*.m2ts)|*.mts;*.m2ts|"
    "SERファイル(*.ser)|*.ser|";

TEST(FileFilter, ParsesTheOpenFilter) {
    const auto pairs = ParseFilterText(kOpen);
    // The filter has eighteen pairs, the all-files entry first, so index 6 below is the FITS pair.
    ASSERT_EQ(pairs.size(), 18u);
    EXPECT_EQ(pairs.front(), (FilterPair{"すべてのファイル(*.*)", "*.*"}));
    EXPECT_EQ(pairs[6], (FilterPair{"FITSファイル(*.fts,*.fit,*.fits)", "*.fts;*.FTS;*.fit;*.FIT;*.fits;*.FITS"}));
    EXPECT_EQ(pairs.back(), (FilterPair{"TIFFファイル(*.tif,*.tiff)", "*.tif;*.tiff;*.TIF;*.TIFF"}));
}

// A pair counts only when a bar closes its label and another closes its patterns. In
// "A|*.a|B|*.b||" the fifth bar closes an empty label but no pattern follows, so there are two
// pairs, whereas "||" closes both fields of one empty pair.
TEST(FileFilter, SeparatorsDecideThePairs) {
    struct Case {
        std::string text;
        std::vector<FilterPair> pairs;
    };
    const Case cases[] = {
        {"", {}},
        {"A", {}},
        {"A|*.a", {}},
        {"A|*.a|", {{"A", "*.a"}}},
        {"A|*.a|B|*.b", {{"A", "*.a"}}},  // the final "|" missing: one pair
        {"A|*.a|B|*.b|", {{"A", "*.a"}, {"B", "*.b"}}},
        {"A|*.a|B|*.b||", {{"A", "*.a"}, {"B", "*.b"}}},
        {"||", {{"", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFilterText(c.text), c.pairs) << c.text;
}

// The label stays whole, and its own parentheses with it; a further pair is appended holding the
// patterns separated by spaces. "*.*" turns into "*", which also matches names without a dot, and
// the empty items in "*.a;;*.b;" are dropped.
TEST(FileFilter, QtFormTakesThePatternsInTheLastParentheses) {
    struct Case {
        FilterPair pair;
        std::string qt;
    };
    const Case cases[] = {
        {{"すべてのファイル(*.*)", "*.*"}, "すべてのファイル(*.*) (*)"},
        {{"ARWファイル(*.arw)", "*.arw;*.ARW"}, "ARWファイル(*.arw) (*.arw *.ARW)"},
        {{"SBIGファイル(*.sbig,*.st*,*.237,*.255,*.[rgb])", "*.sbig;*.st*;*.r"},
         "SBIGファイル(*.sbig,*.st*,*.237,*.255,*.[rgb]) (*.sbig *.st* *.r)"},
        {{"Fitsファイル(*.fts,*.fit,*,fits)", "*.fts;*.fit;*.fits"},
         "Fitsファイル(*.fts,*.fit,*,fits) (*.fts *.fit *.fits)"},
        {{"MOVファイル(*.mov;*.qt)", "*.mov;*.qt"}, "MOVファイル(*.mov;*.qt) (*.mov *.qt)"},
        {{"CRW(*.crw)", "*.crw;*.*"}, "CRW(*.crw) (*.crw *)"},
        {{"X", "*.a;;*.b;"}, "X (*.a *.b)"},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFilterEntry(c.pair), c.qt);

    const auto movie = QtFilterEntries(ParseFilterText(kMovie));
    ASSERT_EQ(movie.size(), 7u);
    EXPECT_EQ(movie[1], "MPEGファイル(*.mpg,*.mpeg) (*.mpg *.mpeg)");
    const auto us = QtFilterEntries(ParseFilterText(kUnsignedFits));
    EXPECT_EQ(us, (std::vector<std::string>{"すべてのファイル(*.*) (*)",
                                            "Fitsファイル(*.fts,*.fit,*,fits) (*.fts *.fit *.fits)"}));
}

// The five results agree with min(index, max(count, 1)): 18 of 7 gives 7, 2 of 0 gives 1, and an
// index of 0 stays 0.
TEST(FileFilter, FirstEntryIsTheIndexWithinThePairs) {
    EXPECT_EQ(FirstFilterEntry(2, 5), 2u);
    EXPECT_EQ(FirstFilterEntry(2, 2), 2u);
    EXPECT_EQ(FirstFilterEntry(18, 7), 7u);
    EXPECT_EQ(FirstFilterEntry(2, 0), 1u);
    EXPECT_EQ(FirstFilterEntry(0, 3), 0u);
}

}  // namespace
}  // namespace lumivex
