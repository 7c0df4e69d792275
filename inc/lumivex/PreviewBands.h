// The band iterator of an image view and the percentage levels.
//
// A band sequence hands out rectangles of the visible part of the image (the
// view's source rectangle), in image coordinates with exclusive right and
// bottom: rows top to bottom (mode 0), square tiles left to right, row after
// row (mode 1), the visible part at once (mode 2) or the whole image at once
// (mode 3). Preview dialogs process one band per step, and the view's own
// idle redraw after a level change renders one band per step.
#pragma once

#include "lumivex_view_core/Export.h"
#include "platform/WinTypes.h"

class CZylImage;

namespace lumivex {

class LUMIVEX_VIEW_CORE_EXPORT CPreviewBands {
public:
    // Starts a sequence. amount: mode 0 a percentage of 2000 image pixels per
    // band row (0 reads as 100), mode 1 the tile size (0 reads as 512);
    // zoom is the view's code, image the image's size ({0, 0}: no image).
    void Begin(int amount, int mode, const Rect& source, Size image, int zoom);
    // Fills band and returns 1 while more bands follow, 0 after the last one
    // (and for an empty source, band then untouched).
    [[nodiscard]] int Next(const Rect& source, Size image, Rect& band);

    int m_nPreViewTop = 0;
    Point m_ptPreViewTile{0, 0};
    int m_nPreViewAmount = 0;
    int m_nPreViewMode = 0;
    int m_bPreViewBusy = 0;
    int m_bPreViewActive = 0;
};

// Levels set as a percentage of the reference levels (base minimum and
// maximum): which 1 sets the minimum to base minimum + d and keeps the
// maximum; 0 (and any other value but 2) keeps the minimum and sets the
// maximum to base minimum + d, with d = (base max - base min) x percent / 100.
// An invalid base is first taken from the image's plane-0 levels. Colour
// images get the levels on all planes, others on plane 0; the undo image, when
// not empty, the same. 2 changes nothing. False when nothing changed.
struct LevelBase {
    double min = 0.0;
    double max = 0.0;
    int invalid = 1;
};
LUMIVEX_VIEW_CORE_EXPORT bool ApplyLevelPercent(CZylImage& image, CZylImage* undo, LevelBase& base, int which,
                                                int percent);

}  // namespace lumivex
