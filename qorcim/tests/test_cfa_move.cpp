// The pattern of a mosaic after a move by whole pixels, against the moved
// samples themselves: a small grid of colour letters is moved pixel by
// pixel (flips, quarter turns, offsets of a crop) and the pattern named for
// it must give every moved sample its letter; where none does, none is
// named. The cards keep their form and state the moved pattern.
#include "qorcim/CfaMove.h"
#include "qorcim/Header.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumivex::cfa::SampleMove;

// The colours as the honeycomb development places them, per layout: column
// offset and line phase.
char HoneycombColour(CFAPattern p, int x, int y) {
    if ((x + y) % 2 == 0) return '.';
    const std::pair<int, int> c0r0 = p == CFAPattern::HC_BGRG   ? std::pair{0, 0}
                                     : p == CFAPattern::HC_RGBG ? std::pair{2, 0}
                                     : p == CFAPattern::HC_GBGR ? std::pair{3, 1}
                                                                : std::pair{1, 1};
    const int a = ((y - c0r0.second) % 4 + 4) % 4, b = ((x - c0r0.first) % 4 + 4) % 4;
    if (a == 1 || a == 3) return 'G';
    if (a == 0) return b == 1 ? 'B' : 'R';
    return b == 1 ? 'R' : 'B';
}

char At(CFAPattern p, int x, int y) {
    const int code = int(p);
    if (code >= 11) return HoneycombColour(p, x, y);
    return std::string(lumivex::CFAPatternName(p))[std::size_t((y % 2) * 2 + x % 2)];
}

using Grid = std::vector<std::string>;  // rows of colour letters

Grid Mosaic(CFAPattern p, int w, int h) {
    Grid g(std::size_t(h), std::string(std::size_t(w), ' '));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g[std::size_t(y)][std::size_t(x)] = At(p, x, y);
    return g;
}

bool Forms(const Grid& g, CFAPattern p) {
    for (int y = 0; y < int(g.size()); ++y)
        for (int x = 0; x < int(g[0].size()); ++x)
            if (g[std::size_t(y)][std::size_t(x)] != At(p, x, y)) return false;
    return true;
}

// A move: the moved grid made pixel by pixel, and its description.
struct Move {
    const char* name;
    std::function<Grid(const Grid&)> apply;
    std::function<SampleMove(int w, int h)> describe;
};

SampleMove Described(int m00, int m01, int m10, int m11, int tx, int ty) {
    SampleMove m;
    m.m = {{{m00, m01}, {m10, m11}}};
    m.t = {tx, ty};
    return m;
}

std::vector<Move> Moves() {
    const auto make = [](auto f, int nw, int nh) {
        return [f, nw, nh](const Grid& g) {
            const int w = int(g[0].size()), h = int(g.size());
            const int W = nw ? nw : w, H = nh ? nh : h;
            Grid out(std::size_t(nh < 0 ? w : H), std::string(std::size_t(nw < 0 ? h : W), ' '));
            for (int y = 0; y < int(out.size()); ++y)
                for (int x = 0; x < int(out[0].size()); ++x) {
                    const auto [sx, sy] = f(x, y, w, h);
                    out[std::size_t(y)][std::size_t(x)] = g[std::size_t(sy)][std::size_t(sx)];
                }
            return out;
        };
    };
    using P = std::pair<int, int>;
    return {
        {"mirror",
         make(
             [](int x, int y, int w, int) {
                 return P{w - 1 - x, y};
             },
             0, 0),
         [](int w, int) { return Described(-1, 0, 0, 1, w - 1, 0); }},
        {"up-down",
         make(
             [](int x, int y, int, int h) {
                 return P{x, h - 1 - y};
             },
             0, 0),
         [](int, int h) { return Described(1, 0, 0, -1, 0, h - 1); }},
        {"half turn",
         make(
             [](int x, int y, int w, int h) {
                 return P{w - 1 - x, h - 1 - y};
             },
             0, 0),
         [](int w, int h) { return Described(-1, 0, 0, -1, w - 1, h - 1); }},
        {"quarter turn clockwise",
         make(
             [](int x, int y, int, int h) {
                 return P{y, h - 1 - x};
             },
             -1, -1),
         [](int, int h) { return Described(0, 1, -1, 0, 0, h - 1); }},
        {"quarter turn back",
         make(
             [](int x, int y, int w, int) {
                 return P{w - 1 - y, x};
             },
             -1, -1),
         [](int w, int) { return Described(0, -1, 1, 0, w - 1, 0); }},
        {"crop at (1, 0)",
         make(
             [](int x, int y, int, int) {
                 return P{x + 1, y};
             },
             4, 4),
         [](int, int) { return Described(1, 0, 0, 1, 1, 0); }},
        {"crop at (1, 3)",
         make(
             [](int x, int y, int, int) {
                 return P{x + 1, y + 3};
             },
             4, 4),
         [](int, int) { return Described(1, 0, 0, 1, 1, 3); }},
        {"crop at (2, 2)",
         make(
             [](int x, int y, int, int) {
                 return P{x + 2, y + 2};
             },
             4, 4),
         [](int, int) { return Described(1, 0, 0, 1, 2, 2); }},
    };
}

TEST(CfaMove, MovedPatternNamesTheMovedSamples) {
    const CFAPattern patterns[] = {CFAPattern::RGGB,    CFAPattern::GRBG,    CFAPattern::BGGR,
                                   CFAPattern::GBRG,    CFAPattern::GMYC,    CFAPattern::HC_BGRG,
                                   CFAPattern::HC_RGBG, CFAPattern::HC_GBGR, CFAPattern::HC_GRGB};
    const std::vector<CFAPattern> all(std::begin(patterns), std::end(patterns));
    int kept = 0, lost = 0;
    for (CFAPattern p : patterns)
        for (const auto& [w, h] : {std::pair{8, 8}, std::pair{9, 8}, std::pair{8, 9}, std::pair{9, 7}})
            for (const Move& move : Moves()) {
                SCOPED_TRACE(std::string(lumivex::CFAPatternName(p)) + " " + std::to_string(w) + "x" +
                             std::to_string(h) + " " + move.name);
                const Grid moved = move.apply(Mosaic(p, w, h));
                std::optional<CFAPattern> formed;
                for (CFAPattern q : all)
                    if (Forms(moved, q)) formed = q;
                EXPECT_EQ(lumivex::cfa::MovedPattern(p, move.describe(w, h)), formed);
                (formed ? kept : lost) += 1;
            }
    // Every Bayer move keeps a pattern; the table reaches both outcomes.
    EXPECT_GT(kept, 0);
    EXPECT_GT(lost, 0);
    EXPECT_EQ(lumivex::cfa::MovedPattern(CFAPattern::NONE, Described(-1, 0, 0, 1, 7, 0)), CFAPattern::NONE);
}

TEST(CfaMove, GainsStayWithTheirColours) {
    // R 2, G 1, B 1.5 in the cells of GRBG; a mirror of an even width makes
    // RGGB, whose cells then hold R, G, G, B.
    const auto bayer = lumivex::cfa::MovedBayerGains({1.0, 2.0, 1.5, 1.0}, Described(-1, 0, 0, 1, 7, 0));
    EXPECT_EQ(bayer, (std::array<double, 4>{2.0, 1.0, 1.0, 1.5}));
    // BGRG's eight positions B G R G R G B G; a crop at (2, 0) makes RGBG,
    // whose positions hold R G B G B G R G.
    const auto honeycomb = lumivex::cfa::MovedHoneycombGains({3, 1, 2, 1, 2, 1, 3, 1}, Described(1, 0, 0, 1, 2, 0));
    EXPECT_EQ(lumivex::cfa::MovedPattern(CFAPattern::HC_BGRG, Described(1, 0, 0, 1, 2, 0)), CFAPattern::HC_RGBG);
    EXPECT_EQ(honeycomb, (std::array<double, 8>{2, 1, 3, 1, 3, 1, 2, 1}));
}

struct CardCase {
    const char* what;
    std::vector<std::string> cards;
    SampleMove move;
    std::vector<std::string> expected;
};

TEST(CfaMove, CardsStateTheMovedPatternInTheirOwnForm) {
    const SampleMove mirror = Described(-1, 0, 0, 1, 15, 0);  // even width: one column
    const SampleMove crop11 = Described(1, 0, 0, 1, 1, 1);
    const CardCase cases[] = {
        {"plain name, comment kept",
         {"BAYERPAT= 'RGGB'               / Bayer pattern"},
         mirror,
         {"BAYERPAT= 'GRBG'               / Bayer pattern"}},
        {"lower case stays lower", {"BAYERPAT= 'rggb    '"}, crop11, {"BAYERPAT= 'bggr    '"}},
        {"unquoted name", {"BAYERPAT= RGGB"}, mirror, {"BAYERPAT= GRBG"}},
        // RGGB with an odd X offset reads GRBG; mirrored, RGGB, which the
        // offset reaches from GRBG.
        {"offsets kept, the name turned",
         {"BAYERPAT= 'RGGB'", "XBAYROFF=                    1", "YBAYROFF=                    0"},
         mirror,
         {"BAYERPAT= 'GRBG'", "XBAYROFF=                    1", "YBAYROFF=                    0"}},
        {"BAYOFFX/BAYOFFY",
         {"BAYERPAT= 'GBRG'", "BAYOFFX =                    3"},
         crop11,
         {"BAYERPAT= 'GRBG'", "BAYOFFX =                    3"}},
        // SharpCap 4.1 before build 10341 ignores the offsets.
        {"SharpCap offsets ignored",
         {"BAYERPAT= 'RGGB'", "XBAYROFF=                    1", "SWCREATE= 'SharpCap v4.1.10200.0'"},
         mirror,
         {"BAYERPAT= 'GRBG'", "XBAYROFF=                    1", "SWCREATE= 'SharpCap v4.1.10200.0'"}},
        {"QO-CFAPT padded",
         {"QO-CFAPT= 'RGGB    '           / Color Filter Array Pattern"},
         crop11,
         {"QO-CFAPT= 'BGGR    '           / Color Filter Array Pattern"}},
        {"honeycomb QO-CFAPT", {"QO-CFAPT= 'BGRG    '"}, Described(1, 0, 0, 1, 2, 0), {"QO-CFAPT= 'RGBG    '"}},
        {"honeycomb off its sites: the card goes", {"QO-CFAPT= 'BGRG    '", "OTHER   = 1"}, mirror, {"OTHER   = 1"}},
        {"GMYC turned: BAYERPAT and its offsets go",
         {"BAYERPAT= 'GMYC'", "XBAYROFF=                    0", "OTHER   = 1"},
         mirror,
         {"OTHER   = 1"}},
        {"an unknown name stays", {"BAYERPAT= 'XYZW'"}, mirror, {"BAYERPAT= 'XYZW'"}},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.what);
        CHeader h;
        for (const auto& card : c.cards) h.Add(card);
        const auto before = lumivex::cfa::BayerPatPattern(h);
        lumivex::cfa::MoveCfaCards(h, c.move);
        EXPECT_EQ(h.Records(), c.expected);
        // What BAYERPAT states after is the move of what it stated before.
        if (before) {
            const auto moved = lumivex::cfa::MovedPattern(*before, c.move);
            if (moved && h.Find(std::string("BAYERPAT")) >= 0) {
                EXPECT_EQ(lumivex::cfa::BayerPatPattern(h), moved);
            }
        }
    }
}

}  // namespace
