// Centres by name, the raw-to-display colour rule and the mosaic canvas.
#include "qorspi/CompositeGeometry.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lumivex::spi {

// Checks named centres in full before they reach an image, converts raw values to display values,
// and works out the mosaic canvas. A plan is all or nothing: with no slot named it comes back
// without points, with some but not all it holds MissingParameter, and a list that is not two
// numbers gives InvalidParameters. The source images change only in store(), so a caller can
// finish its other checks between the two. The canvas code rounds edges with round_edge_away and
// joins the two image rectangles with united.
CentrePlan CentrePlan::read(const ImageParameters& params, std::span<const CentreSlot> slots) {
    CentrePlan plan;
    const bool any =
        std::any_of(slots.begin(), slots.end(), [&](const CentreSlot& s) { return params.contains(s.name); });
    if (!any) return plan;
    for (const CentreSlot& slot : slots) {
        if (!params.contains(slot.name)) {
            plan.result_ = ImageProcExecResult::MissingParameter;
            // Slots before this one may already have added points; clearing them means store() on
            // a refused plan writes nothing.
            plan.points_.clear();
            return plan;
        }
        const auto xy = params.get(slot.name).get_float64_array();
        if (xy.size() != 2) {
            plan.result_ = ImageProcExecResult::InvalidParameters;
            plan.points_.clear();
            return plan;
        }
        plan.points_.push_back({slot.image, xy[0], xy[1]});
    }
    return plan;
}

void CentrePlan::store() const {
    for (const Planned& p : points_)
        if (p.image) p.image->SetStdCtr(p.x, p.y);
}

bool colours_are_display(const ImageProcExecuteContext* context) {
    return context && context->serialized_version() == "10.0";
}

std::optional<double> raw_to_display(const CZylImage& image, int plane, double value) {
    // A flat plane would divide by zero, so it has no display value. With minimum 100 and range
    // 200, a raw 150 becomes 63.75. The result is not limited to 0..255.
    const double range = image.GetLevelRange(plane);
    if (range == 0.0 || !std::isfinite(range)) return std::nullopt;
    return (value - image.GetLevelMin(plane)) / range * 255.0;
}

Rect united(const Rect& a, const Rect& b) {
    // An empty rectangle is left out altogether; otherwise its corner would still stretch the
    // union.
    const auto empty = [](const Rect& r) { return r.right <= r.left || r.bottom <= r.top; };
    if (empty(a)) return empty(b) ? Rect{} : b;
    if (empty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

std::optional<int> round_edge_away(double v) {
    const double r = v >= 0.0 ? std::ceil(v) : std::floor(v);
    // Written as a negated test so that NaN, which fails both comparisons, is refused before the
    // cast. 2.1 gives 3 and -2.1 gives -3.
    if (!(r >= double(INT_MIN) && r <= double(INT_MAX))) return std::nullopt;
    return int(r);
}

std::optional<MosaicCanvas> mosaic_canvas(int w1, int h1, int w2, int h2, double cx, double cy, double shift_x,
                                          double shift_y, double rotate) {
    double left, top, right, bottom;
    if (rotate == 0.0) {
        left = shift_x;
        top = shift_y;
        right = w2 + shift_x;
        bottom = h2 + shift_y;
    } else {
        // Y is measured upwards from the centre below, so the negated angle makes a positive
        // rotation turn clockwise on screen.
        const double theta = -rotate * 3.14159265358979323846 / 180.0;
        const double c = std::cos(theta), s = std::sin(theta);
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool first = true;
        // A turned rectangle has its extremes at its corners, so four points are enough for the
        // bounding box.
        for (const int x : {0, w2})
            for (const int y : {0, h2}) {
                const double X = x - cx, Y = cy - y;
                const double tx = c * X - s * Y, ty = s * X + c * Y;
                if (first) {
                    minX = maxX = tx;
                    minY = maxY = ty;
                    first = false;
                } else {
                    minX = std::min(minX, tx), maxX = std::max(maxX, tx);
                    minY = std::min(minY, ty), maxY = std::max(maxY, ty);
                }
            }
        left = minX + cx + shift_x;
        right = maxX + cx + shift_x;
        // Back to y pointing down: the highest point, maxY, becomes the top edge.
        top = cy - maxY + shift_y;
        bottom = cy - minY + shift_y;
    }
    const auto l = round_edge_away(left), t = round_edge_away(top), r = round_edge_away(right),
               b = round_edge_away(bottom);
    if (!l || !t || !r || !b) return std::nullopt;
    MosaicCanvas m;
    m.second = {*l, *t, *r, *b};
    m.canvas = united({0, 0, w1, h1}, m.second);
    // Subtracted in 64 bits, since the width of two in-range edges can exceed int.
    if (std::int64_t(m.canvas.right) - m.canvas.left > INT_MAX ||
        std::int64_t(m.canvas.bottom) - m.canvas.top > INT_MAX)
        return std::nullopt;
    // Where the first image's origin falls in the canvas. With a 100x100 first image and an
    // unturned 50x50 second one shifted by -10.5 and 80, the second spans -11..40 by 80..130, the
    // canvas is {-11, 0, 100, 130} and the base is (11, 0).
    m.base_x = -std::min(m.canvas.left, 0);
    m.base_y = -std::min(m.canvas.top, 0);
    return m;
}

}  // namespace lumivex::spi
