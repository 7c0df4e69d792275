// A separable blur of one plane computed on the processor as the filter
// kernels compute it, for the planes those kernels do not take (planes kept
// in blocks, small windows, a kernel that failed): the source mirrored on
// all four sides by the kernels' rule, each output row the vertical sum of
// the horizontal sums of the rows around it (or, in the order of the band
// kernel, the horizontal sum of the vertical sums), every sum from +0 with
// the products rounded and added in tap order. A step thus gives the same
// pixels whichever path ran, in the program and in a script, at the edges
// as inside.
#pragma once

#include "../levels/LevelFrame.h"

#include <map>
#include <vector>

class CZylImage;

namespace lumivex::img::filter {

// Coordinate c folded into 0 .. n - 1 by the kernels' mirror rule: the edge
// pixel is not repeated (-1 reads 1, n reads n - 2) and a reach beyond the
// plane folds again; a plane one pixel wide reads that pixel.
int MirrorIndex(long long c, int n) noexcept;

class MirroredBlur {
public:
    // Which pass comes first: along the rows (the separable blurs) or down
    // the columns (the six-band unsharp mask).
    enum class Order { RowsFirst, ColumnsFirst };

    // The blur of plane `plane` of `source` over the columns of `window`
    // with the 2 R + 1 `taps` (already normalised).
    MirroredBlur(const CZylImage& source, int plane, const levels::Rect& window, std::vector<float> taps,
                 Order order = Order::RowsFirst);

    // Row y of the blur over the window's columns; valid until the next
    // call. Rows are asked for in increasing order (any order works, the
    // horizontal sums kept are those of the last row's window).
    const float* Row(int y);

private:
    // The kept line of folded source row m: its horizontal sums (rows
    // first) or its pixels at the folded columns (columns first).
    const std::vector<float>& Line(int m);

    levels::PlaneRows rows_;
    std::vector<float> taps_;
    Order order_;
    int height_ = 0, width_ = 0;
    std::vector<int> columns_;
    std::map<int, std::vector<float>> lines_;  // by folded source row
    std::vector<int> needed_;
    std::vector<unsigned char> wanted_;  // one mark per source row
    std::vector<const float*> window_;
    std::vector<float> padded_, down_, out_;
};

}  // namespace lumivex::img::filter
