/*
 * Decides which frame commands are enabled, keeps the recent file list and its menu texts, works
 * out the memory figures of the about text, and runs paste-as-new against a host interface. A
 * recent entry is a path with an optional tag at its end; the list stores it whole, and MenuText
 * splits it before showing it. Add and Remove change the list in memory alone, so Save must follow
 * before the registry matches it, and Load replaces whatever the list held.
 */
#include "lumivex/AppCommands.h"

#include "qorcim/Image.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace lumivex {

bool IsFrameBusy(const FrameState& s) {
    return s.panelShown || s.processingDialog || s.workflowActive || s.progressRunning;
}

// An id without a case here is enabled in every state, so a command that has to wait for a dialog
// or a workflow needs its own case.
bool IsAppCommandEnabled(int id, const FrameState& s) {
    const bool busy = IsFrameBusy(s);
    switch (id) {
        case 57600:  // new
        case 57601:  // open
        case 23005:  // open as type
        case 22946:  // Photo CD
        case 22947:  // unsigned FITS
        case 22948:  // byte image
        case 23019:  // movie
            return !busy;
        case 23017:  // close all
            return !busy && s.documents > 0;
        // Exit does not use busy: with just a panel open or a progress running, the commands above
        // are disabled but exit stays enabled.
        case 57665:  // exit
            return !s.processingDialog && !s.workflowActive;
        case 22790:
        case 22791:  // TWAIN
            return !busy && s.twainReady;
        case 57637:  // paste as new
            return !busy && s.clipboardReadable;
        case 22931:  // full screen
            return !s.panelShown && s.activeChild;
        case 22827:  // duplicate
            return !busy && s.activeChild;
        default:
            // Both ends belong to the range, which gives 16 ids.
            if (id >= 57616 && id <= 57631) return !busy;  // recent files
            return true;
    }
}

// Splits a stored entry into path, type and resolution: "/a/b.pcd<PCD-4M>" gives "/a/b.pcd", 13
// and 2. Without a known tag the whole entry is the path, and type and resolution keep their
// initial values.
RecentEntry GetFileNameAndPrm(const std::string& entry) {
    struct Tag {
        std::string_view text;
        int type;
        int resolution;
    };
    static constexpr Tag kTags[] = {{"<USF>", 12, 0},   {"<PCD-16M>", 13, 1}, {"<PCD-4M>", 13, 2},
                                    {"<PCD-0>", 13, 3}, {"<PCD-4P>", 13, 4},  {"<PCD-16P>", 13, 5}};
    RecentEntry r;
    r.path = entry;
    for (const Tag& t : kTags) {
        // The size must be strictly greater, so an entry that is nothing but a tag stays a path
        // instead of becoming an empty one. No tag is the ending of another, so the table order
        // does not matter.
        if (entry.size() > t.text.size() && std::string_view(entry).ends_with(t.text)) {
            r.path = entry.substr(0, entry.size() - t.text.size());
            r.type = t.type;
            r.pcdResolution = t.resolution;
            break;
        }
    }
    return r;
}

namespace {
constexpr const char* kRecentSection = "Recent File List";

std::string RecentValueName(int index) { return "File" + std::to_string(index + 1); }

// The count of UTF-8 characters, so that a Japanese name is measured as it
// shows.
std::size_t Characters(std::string_view text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped; a kana of three bytes
    // counts as one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

void RecentFileList::Load() {
    entries_.clear();
    for (int i = 0; i < kMaxEntries; ++i) {
        std::string entry;
        (void)CRegistry::Read(kRecentSection, RecentValueName(i), std::string(), entry);  // missing: empty
        // The first gap ends the list, so values stored after it are not read.
        if (entry.empty()) break;
        if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end()) entries_.push_back(entry);
    }
}

// Writes the first entry as File1 and so on, then clears the values past the end; otherwise a
// longer list saved earlier would partly return on the next Load. After a failed write the loop
// still goes on and the result is false; a failed removal is not reported.
bool RecentFileList::Save() const {
    bool written = true;
    for (int i = 0; i < kMaxEntries; ++i) {
        if (i < static_cast<int>(entries_.size())) {
            if (!CRegistry::Write(kRecentSection, RecentValueName(i), entries_[static_cast<std::size_t>(i)]))
                written = false;
        } else {
            std::string stale;
            // A value that is not there needs no removal.
            if (CRegistry::Read(kRecentSection, RecentValueName(i), std::string(), stale) && !stale.empty())
                (void)CRegistry::DeleteValue(kRecentSection, RecentValueName(i));  // an empty value ends the list
        }
    }
    return written;
}

bool RecentFileList::Add(const std::string& path) {
    if (path.empty() || path.find("_TWAIN_") != std::string::npos || path.find("_CLIPBOARD_") != std::string::npos)
        return false;
    // Erasing before inserting moves a known entry to the front instead of doubling it. The
    // comparison covers the tag, so one path with two different tags makes two entries.
    std::erase(entries_, path);
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > static_cast<std::size_t>(kMaxEntries)) entries_.resize(kMaxEntries);
    return true;
}

void RecentFileList::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    entries_.erase(entries_.begin() + index);
}

// A file in the current folder shows its name alone, a path within maxLength shows whole, and a
// longer one is shortened in the middle. maxLength counts characters before ampersands are doubled
// and the number is added. The name is never cut, so the result can still exceed the limit.
std::string RecentFileList::MenuText(int index, const std::string& entry, const std::string& currentFolder,
                                     std::size_t maxLength) {
    const RecentEntry e = GetFileNameAndPrm(entry);
    const std::string& path = e.path;
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string shown = path;
    std::string current = currentFolder;
    while (current.size() > 1 && current.back() == '/') current.pop_back();
    if (!folder.empty() && folder == current) {
        shown = name;
    } else if (Characters(path) > maxLength) {
        // The root, "...", then as many of the last folders as fit.
        const std::string root = path[0] == '/' ? "/" : "";
        if (Characters(root + ".../" + name) > maxLength) {
            shown = name;
        } else {
            // A path without a slash is its own name and was settled above, so slash is a real
            // position here. With a limit of 24, "/home/ann/astro/m31/light.fits" takes in "/m31"
            // (19 characters), stops at "/astro" (25) and gives "/.../m31/light.fits".
            std::size_t cut = slash;  // the shown tail starts here
            while (cut > 0) {
                const std::size_t previous = path.rfind('/', cut - 1);
                // The leading slash is already in root; taking it again would put the dots in
                // front of the complete path.
                if (previous == std::string::npos || previous < root.size()) break;
                if (Characters(root + "..." + path.substr(previous)) > maxLength) break;
                cut = previous;
            }
            shown = root + "..." + path.substr(cut);
        }
    }
    std::string escaped;
    // A single ampersand in a menu text marks the access key, so those in file names are doubled
    // to show as themselves.
    for (const char c : shown) {
        escaped += c;
        if (c == '&') escaped += '&';
    }
    // Indexes 0 to 8 give "&1" to "&9"; index 9 gives "1&0", with 0 as its key.
    const std::string number = index < 9 ? "&" + std::to_string(index + 1) : "1&0";
    return number + " " + escaped;
}

std::string GroupDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so an inserted comma does not move the places still to come: 1234567
    // becomes "1234,567", then "1,234,567". The index is signed because it can fall below zero,
    // and stopping at 0 keeps "123" free of a leading comma.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return digits;
}

std::string FormatMemoryFigure(std::uint64_t bytes) {
    const std::uint64_t kb = bytes / 1024;
    // The largest figure in KB is "999,999KB"; one KB more shows as "976MB", since both divisions
    // round down.
    if (kb > 999999) return FormatMegabytes(bytes);
    return GroupDigits(kb) + "KB";
}

std::string FormatMegabytes(std::uint64_t bytes) { return GroupDigits(bytes / 1048576) + "MB"; }

std::uint64_t ImagesThatFit(std::uint64_t available, std::uint64_t used, std::uint64_t need) {
    // Keeps the unsigned subtraction from wrapping around and the division from a zero divisor.
    if (available <= used || need == 0) return 0;
    return (available - used) / need;
}

std::uint64_t DocumentMemory(std::uint64_t imageBytes, int width, int height) {
    // Adds three bytes per pixel to the image itself. Each side is widened before multiplying, so
    // large images do not overflow int; the sides must not be negative, or the conversion makes
    // them huge.
    return imageBytes + static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
}

std::uint64_t DocumentMemory(const CImage* image, const CImage* base, const CImage* mask) {
    const auto bytes = [](const CImage* i) {
        return i && !i->IsEmpty() ? static_cast<std::uint64_t>(std::max<std::int64_t>(i->GetImageSize(), 0)) : 0;
    };
    // Without a usable image the result is 0, even when base or mask hold data.
    if (!image || image->IsEmpty() || image->GetWidth() <= 0) return 0;
    return DocumentMemory(bytes(image), image->GetWidth(), image->GetHeight()) + bytes(base) + bytes(mask);
}

std::uint64_t ActiveImageNeed(std::uint64_t imageBytes, int width, int height) {
    // Counts the image twice, unlike DocumentMemory: 100 x 100 pixels with 20,000 bytes need
    // 70,000 here and 50,000 there.
    return imageBytes * 2 + static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
}

std::string AboutText(const AboutFacts& f) {
    std::string text = "ルミベクス 10\n\n";
    text += "実装メモリ: " + FormatMegabytes(f.installed) + "\n";
    text += "空きメモリ: " + FormatMegabytes(f.free) + "\n";
    text += "画像用メモリ: " + FormatMegabytes(f.forImages) + "\n";
    text += "使用中の画像メモリ: " + FormatMemoryFigure(f.used) + "\n";
    text += "仮想記憶: " + FormatMemoryFigure(f.capacity) + "\n";
    const std::uint64_t fit = f.activeNeed ? ImagesThatFit(f.forImages, f.used, f.activeNeed) : 0;
    // With no document open a dash stands in place of the count; with documents but an activeNeed
    // of 0 the count is 0.
    text += "メモリ上に開ける画像: " + (f.documents > 0 ? GroupDigits(fit) + "枚" : std::string("-"));
    return text;
}

PasteAsNewHost::~PasteAsNewHost() = default;

const char* ClipboardFailedText() { return "クリップボードからの画像の取り出しに失敗しました。"; }

// The title is drawn before the question, so a refused name has to hand it back through
// TakeBackTitle. A failed open warns instead. Both give false.
bool RunPasteAsNew(PasteAsNewHost& host) {
    std::string name = host.NextTitle();
    if (!host.AskName(name)) {
        host.TakeBackTitle();
        return false;
    }
    if (!host.OpenClipboardDocument(name)) {
        host.Warn(ClipboardFailedText());
        return false;
    }
    return true;
}

bool SameTitle(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters because tolower is undefined for negative char values, which UTF-8
        // bytes can be. Bytes are compared one by one, so letters of several bytes are not folded
        // as characters.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace lumivex
