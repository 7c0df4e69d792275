// One LibRaw object for one call: the project's memory cap, the progress
// sink and the cancel, and the mapping of LibRaw's answers to result codes.
#pragma once

#include "qorraw/RawDecoder.h"
#include "qorraw/RawFrame.h"

#include "qorcim/Progress.h"

#include <libraw/libraw.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumivex::raw {

class LibRawSession {
public:
    // A null sink reports nothing and never cancels.
    explicit LibRawSession(std::shared_ptr<Progress> sink = {});
    ~LibRawSession();
    LibRawSession(const LibRawSession&) = delete;
    LibRawSession& operator=(const LibRawSession&) = delete;

    LibRaw& raw() noexcept { return *raw_; }
    // 0, 3 (cannot be opened), 17 (not a file LibRaw knows, or a CR3 box
    // tree) or 6.
    int OpenFile(const std::filesystem::path& path);
    // unpack: 0, 6, 22 or 7.
    int Unpack();
    bool Cancelled() const noexcept { return cancelled_; }
    // The facts of the opened file.
    void Facts(RawFacts* facts);
    // A percentage to the sink (rows of a copy after the unpack); false when
    // the user cancelled.
    bool Report(int percent);

private:
    static int OnProgress(void* data, enum LibRaw_progress stage, int iteration, int expected);
    std::unique_ptr<LibRaw> raw_;
    std::shared_ptr<Progress> sink_;
    int last_ = -1;
    bool cancelled_ = false;
};

// A CR3 box tree (a file type box of brand "crx "). LibRaw's CR3 parser
// does not end on every tree, so the general decoder hands it none: CR3
// files are the Canon reader's, whose own LibRaw path checks the tree first.
bool IsCr3BoxTree(const std::uint8_t* head, std::size_t size) noexcept;

// The visible area lies inside the raw area.
bool MarginsFit(const RawFacts& f);

// 17, 6, 22 or 7 for a LibRaw failure of unpack or open_buffer.
int UnpackResult(int code) noexcept;

}  // namespace lumivex::raw
