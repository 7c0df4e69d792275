// The picture of one file in the thumbnail list, as numbers and texts: the
// slide's rectangles and font sizes at a size level, where the thumbnail is
// drawn and how it is resampled, the pixel and file size text, the message
// shown while no thumbnail exists, and the information lines with how many
// of them fit. The Qt face paints what this says; nothing here draws.
#pragma once

#include "qorthm/Export.h"

#include <cstdint>
#include <string>
#include <vector>

class CPhotoInfo;

namespace lumivex::thumb {

struct SlideRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    bool operator==(const SlideRect&) const = default;
};

inline constexpr int kMinLevel = -2;
inline constexpr int kMaxLevel = 2;
// The base rectangles of level 0.
inline constexpr SlideRect kBaseItem{0, 0, 192, 118};
inline constexpr SlideRect kBaseTitle{19, 6, 185, 17};
inline constexpr SlideRect kBaseFrame{5, 20, 96, 85};
inline constexpr SlideRect kBaseSizeText{5, 88, 96, 112};
inline constexpr SlideRect kBaseInfo{101, 20, 187, 112};

struct SlideGeometry {
    int level = 0;
    double scale = 1.0;  // 1.2 to the level
    SlideRect item;
    SlideRect title;
    SlideRect frame;
    SlideRect largestFrame;  // the frame at the largest level
    SlideRect sizeText;
    SlideRect info;
    int titlePoints = 9;
    int sizePoints = 8;
    int infoPoints = 8;
};

// Every length scaled by 1.2^level and truncated toward zero.
QORTHM_EXPORT SlideGeometry CalcSize(int level, int maxLevel = kMaxLevel);

// The list's work area: always at least two slides wide. `room` is the
// client width less the vertical scroll bar, a cell one slide with the 10
// pixels to its neighbours, `spacing` the margin before the first cell.
// While the room holds two cells the list wraps by itself (floor false);
// otherwise it lays the slides out in two columns and needs the contents
// `width` x `height` for `count` slides, so it scrolls horizontally.
struct WorkArea {
    bool floor = false;
    int width = 0;
    int height = 0;
};
QORTHM_EXPORT WorkArea ThumbWorkArea(int room, int cellWidth, int cellHeight, int spacing, int count);

// Where a thumbnail of the given size goes inside the frame.
struct ThumbPlacement {
    SlideRect rect;
    double scale = 0.0;
    bool halftone = false;  // smooth reduction; enlargement repeats pixels
};
QORTHM_EXPORT ThumbPlacement PlaceThumbnail(const SlideRect& frame, int thumbWidth, int thumbHeight);

// Top-left of the status message of a measured size, centred in the frame.
QORTHM_EXPORT void PlaceMessage(const SlideRect& frame, int textWidth, int textHeight, int* left, int* top);

// "%d x %d" or "----x----", a line break, then the file size in KB.
QORTHM_EXPORT std::string PixelSizeText(int width, int height, bool infoRead);
QORTHM_EXPORT std::string FileSizeText(std::uint64_t bytes);
QORTHM_EXPORT std::string SizeText(int width, int height, bool infoRead, std::uint64_t bytes);

// The message drawn instead of a thumbnail for an entry's state.
inline constexpr int kMsgFetching = 6104, kMsgUnreadable = 6105, kMsgNoThumbnail = 6106;
QORTHM_EXPORT int StatusMessageId(std::uint8_t state);
QORTHM_EXPORT const char* StatusMessageText(int id);
// The message colour: the ground colour with each channel inverted.
QORTHM_EXPORT std::uint32_t InvertRgb(std::uint32_t rgb);

// The information lines of an entry: every shown, on-slide column from the
// first selectable one, split at line breaks, empty lines skipped. Empty
// when the information is not read.
QORTHM_EXPORT std::vector<std::string> InfoLines(const CPhotoInfo& info, int entry, int english);
// How many lines of the given height fit in the rectangle from its top.
QORTHM_EXPORT int FittingLines(const SlideRect& info, int lineHeight, int lines);
// The tip of an entry: every shown column as name and value, one a line.
QORTHM_EXPORT std::string TipText(const CPhotoInfo& info, int entry, int english);

}  // namespace lumivex::thumb
