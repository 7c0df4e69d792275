// The order in which the processing panel works through an image: the
// image is cut into blocks (square blocks, bands of full width or the whole
// image) and each call hands out the next block still to do, preferring the
// block under the mouse pointer, then the visible blocks, then the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qorpnl_core/Export.h"

namespace lumivex::pnl {

struct BlockRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct PointD {
    double x = 0.0, y = 0.0;
};

class QORPNL_CORE_EXPORT CPreviewArea {
public:
    enum ePREVIEWTYPE { Block = 0, Line = 1, All = 2 };

    // Neighbour flags of a handed-out block (set when that neighbour is done).
    static constexpr std::uint32_t kAboveDone = 0x1000000;
    static constexpr std::uint32_t kLeftDone = 0x10000;
    static constexpr std::uint32_t kRightDone = 0x100;
    static constexpr std::uint32_t kBelowDone = 0x1;

    CPreviewArea() = default;
    virtual ~CPreviewArea() = default;

    void InitParam();
    // The stored text of "PreviewType": trimmed and compared without case,
    // "Block" and "All" as named, any other text Line; no value is Block.
    static ePREVIEWTYPE PreviewTypeFromText(const std::optional<std::string>& text);
    // Resets the grid and reads "PreviewType" from the settings section.
    void ReadRegistryPreviewType(const std::string& section);
    void SetPreviewType(ePREVIEWTYPE type) noexcept { type_ = type; }
    ePREVIEWTYPE GetPreviewType() const noexcept { return type_; }
    static std::string GetPreviewTypeString(int type);
    std::string GetPreviewTypeString() const { return GetPreviewTypeString(type_); }

    bool CalcPreviewArea(int width, int height);
    // The next block to do; false when the arguments do not describe a
    // visible range or every block is done. The block is not marked: the
    // caller sets *status to 1 once it has processed it.
    bool GetPreviewRect(PointD visibleTopLeft, PointD visibleBottomRight, BlockRect* block, std::uint8_t** status,
                        const PointD* preferred, std::uint32_t* neighbours, int* percent);
    void ResetPreviewStatus();

    bool IsValid() const noexcept { return valid_; }
    int GetBlockWidth() const noexcept { return blockWidth_; }
    int GetBlockHeight() const noexcept { return blockHeight_; }
    int GetCols() const noexcept { return cols_; }
    int GetRows() const noexcept { return rows_; }

private:
    bool Done(int col, int row) const;

    ePREVIEWTYPE type_ = Line;
    int width_ = 0, height_ = 0;
    int blockWidth_ = 0, blockHeight_ = 0;
    int cols_ = 0, rows_ = 0;
    std::vector<std::uint8_t> status_;
    bool valid_ = false;
};

}  // namespace lumivex::pnl
