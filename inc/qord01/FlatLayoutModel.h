// The flattening dialog's resizable layout without a toolkit: the stored
// size restored only when both sides are at least 101 pixels and kept
// within the desktop's work area, and the views' resize notices: "changing"
// on the first resize event of a burst, "changed" (then a new Init) once no
// resize came for the settle time. Time is whatever clock the owner passes
// in milliseconds, so the rule is tested without waiting.
#pragma once

#include "qord01_core/Export.h"

#include <cstdint>

namespace lumivex::dlg {

class QORD01_CORE_EXPORT FlatLayoutModel {
public:
    static constexpr int kMinStoredSide = 101;
    static constexpr std::int64_t kSettleMs = 150;

    struct Size {
        int width = 0;
        int height = 0;
    };

    // The size to open at: the stored one when both sides are at least 101,
    // shrunk to the work area; else the dialog's own.
    static Size Restore(int storedWidth, int storedHeight, Size own, Size workArea) noexcept;

    // A resize event at `now`: true when the views are told "changing" (the
    // first event of a burst).
    bool Resized(std::int64_t now) noexcept;
    // The owner's timer at `now`: true once, when the burst has settled
    // (the views are told "changed" and initialised again).
    bool Tick(std::int64_t now) noexcept;
    bool Resizing() const noexcept { return resizing_; }
    // When the owner's single-shot timer should next fire.
    std::int64_t Due() const noexcept { return last_ + kSettleMs; }

private:
    bool resizing_ = false;
    std::int64_t last_ = 0;
};

}  // namespace lumivex::dlg
