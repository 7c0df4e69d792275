// The plate solution moved with the pixels: one affine map, written into
// each form of the linear part and composed with the SIP polynomials.
#include "qorcim/PlateSolution.h"

#include "qorcim/Header.h"

#include "platform/CLocaleText.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace lumivex::wcs {
namespace {

using lumivex::text::format_c;

// The primary description and the 26 alternates.
constexpr std::string_view kAlternates = " ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Orders above this do not fit the coefficient tables.
constexpr int kMaxSipOrder = 9;
// The DSS plate model, kept in the plate's own coordinates.
constexpr std::string_view kDssKeys[] = {"PLTRAH",  "PLTRAM",   "PLTRAS",   "PLTDECSN", "PLTDECD", "PLTDECM",
                                         "PLTDECS", "PLTSCALE", "XPIXELSZ", "YPIXELSZ", "CNPIX1",  "CNPIX2"};

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsAxis12(std::string_view s) { return s == "1" || s == "2"; }

// "<prefix><digits>_<digits>" with the two numbers.
bool TwoIndexes(std::string_view kw, std::string_view prefix, std::string_view& i, std::string_view& j) {
    if (kw.substr(0, prefix.size()) != prefix) return false;
    const std::string_view rest = kw.substr(prefix.size());
    const auto bar = rest.find('_');
    if (bar == std::string_view::npos) return false;
    i = rest.substr(0, bar);
    j = rest.substr(bar + 1);
    return AllDigits(i) && AllDigits(j);
}

bool IsDssKeyword(std::string_view kw) {
    if (std::find(std::begin(kDssKeys), std::end(kDssKeys), kw) != std::end(kDssKeys)) return true;
    for (std::string_view prefix : {"PPO", "AMDX", "AMDY"})
        if (kw.substr(0, prefix.size()) == prefix && AllDigits(kw.substr(prefix.size()))) return true;
    return false;
}

// Keywords that an alternate description repeats with its letter.
bool IsDescriptionKeyword(std::string_view kw) {
    if (kw == "WCSAXES" || kw == "WCSNAME" || kw == "LONPOLE" || kw == "LATPOLE") return true;
    for (std::string_view prefix : {"CTYPE", "CUNIT", "CRVAL", "CRPIX", "CDELT", "CRDER", "CSYER", "CPDIS", "CQDIS",
                                    "D2IMDIS", "D2IMERR", "DP", "DQ"})
        if (kw.substr(0, prefix.size()) == prefix && IsAxis12(kw.substr(prefix.size()))) return true;
    std::string_view i, j;
    if (TwoIndexes(kw, "CD", i, j) || TwoIndexes(kw, "PC", i, j)) return IsAxis12(i) || IsAxis12(j);
    if (TwoIndexes(kw, "PV", i, j) || TwoIndexes(kw, "PS", i, j)) return IsAxis12(i);
    return false;
}

bool IsSipKeyword(std::string_view kw) {
    if (kw == "A_ORDER" || kw == "B_ORDER" || kw == "AP_ORDER" || kw == "BP_ORDER" || kw == "A_DMAX" || kw == "B_DMAX")
        return true;
    std::string_view p, q;
    return TwoIndexes(kw, "A_", p, q) || TwoIndexes(kw, "B_", p, q) || TwoIndexes(kw, "AP_", p, q) ||
           TwoIndexes(kw, "BP_", p, q);
}

std::string_view Trimmed(std::string_view keyword) {
    keyword = keyword.substr(0, 8);
    while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
    return keyword;
}

std::string Suffixed(std::string base, char alt) {
    if (alt != ' ') base += alt;
    return base;
}

std::string Indexed(const char* prefix, int i, int j, char alt) {
    return Suffixed(std::string(prefix) + std::to_string(i) + "_" + std::to_string(j), alt);
}

std::string Axis(const char* prefix, int i, char alt) { return Suffixed(prefix + std::to_string(i), alt); }

// A real value with `digits` significant digits, always with a decimal
// point.
std::string NumberText(double v, int digits) {
    std::string s = format_c("%.*G", digits, v);
    if (s.find('.') == std::string::npos) {
        const auto e = s.find('E');
        if (e == std::string::npos)
            s += ".0";
        else
            s.insert(e, ".0");
    }
    return s;
}

// A real value for the fixed format's value columns 11 to 30, column 11
// left blank: readers that take a value from column 12 on (as a script's
// header dictionary does) then see its sign and every digit. The shortest
// text that reads back as the same double, else the most digits that fit
// (13 significant ones at least, far finer than 0.001" for any solution).
std::string NumberText(double v) {
    constexpr std::size_t kColumns = 19;
    std::string fitting;
    // The length does not grow with the digits everywhere (1E+05 against
    // 123456.0), so every precision is tried.
    for (int digits = 1; digits <= 17; ++digits) {
        std::string s = NumberText(v, digits);
        if (s.size() > kColumns) continue;
        if (lumivex::text::strtod_c(s.c_str()) == v) return s;
        fitting = std::move(s);
    }
    return fitting.empty() ? NumberText(v, 13) : fitting;
}

// The comment of a card with a number or a logical value: the text after
// the first "/" behind the value.
std::string CommentOf(const std::string& card) {
    if (card.size() <= 10) return {};
    const auto slash = card.find('/', 10);
    if (slash == std::string::npos) return {};
    std::string c = card.substr(slash + 1);
    if (!c.empty() && c.front() == ' ') c.erase(0, 1);
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return c;
}

std::string MakeCard(const std::string& key, const std::string& value, const std::string& comment) {
    std::string card = format_c("%-8.8s= %20s", key.c_str(), value.c_str());
    if (!comment.empty()) card += " / " + comment;
    if (card.size() > 80) card.resize(80);
    return card;
}

bool Has(const CHeader& h, const std::string& key) { return h.Find(key) >= 0; }

// The value of a card, or `def` for a missing one; false for a card that
// holds no finite number.
bool Read(const CHeader& h, const std::string& key, double def, double& out) {
    if (!Has(h, key)) {
        out = def;
        return true;
    }
    double v = 0.0;
    if (!h.GetHeaderDouble(key, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Sets the card's value (its comment kept), or adds the card after the last
// of the anchors present (at the end without one).
void Put(CHeader& h, const std::string& key, const std::string& value,
         std::initializer_list<std::string> anchors = {}) {
    if (const int at = h.Find(key); at >= 0) {
        h.SetAt(at, MakeCard(key, value, CommentOf(h.GetAt(at))));
        return;
    }
    int after = -1;
    for (const std::string& a : anchors) after = std::max(after, h.Find(a));
    if (after >= 0)
        h.InsertAt(after + 1, MakeCard(key, value, {}));
    else
        h.Add(MakeCard(key, value, {}));
}

void PutNumber(CHeader& h, const std::string& key, double v, std::initializer_list<std::string> anchors = {}) {
    Put(h, key, NumberText(v), anchors);
}

// --- The map ---

struct Matrix {
    double a[2][2];
};

Matrix Inverse(const PixelMap& f, double det) {
    return Matrix{{{f.m[1][1] / det, -f.m[0][1] / det}, {-f.m[1][0] / det, f.m[0][0] / det}}};
}

bool IsIdentity(const PixelMap& f) {
    return f.m[0][0] == 1.0 && f.m[0][1] == 0.0 && f.m[1][0] == 0.0 && f.m[1][1] == 1.0 && f.t[0] == 0.0 &&
           f.t[1] == 0.0;
}

// --- SIP polynomials: c[p][q] multiplies u^p v^q ---

using Poly = std::array<std::array<double, kMaxSipOrder + 1>, kMaxSipOrder + 1>;

Poly Times(const Poly& a, const Poly& b) {
    Poly r{};
    for (int i = 0; i <= kMaxSipOrder; ++i)
        for (int j = 0; i + j <= kMaxSipOrder; ++j) {
            if (a[i][j] == 0.0) continue;
            for (int k = 0; i + j + k <= kMaxSipOrder; ++k)
                for (int l = 0; i + j + k + l <= kMaxSipOrder; ++l) r[i + k][j + l] += a[i][j] * b[k][l];
        }
    return r;
}

// poly(m (u, v)) as a polynomial in u and v: a linear map of the variables
// keeps every term's degree, so the order stays.
Poly Compose(const Poly& poly, int order, const PixelMap& f) {
    std::vector<Poly> xs(std::size_t(order + 1)), ys(std::size_t(order + 1));
    Poly x{}, y{};
    x[1][0] = f.m[0][0], x[0][1] = f.m[0][1];
    y[1][0] = f.m[1][0], y[0][1] = f.m[1][1];
    xs[0][0][0] = ys[0][0][0] = 1.0;
    for (int k = 1; k <= order; ++k) {
        xs[std::size_t(k)] = Times(xs[std::size_t(k - 1)], x);
        ys[std::size_t(k)] = Times(ys[std::size_t(k - 1)], y);
    }
    Poly r{};
    for (int p = 0; p <= order; ++p)
        for (int q = 0; p + q <= order; ++q) {
            if (poly[p][q] == 0.0) continue;
            const Poly term = Times(xs[std::size_t(p)], ys[std::size_t(q)]);
            for (int i = 0; i <= order; ++i)
                for (int j = 0; i + j <= order; ++j) r[i][j] += poly[p][q] * term[i][j];
        }
    return r;
}

struct SipPair {
    const char* first;   // "A_" or "AP_"
    const char* second;  // "B_" or "BP_"
};

struct Sip {
    int order = -1;  // -1: no polynomial
    Poly c{};
    std::vector<std::string> keys;  // the coefficient cards it had
};

// False for an order card that is no order of 0 to 9 or a coefficient that
// is no number.
bool ReadSip(const CHeader& h, const std::string& prefix, Sip& out) {
    const std::string orderKey = prefix + "ORDER";
    if (!Has(h, orderKey)) return true;
    int order = -1;
    if (!h.GetHeaderInt(orderKey, order) || order < 0 || order > kMaxSipOrder) return false;
    out.order = order;
    for (int p = 0; p <= kMaxSipOrder; ++p)
        for (int q = 0; p + q <= kMaxSipOrder; ++q) {
            const std::string key = prefix + std::to_string(p) + "_" + std::to_string(q);
            if (!Has(h, key)) continue;
            out.keys.push_back(key);
            if (p + q > order) continue;  // outside the order: not part of the polynomial
            if (!Read(h, key, 0.0, out.c[p][q])) return false;
        }
    return true;
}

void WriteSip(CHeader& h, const std::string& prefix, const Sip& before, const Sip& after, const char* anchor) {
    for (const std::string& key : before.keys) h.DeleteAll(key);
    const std::string orderKey = prefix + "ORDER";
    if (after.order < 0) {
        h.DeleteAll(orderKey);
        return;
    }
    Put(h, orderKey, format_c("%d", after.order), {anchor});
    int at = h.Find(orderKey);
    for (int p = 0; p <= after.order; ++p)
        for (int q = 0; p + q <= after.order; ++q) {
            const std::string key = prefix + std::to_string(p) + "_" + std::to_string(q);
            const bool had = std::find(before.keys.begin(), before.keys.end(), key) != before.keys.end();
            if (after.c[p][q] == 0.0 && !had) continue;
            h.InsertAt(++at, MakeCard(key, NumberText(after.c[p][q]), {}));
        }
}

// The pair (first, second) of polynomials composed with the map and turned
// back by its inverse: the distortion of the moved pixels about the moved
// reference pixel.
bool MoveSipPair(CHeader& h, const SipPair& names, const PixelMap& f, const Matrix& inv) {
    Sip a, b;
    if (!ReadSip(h, names.first, a) || !ReadSip(h, names.second, b)) return false;
    if (a.order < 0 && b.order < 0) return true;
    const Poly ca = a.order >= 0 ? Compose(a.c, a.order, f) : Poly{};
    const Poly cb = b.order >= 0 ? Compose(b.c, b.order, f) : Poly{};
    Sip na, nb;
    const auto orderOf = [&](double wa, double wb) {
        return std::max(wa != 0.0 ? a.order : -1, wb != 0.0 ? b.order : -1);
    };
    na.order = orderOf(inv.a[0][0], inv.a[0][1]);
    nb.order = orderOf(inv.a[1][0], inv.a[1][1]);
    for (int p = 0; p <= kMaxSipOrder; ++p)
        for (int q = 0; p + q <= kMaxSipOrder; ++q) {
            na.c[p][q] = inv.a[0][0] * ca[p][q] + inv.a[0][1] * cb[p][q];
            nb.c[p][q] = inv.a[1][0] * ca[p][q] + inv.a[1][1] * cb[p][q];
            if (!std::isfinite(na.c[p][q]) || !std::isfinite(nb.c[p][q])) return false;
        }
    const std::string first = names.first, second = names.second;
    WriteSip(h, first, a, na, (second + "ORDER").c_str());
    WriteSip(h, second, b, nb, (first + "ORDER").c_str());
    return true;
}

// --- The linear part ---

bool AnyOf(const CHeader& h, const char* prefix, char alt) {
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
            if (Has(h, Indexed(prefix, i, j, alt))) return true;
    return false;
}

// CDi_j: each row of the matrix times the map.
bool MoveCd(CHeader& h, const PixelMap& f, char alt) {
    for (int i = 1; i <= 9; ++i) {
        const std::string k1 = Indexed("CD", i, 1, alt), k2 = Indexed("CD", i, 2, alt);
        if (i > 2 && !Has(h, k1) && !Has(h, k2)) continue;
        double r1 = 0.0, r2 = 0.0;
        if (!Read(h, k1, 0.0, r1) || !Read(h, k2, 0.0, r2)) return false;
        const double n1 = r1 * f.m[0][0] + r2 * f.m[1][0], n2 = r1 * f.m[0][1] + r2 * f.m[1][1];
        if (!std::isfinite(n1) || !std::isfinite(n2)) return false;
        PutNumber(h, k1, n1, {Indexed("CD", i - 1, 2, alt), Axis("CRPIX", 2, alt)});
        PutNumber(h, k2, n2, {k1});
    }
    return true;
}

// PCi_j with CDELTi: the scale of the map goes into CDELT (each axis's own
// factor when neither turns, else the mean scale), the rest into PC, so that
// a turned or flipped grid keeps a PC of unit rows.
bool MovePc(CHeader& h, const PixelMap& f, char alt) {
    double pc[2][2], cdelt[2];
    for (int i = 0; i < 2; ++i) {
        if (!Read(h, Axis("CDELT", i + 1, alt), 1.0, cdelt[i])) return false;
        for (int j = 0; j < 2; ++j)
            if (!Read(h, Indexed("PC", i + 1, j + 1, alt), i == j ? 1.0 : 0.0, pc[i][j])) return false;
    }
    const bool diagonal = pc[0][1] == 0.0 && pc[1][0] == 0.0 && f.m[0][1] == 0.0 && f.m[1][0] == 0.0;
    const double mean = std::sqrt(std::fabs(f.m[0][0] * f.m[1][1] - f.m[0][1] * f.m[1][0]));
    const double factor[2] = {diagonal ? f.m[0][0] : mean, diagonal ? f.m[1][1] : mean};
    const bool hadPc = AnyOf(h, "PC", alt);
    double out[2][2];
    bool identity = true;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            out[i][j] = (pc[i][0] * f.m[0][j] + pc[i][1] * f.m[1][j]) / factor[i];
            if (!std::isfinite(out[i][j])) return false;
            identity = identity && out[i][j] == (i == j ? 1.0 : 0.0);
        }
    for (int i = 0; i < 2; ++i) {
        const std::string key = Axis("CDELT", i + 1, alt);
        if (Has(h, key) || factor[i] != 1.0)
            PutNumber(h, key, cdelt[i] * factor[i], {Axis("CDELT", i, alt), Axis("CRPIX", 2, alt)});
        // Columns beyond the image's two axes keep their meaning under the
        // row's new CDELT.
        for (int j = 3; j <= 9; ++j) {
            const std::string far = Indexed("PC", i + 1, j, alt);
            double v = 0.0;
            if (!Has(h, far)) continue;
            if (!Read(h, far, 0.0, v)) return false;
            PutNumber(h, far, v / factor[i]);
        }
    }
    if (hadPc || !identity)
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                PutNumber(h, Indexed("PC", i + 1, j + 1, alt), out[i][j],
                          {Indexed("PC", i + 1, j, alt), Indexed("PC", i, 2, alt), Axis("CDELT", 2, alt)});
    // Further world axes that mix in the image's axes.
    for (int i = 3; i <= 9; ++i) {
        const std::string k1 = Indexed("PC", i, 1, alt), k2 = Indexed("PC", i, 2, alt);
        if (!Has(h, k1) && !Has(h, k2)) continue;
        double r1 = 0.0, r2 = 0.0;
        if (!Read(h, k1, 0.0, r1) || !Read(h, k2, 0.0, r2)) return false;
        PutNumber(h, k1, r1 * f.m[0][0] + r2 * f.m[1][0]);
        PutNumber(h, k2, r1 * f.m[0][1] + r2 * f.m[1][1]);
    }
    return true;
}

// CDELTi with CROTA2 (AIPS): a turned grid of CDELT1 x CDELT2 pixels. A
// moved grid that is still one (flips, turns, scales along its axes) keeps
// this form; any other becomes PC with the same CDELT.
bool MoveCrota(CHeader& h, const PixelMap& f) {
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    const bool has2 = Has(h, "CROTA2"), has1 = Has(h, "CROTA1");
    double c[2], rho = 0.0;
    if (!Read(h, "CDELT1", 1.0, c[0]) || !Read(h, "CDELT2", 1.0, c[1]) ||
        !Read(h, has2 ? "CROTA2" : "CROTA1", 0.0, rho) || c[0] == 0.0 || c[1] == 0.0)
        return false;
    const double cs = std::cos(rho * kDeg), sn = std::sin(rho * kDeg);
    const double l[2][2] = {{c[0] * cs, -c[1] * sn}, {c[0] * sn, c[1] * cs}};
    double n[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) n[i][j] = l[i][0] * f.m[0][j] + l[i][1] * f.m[1][j];
    const double len1 = std::hypot(n[0][0], n[1][0]), len2 = std::hypot(n[0][1], n[1][1]);
    const double dot = n[0][0] * n[0][1] + n[1][0] * n[1][1];
    if (!(len1 > 0.0 && len2 > 0.0) || !std::isfinite(dot)) return false;
    if (std::fabs(dot) <= 1e-12 * len1 * len2) {
        const double c2 = std::copysign(len2, c[1]);
        const double turned = std::atan2(-n[0][1] / c2, n[1][1] / c2) / kDeg;
        const double angle = rho + std::remainder(turned - rho, 360.0);
        const double c1 = n[0][0] * std::cos(angle * kDeg) + n[1][0] * std::sin(angle * kDeg);
        PutNumber(h, "CDELT1", c1, {"CRPIX2"});
        PutNumber(h, "CDELT2", c2, {"CDELT1"});
        if (has2) PutNumber(h, "CROTA2", angle);
        if (has1) PutNumber(h, "CROTA1", angle);
        return true;
    }
    h.DeleteAll(std::string("CROTA1"));
    h.DeleteAll(std::string("CROTA2"));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            PutNumber(h, Indexed("PC", i + 1, j + 1, ' '), n[i][j] / c[i],
                      {Indexed("PC", i + 1, j, ' '), Indexed("PC", i, 2, ' '), "CDELT2", "CDELT1"});
    return true;
}

// The description (primary or alternate) is in the header.
bool Describes(const CHeader& h, char alt) {
    for (int i = 1; i <= 2; ++i) {
        for (const char* prefix : {"CRPIX", "CRVAL", "CTYPE", "CDELT"})
            if (Has(h, Axis(prefix, i, alt))) return true;
    }
    if (AnyOf(h, "CD", alt) || AnyOf(h, "PC", alt)) return true;
    return alt == ' ' && (Has(h, "CROTA2") || Has(h, "CROTA1"));
}

// One note for one removal: a pass run again over the same result does not
// repeat it.
void Note(CHeader& h, const std::string& text) {
    std::string card = "HISTORY " + text;
    if (card.size() > 80) card.resize(80);
    if (h.GetCount() > 0 && h.GetAt(h.GetCount() - 1) == card) return;
    h.Add(card);
}

std::vector<std::string> SolutionCards(const CHeader& h) {
    std::vector<std::string> cards;
    for (int i = 0; i < h.GetCount(); ++i)
        if (IsSolutionKeyword(h.GetAt(i))) cards.push_back(h.GetAt(i));
    return cards;
}

// Removes the cards whose keyword passes `which`, with the CONTINUE cards of
// long string values after them; true when any went.
template <class Which>
bool DeleteCards(CHeader& h, Which which) {
    bool any = false;
    for (int i = 0; i < h.GetCount();) {
        if (!which(Trimmed(h.GetAt(i)))) {
            ++i;
            continue;
        }
        (void)h.DeleteAt(i);
        any = true;
        while (i < h.GetCount() && Trimmed(h.GetAt(i)) == "CONTINUE") (void)h.DeleteAt(i);
    }
    return any;
}

void SetImageSize(CHeader& h, int width, int height) {
    if (Has(h, "IMAGEW")) Put(h, "IMAGEW", format_c("%d", width));
    if (Has(h, "IMAGEH")) Put(h, "IMAGEH", format_c("%d", height));
}

}  // namespace

bool IsSolutionKeyword(std::string_view keyword) {
    const std::string_view kw = Trimmed(keyword);
    if (kw.empty()) return false;
    if (IsDescriptionKeyword(kw)) return true;
    if (kw.back() >= 'A' && kw.back() <= 'Z' && kw.size() > 1 && IsDescriptionKeyword(kw.substr(0, kw.size() - 1)))
        return true;
    if (kw == "CROTA1" || kw == "CROTA2" || kw == "IMAGEW" || kw == "IMAGEH" || kw == "D2IMEXT" || kw == "AXISCORR")
        return true;
    if (IsSipKeyword(kw) || IsDssKeyword(kw)) return true;
    std::string_view n, m;
    return TwoIndexes(kw, "WAT", n, m);
}

bool FileRowsBottomUp(const CHeader& header) {
    // Rows read from a FITS file are written back in the order they were
    // read in; other pixels by the setting.
    int bottomUp = 0;
    if (const std::optional<bool> read = header.GetFitsRowsBottomUp())
        bottomUp = *read ? 1 : 0;
    else
        (void)lumivex::CRegistry::Read("IO", "FitsBottomUp", 0, &bottomUp, lumivex::CRegistry::TYPE_BOOL);
    if (!bottomUp) return false;
    // The FITS reader and writer take a ROWORDER of TOP-DOWN (trailing blanks
    // are no part of a string) as the file's own order.
    std::string order;
    if (!header.GetHeaderString(std::string("ROWORDER"), order)) return true;
    while (!order.empty() && order.back() == ' ') order.pop_back();
    std::transform(order.begin(), order.end(), order.begin(),
                   [](unsigned char ch) { return char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch); });
    return order != "TOP-DOWN";
}

PixelMap ToFitsPixels(const PixelMap& image, int sourceHeight, int height, bool bottomUp) {
    // Image coordinates from FITS ones: x = X - 1, and y = Y - 1 for rows in
    // the file's order or y = H - Y for rows the other way round.
    const double s = bottomUp ? -1.0 : 1.0;
    const double od[2] = {-1.0, bottomUp ? double(height) : -1.0};
    const double os[2] = {-1.0, bottomUp ? double(sourceHeight) : -1.0};
    PixelMap f;
    f.m[0][0] = image.m[0][0];
    f.m[0][1] = s * image.m[0][1];
    f.m[1][0] = s * image.m[1][0];
    f.m[1][1] = image.m[1][1];
    for (int i = 0; i < 2; ++i) {
        const double v = image.m[i][0] * od[0] + image.m[i][1] * od[1] + image.t[i] - os[i];
        f.t[i] = i == 1 ? s * v : v;
    }
    return f;
}

Follow MoveSolution(CHeader& header, const PixelMap& f, int width, int height, std::string_view operation) {
    if (!HasSolution(header)) return Follow::Unchanged;
    const double det = f.m[0][0] * f.m[1][1] - f.m[0][1] * f.m[1][0];
    bool finite = std::isfinite(det) && det != 0.0;
    for (int i = 0; i < 2; ++i) finite = finite && std::isfinite(f.t[i]);
    if (!finite) return RemoveSolution(header, operation, "the move cannot be undone");

    if (IsIdentity(f)) {
        // Nothing moved: the cards stay as they were written.
        SetImageSize(header, width, height);
        return Follow::Unchanged;
    }
    CHeader work(header);
    if (DeleteCards(work, IsDssKeyword))
        Note(work, "DSS plate model removed (" + std::string(operation) + "): it does not follow moved pixels");
    const Matrix inv = Inverse(f, det);
    bool ok = true;
    for (char alt : kAlternates) {
        if (!ok) break;
        if (!Describes(work, alt)) continue;
        double crpix[2];
        ok = Read(work, Axis("CRPIX", 1, alt), 0.0, crpix[0]) && Read(work, Axis("CRPIX", 2, alt), 0.0, crpix[1]);
        if (!ok) break;
        const double d0 = crpix[0] - f.t[0], d1 = crpix[1] - f.t[1];
        PutNumber(work, Axis("CRPIX", 1, alt), inv.a[0][0] * d0 + inv.a[0][1] * d1, {Axis("CRVAL", 2, alt)});
        PutNumber(work, Axis("CRPIX", 2, alt), inv.a[1][0] * d0 + inv.a[1][1] * d1, {Axis("CRPIX", 1, alt)});
        const bool cd = AnyOf(work, "CD", alt), pc = AnyOf(work, "PC", alt);
        const bool crota = alt == ' ' && (Has(work, "CROTA2") || Has(work, "CROTA1"));
        if (cd) ok = MoveCd(work, f, alt);
        if (ok && (pc || (!cd && !crota)))
            ok = MovePc(work, f, alt);
        else if (ok && crota)
            ok = MoveCrota(work, f);
    }
    if (!ok) return RemoveSolution(header, operation, "a card of it holds no number");
    if (!MoveSipPair(work, {"A_", "B_"}, f, inv) || !MoveSipPair(work, {"AP_", "BP_"}, f, inv))
        return RemoveSolution(header, operation, "its distortion cards are not readable");
    SetImageSize(work, width, height);
    header = std::move(work);
    return Follow::Moved;
}

Follow FollowPixels(CHeader& header, const PixelMap& image, int sourceHeight, int width, int height,
                    std::string_view operation) {
    if (!HasSolution(header)) return Follow::Unchanged;
    return MoveSolution(header, ToFitsPixels(image, sourceHeight, height, FileRowsBottomUp(header)), width, height,
                        operation);
}

void TakeSolution(CHeader& header, const CHeader& source) {
    if (&header == &source) return;
    const std::vector<std::string> wanted = SolutionCards(source);
    if (SolutionCards(header) == wanted) return;
    (void)DeleteCards(header, [](std::string_view kw) { return IsSolutionKeyword(kw); });
    for (const std::string& card : wanted) header.Add(card);
}

bool HasSolution(const CHeader& h) {
    for (int i = 0; i < h.GetCount(); ++i)
        if (IsSolutionKeyword(h.GetAt(i))) return true;
    return false;
}

bool SameSolution(const CHeader& a, const CHeader& b) { return &a == &b || SolutionCards(a) == SolutionCards(b); }

Follow RemoveSolution(CHeader& header, std::string_view operation, std::string_view reason) {
    if (!DeleteCards(header, [](std::string_view kw) { return IsSolutionKeyword(kw); })) return Follow::Unchanged;
    Note(header, "Plate solution removed (" + std::string(operation) + "): " + std::string(reason));
    return Follow::Removed;
}

}  // namespace lumivex::wcs
