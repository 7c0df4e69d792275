/*
 * Collects the rules of the frame windows as free functions that get their input as arguments:
 * window list, cascade and tile layout, captions, restored sizes, help topics and palettes. They
 * draw nothing and keep no state apart from the two palettes, which are built once; text widths
 * and title checks come in as callbacks. The layout functions return one rectangle per window in
 * window order. Only the two folder functions at the end reach outside, to the environment and the
 * file system.
 */
#include "lumivex/FrameRules.h"

#include "platform/CLocaleText.h"
#include "platform/FreeName.h"
#include "qorios/ZylImageIO.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace lumivex {

namespace fs = std::filesystem;

// Lists nine windows at most, and a tenth title turns into the entry for more windows: 12 titles
// give 9 windows and that entry. If the active window lies beyond the ninth, no entry is marked.
std::vector<WindowListEntry> BuildWindowList(const std::vector<std::string>& titles, int activeIndex,
                                             bool escapeAmpersands) {
    std::vector<WindowListEntry> out;
    for (std::size_t k = 0; k < titles.size() && k < 10; ++k) {
        const int i = static_cast<int>(k) + 1;
        if (i == 10) {
            out.push_back({kMoreWindowsId, "&More windows...", false});
            break;
        }
        std::string title = titles[k];
        // A single & in a menu text marks the access key, so "A&B" has to become "A&&B" to show as
        // typed. The & before the number is added afterwards and stays single.
        if (escapeAmpersands) {
            std::string doubled;
            for (char c : title) {
                doubled += c;
                if (c == '&') doubled += '&';
            }
            title = std::move(doubled);
        }
        out.push_back(
            {kFirstMdiChildId + i - 1, text::format_c("&%d ", i) + title, static_cast<int>(k) == activeIndex});
    }
    return out;
}

void StripZero(std::string& text) {
    // Without a point the zeros are part of the number, and "100" would shrink to "1". With one,
    // "150.0" becomes "150" and "12.5" stays.
    if (text.find('.') == std::string::npos) return;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
}

int CascadeOffset(int children, int clientHeight, int step) noexcept {
    if (step <= 0 || children < 0) return 0;
    // Offsets may use about a third of the height before they start over. Height 600 and step 20
    // give 600 / 60 + 1 = 11 places, so child 10 sits at 200 and child 11 at 0 again.
    const int places = std::max(clientHeight, 0) / (3 * step) + 1;
    return step * (children % places);
}

std::vector<Rect> CascadeRects(int windows, int width, int height, int step) {
    std::vector<Rect> out;
    if (windows <= 0) return out;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Must count places as CascadeOffset does, or sizes and offsets no longer fit together.
    // Without a positive step there is one place and all windows lie on top of each other.
    const int places = step > 0 ? height / (3 * step) + 1 : 1;
    out.reserve(std::size_t(windows));
    for (int i = 0; i < windows; ++i) {
        const int round = i / places;
        // The children of this round: a full round, or the last one's rest.
        const int inRound = std::min(places, windows - round * places);
        // Windows shrink by the largest offset of their round, so the last one ends at the edge:
        // three windows, step 20 and height 600 give height 560 at offsets 0, 20 and 40. The lower
        // bound of 1 below keeps a rectangle from becoming empty.
        const int shrink = step > 0 ? step * (inRound - 1) : 0;
        const int offset = CascadeOffset(i, height, step);
        out.push_back({offset, offset, offset + std::max(width - shrink, 1), offset + std::max(height - shrink, 1)});
    }
    return out;
}

std::vector<Rect> TileRects(int windows, int width, int height, bool sideBySide) {
    std::vector<Rect> out;
    if (windows <= 0) return out;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Finds the largest square that fits, then the columns. Seven windows give 2 rows and 3
    // columns; swapped, 3 rows and 2 columns.
    int rows = 1;
    while ((rows + 1) * (rows + 1) <= windows) ++rows;
    int columns = windows / rows;
    if (!sideBySide) std::swap(rows, columns);
    out.reserve(std::size_t(windows));
    const int columnWidth = width / columns;
    for (int c = 0, placed = 0; c < columns; ++c) {
        // The last column takes what is left over, so seven windows side by side fill columns of
        // 2, 2 and 3, each dividing the full height by its own count. Pixels lost by the divisions
        // stay free at the right and bottom.
        const int inColumn = c + 1 == columns ? windows - placed : rows;
        const int rowHeight = height / inColumn;
        for (int r = 0; r < inColumn; ++r, ++placed)
            out.push_back({c * columnWidth, r * rowHeight, (c + 1) * columnWidth, (r + 1) * rowHeight});
    }
    return out;
}

namespace {

// Cuts a UTF-8 text after at most `units` UTF-16 units, between characters.
void CutToUtf16Units(std::string& s, std::size_t units) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The first byte of a UTF-8 character tells its length; a character of four bytes needs
        // two UTF-16 units.
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::size_t u = len == 4 ? 2 : 1;
        if (count + u > units) break;
        count += u;
        i += len;
    }
    // If the last character is incomplete, i can pass the end, and resize would then lengthen the
    // text.
    if (i < s.size()) s.resize(i);
}

}  // namespace

// Joins title, window number, image kind, zoom and mask. Title "a.fts", window 2, colour and scale
// 1.5 give "a.fts:2 カラー (150%)". The length limit comes last, so the mask part is lost before the
// title.
std::string BuildChildCaption(const ChildCaptionInfo& info) {
    std::string caption = info.title;
    if (info.windowNumber > 0) caption += text::format_c(":%d", info.windowNumber);
    caption += ' ';
    switch (info.kind) {
        case ImageKind::Bayer: caption += "モノクロ(ベイヤー配列)"; break;
        case ImageKind::Honeycomb: caption += "モノクロ(ハニカム配列)"; break;
        case ImageKind::Color: caption += "カラー"; break;
        case ImageKind::Gray: caption += "モノクロ"; break;
    }
    caption += ' ';
    std::string zoom = text::format_c("%.1f", info.zoomScale * 100.0);
    StripZero(zoom);
    caption += "(" + zoom + "%)";
    if (info.hasWindowMask || info.hasFileMask) {
        caption += " [マスク";
        if (!info.maskInUse && info.maskReversed)
            caption += "(反転,オフ)";
        else if (!info.maskInUse)
            caption += "(オフ)";
        else if (info.maskReversed)
            caption += "(反転)";
        caption += ':';
        caption += CZylImageIO::GetFileName(info.maskPath);
        // The star marks a mask that exists only as a file mask, without a window mask.
        if (!info.hasWindowMask) caption += '*';
        caption += ']';
    }
    CutToUtf16Units(caption, kMaxCaptionUnits);
    return caption;
}

// Returns the text if it is narrower than space, else the longest start that fits with "..."
// added, growing by one character at a time.
std::string FitCaption(const std::string& text, int space, const std::function<int(const std::string&)>& measure) {
    if (measure(text) < space) return text;
    // Character boundaries of the UTF-8 text.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ends.push_back(std::min(i, text.size()));
    }
    std::size_t taken = 0;
    while (taken < ends.size() && measure(text.substr(0, ends[taken]) + "...") < space) ++taken;
    // Fewer than two characters before the dots are not worth showing, so the result is empty.
    if (taken < 2) return {};
    return text.substr(0, ends[taken - 1]) + "...";
}

Size ToolbarIconSize(Size displayBase, int configuredX, int configuredY) noexcept {
    int x = 16, y = 15;
    // Both values must exceed the base of 16 x 15, or neither is used.
    if (configuredX > 16 && configuredY > 15) {
        x = configuredX;
        y = configuredY;
    }
    // Multiplies before dividing to keep the precision: a base of 32 x 30 with 24 x 24 configured
    // gives 48 x 48.
    return Size{displayBase.cx * x / 16, displayBase.cy * y / 15};
}

int RestoreSidebarWidth(int stored, int parentWidth, int defaultWidth) noexcept {
    // At least 4 must remain on either side: a parent of 300 accepts 4 to 296, and one below 8
    // accepts nothing.
    return stored >= 4 && stored <= parentWidth - 4 ? stored : defaultWidth;
}

// 0 also stands for "not found" and is returned for an empty list, so check the list before using
// it as an index.
int RestoreSidebarFolder(const std::vector<std::string>& folders, const std::string& stored) noexcept {
    if (stored.empty()) return 0;
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i] == stored) return static_cast<int>(i);
    return 0;
}

unsigned ChooseHelpTopic(unsigned topic, bool workflowFrameActive, int shownPanel) noexcept {
    if (workflowFrameActive) return kHelpWorkflowTopic;
    // Only the default topic is refined by the shown panel; a specific topic passes unchanged.
    if (topic == kHelpDefaultTopic) {
        if (shownPanel == 1) return kHelpPanel1Topic;
        if (shownPanel == 2) return kHelpPanel2Topic;
    }
    return topic;
}

// The counter belongs to the caller and is passed on by reference, while isUnique decides whether
// a title such as "New3.fts" is free.
std::string NewDocumentTitle(int& counter, const std::function<bool(const std::string&)>& isUnique) {
    return platform::NumberedFreeTitle(
        counter, [](int n) { return text::format_c("New%d.fts", n); }, isUnique);
}

const ColourTable& ColorPaletteTable() {
    static const ColourTable table = [] {
        static constexpr std::uint8_t kBlue[4] = {0, 64, 128, 255};
        static constexpr std::uint8_t kLevels[8] = {0, 32, 64, 96, 128, 160, 192, 255};
        ColourTable t{};
        // Red takes the low three bits of the index, green the next three and blue the top two,
        // which is why blue has only four levels. r = 7, g = 0, b = 3 gives index 199 with the
        // colour 255, 0, 255.
        for (int b = 0; b < 4; ++b)
            for (int g = 0; g < 8; ++g)
                for (int r = 0; r < 8; ++r) t[(b * 8 + g) * 8 + r] = MakeColour(kLevels[r], kLevels[g], kBlue[b]);
        return t;
    }();
    return table;
}

const ColourTable& GrayPaletteTable() {
    static const ColourTable table = [] {
        ColourTable t{};
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            t[i] = MakeColour(v, v, v);
        }
        return t;
    }();
    return table;
}

fs::path ProgramFolder() {
    std::error_code ec;
    // The link names the running program, so the result doesn't depend on the directory it was
    // started from; that directory is only the fallback.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

fs::path MakeUserDataFolder(const fs::path& programFolder) {
    fs::path data;
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        data = x;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        data = fs::path(home) / ".local" / "share";
    }
    std::error_code ec;
    // Joining with "" adds a trailing separator; each return path does so, and callers get the
    // same form whichever folder is chosen.
    if (data.empty()) return programFolder / "";
    // The two levels of the maker and the product; failing either gives up.
    const fs::path maker = data / "Orlenwick";
    fs::create_directories(maker, ec);
    if (ec || !fs::is_directory(maker, ec)) return programFolder / "";
    const fs::path product = maker / "lumivex10";
    fs::create_directory(product, ec);
    // An existing folder is no error for create_directory, while a file of that name is caught by
    // the directory test.
    if (ec || !fs::is_directory(product, ec)) return programFolder / "";
    // The subfolders are made when missing; their failures are ignored.
    fs::create_directory(product / "WorkFlow", ec);
    fs::create_directory(product / "AutoStretchFilterLibrary", ec);
    fs::create_directories(product / "Python", ec);
    return product / "";
}

}  // namespace lumivex
