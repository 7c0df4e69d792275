/*
 * Splits an image into blocks and hands out the next one still to be processed, with one status
 * byte per block. Reading the type from the registry discards the grid, so CalcPreviewArea has to
 * run afterwards and before GetPreviewRect. GetPreviewRect returns a pointer to the chosen block's
 * byte, and nothing here marks a block as done: the caller does so through that pointer.
 * ResetPreviewStatus clears the marks but keeps the grid.
 */
#include "qorpnl/PreviewArea.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "qorreg/Registry.h"

namespace lumivex::pnl {

namespace {

// Rounds up for positive arguments, so 1001 by 500 gives 3, without the overflow that a + b - 1
// could cause.
int CeilDiv(int a, int b) { return a / b + (a % b ? 1 : 0); }

std::string TrimLower(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string out = text.substr(b, e - b);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

void CPreviewArea::InitParam() {
    width_ = height_ = blockWidth_ = blockHeight_ = cols_ = rows_ = 0;
    status_.clear();
    status_.shrink_to_fit();
    valid_ = false;
}

// A missing value means Block, but any unknown text, even an empty one, means Line. Case and outer
// blanks don't matter.
CPreviewArea::ePREVIEWTYPE CPreviewArea::PreviewTypeFromText(const std::optional<std::string>& text) {
    if (!text) return Block;
    const std::string t = TrimLower(*text);
    if (t == "block") return Block;
    if (t == "all") return All;
    return Line;
}

void CPreviewArea::ReadRegistryPreviewType(const std::string& section) {
    InitParam();
    // A sentinel no trimmed name can equal tells a missing value from an
    // empty one.
    static const std::string kMissing("\x01missing");
    std::string value;
    (void)CRegistry::Read(section, "PreviewType", kMissing, value);
    type_ = PreviewTypeFromText(value == kMissing ? std::nullopt : std::optional<std::string>(value));
}

std::string CPreviewArea::GetPreviewTypeString(int type) {
    switch (type) {
        case Block: return "Block";
        case Line: return "Line";
        case All: return "All";
        default: return {};
    }
}

bool CPreviewArea::CalcPreviewArea(int width, int height) {
    InitParam();
    if (width <= 0 || height <= 0) return false;
    width_ = width;
    height_ = height;
    switch (type_) {
        case Block:
            cols_ = CeilDiv(width, 500);
            rows_ = CeilDiv(height, 500);
            // Spreads the size evenly instead of leaving a narrow rest: a width of 1100 gives 3
            // columns of 367, the last one 366 wide, not two of 500 and one of 100.
            blockWidth_ = CeilDiv(width, cols_);
            blockHeight_ = CeilDiv(height, rows_);
            cols_ = CeilDiv(width, blockWidth_);
            rows_ = CeilDiv(height, blockHeight_);
            break;
        case All:
            cols_ = rows_ = 1;
            blockWidth_ = width;
            blockHeight_ = height;
            break;
        default:
            blockWidth_ = width;
            cols_ = 1;
            // Bands across the full width, at most 48 high: a height of 100 gives 3 rows of 34, 34
            // and 32.
            rows_ = CeilDiv(height, 48);
            blockHeight_ = CeilDiv(height, rows_);
            rows_ = CeilDiv(height, blockHeight_);
            break;
    }
    if (cols_ <= 0 || rows_ <= 0) {
        InitParam();
        return false;
    }
    try {
        status_.assign(std::size_t(cols_) * std::size_t(rows_), 0);
    } catch (const std::bad_alloc&) {
        InitParam();
        return false;
    }
    valid_ = true;
    return true;
}

// Cells outside the grid count as not done, so GetPreviewRect can ask about neighbours of edge
// blocks without checks of its own.
bool CPreviewArea::Done(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return false;
    return status_[std::size_t(row) * cols_ + col] != 0;
}

// Tries the preferred block if it lies in the visible range, then that range row by row, then the
// whole grid. False with valid arguments means no block is open, and percent is still written
// then. The status pointer is valid only until the grid is rebuilt or cleared.
bool CPreviewArea::GetPreviewRect(PointD tl, PointD br, BlockRect* block, std::uint8_t** status,
                                  const PointD* preferred, std::uint32_t* neighbours, int* percent) {
    if (!valid_ || width_ <= 0 || height_ <= 0 || cols_ <= 0 || rows_ <= 0 || blockWidth_ <= 0 || blockHeight_ <= 0)
        return false;
    if (!(tl.x < br.x && tl.y < br.y) || !block || !status) return false;

    // Pixel positions become block indexes limited to the grid: with blocks 367 wide, 400 to 800
    // covers columns 1 and 2.
    const int c0 = std::max(0, int(tl.x) / blockWidth_);
    const int c1 = std::min(int(br.x) / blockWidth_, cols_ - 1);
    const int r0 = std::max(0, int(tl.y) / blockHeight_);
    const int r1 = std::min(int(br.y) / blockHeight_, rows_ - 1);

    if (percent) {
        // Only bytes equal to 1 count as done here, whereas any nonzero byte closes a block to the
        // search, so finished blocks must be marked with 1. The result is truncated: 199 of 200
        // gives 99.
        const auto done = std::count(status_.begin(), status_.end(), std::uint8_t(1));
        *percent = int(double(done) / double(status_.size()) * 100.0);
    }

    auto open = [&](int c, int r) { return status_[std::size_t(r) * cols_ + c] == 0; };
    int col = -1, row = -1;
    if (preferred) {
        const int pc = int(preferred->x) / blockWidth_, pr = int(preferred->y) / blockHeight_;
        if (pc >= c0 && pc <= c1 && pr >= r0 && pr <= r1 && open(pc, pr)) col = pc, row = pr;
    }
    // The break leaves only the inner loop; the test of col ends the outer one and also skips the
    // search of the whole grid.
    for (int r = r0; col < 0 && r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (open(c, r)) {
                col = c, row = r;
                break;
            }
    for (int r = 0; col < 0 && r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            if (open(c, r)) {
                col = c, row = r;
                break;
            }
    if (col < 0) return false;

    block->left = col * blockWidth_;
    block->top = row * blockHeight_;
    // The last column and row are cut at the image edge: in the 1100 wide example the third block
    // ends at 1100, not 1101.
    block->right = std::min((col + 1) * blockWidth_, width_);
    block->bottom = std::min((row + 1) * blockHeight_, height_);
    *status = &status_[std::size_t(row) * cols_ + col];
    if (neighbours) {
        std::uint32_t flags = 0;
        if (Done(col, row - 1)) flags += kAboveDone;
        if (Done(col - 1, row)) flags += kLeftDone;
        if (Done(col + 1, row)) flags += kRightDone;
        if (Done(col, row + 1)) flags += kBelowDone;
        *neighbours = flags;
    }
    return true;
}

void CPreviewArea::ResetPreviewStatus() {
    // Filled in place without reallocating, so status pointers already handed out stay valid.
    if (valid_) std::fill(status_.begin(), status_.end(), std::uint8_t(0));
}

}  // namespace lumivex::pnl
