// Colour-filter patterns carried through moves by whole pixels, and the
// cards that state them.
#include "qorcim/CfaMove.h"

#include "qorcim/Header.h"

#include <algorithm>
#include <climits>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivex::cfa {

namespace {

constexpr CFAPattern kBayerCodes[] = {CFAPattern::RGGB, CFAPattern::GRBG, CFAPattern::BGGR, CFAPattern::GBRG,
                                      CFAPattern::GMYC};
constexpr CFAPattern kHoneycombCodes[] = {CFAPattern::HC_BGRG, CFAPattern::HC_RGBG, CFAPattern::HC_GBGR,
                                          CFAPattern::HC_GRGB};

bool IsBayer(CFAPattern p) { return int(p) >= 1 && int(p) <= 5; }
bool IsHoneycomb(CFAPattern p) { return int(p) >= 11 && int(p) <= 14; }

int Mod(std::int64_t v, int n) { return int(((v % n) + n) % n); }

// The source site of the moved image's pixel (x, y), reduced to one period.
std::array<int, 2> SourceSite(const SampleMove& move, int x, int y, int period) {
    const std::int64_t sx = std::int64_t(move.m[0][0]) * x + std::int64_t(move.m[0][1]) * y + move.t[0];
    const std::int64_t sy = std::int64_t(move.m[1][0]) * x + std::int64_t(move.m[1][1]) * y + move.t[1];
    return {Mod(sx, period), Mod(sy, period)};
}

// The colour letter at a site of one period; 0 where a honeycomb holds no
// sample. The honeycomb colours follow the column offset and line phase of
// its development: lines of phase 1 and 3 green, phase 0 blue then red at
// the columns 1 and 3 past the offset, phase 2 red then blue.
char Colour(CFAPattern p, int x, int y) {
    if (IsBayer(p)) return CFAPatternName(p)[std::size_t((y & 1) * 2 + (x & 1))];
    if ((x + y) % 2 == 0) return 0;
    int c0 = 0, r0 = 0;
    switch (p) {
        case CFAPattern::HC_BGRG: c0 = 0, r0 = 0; break;
        case CFAPattern::HC_RGBG: c0 = 2, r0 = 0; break;
        case CFAPattern::HC_GBGR: c0 = 3, r0 = 1; break;
        default: c0 = 1, r0 = 1; break;
    }
    const int a = Mod(y - r0, 4), b = Mod(x - c0, 4);
    if (a % 2 == 1) return 'G';
    const bool first = b == 1;
    return (a == 0) == first ? 'B' : 'R';
}

bool ValidMove(const SampleMove& move) {
    const auto& m = move.m;
    for (const auto& row : m)
        for (int v : row)
            if (v < -1 || v > 1) return false;
    // A signed permutation: one non-zero in each row and column.
    return (m[0][0] != 0 && m[1][1] != 0 && m[0][1] == 0 && m[1][0] == 0) ||
           (m[0][0] == 0 && m[1][1] == 0 && m[0][1] != 0 && m[1][0] != 0);
}

// Card texts: the value from column 11, the fixed field of columns 11-30.
std::string_view ValueFrom11(std::string_view card) { return card.size() > 10 ? card.substr(10) : std::string_view{}; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A leading decimal integer (the reader's rule: blanks skipped, a sign,
// digits; 0 when none; clamped to the int range).
int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), 1LL << 32);
    return int(std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX));
}

std::optional<std::string> CardOf(const CHeader& header, const char* keyword) {
    const int index = header.Find(std::string(keyword));
    if (index < 0) return std::nullopt;
    return header.GetAt(index);
}

bool OddOffset(const CHeader& header, const char* keyword, const char* fallback) {
    auto card = CardOf(header, keyword);
    if (!card) card = CardOf(header, fallback);
    return card && LeadingInt(ValueFrom11(*card).substr(0, 20)) % 2 == 1;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = char(a[i] >= 'a' && a[i] <= 'z' ? a[i] - 'a' + 'A' : a[i]);
        if (x != b[i]) return false;
    }
    return true;
}

// Where BAYERPAT's name lies in its card (the text between the first two
// quotes, else the first 20 characters of the value, blanks trimmed).
struct NameSpan {
    std::size_t at = 0, size = 0;
};
NameSpan BayerPatName(const std::string& card) {
    if (card.size() <= 10) return {};
    std::size_t begin = 10, end = std::min(card.size(), std::size_t(30));
    const std::size_t q1 = card.find('\'', 10);
    if (q1 != std::string::npos) {
        const std::size_t q2 = card.find('\'', q1 + 1);
        if (q2 != std::string::npos) begin = q1 + 1, end = q2;
    }
    while (begin < end && IsBlank(card[begin])) ++begin;
    while (end > begin && IsBlank(card[end - 1])) --end;
    return {begin, end - begin};
}

std::optional<CFAPattern> BayerNamed(std::string_view name) {
    for (CFAPattern p : kBayerCodes)
        if (SameLetters(name, CFAPatternName(p))) return p;
    return std::nullopt;
}

// The new name written over the old one letter for letter, in the old
// one's case.
void PutName(std::string& card, NameSpan span, std::string_view name) {
    const bool lower =
        std::any_of(card.begin() + std::ptrdiff_t(span.at), card.begin() + std::ptrdiff_t(span.at + span.size),
                    [](char c) { return c >= 'a' && c <= 'z'; });
    for (std::size_t i = 0; i < name.size(); ++i) card[span.at + i] = lower ? char(name[i] - 'A' + 'a') : name[i];
}

}  // namespace

std::optional<CFAPattern> MovedPattern(CFAPattern pattern, const SampleMove& move) {
    if (pattern == CFAPattern::NONE) return CFAPattern::NONE;
    if (!ValidMove(move) || (!IsBayer(pattern) && !IsHoneycomb(pattern))) return std::nullopt;
    const int period = IsBayer(pattern) ? 2 : 4;
    const auto matches = [&](CFAPattern candidate) {
        for (int y = 0; y < period; ++y)
            for (int x = 0; x < period; ++x) {
                const auto [sx, sy] = SourceSite(move, x, y, period);
                if (Colour(candidate, x, y) != Colour(pattern, sx, sy)) return false;
            }
        return true;
    };
    if (IsBayer(pattern)) {
        for (CFAPattern c : kBayerCodes)
            if (matches(c)) return c;
    } else {
        for (CFAPattern c : kHoneycombCodes)
            if (matches(c)) return c;
    }
    return std::nullopt;
}

std::array<double, 4> MovedBayerGains(const std::array<double, 4>& gains, const SampleMove& move) {
    std::array<double, 4> out = gains;
    if (!ValidMove(move)) return out;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const auto [sx, sy] = SourceSite(move, x, y, 2);
            out[std::size_t(y * 2 + x)] = gains[std::size_t(sy * 2 + sx)];
        }
    return out;
}

std::array<double, 8> MovedHoneycombGains(const std::array<double, 8>& gains, const SampleMove& move) {
    std::array<double, 8> out = gains;
    if (!ValidMove(move)) return out;
    // Position k of a sample: its line mod 4, plus 4 for the second sample
    // of the four-column period.
    const auto index = [](int x, int y) { return std::size_t(y % 4 + (x % 4 >= 2 ? 4 : 0)); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            if ((x + y) % 2 == 0) continue;
            const auto [sx, sy] = SourceSite(move, x, y, 4);
            if ((sx + sy) % 2 == 0) return gains;  // the samples left their sites
            out[index(x, y)] = gains[index(sx, sy)];
        }
    return out;
}

BayerPatFlips BayerPatOffsets(const CHeader& header) {
    BayerPatFlips f{OddOffset(header, "XBAYROFF", "BAYOFFX"), OddOffset(header, "YBAYROFF", "BAYOFFY")};
    // SharpCap wrote the offsets of its Bayer cards differently over its
    // versions: before 4 the image is flipped vertically whatever the cards
    // say, 4.0 and 4.1 before build 10341 ignore the offsets, later ones
    // mean them.
    const auto card = CardOf(header, "SWCREATE");
    if (!card) return f;
    const std::string value(ValueFrom11(*card));
    if (value.rfind("'SharpCap", 0) != 0) return f;
    static const std::regex kVersion(R"(v(\d+)\.(\d+)\.(\d+))");
    std::smatch m;
    if (!std::regex_search(value, m, kVersion)) return {false, true};
    // std::stoi raises std::out_of_range for numbers beyond 32 bits.
    const int major = std::stoi(m[1].str());
    const int minor = std::stoi(m[2].str());
    const int build = std::stoi(m[3].str());
    if (major < 4) return {false, true};
    if (major == 4 && (minor == 0 || (minor == 1 && build < 10341))) return {false, false};
    return f;
}

CFAPattern FlipBayerPattern(CFAPattern p, bool horizontal, bool vertical) {
    if (horizontal) {
        switch (p) {
            case CFAPattern::RGGB: p = CFAPattern::GRBG; break;
            case CFAPattern::GRBG: p = CFAPattern::RGGB; break;
            case CFAPattern::BGGR: p = CFAPattern::GBRG; break;
            case CFAPattern::GBRG: p = CFAPattern::BGGR; break;
            default: break;
        }
    }
    if (vertical) {
        switch (p) {
            case CFAPattern::RGGB: p = CFAPattern::GBRG; break;
            case CFAPattern::GBRG: p = CFAPattern::RGGB; break;
            case CFAPattern::GRBG: p = CFAPattern::BGGR; break;
            case CFAPattern::BGGR: p = CFAPattern::GRBG; break;
            default: break;
        }
    }
    return p;
}

std::optional<CFAPattern> BayerPatPattern(const CHeader& header) {
    const auto card = CardOf(header, "BAYERPAT");
    if (!card) return std::nullopt;
    const NameSpan span = BayerPatName(*card);
    const auto named = BayerNamed(std::string_view(*card).substr(span.at, span.size));
    if (!named) return std::nullopt;
    const BayerPatFlips f = BayerPatOffsets(header);
    return FlipBayerPattern(*named, f.horizontal, f.vertical);
}

void MoveCfaCards(CHeader& header, const SampleMove& move) {
    if (const int at = header.Find(std::string("BAYERPAT")); at >= 0) {
        std::string card = header.GetAt(at);
        const NameSpan span = BayerPatName(card);
        const auto named = BayerNamed(std::string_view(card).substr(span.at, span.size));
        std::optional<BayerPatFlips> flips;
        try {
            flips = BayerPatOffsets(header);
        } catch (const std::out_of_range&) {
            // A version number the reader cannot read: it refuses the file,
            // so there is no pattern to restate.
        }
        if (named && flips) {
            const auto moved = MovedPattern(FlipBayerPattern(*named, flips->horizontal, flips->vertical), move);
            if (!moved) {
                for (const char* k : {"BAYERPAT", "XBAYROFF", "YBAYROFF", "BAYOFFX", "BAYOFFY"})
                    header.DeleteAll(std::string(k));
            } else {
                // The offsets stay; the name is the one they turn into the
                // moved pattern.
                PutName(card, span, CFAPatternName(FlipBayerPattern(*moved, flips->horizontal, flips->vertical)));
                header.SetAt(at, card);
            }
        }
    }
    if (const int at = header.Find(std::string("QO-CFAPT")); at >= 0) {
        std::string card = header.GetAt(at);
        // The writer's form: the name in quotes, padded to 8.
        const std::size_t q1 = card.find('\'', 10);
        const std::size_t q2 = q1 == std::string::npos ? q1 : card.find('\'', q1 + 1);
        if (q2 == std::string::npos) return;
        NameSpan span{q1 + 1, q2 - q1 - 1};
        while (span.size > 0 && IsBlank(card[span.at + span.size - 1])) --span.size;
        while (span.size > 0 && IsBlank(card[span.at])) ++span.at, --span.size;
        const std::string_view name = std::string_view(card).substr(span.at, span.size);
        std::optional<CFAPattern> stated;
        for (CFAPattern p : kBayerCodes)
            if (SameLetters(name, CFAPatternName(p))) stated = p;
        for (CFAPattern p : kHoneycombCodes)
            if (SameLetters(name, CFAPatternName(p))) stated = p;
        if (!stated) return;
        if (const auto moved = MovedPattern(*stated, move)) {
            PutName(card, span, CFAPatternName(*moved));
            header.SetAt(at, card);
        } else {
            header.DeleteAll(std::string("QO-CFAPT"));
        }
    }
}

void RemoveCfaCards(CHeader& header) {
    for (const char* k : {"BAYERPAT", "XBAYROFF", "YBAYROFF", "BAYOFFX", "BAYOFFY", "QO-CFAPT"})
        header.DeleteAll(std::string(k));
}

}  // namespace lumivex::cfa
