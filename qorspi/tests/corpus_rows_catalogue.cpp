/*
 * Builds the corpus rows for opening images, setting or finding levels, stretching, and plain
 * conversions such as invert, to_gray and change_type. A row names an operation and its sources,
 * and where settings are needed a callable fills a new ImageParameters and returns it by value.
 * Enum settings are passed as the engine's own C++ enumerators, not by name. Several operations
 * are repeated with scalars, lists of different lengths or empty lists, so that these forms pass
 * through the saved history as well.
 */
#include "ReplayCorpus.h"

#include "qorfts/Fits.h"
#include "qorimg/ImgAutoLevel.h"

#include <cstdint>
#include <vector>

namespace spitest {

std::vector<CorpusRow> CatalogueCorpusRows() {
    using lumivex::ImageParameters;
    // clone is the one row here that turns records_step off. It leaves out the callable in
    // between, and since designated and positional initializers cannot be mixed in one brace list,
    // its name and sources are written with designators too.
    return {
        {.operation = "clone", .sources = {"color.fits"}, .records_step = false},
        {"open_fits", {"gray.fits"}},
        {"open_fits", {"scaled.fits"}},
        {"open_fits",
         {"color.fits"},
         [] {
             // Sets three options at once on the colour source, with bottom_up on; the next row
             // sets plane_method alone, on the grey source.
             ImageParameters p;
             p.set("signed", false)
                 .set("bottom_up", true)
                 .set("plane_method", FITS_ONEPLANEIMAGETYPE_METHOD::FORCE_MONO);
             return p;
         }},
        {"open_fits",
         {"gray.fits"},
         [] {
             ImageParameters p;
             p.set("plane_method", FITS_ONEPLANEIMAGETYPE_METHOD::FORCE_RAW);
             return p;
         }},
        {"open", {"color.fits"}},
        {"open_tiff", {"gray16.tif"}},
        {"open_png", {"color.png"}},
        {"open_preview", {"sky.fits"}},
        {"set_level",
         {"gray.fits"},
         [] {
             // Cut to six significant digits, these would read back as 123.457 and 1234.57, and
             // the replayed levels would differ from those of the first run.
             ImageParameters p;
             // More digits than six: the history must carry every one.
             p.set("min", 123.456789012).set("max", 1234.5678901).set("gamma", 1.0);
             return p;
         }},
        {"set_level",
         {"color.fits"},
         [] {
             // One entry per channel, paired by position across the lists: the first runs from 210
             // to 900 with gamma 1, the third from 230 to 700 with gamma 0.8.
             ImageParameters p;
             p.set("min", std::vector<double>{210.0, 220.0, 230.0})
                 .set("max", std::vector<double>{900.0, 800.0, 700.0})
                 .set("gamma", std::vector<double>{1.0, 1.2, 0.8});
             return p;
         }},
        {"set_level",
         {"color.fits"},
         [] {
             // Four entries in each list, one more than in the row above, on the same source. In
             // each position min stays below max, for example 10 and 90 in the first.
             ImageParameters p;
             p.set("min", std::vector<double>{10.0, 0.0, 0.0, 0.0})
                 .set("max", std::vector<double>{90.0, 100.0, 200.0, 100.0})
                 .set("gamma", std::vector<double>{1.0, 1.0, 1.0, 1.0});
             return p;
         }},
        {"set_level",
         {"color.fits"},
         [] {
             // "[]" reads back as an int32 list; the replay types it again.
             ImageParameters p;
             // The element type is written out because an empty brace pair alone would not say
             // which kind of list is meant.
             p.set("min", std::vector<double>{}).set("max", std::vector<double>{}).set("gamma", std::vector<double>{});
             return p;
         }},
        {"auto_color", {"sky.fits"}},
        {"auto_level_adjustment", {"color.fits"}},
        {"auto_level_adjustment",
         {"color.fits"},
         [] {
             // Both limits are exact in binary, whereas the 1.1 in the next row is not, so that
             // row also needs the history to carry a rounded double faithfully.
             ImageParameters p;
             p.set("min", 1.5).set("max", 3.25).set("plane", true).set("method", CImgAutoLevel::MEAN);
             return p;
         }},
        {"auto_level_adjustment",
         {"gray.fits"},
         [] {
             ImageParameters p;
             p.set("min", 1.1)
                 .set("max", 4.5)
                 .set("plane", false)
                 .set("method", CImgAutoLevel::HISTOGRAM)
                 .set("level_color", CImgAutoLevel::LEVEL);
             return p;
         }},
        {"auto_stretch",
         {"color.fits"},
         [] {
             // Gives the filter factors as one list and states the background directly by mean and
             // sigma. One offset is negative.
             ImageParameters p;
             p.set("neutral_gray", true)
                 .set("filter", std::vector<double>{1.0, 0.9, 1.1})
                 .set("bg_mean", std::vector<double>{250.0, 280.0, 300.0})
                 .set("sigma", std::vector<double>{20.0, 30.0, 25.0})
                 .set("offset", std::vector<double>{0.0, 5.0, -5.0});
             return p;
         }},
        {"auto_stretch",
         {"color.fits"},
         [] {
             // The other way to call it: a key for each filter factor and an integer background
             // list in place of bg_mean and sigma.
             ImageParameters p;
             p.set("filter_r", 1.0)
                 .set("filter_g", 0.95)
                 .set("filter_b", 1.05)
                 .set("background", std::vector<std::int32_t>{1, 1, 4, 3})
                 .set("crop", 1)
                 .set("offset", std::vector<double>{0.0, 10.0, 20.0});
             return p;
         }},
        {"rotate180", {"gray.fits"}},
        {"invert", {"color.fits"}},
        {"level_cut", {"gray.fits"}},
        {"level_zero_cut", {"signed.fits"}},
        {"to_color", {"gray.fits"}},
        {"to_gray", {"color.fits"}},
        // As every read through the file front records it.
        {"change_type",
         {"gray.fits"},
         [] {
             ImageParameters p;
             p.set("type", DataTypeReal32).set("signed", true).set("match", ImageChangeBitsLevel::Auto);
             return p;
         }},
    };
}

}  // namespace spitest
