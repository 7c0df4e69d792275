/*
 * Fits a stored window size to the work area and detects when a run of resizes has ended: Resized
 * restarts the kSettleMs wait, and Tick, polled on the same clock, returns true once per run.
 */
#include "qord01/FlatLayoutModel.h"

#include <algorithm>

namespace lumivex::dlg {

FlatLayoutModel::Size FlatLayoutModel::Restore(int storedWidth, int storedHeight, Size own, Size workArea) noexcept {
    Size s = own;
    // One side below the minimum discards the stored pair whole.
    if (storedWidth >= kMinStoredSide && storedHeight >= kMinStoredSide) s = {storedWidth, storedHeight};
    if (workArea.width > 0) s.width = std::min(s.width, workArea.width);
    if (workArea.height > 0) s.height = std::min(s.height, workArea.height);
    return s;
}

bool FlatLayoutModel::Resized(std::int64_t now) noexcept {
    last_ = now;
    if (resizing_) return false;
    resizing_ = true;
    return true;
}

bool FlatLayoutModel::Tick(std::int64_t now) noexcept {
    if (!resizing_ || now - last_ < kSettleMs) return false;
    resizing_ = false;
    return true;
}

}  // namespace lumivex::dlg
