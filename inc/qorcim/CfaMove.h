// The colour-filter pattern of a one-plane mosaic after its samples moved by
// whole pixels, and the header cards that state it.
//
// A move is given the way the geometric operations describe theirs: the
// moved image's pixel (x, y) holds the source's sample at m (x, y) + t, in
// image coordinates (line 0 first), with m a signed permutation (flips and
// quarter turns) and t whole pixels. Patterns are stated in the same
// coordinates: the Bayer cell (RGGB: red at (0, 0), green at (1, 0) and
// (0, 1), blue at (1, 1)) repeats every 2 pixels, a honeycomb layout every 4
// (samples where x + y is odd, as the honeycomb development reads them).
#pragma once

#include "qorcim/Export.h"

#include "qorcim/CFAPattern.h"

#include <array>
#include <cstdint>
#include <optional>

class CHeader;

namespace lumivex::cfa {

struct SampleMove {
    std::array<std::array<int, 2>, 2> m{{{1, 0}, {0, 1}}};
    std::array<std::int64_t, 2> t{0, 0};
};

// The pattern the moved samples form: NONE for NONE; empty when no pattern
// code names them (a honeycomb moved onto the sites between its samples, or
// a GMYC cell read in an order no code names).
QORCIM_EXPORT std::optional<CFAPattern> MovedPattern(CFAPattern pattern, const SampleMove& move);

// The shooting white-balance gains, kept per site (the four Bayer cells in
// raster order; the eight honeycomb positions, line mod 4 plus 4 for the
// second sample of a four-column period), carried with their samples.
QORCIM_EXPORT std::array<double, 4> MovedBayerGains(const std::array<double, 4>& gains, const SampleMove& move);
QORCIM_EXPORT std::array<double, 8> MovedHoneycombGains(const std::array<double, 8>& gains, const SampleMove& move);

// The Bayer pattern of BAYERPAT's cell as it reads with the card's offsets
// (XBAYROFF, else BAYOFFX; YBAYROFF, else BAYOFFY; odd means the first
// pixel starts one column or line into the cell) and the offsets SharpCap
// wrote over its versions; the FITS reader and the card rewrite share it.
struct BayerPatFlips {
    bool horizontal = false;
    bool vertical = false;
};
QORCIM_EXPORT BayerPatFlips BayerPatOffsets(const CHeader& header);
// RGGB, GRBG, BGGR and GBRG read one column (horizontal) or one line
// (vertical) in; any other code stays.
QORCIM_EXPORT CFAPattern FlipBayerPattern(CFAPattern pattern, bool horizontal, bool vertical);

// The pattern BAYERPAT states with its offsets; empty without a BAYERPAT
// card or for a name that is not a Bayer pattern.
QORCIM_EXPORT std::optional<CFAPattern> BayerPatPattern(const CHeader& header);

// Makes the cards of `header` that state a pattern (BAYERPAT with its
// offsets, QO-CFAPT) state the pattern of the moved samples. BAYERPAT keeps
// its offset cards and its letter case and takes the name that reads, with
// them, as the moved pattern; QO-CFAPT takes the moved name. A card whose
// pattern no code names after the move goes, BAYERPAT with its offsets.
// Cards naming no known pattern are left as they are.
QORCIM_EXPORT void MoveCfaCards(CHeader& header, const SampleMove& move);

// Removes every card that states a pattern (BAYERPAT, XBAYROFF, YBAYROFF,
// BAYOFFX, BAYOFFY, QO-CFAPT).
QORCIM_EXPORT void RemoveCfaCards(CHeader& header);

}  // namespace lumivex::cfa
