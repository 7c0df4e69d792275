// The application's command rules without a toolkit: which commands a busy
// frame refuses, the read-option tags of recent-file entries, the about
// box's memory figures and the next free new-document title.
#pragma once

#include "lumivex_app_core/Export.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CImage;

namespace lumivex {

// What the enabling rules look at.
struct FrameState {
    bool panelShown = false;        // the panel host shows a panel
    bool processingDialog = false;  // a processing dialog is open
    bool workflowActive = false;    // the workflow bar records or runs
    bool previewDialog = false;     // a preview dialog runs (commands by name are refused)
    bool progressRunning = false;   // an operation reports progress and pumps events
    int documents = 0;
    bool activeChild = false;  // an active child window exists
    bool twainReady = false;
    bool clipboardReadable = false;
};

// Busy: a panel, a processing dialog, a workflow, or a running operation.
LUMIVEX_APP_CORE_EXPORT bool IsFrameBusy(const FrameState& s);
// The enabling rule of an application command; true for ids it has no rule
// for.
LUMIVEX_APP_CORE_EXPORT bool IsAppCommandEnabled(int id, const FrameState& s);

// A recent-file entry split into the path and its read options: "<USF>"
// gives type 12 (unsigned FITS), "<PCD-16M>", "<PCD-4M>", "<PCD-0>",
// "<PCD-4P>", "<PCD-16P>" type 13 with the resolutions 1 to 5; without a
// tag the type is 0 (from the name) and the resolution 0.
struct LUMIVEX_APP_CORE_EXPORT RecentEntry {
    std::string path;
    int type = 0;
    int pcdResolution = 0;
};
LUMIVEX_APP_CORE_EXPORT RecentEntry GetFileNameAndPrm(const std::string& entry);

// The File menu's list of recently opened files: newest first, at most
// ten, kept in the settings as "File1" ... "File10" of "Recent File List"
// (the section the framework's profile used), so a later run lists them.
class LUMIVEX_APP_CORE_EXPORT RecentFileList {
public:
    static constexpr int kMaxEntries = 10;
    static constexpr int kFirstCommand = 57616;  // the command of entry 0

    // Reads the stored entries; empty values end the list.
    void Load();
    // Writes every entry and removes the values past the last; false when
    // a value could not be written.
    [[nodiscard]] bool Save() const;
    // The path goes first (an equal entry moves there); the oldest falls
    // off a full list. The scanner's and the clipboard's pseudo documents
    // ("_TWAIN_", "_CLIPBOARD_" in the path) and an empty path are never
    // listed: false, nothing changed.
    bool Add(const std::string& path);
    // No effect out of range.
    void Remove(int index);
    const std::vector<std::string>& Entries() const { return entries_; }

    // The menu text of entry index: "&1 " ... "&9 ", "1&0 " before the
    // shown name, whose "&" are doubled. The name is the file name alone in
    // the current folder; else the path, shortened to maxLength characters
    // by "..." in place of the folders after the root (the file name alone
    // when even that is longer).
    static std::string MenuText(int index, const std::string& entry, const std::string& currentFolder,
                                std::size_t maxLength = 30);

private:
    std::vector<std::string> entries_;
};

// A memory figure of the about box: kilobytes, or megabytes once the
// kilobytes pass 999999, with a comma between groups of three digits
// ("1,024KB", "2,048MB").
LUMIVEX_APP_CORE_EXPORT std::string FormatMemoryFigure(std::uint64_t bytes);
// The same, always in megabytes.
LUMIVEX_APP_CORE_EXPORT std::string FormatMegabytes(std::uint64_t bytes);
// Digits with commas between groups of three.
LUMIVEX_APP_CORE_EXPORT std::string GroupDigits(std::uint64_t value);

// The about box's figures from the memory facts (bytes) and the open images.
struct LUMIVEX_APP_CORE_EXPORT AboutFacts {
    std::uint64_t installed = 0;   // physical memory
    std::uint64_t free = 0;        // physical memory free now
    std::uint64_t forImages = 0;   // what the block memory may use
    std::uint64_t capacity = 0;    // the virtual memory's capacity
    std::uint64_t used = 0;        // what the open documents take (DocumentMemory)
    std::uint64_t activeNeed = 0;  // ActiveImageNeed of the active image, 0 without one
    int documents = 0;
};
// One image's share: bytes per pixel x pixel count plus its 24-bit display.
LUMIVEX_APP_CORE_EXPORT std::uint64_t DocumentMemory(std::uint64_t imageBytes, int width, int height);
// What one open document holds: its image with its display, and the images
// kept beside it, the base its history replays from and its mask (a window,
// file or selection mask). A null or empty image adds nothing.
LUMIVEX_APP_CORE_EXPORT std::uint64_t DocumentMemory(const CImage* image, const CImage* base, const CImage* mask);
// What one more image like the active one needs.
LUMIVEX_APP_CORE_EXPORT std::uint64_t ActiveImageNeed(std::uint64_t imageBytes, int width, int height);
// The lines of the about box; the in-memory count reads "-" without
// documents (its controls are disabled then).
LUMIVEX_APP_CORE_EXPORT std::string AboutText(const AboutFacts& facts);

// How many more images of the active one's size fit: (available - used) /
// need, 0 when nothing is available beyond the used memory or need is 0.
LUMIVEX_APP_CORE_EXPORT std::uint64_t ImagesThatFit(std::uint64_t available, std::uint64_t used, std::uint64_t need);

// New from the clipboard: the next new-document title, the name question
// (cancel takes the title back, so the next one is the same), then the
// clipboard's image as a document (string 1355 when there is none).
class LUMIVEX_APP_CORE_EXPORT PasteAsNewHost {
public:
    virtual ~PasteAsNewHost();
    virtual std::string NextTitle() = 0;  // advances the frame's counter
    virtual void TakeBackTitle() = 0;     // one step back
    virtual bool AskName(std::string& name) = 0;
    virtual bool OpenClipboardDocument(const std::string& name) = 0;
    virtual void Warn(const std::string& text) = 0;
};
// True when a document was made.
LUMIVEX_APP_CORE_EXPORT bool RunPasteAsNew(PasteAsNewHost& host);
LUMIVEX_APP_CORE_EXPORT const char* ClipboardFailedText();

// Titles compare without regard to ASCII case; paths never do.
LUMIVEX_APP_CORE_EXPORT bool SameTitle(const std::string& a, const std::string& b);

}  // namespace lumivex
