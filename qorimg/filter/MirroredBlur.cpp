/*
 * Blurs one plane row by row while keeping a rolling set of source lines. The constructor works
 * out once which source columns the output columns read. Row then folds the source rows it needs,
 * drops kept lines that have left the window and has Line make the absent ones before both are
 * summed. The work buffers are members overwritten by the next call, so one object cannot serve
 * two threads at once.
 */
#include "MirroredBlur.h"

#include "RowMath.h"

#include "qorimg/ZylImage.h"

#include <algorithm>
#include <optional>

namespace lumivex::img::filter {

int MirrorIndex(long long c, int n) noexcept {
    // With n = 1 the period would be 0 and the remainder below a division by zero.
    if (n <= 1) return 0;
    const long long period = 2LL * (n - 1);
    long long m = c % period;
    // The remainder takes the sign of c. With n = 5 the period is 8: c = -1 becomes 7 and folds to
    // 8 - 7 = 1, and c = 5 folds to 3.
    if (m < 0) m += period;
    return int(m >= n ? period - m : m);
}

MirroredBlur::MirroredBlur(const CZylImage& source, int plane, const levels::Rect& window, std::vector<float> taps,
                           Order order)
    : rows_(source, plane),
      taps_(std::move(taps)),
      order_(order),
      height_(source.GetHeight()),
      width_(std::max(window.Width(), 0)) {
    const int reach = int(taps_.size()) / 2;
    columns_.resize(std::size_t(width_ + 2 * reach));
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i] = MirrorIndex((long long)window.left - reach + (long long)i, source.GetWidth());
    needed_.resize(taps_.size());
    wanted_.assign(std::size_t(std::max(height_, 1)), 0);
    window_.resize(taps_.size());
    padded_.resize(columns_.size());
    down_.resize(columns_.size());
    out_.resize(std::size_t(width_));
}

const std::vector<float>& MirroredBlur::Line(int m) {
    // Map nodes do not move, so the pointers Row gathers in window_ stay valid while later calls
    // insert further lines.
    std::vector<float>& line = lines_[m];
    if (!line.empty() || width_ == 0) return line;
    std::optional<levels::HeldRow> held;
    const float* row = rows_.Row(0, m, held);
    for (std::size_t i = 0; i < columns_.size(); ++i) padded_[i] = row[columns_[i]];
    if (order_ == Order::ColumnsFirst) {
        line = padded_;
    } else {
        line.assign(std::size_t(width_), 0.0f);
        RowAddTaps(line.data(), padded_.data(), taps_.data(), int(taps_.size()), width_);
    }
    return line;
}

const float* MirroredBlur::Row(int y) {
    const int side = int(taps_.size()), reach = side / 2;
    for (int k = 0; k < side; ++k) {
        needed_[std::size_t(k)] = MirrorIndex((long long)y - reach + k, height_);
        wanted_[std::size_t(needed_[std::size_t(k)])] = 1;
    }
    // Lines no longer in the window go; the marks are cleared again.
    for (auto it = lines_.begin(); it != lines_.end();)
        it = wanted_[std::size_t(it->first)] ? std::next(it) : lines_.erase(it);
    for (const int m : needed_) wanted_[std::size_t(m)] = 0;
    for (int k = 0; k < side; ++k) window_[std::size_t(k)] = Line(needed_[std::size_t(k)]).data();
    if (order_ == Order::RowsFirst) {
        RowWeightedSum(out_.data(), window_.data(), taps_.data(), side, width_);
    } else {
        // Down the folded columns first, then along the row.
        RowWeightedSum(down_.data(), window_.data(), taps_.data(), side, int(down_.size()));
        // RowAddTaps adds to what out_ holds, so the previous row has to be cleared first.
        std::fill(out_.begin(), out_.end(), 0.0f);
        RowAddTaps(out_.data(), down_.data(), taps_.data(), side, width_);
    }
    return out_.data();
}

}  // namespace lumivex::img::filter
