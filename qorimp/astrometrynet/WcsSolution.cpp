/*
 * Reads an astrometric solution from a FITS header and turns pixel positions into sky coordinates.
 * ReadWcsFile checks the cards and fills a WcsSolution; WcsPixelToSky takes a pixel through the
 * distortion polynomial, the linear matrix and the spherical projection in that order.
 * LoadSolution joins the two: it stores the model, projects the centre and the middles of the four
 * edges, and derives field size, rotation and mirroring from them and the matrix. PixelToSky then
 * answers from the stored model, which is valid only after a successful load.
 */
#include "qorimp/AstrometryNetExecutor.h"

#include "platform/CLocaleText.h"
#include "qorcim/Header.h"

#include <cmath>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = 180.0 / kPi;
constexpr int kMaxOrder = 9;

// The card's text as bytes; the cards are ASCII.
std::string Card(const CHeader& h, int index) {
    const std::u16string c = h.GetAtT(index);
    std::string out(c.size(), ' ');
    for (std::size_t i = 0; i < c.size(); ++i) out[i] = c[i] < 0x80 ? static_cast<char>(c[i]) : '?';
    return out;
}

// The value from the card's 11th character: leading blanks skipped, the
// number's end wherever it stops (a comment after it is no matter), 0 when
// there is no number.
double ValueOf(const std::string& card) {
    // A FITS card holds the keyword in columns 1 to 8 and "= " in 9 and 10, so the value starts at
    // index 10. A shorter card has none.
    if (card.size() <= 10) return 0.0;
    const std::string v = card.substr(10);
    return lumivex::text::strtod_c(v.c_str());
}

double ReadCardDouble(const CHeader& h, int index, double def) { return index < 0 ? def : ValueOf(Card(h, index)); }

// A missing card gives the default, but a card that is present without a readable number gives 0.
int ReadCardInt(const CHeader& h, int index, int def) {
    if (index < 0) return def;
    const std::string card = Card(h, index);
    if (card.size() <= 10) return 0;
    // Only columns 11 to 30 are read, the field in which FITS places a fixed-format integer.
    const std::string v = card.substr(10, 20);
    const long long n = lumivex::text::strtoll_c(v.c_str());
    return static_cast<int>(n);
}

std::string ReadCardString(const CHeader& h, int index) {
    const std::string card = Card(h, index);
    // Index 10 is the opening quote, so the text starts at 11. Twelve characters are just the
    // length of a name such as RA---TAN-SIP. The caller must have checked that the card exists.
    return card.size() > 11 ? card.substr(11, 12) : std::string();
}

// Fills the triangle p + q <= order: order 2 reads 0_0, 0_1, 0_2, 1_0, 1_1 and 2_0. A missing
// coefficient counts as 0, a negative order leaves the table untouched, and the order must not
// exceed 9, the last index of the table.
bool ReadSipCoefficients(const CHeader& h, const char* prefix, int order, double table[10][10]) {
    if (order < 0) return true;
    for (int p = 0; p <= order; ++p)
        for (int q = 0; q <= order - p; ++q) {
            const std::string key = prefix + std::to_string(p) + "_" + std::to_string(q);
            const int i = h.Find(key);
            double v = i < 0 ? 0.0 : ValueOf(Card(h, i));
            if (v == -1e30) v = 0.0;
            table[p][q] = v;
        }
    return true;
}

// Adds the A polynomial to u and the B polynomial to v. The inputs are copies, so U and V may
// point at the caller's own u and v. Powers are built once up to the larger order; a negative
// order adds nothing to its axis.
void ApplySipDistortion(const WcsSolution& m, double u, double v, double* U, double* V) {
    const int n = std::max(std::max(m.nAOrder, m.nBOrder), 0);
    double up[kMaxOrder + 1], vp[kMaxOrder + 1];
    up[0] = vp[0] = 1.0;
    for (int i = 1; i <= n; ++i) {
        up[i] = up[i - 1] * u;
        vp[i] = vp[i - 1] * v;
    }
    double su = 0.0, sv = 0.0;
    for (int p = 0; p <= m.nAOrder; ++p)
        for (int q = 0; p + q <= m.nAOrder; ++q) su += m.dA[p][q] * up[p] * vp[q];
    for (int p = 0; p <= m.nBOrder; ++p)
        for (int q = 0; p + q <= m.nBOrder; ++q) sv += m.dB[p][q] * up[p] * vp[q];
    *U = u + su;
    *V = v + sv;
}

void NormalizeVector3(double v[3]) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= n;
    v[1] /= n;
    v[2] /= n;
}

// Maps plane coordinates in degrees to a unit vector on the sphere. r points at the reference
// position, i to the west and j to the north; x is negated because X grows to the east. With the
// reference at RA 0, Dec 0, r is (1,0,0), i is (0,-1,0) and j is (0,0,1).
void ProjectToUnitVector(const WcsSolution& m, double X, double Y, double out[3]) {
    const double x = -X * kPi / 180.0;
    const double y = Y * kPi / 180.0;
    const double a0 = m.dCrval1 / kDeg, d0 = m.dCrval2 / kDeg;
    const double r[3] = {std::cos(a0) * std::cos(d0), std::sin(a0) * std::cos(d0), std::sin(d0)};
    double i[3];
    // At a pole the west direction is undefined and h could be zero, so a fixed axis is taken.
    if (r[2] == 1.0 || r[2] == -1.0) {
        i[0] = -1.0;
        i[1] = 0.0;
        i[2] = 0.0;
    } else {
        const double h = std::hypot(r[1], r[0]);
        i[0] = r[1] / h;
        i[1] = -r[0] / h;
        i[2] = 0.0;
    }
    double j[3] = {i[1] * r[2], -i[0] * r[2], i[0] * r[1] - i[1] * r[0]};
    NormalizeVector3(j);
    if (m.bSin) {
        // For SIN the plane coordinates are already components of the unit vector, and z completes
        // its length to 1. This needs x*x + y*y <= 1.
        const double z = std::sqrt(1.0 - (x * x + y * y));
        for (int k = 0; k < 3; ++k) out[k] = i[k] * x + j[k] * y + r[k] * z;
    } else {
        // For TAN the point lies on the plane touching the sphere at r and is drawn back to the
        // sphere by normalising: an offset of 1 degree on the plane becomes about 0.9999 degrees
        // on the sky.
        for (int k = 0; k < 3; ++k) out[k] = i[k] * x + j[k] * y + r[k];
        NormalizeVector3(out);
    }
}

}  // namespace

// Gives no value unless the file has both axis types, a positive image size, the reference point,
// a scale matrix in one of two forms and both forward distortion orders.
std::optional<WcsSolution> ReadWcsFile(const fs::path& path) {
    CHeader h;
    if (!CHeader::Read(path, h)) return std::nullopt;
    const int t1 = h.Find("CTYPE1"), t2 = h.Find("CTYPE2");
    if (t1 < 0 || t2 < 0) return std::nullopt;
    WcsSolution m;
    const std::string c1 = ReadCardString(h, t1), c2 = ReadCardString(h, t2);
    if (c1 == "RA---TAN-SIP")
        m.bSin = false;
    else if (c1 == "RA---SIN-SIP")
        m.bSin = true;
    else
        return std::nullopt;
    // Both axes must name the same projection, since one flag serves for the pair.
    if (c2 != (m.bSin ? "DEC--SIN-SIP" : "DEC--TAN-SIP")) return std::nullopt;
    const int w = ReadCardInt(h, h.Find("IMAGEW"), 0), hh = ReadCardInt(h, h.Find("IMAGEH"), 0);
    if (w <= 0 || hh <= 0) return std::nullopt;
    m.dImageW = w;
    m.dImageH = hh;
    // A solution without its reference point would put the field at a
    // nonsense position; it is no solution.
    const int rv1 = h.Find("CRVAL1"), rv2 = h.Find("CRVAL2"), rp1 = h.Find("CRPIX1"), rp2 = h.Find("CRPIX2");
    if (rv1 < 0 || rv2 < 0 || rp1 < 0 || rp2 < 0) return std::nullopt;
    m.dCrval1 = ReadCardDouble(h, rv1, -1e300);
    m.dCrval2 = ReadCardDouble(h, rv2, -1e300);
    m.dCrpix1 = ReadCardDouble(h, rp1, -1e300);
    m.dCrpix2 = ReadCardDouble(h, rp2, -1e300);
    const int cd11 = h.Find("CD1_1"), cd12 = h.Find("CD1_2"), cd21 = h.Find("CD2_1"), cd22 = h.Find("CD2_2");
    // The CD matrix is used only when all four cards are there. Otherwise it is built from PC
    // times CDELT, with missing PC cards taken as the identity: CDELT1 = -0.001 alone gives CD1_1
    // = -0.001 and CD1_2 = 0.
    if (cd11 >= 0 && cd12 >= 0 && cd21 >= 0 && cd22 >= 0) {
        m.dCd1_1 = ReadCardDouble(h, cd11, -1e300);
        m.dCd1_2 = ReadCardDouble(h, cd12, -1e300);
        m.dCd2_1 = ReadCardDouble(h, cd21, -1e300);
        m.dCd2_2 = ReadCardDouble(h, cd22, -1e300);
    } else {
        const int d1 = h.Find("CDELT1"), d2 = h.Find("CDELT2");
        if (d1 < 0 || d2 < 0) return std::nullopt;
        const double cdelt1 = ReadCardDouble(h, d1, 0.0), cdelt2 = ReadCardDouble(h, d2, 0.0);
        m.dCd1_1 = ReadCardDouble(h, h.Find("PC1_1"), 1.0) * cdelt1;
        m.dCd1_2 = ReadCardDouble(h, h.Find("PC1_2"), 0.0) * cdelt1;
        m.dCd2_1 = ReadCardDouble(h, h.Find("PC2_1"), 0.0) * cdelt2;
        m.dCd2_2 = ReadCardDouble(h, h.Find("PC2_2"), 1.0) * cdelt2;
    }
    const int ao = h.Find("A_ORDER"), bo = h.Find("B_ORDER");
    if (ao < 0 || bo < 0) return std::nullopt;
    m.nAOrder = ReadCardInt(h, ao, 0);
    m.nBOrder = ReadCardInt(h, bo, 0);
    // The inverse orders are optional; -1 marks them as absent and keeps their tables from being
    // read.
    m.nApOrder = ReadCardInt(h, h.Find("AP_ORDER"), -1);
    m.nBpOrder = ReadCardInt(h, h.Find("BP_ORDER"), -1);
    // The coefficient tables hold orders up to 9.
    if (m.nAOrder > kMaxOrder || m.nBOrder > kMaxOrder || m.nApOrder > kMaxOrder || m.nBpOrder > kMaxOrder)
        return std::nullopt;
    ReadSipCoefficients(h, "A_", m.nAOrder, m.dA);
    ReadSipCoefficients(h, "B_", m.nBOrder, m.dB);
    ReadSipCoefficients(h, "AP_", m.nApOrder, m.dAp);
    ReadSipCoefficients(h, "BP_", m.nBpOrder, m.dBp);
    return m;
}

// Pixels count from 1 as in FITS, with the first pixel's centre at 1.0 and its outer edge at 0.5.
// Either output pointer may be null.
void WcsPixelToSky(const WcsSolution& m, double x, double y, double* pRa, double* pDec) {
    double u = x - m.dCrpix1, v = y - m.dCrpix2;
    if (m.nAOrder >= 0) ApplySipDistortion(m, u, v, &u, &v);
    const double X = m.dCd1_1 * u + m.dCd1_2 * v;
    const double Y = m.dCd2_1 * u + m.dCd2_2 * v;
    double p[3];
    ProjectToUnitVector(m, X, Y, p);
    double ra = std::atan2(p[1], p[0]);
    // atan2 gives -180 to 180 degrees; the shift brings right ascension to 0 to 360, so -90
    // becomes 270.
    if (ra < 0) ra += 2 * kPi;
    if (pRa) *pRa = ra * kDeg;
    if (pDec) *pDec = std::asin(p[2]) * kDeg;
}

// Works from the chord between the two unit vectors, where cos(angle) = 1 - c2 / 2. Points 90
// degrees apart have c2 = 2, so acos(0) gives 324000 arcseconds.
double AngularDistanceArcsec(double ra1, double dec1, double ra2, double dec2) {
    const double a1 = ra1 / kDeg, d1 = dec1 / kDeg, a2 = ra2 / kDeg, d2 = dec2 / kDeg;
    const double dx = std::cos(d1) * std::cos(a1) - std::cos(d2) * std::cos(a2);
    const double dy = std::cos(d1) * std::sin(a1) - std::cos(d2) * std::sin(a2);
    const double dz = std::sin(d1) - std::sin(d2);
    const double c2 = dx * dx + dy * dy + dz * dz;
    return std::acos(1.0 - c2 / 2.0) * 206264.80624709636;
}

bool AstrometryNetExecutor::LoadSolution(const fs::path& wcsFile) {
    // The old result is dropped first, so a failed load leaves neither a summary nor a usable
    // model behind.
    summary.reset();
    bModelValid = false;
    const auto read = ReadWcsFile(wcsFile);
    if (!read) return false;
    model = *read;
    bModelValid = true;
    const double W = model.dImageW, H = model.dImageH;
    // The middle in 1-based pixels: a width of 6000 spans 0.5 to 6000.5 and has its centre at
    // 3000.5.
    const double cx = W * 0.5 + 0.5, cy = H * 0.5 + 0.5;
    double c[2], l[2], r[2], b[2], t[2];
    WcsPixelToSky(model, cx, cy, &c[0], &c[1]);
    WcsPixelToSky(model, 0.5, cy, &l[0], &l[1]);
    WcsPixelToSky(model, W + 0.5, cy, &r[0], &r[1]);
    WcsPixelToSky(model, cx, 0.5, &b[0], &b[1]);
    WcsPixelToSky(model, cx, H + 0.5, &t[0], &t[1]);
    // Each side is measured in two halves through the centre, following the field's curve on the
    // sky.
    double width = AngularDistanceArcsec(l[0], l[1], c[0], c[1]) + AngularDistanceArcsec(c[0], c[1], r[0], r[1]);
    double height = AngularDistanceArcsec(b[0], b[1], c[0], c[1]) + AngularDistanceArcsec(c[0], c[1], t[0], t[1]);
    SolutionSummary s;
    // The smaller side picks the unit for both: 5400 by 3600 arcseconds is not below 3600 and
    // becomes 1.5 by 1.0 degrees.
    const double smaller = std::min(width, height);
    if (smaller < 60.0) {
        s.strUnit = "arcseconds";
    } else if (smaller < 3600.0) {
        s.strUnit = "arcminutes";
        width /= 60.0;
        height /= 60.0;
    } else {
        s.strUnit = "degrees";
        width /= 3600.0;
        height /= 3600.0;
    }
    const double det = model.dCd1_1 * model.dCd2_2 - model.dCd2_1 * model.dCd1_2;
    // The sign takes a mirrored axis out of the angle, so that flip and rotation are reported
    // separately. With s > 0, the diagonal matrices (s, s) and (-s, s) both give 180 degrees, the
    // second with bFlip set; (-s, -s) gives 0.
    const double sign = det >= 0 ? 1.0 : -1.0;
    s.dRotation = 180.0 - std::atan2(sign * model.dCd2_1 - model.dCd1_2, sign * model.dCd1_1 + model.dCd2_2) * kDeg;
    s.bFlip = det < 0;
    s.dCenterRa = c[0];
    s.dCenterDec = c[1];
    s.dFieldWidth = width;
    s.dFieldHeight = height;
    s.strWcsPath = wcsFile.string();
    summary = std::move(s);
    return true;
}

// Returns false and leaves the outputs untouched while no solution is loaded.
bool AstrometryNetExecutor::PixelToSky(double x, double y, double* pRa, double* pDec) const {
    if (!bModelValid) return false;
    WcsPixelToSky(model, x, y, pRa, pDec);
    return true;
}
