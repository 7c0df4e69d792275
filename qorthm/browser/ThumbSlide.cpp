/*
 * Computes the layout and texts of the slides in a thumbnail view; nothing is drawn here. CalcSize
 * scales a set of base rectangles by zoom level, and PlaceThumbnail and PlaceMessage then centre
 * content inside a frame. The text functions turn an entry's state and columns into status
 * messages, slide lines and tips, with ColumnAt mapping a display position to the shared column
 * table.
 */
#include "qorthm/ThumbSlide.h"

#include "qorthm/PhotoInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumivex::thumb {

namespace {

// Each edge is truncated toward zero by itself: 101 at 1.2 gives 121. Scaling starts from the base
// rectangle, so rounding does not build up from level to level.
SlideRect Scaled(const SlideRect& r, double a) {
    auto s = [a](int v) { return static_cast<int>(v * a); };
    return {s(r.left), s(r.top), s(r.right), s(r.bottom)};
}

// Returns null for a position past the column count or an order value outside the table, so
// callers test the pointer before using it.
const tagPhotoInfoColumn* ColumnAt(const CPhotoInfo& info, int i) {
    if (i < 0 || i >= info.m_nColumnCount || i >= kPhotoInfoColumnCount) return nullptr;
    const int index = info.m_aColumnOrder[static_cast<std::size_t>(i)];
    if (index < 0 || index >= kPhotoInfoColumnCount) return nullptr;
    return &PhotoInfoColumns()[static_cast<std::size_t>(index)];
}

bool InList(const CPhotoInfo& info, int entry) { return entry >= 0 && entry < static_cast<int>(info.m_aData.size()); }

}  // namespace

// Sets a minimum area two cells wide, but only when the room is narrower than that; otherwise the
// default WorkArea is returned. With cells of 100 by 120, spacing 10 and room 150, the width is
// 210, and 5 items need 3 rows, so the height is 10 + 3 * 120 = 370.
WorkArea ThumbWorkArea(int room, int cellWidth, int cellHeight, int spacing, int count) {
    WorkArea area;
    const long two = 2L * std::max(0, cellWidth) + std::max(0, spacing);
    if (count <= 0 || cellWidth <= 0 || room >= two) return area;
    area.floor = true;
    area.width = static_cast<int>(two);
    const long rows = (static_cast<long>(count) + 1) / 2;
    // The cap of 2^30 is applied while the value is still long, so the cast to int cannot
    // overflow.
    area.height = static_cast<int>(std::min<long>(std::max(0, spacing) + rows * std::max(0, cellHeight), 1L << 30));
    return area;
}

// Each level is a factor of 1.2, and level 0 gives the base sizes. Point sizes are truncated: at
// level 1 the title's 10.8 becomes 10 and the other two's 9.6 becomes 9. largestFrame depends on
// maxLevel alone and stays the same while the level changes.
SlideGeometry CalcSize(int level, int maxLevel) {
    SlideGeometry g;
    g.level = level;
    const double a = std::pow(1.2, level);
    const double b = std::pow(1.2, maxLevel);
    g.scale = a;
    g.item = Scaled(kBaseItem, a);
    g.title = Scaled(kBaseTitle, a);
    g.frame = Scaled(kBaseFrame, a);
    g.largestFrame = Scaled(kBaseFrame, b);
    g.sizeText = Scaled(kBaseSizeText, a);
    g.info = Scaled(kBaseInfo, a);
    g.titlePoints = static_cast<int>(9 * a);
    g.sizePoints = static_cast<int>(8 * a);
    g.infoPoints = static_cast<int>(8 * a);
    return g;
}

// Fits the image into the frame less 2 pixels each way, keeping its proportions and enlarging
// small images too. A 200 by 100 image in a 102 by 102 frame at 0,0 has ratios 0.5 and 1.0; the
// smaller gives 100 by 50, placed at left 2, top 27.
ThumbPlacement PlaceThumbnail(const SlideRect& frame, int thumbWidth, int thumbHeight) {
    ThumbPlacement p;
    if (thumbWidth <= 0 || thumbHeight <= 0) return p;
    const double sx = static_cast<double>(frame.Width() - 2) / thumbWidth;
    const double sy = static_cast<double>(frame.Height() - 2) / thumbHeight;
    p.scale = std::min(sx, sy);
    const int w = static_cast<int>(thumbWidth * p.scale);
    const int h = static_cast<int>(thumbHeight * p.scale);
    p.rect.left = frame.left + (frame.Width() - w) / 2 + 1;
    p.rect.top = frame.top + (frame.Height() - h) / 2 + 1;
    p.rect.right = p.rect.left + w;
    p.rect.bottom = p.rect.top + h;
    p.halftone = p.scale < 1.0;
    return p;
}

// Text larger than the frame starts at the frame's edge instead of at a negative offset, so its
// beginning stays inside.
void PlaceMessage(const SlideRect& frame, int textWidth, int textHeight, int* left, int* top) {
    *left = frame.left + std::max(0, (frame.Width() - textWidth) / 2);
    *top = frame.top + std::max(0, (frame.Height() - textHeight) / 2);
}

std::string PixelSizeText(int width, int height, bool infoRead) {
    if (!infoRead || width == 0 || height == 0 || width > 9999 || height > 9999) return "----x----";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d x %d", width, height);
    return buf;
}

// Kilobytes are rounded down, except that 1 to 1023 bytes give "1": 2047 also gives "1" and 2048
// gives "2". Zero gives dashes.
std::string FileSizeText(std::uint64_t bytes) {
    if (bytes == 0) return "---";
    if (bytes < 1024) return "1";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(bytes / 1024));
    return FormatThousands(buf);
}

std::string SizeText(int width, int height, bool infoRead, std::uint64_t bytes) {
    return PixelSizeText(width, height, infoRead) + "\n" + FileSizeText(bytes) + "KB";
}

int StatusMessageId(std::uint8_t state) {
    // kUnreadable is tested first, so kThumbnailFailed without it still yields the fetching
    // message.
    if (!(state & PhotoInfoState::kUnreadable)) return kMsgFetching;
    return (state & PhotoInfoState::kThumbnailFailed) ? kMsgNoThumbnail : kMsgUnreadable;
}

const char* StatusMessageText(int id) {
    switch (id) {
        case kMsgUnreadable: return "正常に\n読み込めない\nファイルです";
        case kMsgNoThumbnail: return "サムネイル画像\nを読み込め\nませんでした";
        default: return "サムネイル画像\nと情報を\n取得中...";
    }
}

std::uint32_t InvertRgb(std::uint32_t rgb) { return ~rgb & 0xFFFFFFu; }

std::vector<std::string> InfoLines(const CPhotoInfo& info, int entry, int english) {
    std::vector<std::string> lines;
    if (!InList(info, entry)) return lines;
    // Until kInfoRead is set the result is empty, the same as for an entry outside the list.
    if (!(info.m_aData[static_cast<std::size_t>(entry)].nState & PhotoInfoState::kInfoRead)) return lines;
    std::string text;
    for (int i = std::max(0, info.m_nFirstSelectableColumn); i < info.m_nColumnCount; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(info, i);
        if (!c || c->nShow != 1 || c->nNoSlide != 0) continue;
        text += info.GetInfoText(entry, c->nId, c->nSlideLabel, 1, english, 0);
    }
    std::size_t start = 0;
    // Splits at either CR or LF and drops empty pieces, so "a\r\n\nb" gives two lines. The last
    // piece sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Counts whole lines only: top 10, bottom 50 and height 15 end lines at 25, 40 and 55, so two fit.
int FittingLines(const SlideRect& info, int lineHeight, int lines) {
    int fit = 0;
    for (int i = 0; i < lines; ++i) {
        if (info.top + (i + 1) * lineHeight > info.bottom) break;
        ++fit;
    }
    return fit;
}

// Unlike InfoLines, this starts at position 0, does not wait for kInfoRead and includes columns
// marked nNoSlide.
std::string TipText(const CPhotoInfo& info, int entry, int english) {
    std::string text;
    if (!InList(info, entry)) return text;
    for (int i = 0; i < info.m_nColumnCount; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(info, i);
        if (!c || c->nShow != 1) continue;
        if (i != 0) text += "\n";
        text += info.GetInfoText(entry, c->nId, 1, 0, english, 0);
    }
    return text;
}

}  // namespace lumivex::thumb
