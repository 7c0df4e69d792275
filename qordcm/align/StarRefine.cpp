#include "StarRefine.h"

#include "qorimg/ZylImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <unordered_map>

namespace lumivex::align {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One row of plane 0 copied out: the block store may move a row once
// another is asked for.
void ReadPlaneRow(const CZylImage& image, int y, std::vector<float>& row) {
    const float* p = image.GetImageAdr(0, y, 0, CZylImage::ModeRead, nullptr);
    if (p)
        std::memcpy(row.data(), p, row.size() * sizeof(float));
    else
        std::fill(row.begin(), row.end(), 0.0f);
}

// Row y of the plane smoothed by the binomial weights 1 2 1 on each axis
// (the image's edge rows and columns taken again beyond it). An undeveloped
// frame of a colour sensor scales every pixel by the colour of its site in
// a 2 x 2 cell that stays with the sensor: read as they are, the stars'
// peaks lean towards the brightest sites, by the same grid in every frame,
// and the fit of the shift and angle leans with them (a third of a pixel and
// a tenth of a degree on such frames). Under these weights each of the four
// sites of every cell weighs a quarter, symmetrically about the pixel, so
// the smoothed plane shows the stars without the pattern where they are; on
// a plain frame it is a slight blur. Only the columns from `from` up to
// `to` (the whole row by default) are smoothed; the others are left as read.
void ReadRow(const CZylImage& image, int y, std::vector<float>& row, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    thread_local std::vector<float> up, down;
    const int h = image.GetHeight();
    up.resize(row.size());
    down.resize(row.size());
    ReadPlaneRow(image, std::max(y - 1, 0), up);
    ReadPlaneRow(image, y, row);
    ReadPlaneRow(image, std::min(y + 1, h - 1), down);
    const std::size_t w = row.size();
    to = std::min(to, w);
    if (from >= to) return;
    const std::size_t a = from == 0 ? 0 : from - 1, b = std::min(to + 1, w);
    for (std::size_t x = a; x < b; ++x) up[x] = 0.25f * ((up[x] + down[x]) + 2.0f * row[x]);
    for (std::size_t x = from; x < to; ++x) {
        const float left = up[x == 0 ? 0 : x - 1], right = up[std::min(x + 1, w - 1)];
        row[x] = 0.25f * ((left + right) + 2.0f * up[x]);
    }
}

// The median and the spread (1.4826 x the median absolute deviation) of
// about 2^16 pixels spread over the plane.
void PlaneStatistics(const CZylImage& image, double& median, double& sigma) {
    const int w = image.GetWidth(), h = image.GetHeight();
    const double total = double(w) * double(h);
    const int step = std::max(1, int(std::sqrt(total / 65536.0)));
    std::vector<float> row(std::size_t(w), 0.0f), samples;
    samples.reserve(std::size_t(total / (double(step) * step)) + 16);
    for (int y = 0; y < h; y += step) {
        ReadRow(image, y, row);
        for (int x = (y / step) % step; x < w; x += step)
            if (std::isfinite(row[std::size_t(x)])) samples.push_back(row[std::size_t(x)]);
    }
    median = sigma = 0.0;
    if (samples.empty()) return;
    auto mid = samples.begin() + std::ptrdiff_t(samples.size() / 2);
    std::nth_element(samples.begin(), mid, samples.end());
    median = *mid;
    for (float& v : samples) v = float(std::fabs(double(v) - median));
    std::nth_element(samples.begin(), mid, samples.end());
    sigma = 1.4826 * double(*mid);
}

struct Candidate {
    int x, y;
    float value;
    bool operator>(const Candidate& o) const { return value > o.value; }
};

// The reach of a star's patch: its sky is read on the ring at this
// Chebyshev distance.
constexpr int kRing = 5;

// The offset of a Gaussian's top from the middle of three samples.
bool GaussianOffset(double left, double middle, double right, double& offset) {
    if (left <= 0.0 || middle <= 0.0 || right <= 0.0) return false;
    const double l = std::log(left), m = std::log(middle), r = std::log(right);
    const double curvature = l - 2.0 * m + r;
    // A flat top (a saturated core) has no curvature to place it by.
    if (!(curvature < -1e-6)) return false;
    offset = 0.5 * (l - r) / curvature;
    return std::fabs(offset) <= 0.5;
}

}  // namespace

std::vector<Star> FindStars(const CZylImage& gray, std::size_t limit) {
    std::vector<Star> found;
    const int w = gray.GetWidth(), h = gray.GetHeight();
    if (w < 2 * kRing + 1 || h < 2 * kRing + 1 || limit == 0) return found;
    double median = 0.0, sigma = 0.0;
    PlaneStatistics(gray, median, sigma);
    // A field without noise still needs a floor above its sky.
    const double floor = std::max(sigma, 1e-6 * std::max(1.0, std::fabs(median)));
    const float detect = float(median + 8.0 * floor);

    // The highest local maxima, a few more than wanted: some fail the
    // shape tests below.
    const std::size_t keep = limit * 4;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> best;
    std::array<std::vector<float>, 3> rows;
    for (auto& r : rows) r.assign(std::size_t(w), 0.0f);
    ReadRow(gray, kRing - 1, rows[0]);
    ReadRow(gray, kRing, rows[1]);
    for (int y = kRing; y < h - kRing; ++y) {
        ReadRow(gray, y + 1, rows[2]);
        const float* up = rows[0].data();
        const float* mid = rows[1].data();
        const float* down = rows[2].data();
        for (int x = kRing; x < w - kRing; ++x) {
            const float v = mid[x];
            if (!(v > detect)) continue;
            // One pixel of a plateau: strictly above the neighbours after it
            // in raster order, not below those before.
            if (!(v >= up[x - 1] && v >= up[x] && v >= up[x + 1] && v >= mid[x - 1] && v > mid[x + 1] &&
                  v > down[x - 1] && v > down[x] && v > down[x + 1]))
                continue;
            if (best.size() < keep) {
                best.push({x, y, v});
            } else if (v > best.top().value) {
                best.pop();
                best.push({x, y, v});
            }
        }
        std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    }
    std::vector<Candidate> candidates;
    candidates.reserve(best.size());
    while (!best.empty()) {
        candidates.push_back(best.top());
        best.pop();
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.value != b.value ? a.value > b.value : (a.y != b.y ? a.y < b.y : a.x < b.x);
    });

    constexpr int side = 2 * kRing + 1;
    std::vector<float> patch(std::size_t(side) * side), plain(std::size_t(side) * side);
    std::vector<float> line(static_cast<std::size_t>(w));
    std::vector<float> ring;
    // The sky on the patch's outer ring.
    auto skyOf = [&](const std::vector<float>& values) {
        ring.clear();
        for (int j = -kRing; j <= kRing; ++j)
            for (int i = -kRing; i <= kRing; ++i)
                if (std::max(std::abs(i), std::abs(j)) == kRing)
                    ring.push_back(values[std::size_t(j + kRing) * side + std::size_t(i + kRing)]);
        auto mid = ring.begin() + std::ptrdiff_t(ring.size() / 2);
        std::nth_element(ring.begin(), mid, ring.end());
        return double(*mid);
    };
    for (const Candidate& c : candidates) {
        if (found.size() >= limit) break;
        for (int j = -kRing; j <= kRing; ++j) {
            ReadRow(gray, c.y + j, line, std::size_t(c.x - kRing), std::size_t(c.x + kRing + 1));
            std::copy(line.begin() + (c.x - kRing), line.begin() + (c.x + kRing + 1),
                      patch.begin() + std::ptrdiff_t(j + kRing) * side);
            ReadPlaneRow(gray, c.y + j, line);
            std::copy(line.begin() + (c.x - kRing), line.begin() + (c.x + kRing + 1),
                      plain.begin() + std::ptrdiff_t(j + kRing) * side);
        }
        auto at = [&](const std::vector<float>& values, int dx, int dy) {
            return double(values[std::size_t(dy + kRing) * side + std::size_t(dx + kRing)]);
        };
        const double sky = skyOf(patch);
        const double top = at(patch, 0, 0) - sky;
        if (!(top > 8.0 * floor)) continue;
        // A star spreads over its neighbours; a hot pixel or a cosmic-ray
        // hit stands alone, in the pixels as they are (smoothed, it spreads).
        const double plainSky = skyOf(plain), plainTop = at(plain, 0, 0) - plainSky;
        if (std::min({at(plain, -1, 0), at(plain, 1, 0), at(plain, 0, -1), at(plain, 0, 1)}) - plainSky <
            0.2 * plainTop)
            continue;
        const double l = at(patch, -1, 0) - sky, r = at(patch, 1, 0) - sky, u = at(patch, 0, -1) - sky,
                     d = at(patch, 0, 1) - sky;
        double ox = 0.0, oy = 0.0;
        if (!GaussianOffset(l, top, r, ox) || !GaussianOffset(u, top, d, oy)) continue;
        found.push_back({c.x + ox, c.y + oy, top});
    }
    return found;
}

namespace {

// The image stars in cells of a grid, for the nearest star to a place.
class StarGrid {
public:
    explicit StarGrid(const std::vector<Star>& stars) : stars_(stars) {
        for (std::size_t i = 0; i < stars.size(); ++i) cells_[Key(Cell(stars[i].x), Cell(stars[i].y))].push_back(i);
    }

    // The nearest star within `reach` of (x, y) when no other lies within
    // twice its distance; -1 otherwise.
    int Nearest(double x, double y, double reach) const {
        const int x0 = Cell(x - 2 * reach), x1 = Cell(x + 2 * reach), y0 = Cell(y - 2 * reach),
                  y1 = Cell(y + 2 * reach);
        double first = 1e300, second = 1e300;
        int index = -1;
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx) {
                const auto it = cells_.find(Key(cx, cy));
                if (it == cells_.end()) continue;
                for (const std::size_t i : it->second) {
                    const double d = std::hypot(stars_[i].x - x, stars_[i].y - y);
                    if (d < first) {
                        second = first;
                        first = d;
                        index = int(i);
                    } else if (d < second) {
                        second = d;
                    }
                }
            }
        if (index < 0 || first > reach || second < 2.0 * first) return -1;
        return index;
    }

private:
    static constexpr double kCell = 8.0;
    static int Cell(double v) { return int(std::floor(v / kCell)); }
    static long long Key(int cx, int cy) { return (static_cast<long long>(cx) << 32) ^ (cy & 0xffffffffLL); }

    const std::vector<Star>& stars_;
    std::unordered_map<long long, std::vector<std::size_t>> cells_;
};

struct Motion {
    double angle;  // radians
    double x, y;   // the shift in reference coordinates
};

struct Pair {
    double ax, ay;  // reference star less the image centre
    double bx, by;  // image star less the image centre
    double weight;
};

// b = Rot(angle) (a + t): the weighted least-squares rotation and shift of
// the pairs.
Motion Fit(const std::vector<Pair>& pairs) {
    double max = 0, may = 0, mbx = 0, mby = 0, n = 0;
    for (const Pair& p : pairs) {
        max += p.weight * p.ax, may += p.weight * p.ay, mbx += p.weight * p.bx, mby += p.weight * p.by;
        n += p.weight;
    }
    max /= n, may /= n, mbx /= n, mby /= n;
    double dot = 0, cross = 0;
    for (const Pair& p : pairs) {
        const double ax = p.ax - max, ay = p.ay - may, bx = p.bx - mbx, by = p.by - mby;
        dot += p.weight * (ax * bx + ay * by);
        cross += p.weight * (ax * by - ay * bx);
    }
    const double angle = std::atan2(cross, dot);
    const double c = std::cos(angle), s = std::sin(angle);
    // T = mean(b) - Rot mean(a); t = Rot^-1 T.
    const double tx = mbx - (c * max - s * may), ty = mby - (s * max + c * may);
    return {angle, c * tx + s * ty, -s * tx + c * ty};
}

double Residual(const Pair& p, const Motion& m) {
    const double c = std::cos(m.angle), s = std::sin(m.angle);
    const double ax = p.ax + m.x, ay = p.ay + m.y;
    return std::hypot(c * ax - s * ay - p.bx, s * ax + c * ay - p.by);
}

}  // namespace

bool RefineByStars(const std::vector<Star>& reference, const std::vector<Star>& image, int imageWidth, int imageHeight,
                   double& angle, double& x, double& y, StarFit* fit) {
    constexpr std::size_t kLeast = 8;
    if (reference.size() < kLeast || image.size() < kLeast) return false;
    const double cx = imageWidth * 0.5, cy = imageHeight * 0.5;
    const StarGrid grid(image);
    Motion m{angle * kPi / 180.0, x, y};

    // The pairs under the current motion: reference stars no farther than
    // `radius` from the centre whose predicted place has its star within
    // reach (a constant part and one growing with the distance, for the
    // angle's error).
    std::vector<Pair> pairs;
    auto match = [&](double radius, double reach, double perPixel) {
        pairs.clear();
        const double c = std::cos(m.angle), s = std::sin(m.angle);
        for (const Star& star : reference) {
            const double ax = star.x - cx, ay = star.y - cy;
            const double r = std::hypot(ax, ay);
            if (r > radius) continue;
            const double px = cx + c * (ax + m.x) - s * (ay + m.y), py = cy + s * (ax + m.x) + c * (ay + m.y);
            const int i = grid.Nearest(px, py, reach + perPixel * r);
            if (i < 0) continue;
            const Star& found = image[std::size_t(i)];
            // A place's error goes as the noise over the star's height: the
            // fainter of the two weighs as its square.
            const double height = std::min(star.height, found.height);
            pairs.push_back({ax, ay, found.x - cx, found.y - cy, height * height});
        }
        return pairs.size() >= kLeast;
    };
    // The pairs that lie within `limit` of the fit, fitted again.
    auto trim = [&](double limit) {
        std::vector<Pair> kept;
        for (const Pair& p : pairs)
            if (Residual(p, m) <= limit) kept.push_back(p);
        if (kept.size() < kLeast) return false;
        pairs.swap(kept);
        m = Fit(pairs);
        return true;
    };
    auto rms = [&] {
        double sum = 0;
        for (const Pair& p : pairs) sum += Residual(p, m) * Residual(p, m);
        return std::sqrt(sum / double(pairs.size()));
    };
    // Weighs are relative to the brightest pair: the sums stay in range.
    auto normalise = [&] {
        double top = 0;
        for (const Pair& p : pairs) top = std::max(top, p.weight);
        if (top > 0)
            for (Pair& p : pairs) p.weight /= top;
    };

    // The correlation's angle may be a tenth of a degree or two off: first
    // the stars near the centre, where that moves them least, then all.
    const double field = std::hypot(cx, cy);
    bool ok = false;
    for (const double radius : {std::max(400.0, 0.3 * field), 0.6 * field, 2.0 * field}) {
        if (match(radius, 3.0, 0.005)) {
            normalise();
            m = Fit(pairs);
            ok = trim(2.0);
            if (ok) break;
        }
    }
    if (!ok) return false;
    if (!match(2.0 * field, 1.5, 0.0005)) return false;
    normalise();
    m = Fit(pairs);
    for (int round = 0; round < 3; ++round)
        if (!trim(std::max(0.25, 3.0 * rms()))) return false;
    const double spread = rms();

    // A fit far from the correlation's estimate matched the wrong stars.
    double turned = m.angle * 180.0 / kPi - angle;
    turned -= 360.0 * std::round(turned / 360.0);
    if (std::fabs(turned) > 1.0 || std::hypot(m.x - x, m.y - y) > 5.0 || spread > 0.5) return false;
    angle += turned;
    x = m.x;
    y = m.y;
    if (fit) *fit = {int(pairs.size()), spread};
    return true;
}

}  // namespace lumivex::align
