/*
 * Holds the decisions of the level palette apart from its widgets: memory group, spin steps,
 * enabled controls, button layout and the meaning of notifications. Each function works from its
 * arguments alone and keeps no state, so the order of calls does not matter.
 */
#include "lumivex/PaletteRules.h"

#include "qordcm/DialogMessages.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

int PaletteGroup(int paletteChannel, bool hasMask) { return paletteChannel == -1 && hasMask ? 1 : 0; }

double StepPaletteLevel(double value, int delta) { return delta <= 0 ? value + 1.0 : value - 1.0; }

// A delta of zero or less steps up. At the ends the value stays put: 0.01 does not go lower and
// 9.99 does not go higher.
double StepPaletteGamma(double gamma, int delta) {
    const double stepped = delta <= 0 ? gamma + 0.01 : gamma - 0.01;
    // Kept on the hundredths the edit shows, so that repeated steps do not
    // drift.
    return std::clamp(std::round(stepped * 100.0) / 100.0, 0.01, 9.99);
}

SliderReport DecodeSliderReport(std::uint32_t value) {
    // The low half is signed and the high half is not: 0x0002FFFF gives -1 and 2.
    return {static_cast<int>(static_cast<std::int16_t>(value & 0xFFFF)), static_cast<int>(value >> 16)};
}

PaletteEnables PaletteEnabling(const PaletteInputs& in) {
    PaletteEnables e;
    const bool allowed = in.levelEnable && !in.otherImageOpen;
    // The zoom, level, undo and clear flags below build on this one, so it has to be set first.
    e.levels = allowed && in.validImage;
    e.zoomIn = e.levels && in.zoomUp;
    e.zoomOut = e.levels && in.zoomDown;
    e.levelButtons = e.levels;
    e.undo = e.clear = e.levels && in.hasDocument && in.hasMemory;
    e.settings = allowed;
    e.maskButtonsChange = in.hasDocument;
    e.maskButtons = in.hasDocument && in.idle;
    return e;
}

void LayOutLevelButtons(std::array<Rect, 6>& level, std::array<Rect, 3>& lower) {
    // Taken before the loop moves any edge. Edges 0 and 299 give 300 / 3 = 100, and each button
    // starts where its neighbour ends.
    const int w = (level[2].right - level[0].left + 1) / 3;
    for (int row = 0; row < 2; ++row) {
        int left = level[row * 3].left;
        for (int i = row * 3; i < row * 3 + 3; ++i) {
            level[i].left = left;
            level[i].right = left + w;
            left = level[i].right;
        }
    }
    // Runs after the loop above, because it copies the new columns of the first row.
    for (int i = 0; i < 3; ++i) {
        lower[i].left = level[i].left;
        lower[i].right = level[i].right;
    }
}

PaletteRequest PaletteRequestFor(std::intptr_t wParam) {
    PaletteRequest r;
    switch (wParam) {
        case dcm::kPaletteChannelChanged: r.kind = PaletteRequest::Refresh; break;
        case dcm::kPaletteClearLevelButtons: r.kind = PaletteRequest::ClearMemory; break;
        case dcm::kPaletteHistogramDone:
            r.kind = PaletteRequest::Refresh;
            r.forceHistogram = true;
            r.histogramFlag = 0;
            break;
        case dcm::kPaletteLevelsSaved: r.kind = PaletteRequest::BackupMemory; break;
        case dcm::kPaletteLevelsRestored: r.kind = PaletteRequest::RestoreBackup; break;
        // An unknown value leaves the request as constructed.
        default: break;
    }
    return r;
}

}  // namespace lumivex
