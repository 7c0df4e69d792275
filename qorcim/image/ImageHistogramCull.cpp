// The sampling grid of the live histograms of large images: two shuffled
// index orders (columns and lines) and the rule that picks how many of each
// a histogram reads.
//
// The orders are a sequence of random transpositions drawn from the image's
// own mt19937 with a fixed single-precision index rule, so that images made
// in the same order get the same grids on every platform: no standard
// library distribution is used, since their algorithms are not specified.
#include "qorcim/Image.h"

#include "qorreg/Config.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace {

constexpr char kSection[] = "ChannelPalette";
constexpr double kDefaultRatio = 4.0;
constexpr std::int32_t kDefaultMinimum = 786432;  // 1024 x 768

// A random index of the range n: float(x) x 2^-32 times float(n - 1), both
// products in single precision, truncated. A result above n - 1 (float(n - 1)
// rounded up) is drawn anew, at most ten times; then one more output is
// discarded and the middle is taken.
int RandomIndex(std::mt19937& random, int n) {
    const float top = static_cast<float>(n - 1);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const float u = static_cast<float>(random()) * 0x1p-32f;
        const float scaled = u * top;
        // Beyond the int range only when float(n - 1) rounded up to 2^31.
        if (scaled < 2147483648.0f) {
            const int index = static_cast<int>(scaled);
            if (index <= n - 1) return index;
        }
    }
    random();
    return n / 2;
}

}  // namespace

void CImage::InitHistogramCull() {
    const auto config = lumivex::Config::DefaultConfig();
    if (config) {
        m_fHistogramCullRatio = config->get(kSection, "HistogramCullRatio", kDefaultRatio);
        // A negative stored minimum becomes, sign-extended, larger than any
        // pixel count: such images are never sampled.
        const std::int32_t minimum = config->get(kSection, "HistogramCullMin", kDefaultMinimum);
        m_nHistogramCullMin = static_cast<std::uint64_t>(static_cast<std::int64_t>(minimum));
    } else {
        m_fHistogramCullRatio = kDefaultRatio;
        m_nHistogramCullMin = static_cast<std::uint64_t>(kDefaultMinimum);
    }
    DeleteHistogramCull();
}

void CImage::SetHistogramCullParam(double ratio, unsigned int minimum) {
    m_fHistogramCullRatio = ratio < 1.0 ? 1.0 : ratio;
    const std::uint64_t wide = minimum;
    m_nHistogramCullMin =
        wide < static_cast<std::uint64_t>(kDefaultMinimum) ? static_cast<std::uint64_t>(kDefaultMinimum) : wide;
}

bool CImage::CreateHistogramCull(int columns, int lines) {
    DeleteHistogramCull();
    const int c = std::max(columns, 0);
    const int l = std::max(lines, 0);
    m_HistogramCullXRef.resize(static_cast<std::size_t>(c));
    m_HistogramCullYRef.resize(static_cast<std::size_t>(l));
    std::iota(m_HistogramCullXRef.begin(), m_HistogramCullXRef.end(), 0);
    std::iota(m_HistogramCullYRef.begin(), m_HistogramCullYRef.end(), 0);
    // All column rounds before all line rounds; the two indexes of a round
    // are drawn in this order.
    for (int i = 0; i < c; ++i) {
        const int a = RandomIndex(m_HistogramCullRand, c);
        const int b = RandomIndex(m_HistogramCullRand, c);
        std::swap(m_HistogramCullXRef[static_cast<std::size_t>(a)], m_HistogramCullXRef[static_cast<std::size_t>(b)]);
    }
    for (int i = 0; i < l; ++i) {
        const int a = RandomIndex(m_HistogramCullRand, l);
        const int b = RandomIndex(m_HistogramCullRand, l);
        std::swap(m_HistogramCullYRef[static_cast<std::size_t>(a)], m_HistogramCullYRef[static_cast<std::size_t>(b)]);
    }
    return true;
}

void CImage::DeleteHistogramCull() {
    m_HistogramCullXRef.clear();
    m_HistogramCullYRef.clear();
}

int CImage::GetHistogramCullRAND(int n) { return RandomIndex(m_HistogramCullRand, n); }

std::optional<std::tuple<int, int>> CImage::GetHistogramCull() const {
    const int w = GetWidth();
    const int h = GetHeight();
    const double r = m_fHistogramCullRatio;
    const std::uint64_t m = m_nHistogramCullMin;
    // A NaN ratio is no ratio either (it would give no grid size).
    if (m_HistogramCullXRef.empty() || !(r >= 1.0) || m == 0 || w <= 0 || h <= 0) return std::nullopt;

    // Too few pixels to be worth sampling.
    const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (m > pixels) return std::tuple<int, int>{w, h};

    const int cw = static_cast<int>(w / r);
    const int ch = static_cast<int>(h / r);
    if (m > static_cast<std::uint64_t>(cw) * static_cast<std::uint64_t>(ch)) {
        // The ratio's grid is too small: about m pixels with the image's
        // aspect ratio instead.
        const std::uint64_t uw = static_cast<std::uint64_t>(w);
        const double wm = m <= std::numeric_limits<std::uint64_t>::max() / uw
                              ? static_cast<double>(uw * m)
                              : static_cast<double>(uw) * static_cast<double>(m);
        // s is 0 only for an image taller than its width times m: one column.
        const int s = std::max(static_cast<int>(std::sqrt(wm / static_cast<double>(h))), 1);
        const std::uint64_t lines = m / static_cast<std::uint64_t>(s);
        const int L = static_cast<int>(std::min<std::uint64_t>(lines, static_cast<std::uint64_t>(h)));
        const int C = std::min(s, w);
        return std::tuple<int, int>{C, L};
    }
    return std::tuple<int, int>{std::min(cw, w), std::min(ch, h)};
}
