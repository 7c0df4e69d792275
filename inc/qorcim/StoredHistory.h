// The processing history an image's header cards carry, taken back as the
// image's own: the one rule every reader of a stored history follows (a FITS
// file, an image handed over between processes or from a panel's run).
#pragma once

#include "qorcim/Export.h"

#include <filesystem>

class CImage;

namespace lumivex {

struct StoredHistoryRestore {
    // What holds the result of the stored history's last step when some of
    // its steps cannot run again (a stacking step, a source that is gone).
    enum class Result {
        // The file just read (the image's own open step): it becomes the
        // restored head's snapshot, and a replay reopens it.
        ReadFile,
        // The image in hand: its pixels came through a file that is not the
        // user's (a temporary file, shared memory), which must neither be
        // recorded nor stand for a step; the restored head carries no
        // snapshot, and the history is taken even when no step can run
        // again.
        ImageInHand,
    };
    Result result = Result::ReadFile;
    // Where relative file names of older histories are looked for first
    // (the saved file's folder); empty: they stay as recorded.
    std::filesystem::path folder;
    // The payload digest the block records is compared with the image's
    // pixels; a difference records an outside edit.
    bool verify_payload = false;
};

// Takes the latest history block of the image's header cards as the image's
// history (the block stays in the cards: the FITS writer replaces the block
// a history continues). Statements left out and steps that cannot run again
// become the history's read notes. An image without a history slot, or cards
// without a block, keep what they have. True when the stored history became
// the image's. Memory errors pass to the caller.
QORCIM_EXPORT bool RestoreStoredHistory(CImage& image, const StoredHistoryRestore& how);

}  // namespace lumivex
