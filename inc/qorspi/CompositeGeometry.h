// What the composite, stack, resize and mosaic operations share: rotation
// centres given by name, colours stored in histories as raw values, and the
// canvas of a mosaic.
//
// A centre given as a parameter becomes the standard centre of its source
// image, where the compositing classes read it; the source is often an open
// document, so nothing is stored before the whole call has been checked.
// Colours: the classes take the 0..255 display scale and record raw values;
// histories written by version "10.0" held display values, so a replay of
// such a history is the only case that passes colours unchanged. No locks.
#pragma once

#include "qorspi/Export.h"

#include "platform/WinTypes.h"
#include "qorimg/ImageProcOperationRecord.h"

#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::spi {

// One centre parameter and the source whose standard centre it sets.
struct CentreSlot {
    const char* name;
    CZylImage* image;
};

// The centres of a call, checked but not yet stored.
class QORSPI_EXPORT CentrePlan {
public:
    // None of the names present: flag 0 and nothing to store. Otherwise each
    // slot in order must be present (else MissingParameter) and a float64
    // array of exactly two elements (else InvalidParameters).
    static CentrePlan read(const ImageParameters& params, std::span<const CentreSlot> slots);

    ImageProcExecResult result() const noexcept { return result_; }
    bool ok() const noexcept { return result_ == ImageProcExecResult::Success; }
    // 1 when every slot's centre was given, 0 when none was.
    int flag() const noexcept { return points_.empty() ? 0 : 1; }
    // Stores the centres into their sources; call only once the call goes
    // ahead.
    void store() const;

private:
    struct Planned {
        CZylImage* image;
        double x, y;
    };
    ImageProcExecResult result_ = ImageProcExecResult::Success;
    std::vector<Planned> points_;
};

// Whether the colours of the run are display values as they stand: the run
// replays a history whose version text is exactly "10.0".
QORSPI_EXPORT bool colours_are_display(const ImageProcExecuteContext* context);

// (value - level minimum) / level range x 255 of the plane, in double;
// empty for a plane whose level range is 0 or not finite.
QORSPI_EXPORT std::optional<double> raw_to_display(const CZylImage& image, int plane, double value);

// The smallest rectangle holding both (edges exclusive); an empty rectangle
// (no width or no height) takes no part, as with the platform's union.
QORSPI_EXPORT Rect united(const Rect& a, const Rect& b);

// An edge rounded away from zero (up at 0 or more, down below 0); empty when
// the result does not fit an int.
QORSPI_EXPORT std::optional<int> round_edge_away(double v);

// The mosaic's canvas: where the first image lies on it and its size.
struct MosaicCanvas {
    Rect second;     // the second image's extent, relative to the first image
    Rect canvas;     // the union with the first image's (0, 0, w1, h1)
    int base_x = 0;  // the first image's offset on the canvas
    int base_y = 0;
};

// The second image (w2 x h2, standard centre cx, cy) shifted and turned by
// `rotate` degrees about its centre; every corner turned by -rotate, each
// edge rounded away from zero. Empty when an edge or the canvas size does
// not fit an int.
QORSPI_EXPORT std::optional<MosaicCanvas> mosaic_canvas(int w1, int h1, int w2, int h2, double cx, double cy,
                                                        double shift_x, double shift_y, double rotate);

}  // namespace lumivex::spi
