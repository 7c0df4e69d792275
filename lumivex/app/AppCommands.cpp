#include "lumivex/AppCommands.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace lumivex {

bool IsFrameBusy(const FrameState& s) {
    return s.panelShown || s.processingDialog || s.workflowActive || s.progressRunning;
}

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
            if (id >= 57616 && id <= 57631) return !busy;  // recent files
            return true;
    }
}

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
        if (entry.size() > t.text.size() && std::string_view(entry).ends_with(t.text)) {
            r.path = entry.substr(0, entry.size() - t.text.size());
            r.type = t.type;
            r.pcdResolution = t.resolution;
            break;
        }
    }
    return r;
}

std::string GroupDigits(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return digits;
}

std::string FormatMemoryFigure(std::uint64_t bytes) {
    const std::uint64_t kb = bytes / 1024;
    if (kb > 999999) return FormatMegabytes(bytes);
    return GroupDigits(kb) + "KB";
}

std::string FormatMegabytes(std::uint64_t bytes) { return GroupDigits(bytes / 1048576) + "MB"; }

std::uint64_t ImagesThatFit(std::uint64_t available, std::uint64_t used, std::uint64_t need) {
    if (available <= used || need == 0) return 0;
    return (available - used) / need;
}

std::uint64_t DocumentMemory(std::uint64_t imageBytes, int width, int height) {
    return imageBytes + static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3;
}

std::uint64_t ActiveImageNeed(std::uint64_t imageBytes, int width, int height) {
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
    text += "メモリ上に開ける画像: " + (f.documents > 0 ? GroupDigits(fit) + "枚" : std::string("-"));
    return text;
}

PasteAsNewHost::~PasteAsNewHost() = default;

const char* ClipboardFailedText() { return "クリップボードからの画像の取り出しに失敗しました。"; }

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
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace lumivex
