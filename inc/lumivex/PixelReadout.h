// The readout of the pixel under the pointer (status-bar pane 1 and the
// channel palette) and of a selection being dragged, as texts in the "C"
// locale whatever the program's locale.
//
// Values are written with the precision the image's level range implies:
// step = level range of plane 0 / 1024, max(0, floor(log10(1 / step)))
// decimals; the colour readout's luminance takes one decimal more (step /
// 10).
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"

#include <memory>
#include <string>

class CLumivexDoc;
class CZylImage;

namespace lumivex {

class CViewInfo;

struct PixelReadout {
    bool onImage = false;  // false: an empty text, the palette untouched
    Point pixel{};
    bool colour = false;
    double step = 0.0;
    double raw[3] = {};
    int display[3] = {};
    double luminance = 0.0;         // L, of the raw values
    double displayLuminance = 0.0;  // l, of the display values
    std::string text;
};

// The image the readout reads: the undo image while the document reads
// picks from it and it is not empty, else the image; the mask's image
// while the views show the mask. Null when there is none or it is empty.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT std::shared_ptr<CZylImage> ReadoutImage(const CLumivexDoc& doc);

// The readout of a client point of the view. Grey and three-plane images
// give a text; other plane counts and points off the image none. The pixel
// reads may throw what the image's store throws (memory).
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT PixelReadout ReadPixel(const CZylImage& image, const CViewInfo& view,
                                                                  Point client);

// "(x, y) (cx, cy)-(w x h)": the pixel under the pointer (the nearest edge
// pixel beyond the image), the rectangle's centre and size.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT std::string SelectionReadout(const CViewInfo& view, Point client,
                                                                        const Rect& rect, int imageWidth,
                                                                        int imageHeight);

}  // namespace lumivex
