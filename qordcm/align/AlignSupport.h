// The size rules of the star alignment, apart so that they can be checked
// without images.
#pragma once

#include "qordcm_core/Export.h"

#include <memory>

class CZylImage;

namespace lumivex::align {

// How a grey image of the pair size width x height becomes a square window
// of side `size`: straight onto the square canvas, or resampled by `scale`
// to width x height first.
struct WindowPlan {
    int size = 0;
    bool resample = false;
    int width = 0;
    int height = 0;
    double scale = 1.0;
};

// The rotation window resamples unless the longer side is the size, the
// shift window unless the shorter side is; `fixed` never resamples.
QORDCM_CORE_EXPORT WindowPlan PlanWindow(bool rotation, int width, int height, int size, int fixed);

// The shift size P (power of two not below the shorter side) and the
// rotation size R (power of two not above the longer side), both the
// rectangle size when that is not 0.
QORDCM_CORE_EXPORT void WorkingSizes(int width, int height, int rectSize, int& shiftSize, int& rotationSize);

// The smallest window side the estimates work on: the log-polar map's outer
// radius, half the side less half a pixel, must lie beyond its inner ring
// of radius 1, or its radius axis runs inwards (and has no logarithm at
// side 1).
inline constexpr int kMinWindowSize = 4;

// The rectangle size the alignment works with: one below the smallest
// window is no size the settings offer, and is read as 0 (fitted to the
// images), as the settings dialogs read a size they do not list.
QORDCM_CORE_EXPORT int UsableRectSize(int rectSize);

// The angle of the half-turn candidate: a - 180 for a positive a, else
// a + 180.
QORDCM_CORE_EXPORT double HalfTurn(double angle);

// The sky treatment of the grey working copy.
struct SkyChoice {
    int subtract = 1;
    double subtractRatio = 4.0;
    int modeCount = 0;
    double modeRatio = 0.0;
};

// The grey working copy of the source with the sky treatment; the
// reference form also limits the threshold against the headroom above the
// sky. Null for a flat source or when an image cannot be made.
QORDCM_CORE_EXPORT std::unique_ptr<CZylImage> MakeGrayImage(CZylImage& source, const SkyChoice& sky,
                                                            bool limitToHeadroom, float& skyLevel);

}  // namespace lumivex::align
