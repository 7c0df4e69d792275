#include "ReplayCorpus.h"

#include <cstdint>

namespace spitest {

std::vector<CorpusRow> CatalogueCorpusRows() {
    using lumivex::ImageParameters;
    return {
        {.operation = "clone", .sources = {"color.fits"}, .records_step = false},
        {"open_fits", {"gray.fits"}},
        {"rotate180", {"gray.fits"}},
        {"invert", {"color.fits"}},
        {"level_cut", {"gray.fits"}},
        {"level_zero_cut", {"signed.fits"}},
        {"to_color", {"gray.fits"}},
        {"to_gray", {"color.fits"}},
    };
}

}  // namespace spitest
