// The layout of the batch progress dialog for its style flags, without a
// toolkit: which controls show and where they go.
//
// Rectangles are client pixels of the dialog, right and bottom exclusive.
// The template has a drawing area at the left, then the message, the
// remaining time, the total label and bar, the current-file label and bar,
// the file name and the cancel button, top to bottom.
#pragma once

#include "qordcm_core/Export.h"

#include "platform/WinTypes.h"

#include <map>
#include <set>
#include <vector>

namespace lumivex {

class QORDCM_CORE_EXPORT ProgressLayout {
public:
    // Control ids of the template.
    enum Control : int {
        kDrawArea = 1010,
        kMessage = 1007,
        kRestTime = 1008,
        kTotalLabel = 1012,
        kTotalBar = 1006,
        kFileLabel = 1011,
        kFileBar = 4005,
        kFileName = 1009,
        kCancel = 2,
    };
    // Style bits.
    static constexpr unsigned kKeepLayout = 1;
    static constexpr unsigned kShowFileName = 2;
    static constexpr unsigned kShowTotal = 4;

    struct Result {
        std::map<int, Rect> controls;
        std::set<int> hidden;
        Size client;
    };

    // The template's geometry for a font's dialog base units (pixels per 4
    // horizontal and 8 vertical dialog units).
    static Result Template(int baseUnitX, int baseUnitY);
    // The template rearranged for the style flags.
    static Result Arrange(const Result& layout, unsigned style);
};

// The monitor nearest to a window rectangle: the one it overlaps most, else
// the one closest to it; -1 for an empty list.
QORDCM_CORE_EXPORT int NearestScreen(const Rect& window, const std::vector<Rect>& screens);
// Where a window goes when it is shown: unchanged while it overlaps the
// monitor nearest to its parent, else centred on that monitor with its size
// kept.
QORDCM_CORE_EXPORT Rect KeepOnParentScreen(const Rect& window, const Rect& parent, const std::vector<Rect>& screens);

}  // namespace lumivex
