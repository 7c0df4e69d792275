/*
 * Finds which part of the sky an image shows and builds a polynomial from pixels to sky positions.
 * The calls go in order: setImage, operateStarDetection, addCatalogStar for the field,
 * operateMatching for as long as it answers Retry, then operatePairing. Matching compares
 * triangles of image and catalogue stars and leaves a rough transform in candidate_; pairing
 * refines it by least squares into solution_, which the mapping, query and serialize methods read.
 * Both work on a plane tangent to the sky, in degrees, and stop_ is polled along the way.
 */
#include "qorimp/Trabek2ImageLocator.h"

#include "AstroCalc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {

constexpr double kDeg = M_PI / 180.0;

// Gnomonic projection about (ra0, dec0), degrees in and out; false for a
// point on the far hemisphere.
bool Project(double ra0, double dec0, double ra, double dec, double* xi, double* eta) {
    const double d0 = dec0 * kDeg;
    const double d = dec * kDeg;
    const double da = (ra - ra0) * kDeg;
    const double cosc = std::sin(d0) * std::sin(d) + std::cos(d0) * std::cos(d) * std::cos(da);
    // cosc is the cosine of the distance from the centre. Towards 90 degrees it nears zero and the
    // plane coordinates grow without bound, so such points are refused. A star 1 degree north of
    // the centre gets eta = 1.0001.
    if (cosc <= 1e-6) return false;
    *xi = std::cos(d) * std::sin(da) / cosc / kDeg;
    *eta = (std::cos(d0) * std::sin(d) - std::sin(d0) * std::cos(d) * std::cos(da)) / cosc / kDeg;
    return true;
}

// The inverse of Project. Any finite plane position has a sky point, so there is no failure
// result; the right ascension comes back in [0, 360).
void Deproject(double ra0, double dec0, double xi, double eta, double* ra, double* dec) {
    const double x = xi * kDeg;
    const double y = eta * kDeg;
    const double d0 = dec0 * kDeg;
    const double rho = std::hypot(x, y);
    // The declination formula divides by rho, which is zero at the centre itself.
    if (rho < 1e-15) {
        *ra = ra0;
        *dec = dec0;
        return;
    }
    const double c = std::atan(rho);
    const double sc = std::sin(c);
    const double cc = std::cos(c);
    *dec = std::asin(std::clamp(cc * std::sin(d0) + y * sc * std::cos(d0) / rho, -1.0, 1.0)) / kDeg;
    // atan2 picks the right quadrant, so fields that contain a pole work as well.
    double a = ra0 + std::atan2(x * sc, rho * std::cos(d0) * cc - y * std::sin(d0) * sc) / kDeg;
    a = std::fmod(a, 360.0);
    if (a < 0.0) a += 360.0;
    *ra = a;
}

// Reorders its argument, so callers pass a working copy. For an even count it takes the upper of
// the two middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<float>& v) {
    if (v.empty()) return 0.0;
    const std::size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
    return v[m];
}

// Solves the normal equations of a small least-squares problem in place
// (Gaussian elimination with partial pivoting); false when singular.
template <int N>
bool SolveNormal(std::array<std::array<double, N + 1>, N>& a) {
    // Each row holds N coefficients and then the right-hand side. Column c is cleared both above
    // and below the pivot, so no back substitution is needed and the solution ends up in column N.
    for (int c = 0; c < N; ++c) {
        int p = c;
        for (int r = c + 1; r < N; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
        if (std::abs(a[p][c]) < 1e-300) return false;
        // Bringing the largest remaining entry to the diagonal avoids dividing by a tiny or zero
        // pivot while a better row exists.
        std::swap(a[p], a[c]);
        for (int r = 0; r < N; ++r) {
            if (r == c) continue;
            // The factor must be taken before the inner loop, which changes a[r][c] in its first
            // step.
            const double f = a[r][c] / a[c][c];
            for (int k = c; k <= N; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int c = 0; c < N; ++c) a[c][N] /= a[c][c];
    return true;
}

struct Pair {
    double u, v;     // pixel offset from the reference pixel
    double xi, eta;  // catalogue star, degrees about the solution's centre
    double mag, flux;
};

// Terms of the pixel polynomial.
void Terms(double u, double v, double t[6]) {
    // The order is fixed: constant and linear terms come first so that a three-term fit is a
    // prefix of the six-term one, and the xi0 to xi5 and eta0 to eta5 of the serialized text
    // follow it.
    t[0] = 1.0;
    t[1] = u;
    t[2] = v;
    t[3] = u * u;
    t[4] = u * v;
    t[5] = v * v;
}

double Eval(const double c[6], double u, double v) {
    double t[6];
    Terms(u, v, t);
    double s = 0.0;
    for (int i = 0; i < 6; ++i) s += c[i] * t[i];
    return s;
}

// Least-squares fit of xi and eta on the pairs with 3 or 6 terms.
template <int N>
bool FitTerms(const std::vector<Pair>& pairs, const std::vector<char>& use, double xi[6], double eta[6]) {
    // Offsets are scaled so that the squares of the second-order terms stay
    // well conditioned.
    double scale = 1.0;
    // With offsets up to 2000 pixels, u * u reaches 4 million and its square 1.6e13 beside a
    // constant term of 1. After scaling no term exceeds 1 in size.
    for (const Pair& p : pairs) scale = std::max({scale, std::abs(p.u), std::abs(p.v)});
    // Both systems have the same matrix, but SolveNormal destroys what it solves, so each axis
    // gets its own copy.
    std::array<std::array<double, N + 1>, N> ax{};
    std::array<std::array<double, N + 1>, N> ae{};
    int n = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!use[i]) continue;
        double t[6];
        Terms(pairs[i].u / scale, pairs[i].v / scale, t);
        for (int r = 0; r < N; ++r) {
            for (int c = 0; c < N; ++c) {
                ax[r][c] += t[r] * t[c];
                ae[r][c] += t[r] * t[c];
            }
            ax[r][N] += t[r] * pairs[i].xi;
            ae[r][N] += t[r] * pairs[i].eta;
        }
        ++n;
    }
    // One pair more than there are unknowns, 4 or 7, so that the fit can't simply pass through all
    // points and leave residuals that say nothing.
    if (n < N + 1) return false;
    if (!SolveNormal<N>(ax) || !SolveNormal<N>(ae)) return false;
    // The fit was made in u / scale, so linear coefficients are divided by scale and quadratic
    // ones by its square: for a scale of 1000, by 1000 and by 1000000.
    const double unscale[6] = {
        1.0, 1.0 / scale, 1.0 / scale, 1.0 / (scale * scale), 1.0 / (scale * scale), 1.0 / (scale * scale)};
    // Unfitted terms are set to zero, so Eval can always sum six.
    for (int i = 0; i < 6; ++i) {
        xi[i] = i < N ? ax[i][N] * unscale[i] : 0.0;
        eta[i] = i < N ? ae[i][N] * unscale[i] : 0.0;
    }
    return true;
}

// A triangle of three stars, its vertices ordered by the length of the side
// opposite them (shortest first).
struct Triangle {
    // Indices into the point list the triangle was made from.
    int v[3];
    float r1, r2;  // shortest and middle side over the longest
    float longest;
    // The sense in which the ordered vertices turn. A mirrored copy of a triangle has the same
    // side ratios but the other sign.
    signed char orient;
};

// Builds each triple of points once. The two side ratios don't change under shift, rotation,
// scaling or mirroring, which lets image triangles in pixels be compared with catalogue triangles
// in degrees.
std::vector<Triangle> MakeTriangles(const std::vector<std::array<double, 2>>& p) {
    std::vector<Triangle> out;
    const int n = static_cast<int>(p.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const int idx[3] = {i, j, k};
                double side[3];  // side opposite vertex m
                for (int m = 0; m < 3; ++m) {
                    const auto& a = p[idx[(m + 1) % 3]];
                    const auto& b = p[idx[(m + 2) % 3]];
                    side[m] = std::hypot(a[0] - b[0], a[1] - b[1]);
                }
                int ord[3] = {0, 1, 2};
                std::sort(ord, ord + 3, [&](int a, int b) { return side[a] < side[b]; });
                const double c = side[ord[2]];
                // The longest side is zero when all three points coincide, and the ratios would
                // divide by it.
                if (c <= 0.0) continue;
                // Sides 3, 4 and 5 give the ratios 0.6 and 0.8, which pass the limits below.
                const double r1 = side[ord[0]] / c;
                const double r2 = side[ord[1]] / c;
                // Near-equal sides leave the vertex order to chance; flat
                // or thin triangles carry little shape.
                if (r1 < 0.15 || r2 - r1 < 0.03 || 1.0 - r2 < 0.03) continue;
                Triangle t;
                // Vertex m lies opposite the m-th shortest side, so equal positions in two similar
                // triangles are corresponding stars.
                for (int m = 0; m < 3; ++m) t.v[m] = idx[ord[m]];
                t.r1 = static_cast<float>(r1);
                t.r2 = static_cast<float>(r2);
                t.longest = static_cast<float>(c);
                const auto& a = p[t.v[0]];
                const auto& b = p[t.v[1]];
                const auto& cc = p[t.v[2]];
                const double cross = (b[0] - a[0]) * (cc[1] - a[1]) - (b[1] - a[1]) * (cc[0] - a[0]);
                t.orient = cross >= 0 ? 1 : -1;
                out.push_back(t);
            }
    return out;
}

// Points are treated as complex numbers: the length of alpha is the scale in degrees per pixel,
// its angle the rotation, and beta the shift. A parity of -1 flips v first, which covers mirrored
// images.
struct Similarity {
    // xi + i eta = alpha * (u + i p v) + beta
    double ar = 0.0, ai = 0.0, br = 0.0, bi = 0.0;
    int parity = 1;
    void Apply(double u, double v, double* xi, double* eta) const {
        const double zv = parity * v;
        *xi = ar * u - ai * zv + br;
        *eta = ai * u + ar * zv + bi;
    }
};

// Least-squares fit of w = alpha * z + beta. Both sets are taken about their means, which leaves
// alpha alone to solve for; beta then carries one mean onto the other. The points (0,0) and (1,0)
// going to (0,0) and (0,2) give ar = 0 and ai = 2: a quarter turn at scale 2.
Similarity FitSimilarity(const double (*z)[2], const double (*w)[2], int n, int parity) {
    double zr = 0, zi = 0, wr = 0, wi = 0;
    for (int k = 0; k < n; ++k) {
        zr += z[k][0];
        zi += parity * z[k][1];
        wr += w[k][0];
        wi += w[k][1];
    }
    zr /= n;
    zi /= n;
    wr /= n;
    wi /= n;
    double nr = 0, ni = 0, d = 0;
    for (int k = 0; k < n; ++k) {
        const double a = z[k][0] - zr;
        const double b = parity * z[k][1] - zi;
        const double c = w[k][0] - wr;
        const double e = w[k][1] - wi;
        // (c + i e) * conj(a + i b)
        nr += c * a + e * b;
        ni += e * a - c * b;
        d += a * a + b * b;
    }
    Similarity s;
    s.parity = parity;
    // If all the points coincide there is no scale or rotation to find, and the transform stays
    // zero.
    if (d <= 0.0) return s;
    s.ar = nr / d;
    s.ai = ni / d;
    s.br = wr - (s.ar * zr - s.ai * zi);
    s.bi = wi - (s.ai * zr + s.ar * zi);
    return s;
}

// Nearest catalogue point within `tol` of (x, y) on a bucket grid.
class PointGrid {
public:
    PointGrid(const std::vector<std::array<double, 2>>& p, double cell) : p_(p), cell_(cell) {
        for (std::size_t i = 0; i < p.size(); ++i) cells_[Key(Cell(p[i][0]), Cell(p[i][1]))].push_back(int(i));
    }
    // Returns the index of the nearest point, or -1 if none lies within tol. Looking at ceil(tol /
    // cell) cells to each side covers the whole tolerance circle: a tol of 3 with cells of 8 means
    // a block of 3 by 3 cells.
    int Nearest(double x, double y, double tol, double* dist) const {
        const long cx = Cell(x);
        const long cy = Cell(y);
        const long reach = static_cast<long>(std::ceil(tol / cell_));
        int best = -1;
        double bd = tol * tol;
        for (long i = cx - reach; i <= cx + reach; ++i)
            for (long j = cy - reach; j <= cy + reach; ++j) {
                auto it = cells_.find(Key(i, j));
                if (it == cells_.end()) continue;
                for (int k : it->second) {
                    const double dx = p_[k][0] - x;
                    const double dy = p_[k][1] - y;
                    const double dd = dx * dx + dy * dy;
                    // bd starts at the square of tol, so a point exactly at tol still counts, and
                    // later points must be as close as the best so far.
                    if (dd <= bd) {
                        bd = dd;
                        best = k;
                    }
                }
            }
        if (dist) *dist = std::sqrt(bd);
        return best;
    }

private:
    // floor and not a plain cast, which would put both -0.5 and 0.5 of a cell width into cell 0.
    long Cell(double v) const { return static_cast<long>(std::floor(v / cell_)); }
    // i takes the upper 32 bits and j the lower ones. The mask keeps the sign bits of a negative j
    // out of the upper half.
    static std::int64_t Key(long i, long j) { return (static_cast<std::int64_t>(i) << 32) ^ (j & 0xffffffff); }
    // A reference, not a copy: the point list must outlive the grid and must not change while it
    // is in use.
    const std::vector<std::array<double, 2>>& p_;
    double cell_;
    std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

}  // namespace

Trabek2ImageLocator::Trabek2ImageLocator() = default;
Trabek2ImageLocator::~Trabek2ImageLocator() = default;

// One shared object, created at the first call; all its users work on the same image, catalogue
// and solution.
Trabek2ImageLocator& Trabek2ImageLocator::Instance() {
    static Trabek2ImageLocator locator;
    return locator;
}

void Trabek2ImageLocator::Post(std::uint32_t id, int stage) const {
    // An id of zero or a missing window turns the progress message off.
    if (id && wnd_) (void)lumivex::msg::post_message(wnd_, id, static_cast<lumivex::msg::WPARAM>(stage), 0);
}

void Trabek2ImageLocator::Log(const char* text) const {
    if (log_) std::fputs(text, log_);
}

// pixels must hold width * height values in row order; a negative size is taken as 0. The values
// are converted and copied, so the caller's buffer isn't needed afterwards.
void Trabek2ImageLocator::setImage(int width, int height, const std::uint16_t* pixels, double bzero, double bscale) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    image_.resize(static_cast<std::size_t>(width_) * height_);
    for (std::size_t i = 0; i < image_.size(); ++i) image_[i] = static_cast<float>(bzero + bscale * pixels[i]);
    // Detected stars, the running search and the solution belong to the old image and are dropped.
    // The catalogue stays.
    stars_.clear();
    trials_.clear();
    solution_ = Solution{};
}

// Measures the local background and noise, marks the pixels well above them, gathers these into
// connected groups and turns each acceptable group into a star with a position weighted by
// brightness. The list ends up sorted by flux, brightest first.
Trabek2OperateResult Trabek2ImageLocator::operateStarDetection() {
    stars_.clear();
    Post(detectionMsg_, 0);
    if (width_ < 8 || height_ < 8) return Trabek2_NoImage;
    const int W = width_;
    const int H = height_;
    // Background and noise on a mesh of cells: median and the median
    // absolute deviation after one clip at 3 sigma.
    const int cell = 64;
    // Rounded up so that the rest of a row gets its own, narrower cell: a width of 100 makes two
    // cells of 64 and 36 pixels.
    const int mx = (W + cell - 1) / cell;
    const int my = (H + cell - 1) / cell;
    std::vector<float> bkg(static_cast<std::size_t>(mx) * my);
    std::vector<float> rms(bkg.size());
    std::vector<float> values;
    for (int cy = 0; cy < my; ++cy)
        for (int cx = 0; cx < mx; ++cx) {
            values.clear();
            for (int y = cy * cell; y < std::min(H, (cy + 1) * cell); ++y)
                for (int x = cx * cell; x < std::min(W, (cx + 1) * cell); ++x) values.push_back(image_[y * W + x]);
            // Median reorders its input and the next lines overwrite it, while the clip further
            // down needs the original values.
            std::vector<float> work = values;
            double med = Median(work);
            for (float& v : work) v = std::abs(v - static_cast<float>(med));
            // The factor 1.4826 turns a median absolute deviation into the standard deviation for
            // normally distributed noise.
            double sig = 1.4826 * Median(work);
            work.clear();
            for (float v : values)
                if (std::abs(v - med) <= 3.0 * sig + 1e-12) work.push_back(v);
            if (!work.empty()) {
                med = Median(work);
                for (float& v : work) v = std::abs(v - static_cast<float>(med));
                sig = 1.4826 * Median(work);
            }
            bkg[cy * mx + cx] = static_cast<float>(med);
            // A perfectly flat cell has zero noise. The floor keeps its threshold above zero, so
            // rounding leftovers don't count as signal.
            rms[cy * mx + cx] = static_cast<float>(std::max(sig, 1e-3));
        }
    if (stop_.load()) return Trabek2_Stopped;
    auto interp = [&](const std::vector<float>& m, int x, int y) {
        // Cell values hold at cell centres, hence the half-cell shift: pixel 64 gives 0.508, about
        // midway between cells 0 and 1. Beyond the outermost centres the clamp holds the value
        // constant.
        const double fx = std::clamp((x + 0.5) / cell - 0.5, 0.0, mx - 1.0);
        const double fy = std::clamp((y + 0.5) / cell - 0.5, 0.0, my - 1.0);
        const int x0 = static_cast<int>(fx);
        const int y0 = static_cast<int>(fy);
        const int x1 = std::min(x0 + 1, mx - 1);
        const int y1 = std::min(y0 + 1, my - 1);
        const double tx = fx - x0;
        const double ty = fy - y0;
        return (1 - ty) * ((1 - tx) * m[y0 * mx + x0] + tx * m[y0 * mx + x1]) +
               ty * ((1 - tx) * m[y1 * mx + x0] + tx * m[y1 * mx + x1]);
    };
    // Pixels above the threshold, then their 8-connected groups.
    const double k = 4.0;
    std::vector<float> signal(image_.size());
    std::vector<unsigned char> above(image_.size());
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double b = interp(bkg, x, y);
            const double s = interp(rms, x, y);
            const double v = image_[y * W + x] - b;
            signal[y * W + x] = static_cast<float>(v);
            above[y * W + x] = v > k * s ? 1 : 0;
        }
        // The stop flag is polled once per 256 rows.
        if ((y & 255) == 0 && stop_.load()) return Trabek2_Stopped;
    }
    std::vector<int> stack;
    for (int start = 0; start < W * H; ++start) {
        if (!above[start]) continue;
        double sf = 0, sx = 0, sy = 0, peak = 0;
        int count = 0;
        bool edge = false;
        // An explicit stack instead of recursion, so a large group can't exhaust the call stack.
        stack.assign(1, start);
        above[start] = 0;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % W;
            const int y = p / W;
            const double v = signal[p];
            sf += v;
            sx += v * x;
            sy += v * y;
            peak = std::max(peak, v);
            ++count;
            if (x == 0 || y == 0 || x == W - 1 || y == H - 1) edge = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                    const int q = ny * W + nx;
                    if (above[q]) {
                        // The mark is cleared on pushing and not on popping; otherwise a pixel
                        // with several neighbours in the group would be pushed and summed more
                        // than once.
                        above[q] = 0;
                        stack.push_back(q);
                    }
                }
        }
        // Drops groups too small for a centroid, groups cut off by the image border, whose
        // centroid would be shifted, and very large ones. The flux test also guards the division
        // in the next line.
        if (count < 4 || edge || sf <= 0.0 || count > 20000) continue;
        stars_.push_back({sx / sf, sy / sf, sf, peak, count});
    }
    // Later steps rely on this order: TryTrial takes the first stars as the brightest, and
    // operatePairing skips rejectCount_ of them from the front.
    std::sort(stars_.begin(), stars_.end(),
              [](const DetectedStar& a, const DetectedStar& b) { return a.flux > b.flux; });
    // Clamped on both sides, so a negative count removes nothing and a large one empties the list.
    const std::size_t drop = std::min<std::size_t>(stars_.size(), static_cast<std::size_t>(std::max(0, removeCount_)));
    stars_.erase(stars_.begin(), stars_.begin() + static_cast<std::ptrdiff_t>(drop));
    if (stars_.size() > 1000) stars_.resize(1000);
    Post(detectionMsg_, 100);
    if (log_) std::fprintf(log_, "stars detected: %zu\n", stars_.size());
    // Three stars are the fewest that form a triangle.
    return stars_.size() >= 3 ? Trabek2_OK : Trabek2_NoStars;
}

void Trabek2ImageLocator::removeAllCatalogStars() {
    catalog_.clear();
    trials_.clear();
}

void Trabek2ImageLocator::addCatalogStar(double ra, double dec, double mag) {
    catalog_.push_back({ra, dec, mag});
    // A changed catalogue makes the running series of trials stale, so the next operateMatching
    // starts from its first position.
    trials_.clear();
}

// Tries one sky position per call. OK means candidate_ is set, Retry asks for another call with
// the same arguments, and GiveUp ends the run. A first call, or one with other arguments, builds
// the list of positions, which starts with the given centre.
Trabek2OperateResult Trabek2ImageLocator::operateMatching(double ra, double dec, double fieldWidth,
                                                          double fieldHeight) {
    const double args[4] = {ra, dec, fieldWidth, fieldHeight};
    // The comparison is bitwise, so even a change in the last digit of an argument starts a new
    // run.
    if (trials_.empty() || nextTrial_ >= trials_.size() || std::memcmp(args, runArgs_, sizeof args) != 0) {
        if (!trials_.empty() && nextTrial_ >= trials_.size() && std::memcmp(args, runArgs_, sizeof args) == 0) {
            // The run is spent; the next call begins a new one.
            trials_.clear();
            return Trabek2_GiveUp;
        }
        std::memcpy(runArgs_, args, sizeof args);
        trials_.clear();
        nextTrial_ = 0;
        fieldW_ = fieldWidth;
        fieldH_ = fieldHeight;
        const double big = std::max(fieldWidth, fieldHeight);
        trials_.push_back({ra, dec});
        std::vector<std::array<double, 2>> offsets;
        if (retryPolicy_ == 1) {
            // Policy 1 adds eight positions on a ring at a third of the shorter side; for a field
            // of 3 by 2 degrees that is 0.67 degrees out.
            const double r = std::min(fieldWidth, fieldHeight) / 3.0;
            for (int i = 0; i < 8; ++i) offsets.push_back({r * std::cos(i * M_PI / 4), r * std::sin(i * M_PI / 4)});
        } else if (retryPolicy_ == 2 && searchRadius_ > 0.0 && big > 0.0) {
            // Policy 2 covers the search radius with a square grid at half the longer side. A
            // field of 2 degrees and a radius of 3 give a step of 1 and n = 3; of the 49 grid
            // points 29 lie within the radius, and the centre, already listed, is left out.
            const double step = big / 2.0;
            const int n = static_cast<int>(std::ceil(searchRadius_ / step));
            for (int i = -n; i <= n; ++i)
                for (int j = -n; j <= n; ++j) {
                    if (i == 0 && j == 0) continue;
                    const double dx = i * step;
                    const double dy = j * step;
                    if (std::hypot(dx, dy) <= searchRadius_ + 1e-9) offsets.push_back({dx, dy});
                }
            // Nearest positions first, as the given centre is the best guess. The stable sort
            // keeps ties in grid order, so runs repeat exactly.
            std::stable_sort(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) {
                return std::hypot(a[0], a[1]) < std::hypot(b[0], b[1]);
            });
        }
        for (const auto& o : offsets) {
            Trial t;
            Deproject(ra, dec, o[0], o[1], &t.ra, &t.dec);
            trials_.push_back(t);
        }
    }
    if (stop_.load()) {
        trials_.clear();
        return Trabek2_GiveUp;
    }
    const std::size_t index = nextTrial_++;
    Post(matchingMsg_, static_cast<int>(index * 100 / trials_.size()));
    if (stars_.size() < 3 || catalog_.size() < 3) {
        // More positions can't help with too few stars, so the run is marked as spent and the same
        // call made again gives up.
        nextTrial_ = trials_.size();
        return Trabek2_Retry;
    }
    return TryTrial(trials_[index]) ? Trabek2_OK : Trabek2_Retry;
}

// Tests one assumed field centre. Similar triangles each propose a transform and vote for it; the
// most voted ones are then checked against many more stars, and the first that explains enough of
// them becomes candidate_.
bool Trabek2ImageLocator::TryTrial(const Trial& trial) {
    const double big = std::max(fieldW_, fieldH_);
    // Half the field's diagonal plus 5 percent: a field of 2 by 1.5 degrees gives 1.3125.
    const double radius = 0.5 * std::hypot(fieldW_, fieldH_) * 1.05;
    // Catalogue stars about the trial centre, brightest first.
    std::vector<std::pair<double, std::array<double, 2>>> near;
    for (const CatStar& c : catalog_) {
        double xi = 0, eta = 0;
        if (!Project(trial.ra, trial.dec, c.ra, c.dec, &xi, &eta)) continue;
        if (std::hypot(xi, eta) > radius) continue;
        near.push_back({c.mag, {xi, eta}});
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // These limits bound the work, which grows with the cube of the count: 45 points make up to
    // 14190 triangles and 30 points up to 4060.
    const std::size_t nc = std::min<std::size_t>(near.size(), 45);
    const std::size_t ni = std::min<std::size_t>(stars_.size(), 30);
    if (nc < 4 || ni < 4) return false;
    std::vector<std::array<double, 2>> cp(nc);
    for (std::size_t i = 0; i < nc; ++i) cp[i] = near[i].second;
    // Pixel centres have whole coordinates, so the middle of 100 columns is 49.5.
    const double cx = (width_ - 1) / 2.0;
    const double cy = (height_ - 1) / 2.0;
    std::vector<std::array<double, 2>> ip(ni);
    for (std::size_t i = 0; i < ni; ++i) ip[i] = {stars_[i].x - cx, stars_[i].y - cy};
    const std::vector<Triangle> ct = MakeTriangles(cp);
    const std::vector<Triangle> it = MakeTriangles(ip);
    const double tol = 0.01;
    std::unordered_map<std::int64_t, std::vector<int>> hash;
    auto key = [](long a, long b) { return (static_cast<std::int64_t>(a) << 20) ^ b; };
    // Buckets are one tolerance wide in both ratios, so 0.6 and 0.8 go to bucket (60, 80). The
    // lookup also visits the neighbouring buckets, since ratios that differ by less than tol may
    // round apart.
    for (std::size_t i = 0; i < ct.size(); ++i)
        hash[key(std::lround(ct[i].r1 / tol), std::lround(ct[i].r2 / tol))].push_back(static_cast<int>(i));
    // The expected scale in degrees per pixel, from the given field.
    const double s0 = big / std::max(width_, height_);
    struct Vote {
        int count = 0;
        Similarity best;
    };
    std::map<std::array<long, 5>, Vote> votes;
    for (const Triangle& t : it) {
        const long a = std::lround(t.r1 / tol);
        const long b = std::lround(t.r2 / tol);
        for (long da = -1; da <= 1; ++da)
            for (long db = -1; db <= 1; ++db) {
                auto h = hash.find(key(a + da, b + db));
                if (h == hash.end()) continue;
                for (int ci : h->second) {
                    const Triangle& c = ct[ci];
                    if (std::abs(c.r1 - t.r1) > tol || std::abs(c.r2 - t.r2) > tol) continue;
                    const double s = c.longest / t.longest;
                    // The field size given by the caller is trusted to within a factor of 1.5
                    // either way.
                    if (s < s0 / 1.5 || s > s0 * 1.5) continue;
                    // Different turning senses mean that one of the two triangles is mirrored.
                    const int parity = c.orient == t.orient ? 1 : -1;
                    double z[3][2];
                    double w[3][2];
                    for (int m = 0; m < 3; ++m) {
                        z[m][0] = ip[t.v[m]][0];
                        z[m][1] = ip[t.v[m]][1];
                        w[m][0] = cp[c.v[m]][0];
                        w[m][1] = cp[c.v[m]][1];
                    }
                    const Similarity sim = FitSimilarity(z, w, 3, parity);
                    const double scale = std::hypot(sim.ar, sim.ai);
                    const double angle = std::atan2(sim.ai, sim.ar) / kDeg;
                    // A bin covers one parity, about 2 percent in scale, 2 degrees in rotation and
                    // 20 expected pixels of shift on each axis. Triangles of truly matching stars
                    // agree and pile up in a bin, while chance resemblances scatter.
                    const std::array<long, 5> bin = {parity, std::lround(std::log(scale) / 0.02),
                                                     std::lround(angle / 2.0), std::lround(sim.br / (s0 * 20.0)),
                                                     std::lround(sim.bi / (s0 * 20.0))};
                    Vote& v = votes[bin];
                    // The first transform stands for its bin; later votes just raise the count.
                    if (++v.count == 1) v.best = sim;
                }
            }
    }
    // Check the most voted transforms on all stars.
    std::vector<std::pair<int, Similarity>> ranked;
    for (const auto& [bin, v] : votes)
        if (v.count >= 2) ranked.push_back({v.count, v.best});
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (ranked.size() > 8) ranked.resize(8);
    std::vector<std::array<double, 2>> all;
    std::vector<int> allIndex;
    for (std::size_t i = 0; i < catalog_.size(); ++i) {
        double xi = 0, eta = 0;
        if (!Project(trial.ra, trial.dec, catalog_[i].ra, catalog_[i].dec, &xi, &eta)) continue;
        // Wider than the radius used for the triangles, because the true centre may lie away from
        // the trial's and image stars then fall outside the narrower circle.
        if (std::hypot(xi, eta) > radius * 1.5) continue;
        all.push_back({xi, eta});
        allIndex.push_back(static_cast<int>(i));
    }
    if (all.empty()) return false;
    const PointGrid grid(all, s0 * 8.0);
    const std::size_t nd = std::min<std::size_t>(stars_.size(), 300);
    for (const auto& [count, sim] : ranked) {
        if (stop_.load()) return false;
        // Three pixels, expressed in degrees by this transform's own scale.
        const double tolPix = 3.0 * std::hypot(sim.ar, sim.ai);
        int matched = 0;
        for (std::size_t i = 0; i < nd; ++i) {
            double xi = 0, eta = 0;
            sim.Apply(stars_[i].x - cx, stars_[i].y - cy, &xi, &eta);
            if (grid.Nearest(xi, eta, tolPix, nullptr) >= 0) ++matched;
        }
        // A tenth of the smaller list but at least 8: 300 image stars and 500 catalogue stars need
        // 30 matches, 300 and 50 need 8.
        const int need = std::max(8, static_cast<int>(0.1 * std::min<std::size_t>(nd, all.size())));
        if (log_)
            std::fprintf(log_, "trial %.6f %.6f votes %d matched %d need %d\n", trial.ra, trial.dec, count, matched,
                         need);
        if (matched < need) continue;
        candidate_ = Solution{};
        candidate_.width = width_;
        candidate_.height = height_;
        candidate_.ra = trial.ra;
        candidate_.dec = trial.dec;
        candidate_.refX = cx;
        candidate_.refY = cy;
        const double p = sim.parity;
        // Multiplying out alpha * (u + i p v) + beta gives xi = br + ar u - ai p v and eta = bi +
        // ai u + ar p v, written here in the order of Terms.
        candidate_.xi[0] = sim.br;
        candidate_.xi[1] = sim.ar;
        candidate_.xi[2] = -sim.ai * p;
        candidate_.eta[0] = sim.bi;
        candidate_.eta[1] = sim.ai;
        candidate_.eta[2] = sim.ar * p;
        candidate_.matched = matched;
        candidate_.valid = true;
        return true;
    }
    return false;
}

// Refines candidate_ by repeatedly pairing image and catalogue stars and refitting the polynomial.
// It works on a copy, so a stop or a rejection leaves solution_ as it was.
Trabek2OperateResult Trabek2ImageLocator::operatePairing() {
    Post(pairingMsg_, 0);
    if (!candidate_.valid) return Trabek2_Rejected;
    // With pairing switched off, the rough transform is accepted without a refit or a residual
    // check.
    if (!pairing_) {
        solution_ = candidate_;
        return Trabek2_OK;
    }
    Solution s = candidate_;
    const double radius = std::hypot(fieldW_, fieldH_);
    std::vector<Pair> pairs;
    std::vector<char> use;
    // The determinant of the linear terms is the sky area of a pixel, so its root is the pixel
    // size in degrees, whatever the rotation or mirroring.
    const double pixScale = std::sqrt(std::abs(s.xi[1] * s.eta[2] - s.xi[2] * s.eta[1]));
    double tol = 3.0 * pixScale;
    const std::size_t reject =
        std::min<std::size_t>(stars_.size(), static_cast<std::size_t>(std::max(0, rejectCount_)));
    // Each pass starts from the previous fit, so better positions give better pairs, and these a
    // better fit.
    for (int iter = 0; iter < 6; ++iter) {
        if (stop_.load()) return Trabek2_Stopped;
        // Move the centre of the projection to the sky point of the
        // reference pixel, so the constant terms stay small.
        double ra0 = 0, dec0 = 0;
        Deproject(s.ra, s.dec, s.xi[0], s.eta[0], &ra0, &dec0);
        std::vector<std::array<double, 2>> all;
        std::vector<int> index;
        for (std::size_t i = 0; i < catalog_.size(); ++i) {
            double xi = 0, eta = 0;
            if (!Project(ra0, dec0, catalog_[i].ra, catalog_[i].dec, &xi, &eta)) continue;
            if (std::hypot(xi, eta) > radius) continue;
            all.push_back({xi, eta});
            index.push_back(static_cast<int>(i));
        }
        // The old fit's terms re-expressed about the new centre: only the
        // constants change to first order.
        const double oldXi0 = s.xi[0];
        const double oldEta0 = s.eta[0];
        s.ra = ra0;
        s.dec = dec0;
        if (all.empty()) return Trabek2_Rejected;
        const PointGrid grid(all, pixScale * 8.0);
        pairs.clear();
        for (std::size_t i = reject; i < stars_.size(); ++i) {
            const double u = stars_[i].x - s.refX;
            const double v = stars_[i].y - s.refY;
            const double xi = Eval(s.xi, u, v) - oldXi0;
            const double eta = Eval(s.eta, u, v) - oldEta0;
            const int k = grid.Nearest(xi, eta, tol, nullptr);
            if (k < 0) continue;
            pairs.push_back({u, v, all[k][0], all[k][1], catalog_[index[k]].mag, stars_[i].flux});
        }
        use.assign(pairs.size(), 1);
        // The six-term fit needs at least 20 pairs; with fewer, the linear fit is used even if
        // distortion_ is set.
        const bool second = distortion_ && pairs.size() >= 20;
        double xi[6];
        double eta[6];
        bool ok = false;
        for (int clip = 0; clip < 3; ++clip) {
            ok = second ? FitTerms<6>(pairs, use, xi, eta) : FitTerms<3>(pairs, use, xi, eta);
            if (!ok) break;
            double ss = 0;
            int n = 0;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                if (!use[i]) continue;
                const double dx = Eval(xi, pairs[i].u, pairs[i].v) - pairs[i].xi;
                const double dy = Eval(eta, pairs[i].u, pairs[i].v) - pairs[i].eta;
                ss += dx * dx + dy * dy;
                ++n;
            }
            const double sigma = std::sqrt(ss / std::max(1, n));
            // All the pairs are judged again, including those clipped earlier, so a pair can
            // return once the fit has improved.
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const double dx = Eval(xi, pairs[i].u, pairs[i].v) - pairs[i].xi;
                const double dy = Eval(eta, pairs[i].u, pairs[i].v) - pairs[i].eta;
                // Without the allowance, a perfect fit with sigma 0 could reject its own pairs
                // through rounding.
                use[i] = std::hypot(dx, dy) <= 3.0 * sigma + 1e-12 ? 1 : 0;
            }
        }
        if (!ok) return Trabek2_Rejected;
        std::copy(xi, xi + 6, s.xi);
        std::copy(eta, eta + 6, s.eta);
        // The rough transform needed 3 pixels of room; after the first fit 2 will do.
        tol = 2.0 * pixScale;
    }
    // Residuals and photometry of the final pairs.
    double sx = 0, sy = 0;
    int n = 0;
    std::vector<double> zero;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!use[i]) continue;
        const double dx = Eval(s.xi, pairs[i].u, pairs[i].v) - pairs[i].xi;
        const double dy = Eval(s.eta, pairs[i].u, pairs[i].v) - pairs[i].eta;
        sx += dx * dx;
        sy += dy * dy;
        ++n;
        // 1 / log10(2.5119) is 2.5, so this is the magnitude at a flux of 1: magnitude 12 with a
        // flux of 10000 gives 12 + 10 = 22.
        if (pairs[i].flux > 0) zero.push_back(pairs[i].mag + std::log10(pairs[i].flux) / std::log10(2.5119));
    }
    if (n < 6) return Trabek2_Rejected;
    // Root mean square per axis, turned from degrees into arc seconds.
    s.errX = std::sqrt(sx / n) * 3600.0;
    s.errY = std::sqrt(sy / n) * 3600.0;
    s.matched = n;
    if (!zero.empty()) {
        // The median keeps a few wrong magnitudes or blended stars from shifting the zero point.
        std::nth_element(zero.begin(), zero.begin() + static_cast<std::ptrdiff_t>(zero.size() / 2), zero.end());
        s.baseMag = zero[zero.size() / 2];
    }
    s.gradient = 1.0 / std::log10(2.5119);
    const double rms = std::hypot(s.errX, s.errY);
    if (log_) std::fprintf(log_, "pairing: %d stars, residual %.4f arcsec (limit %.4f)\n", n, rms, maxResidual_);
    Post(pairingMsg_, 100);
    // The limit applies to both axes combined: errors of 0.3 and 0.4 count as 0.5.
    if (rms > maxResidual_) return Trabek2_Rejected;
    s.valid = true;
    solution_ = s;
    return Trabek2_OK;
}

// Evaluates the polynomial at the offset from the reference pixel and takes the result from the
// tangent plane to the sky. It needs a solution from operatePairing or deserialize.
void Trabek2ImageLocator::mapXYToCoordinates(double x, double y, double* ra, double* dec) const {
    const Solution& s = solution_;
    const double u = x - s.refX;
    const double v = y - s.refY;
    Deproject(s.ra, s.dec, Eval(s.xi, u, v), Eval(s.eta, u, v), ra, dec);
}

// The reference pixel stands for the centre; TryTrial puts it in the middle of the image.
double Trabek2ImageLocator::getCenterRA() const {
    double ra = 0, dec = 0;
    mapXYToCoordinates(solution_.refX, solution_.refY, &ra, &dec);
    return ra;
}

double Trabek2ImageLocator::getCenterDecl() const {
    double ra = 0, dec = 0;
    mapXYToCoordinates(solution_.refX, solution_.refY, &ra, &dec);
    return dec;
}

void Trabek2ImageLocator::getAstrometricErrorInArcsec(double* x, double* y) const {
    if (x) *x = solution_.errX;
    if (y) *y = solution_.errY;
}

double Trabek2ImageLocator::getPixelsPerDegree() const {
    const Solution& s = solution_;
    const double det = std::abs(s.xi[1] * s.eta[2] - s.xi[2] * s.eta[1]);
    // A pixel of 0.001 degrees gives 1000. A zero determinant, as with no linear terms, answers 0
    // instead of dividing.
    return det > 0 ? 1.0 / std::sqrt(det) : 0.0;
}

double Trabek2ImageLocator::getPositionAngleOfUp() const {
    const Solution& s = solution_;
    tagAD c;
    tagAD up;
    mapXYToCoordinates(s.refX, s.refY, &c.lon, &c.lat);
    // Rows count downwards, so up in the image means a smaller y.
    mapXYToCoordinates(s.refX, s.refY - 10.0, &up.lon, &up.lat);
    double angle = 0, distance = 0;
    lumivex::astro::Deg2Point(&c, &up, &angle, &distance);
    return angle;
}

namespace {

void AppendNumber(std::string& out, double v) {
    char buf[64];
    // 16 digits after the point make 17 significant ones, enough to read back the identical
    // double. to_chars also ignores the locale, so the decimal separator is a point everywhere.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 16);
    out.append(buf, r.ptr);
}

void AppendFixed(std::string& out, double v) {
    // Fixed notation writes the largest double with 309 digits before the point; with sign, point
    // and six decimals that is 317 characters.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    out.append(buf, r.ptr);
}

// The number after `key` in `text` (the first occurrence after `from`).
bool NumberAfter(const std::string& text, const std::string& key, double* out, std::size_t from = 0) {
    const auto at = text.find(key, from);
    if (at == std::string::npos) return false;
    const char* p = text.data() + at + key.size();
    const char* e = text.data() + text.size();
    // from_chars doesn't accept a leading plus sign.
    if (p < e && *p == '+') ++p;
    auto r = std::from_chars(p, e, *out);
    return r.ec == std::errc() && std::isfinite(*out);
}

}  // namespace

// Returns the text length without the terminator, whether or not anything was copied. A caller can
// pass null to learn the size and then needs one byte more: a length of 800 takes a buffer of 801.
int Trabek2ImageLocator::serialize(char* buffer, int size) const {
    const Solution& s = solution_;
    std::string t = "trabek2={version=1,image={width=" + std::to_string(s.width) +
                    ",height=" + std::to_string(s.height) + "},center_coor={ra=";
    // The centre is written beside the projection although it follows from it; deserialize
    // compares the two to notice an edited centre.
    double ra = 0, dec = 0;
    Deproject(s.ra, s.dec, s.xi[0], s.eta[0], &ra, &dec);
    AppendNumber(t, ra);
    t += ",decl=";
    AppendNumber(t, dec);
    t += "},scale_per_degree=";
    AppendNumber(t, getPixelsPerDegree());
    t += ",projection={ra=";
    AppendNumber(t, s.ra);
    t += ",decl=";
    AppendNumber(t, s.dec);
    t += ",ref_x=";
    AppendNumber(t, s.refX);
    t += ",ref_y=";
    AppendNumber(t, s.refY);
    for (int i = 0; i < 6; ++i) {
        t += ",xi" + std::to_string(i) + "=";
        AppendNumber(t, s.xi[i]);
    }
    for (int i = 0; i < 6; ++i) {
        t += ",eta" + std::to_string(i) + "=";
        AppendNumber(t, s.eta[i]);
    }
    t += "},error={x=";
    AppendNumber(t, s.errX);
    t += ",y=";
    AppendNumber(t, s.errY);
    t += "},photometry={base_magnitude=";
    AppendFixed(t, s.baseMag);
    t += ",gradient=";
    AppendNumber(t, s.gradient);
    t += "},matched=" + std::to_string(s.matched) + "}";
    const int length = static_cast<int>(t.size());
    // Copies all or nothing; a buffer that is too small stays untouched.
    if (buffer && length < size) std::memcpy(buffer, t.c_str(), t.size() + 1);
    return length;
}

// Reads the text of serialize into a local solution and replaces solution_ at the very end, so a
// malformed text changes nothing.
bool Trabek2ImageLocator::deserialize(const char* text) {
    if (!text) return false;
    const std::string t(text);
    Solution s;
    double w = 0, h = 0, cra = 0, cdec = 0, m = 0;
    // The centre also has ra= and decl= and comes earlier in the text, so the projection's values
    // must be searched for from here on.
    const auto proj = t.find("projection={");
    if (proj == std::string::npos) return false;
    bool ok = NumberAfter(t, "width=", &w) && NumberAfter(t, "height=", &h) &&
              NumberAfter(t, "center_coor={ra=", &cra) && NumberAfter(t, ",decl=", &cdec) &&
              NumberAfter(t, "ra=", &s.ra, proj) && NumberAfter(t, "decl=", &s.dec, proj) &&
              NumberAfter(t, "ref_x=", &s.refX) && NumberAfter(t, "ref_y=", &s.refY) &&
              NumberAfter(t, "error={x=", &s.errX) && NumberAfter(t, ",y=", &s.errY, t.find("error={")) &&
              NumberAfter(t, "base_magnitude=", &s.baseMag) && NumberAfter(t, ",gradient=", &s.gradient);
    for (int i = 0; ok && i < 6; ++i)
        ok = NumberAfter(t, ",xi" + std::to_string(i) + "=", &s.xi[i]) &&
             NumberAfter(t, ",eta" + std::to_string(i) + "=", &s.eta[i]);
    if (!ok) return false;
    // The match count is optional; a text without it is still accepted.
    if (NumberAfter(t, "matched=", &m)) s.matched = static_cast<int>(m);
    s.width = static_cast<int>(w);
    s.height = static_cast<int>(h);
    // The centre fragment may have been edited (moved to another position):
    // the projection follows it, keeping its shape.
    double ra0 = 0, dec0 = 0;
    Deproject(s.ra, s.dec, s.xi[0], s.eta[0], &ra0, &dec0);
    // An unedited text gives its own centre back to within the tolerance. Otherwise the projection
    // moves to the new centre, and zero constants put the reference pixel exactly on it.
    if (std::abs(ra0 - cra) > 1e-9 || std::abs(dec0 - cdec) > 1e-9) {
        s.ra = cra;
        s.dec = cdec;
        s.xi[0] = 0.0;
        s.eta[0] = 0.0;
    }
    s.valid = true;
    solution_ = s;
    return true;
}
