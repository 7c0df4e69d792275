/*
 * Converts sky positions between equatorial and horizontal coordinates for one instant and site,
 * using ERFA. SetATimeJd does the costly Earth orientation work once and stores the resulting ERFA
 * context as bytes in the time record. Coordinates then reads that context for each conversion and
 * refuses a record whose valid flag is not set. The remaining functions keep no state: they
 * estimate TT - UT, measure angles between directions, reduce angles and decode catalogue
 * directions. Angles are in degrees at the interface and in radians inside.
 */
#include "AstroCalc.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// SetATimeJd copies the whole struct into this buffer, so a larger ERFA struct would overrun it.
static_assert(sizeof(eraASTROM) <= sizeof(tagATIME::context), "the observed-place context must fit the time record");

namespace lumivex::astro {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Espenak and Meeus's fits of TT - UT (seconds) for a decimal year before
// the leap-second table.
double PolynomialDeltaT(double y) noexcept {
    // The tests run in ascending order, so each branch relies on the earlier ones having failed.
    // Each fit has its own origin and unit, centuries in u or years in t; coefficients cannot be
    // moved between branches.
    if (y < -500.0) {
        const double u = (y - 1820.0) / 100.0;
        return -20.0 + 32.0 * u * u;
    }
    if (y < 500.0) {
        const double u = y / 100.0;
        return 10583.6 +
               u * (-1014.41 +
                    u * (33.78311 + u * (-5.952053 + u * (-0.1798452 + u * (0.022174192 + u * 0.0090316521)))));
    }
    if (y < 1600.0) {
        const double u = (y - 1000.0) / 100.0;
        return 1574.2 + u * (-556.01 + u * (71.23472 +
                                            u * (0.319781 + u * (-0.8503463 + u * (-0.005050998 + u * 0.0083572073)))));
    }
    if (y < 1700.0) {
        const double t = y - 1600.0;
        return 120.0 + t * (-0.9808 + t * (-0.01532 + t / 7129.0));
    }
    if (y < 1800.0) {
        const double t = y - 1700.0;
        return 8.83 + t * (0.1603 + t * (-0.0059285 + t * (0.00013336 - t / 1174000.0)));
    }
    if (y < 1860.0) {
        const double t = y - 1800.0;
        return 13.72 + t * (-0.332447 +
                            t * (0.0068612 +
                                 t * (0.0041116 + t * (-0.00037436 + t * (0.0000121272 +
                                                                          t * (-0.0000001699 + t * 0.000000000875))))));
    }
    if (y < 1900.0) {
        const double t = y - 1860.0;
        return 7.62 + t * (0.5737 + t * (-0.251754 + t * (0.01680668 + t * (-0.0004473624 + t / 233174.0))));
    }
    if (y < 1920.0) {
        const double t = y - 1900.0;
        return -2.79 + t * (1.494119 + t * (-0.0598939 + t * (0.0061966 - t * 0.000197)));
    }
    if (y < 1941.0) {
        const double t = y - 1920.0;
        return 21.20 + t * (0.84493 + t * (-0.076100 + t * 0.0020936));
    }
    const double t = y - 1950.0;
    return 29.07 + t * (0.407 + t * (-1.0 / 233.0 + t / 2547.0));
}

// The bytes mean something only after SetATimeJd has filled them, so check valid before calling
// this.
const eraASTROM& Context(const tagATIME& time) noexcept {
    return *reinterpret_cast<const eraASTROM*>(static_cast<const void*>(time.context));
}

}  // namespace

double DefaultDeltaT(double jd_utc) noexcept {
    int iy = 0, im = 0, id = 0;
    double fd = 0.0;
    // A date that is not finite or that ERFA cannot turn into a calendar date gives 0.0.
    if (!std::isfinite(jd_utc) || eraJd2cal(jd_utc, 0.0, &iy, &im, &id, &fd) != 0) return 0.0;
    // Before 1960 eraDat returns only a warning with a count of zero, which the test below would
    // accept. From 2017 the count is 37, giving 69.184 s.
    if (iy >= 1960) {
        double dat = 0.0;
        // A year past the table's end still has the table's last count:
        // leap seconds are announced only months ahead.
        if (eraDat(iy, im, id, fd, &dat) >= 0) return dat + 32.184;
    }
    // The middle of the month stands for the date: January 1900 becomes about 1900.04.
    return PolynomialDeltaT(iy + (im - 0.5) / 12.0);
}

void SetATimeJd(double jd, double delta_t, const tagOBS* site, tagATIME* out) noexcept {
    if (!out) return;
    *out = tagATIME{};
    // The inputs are recorded before they are checked, so a rejected record still shows them but
    // keeps valid false.
    out->jd_utc = jd;
    out->delta_t = delta_t != 0.0 ? delta_t : DefaultDeltaT(jd);
    if (site) {
        out->site = *site;
        out->has_site = true;
    }
    if (!std::isfinite(jd) || !std::isfinite(out->delta_t) || !std::isfinite(out->site.latitude) ||
        !std::isfinite(out->site.longitude) || !std::isfinite(out->site.altitude))
        return;

    // TT in two parts, UT1 taken as UTC (no DUT1, no polar motion).
    const double tt1 = std::floor(jd), tt2 = (jd - tt1) + out->delta_t / kSecondsPerDay;
    // Taking off the whole days is exact. UT1 must leave out delta_t: 69 s would turn the Earth
    // about 0.29 degrees too far.
    const double ut1 = std::floor(jd), ut2 = jd - ut1;
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tt2, pvh, pvb);
    double r[3][3], x = 0.0, y = 0.0;
    eraPnm06a(tt1, tt2, r);
    eraBpn2xy(r, &x, &y);
    const double s = eraS06(tt1, tt2, x, y);
    const double theta = eraEra00(ut1, ut2);
    const double sp = eraSp00(tt1, tt2);
    eraASTROM astrom{};
    // The zeros before sp are polar motion; those after it are the refraction constants, so
    // horizontal places are without refraction.
    eraApco(tt1, tt2, pvb, pvh[0], x, y, s, theta, out->site.longitude * ERFA_DD2R, out->site.latitude * ERFA_DD2R,
            out->site.altitude, 0.0, 0.0, sp, 0.0, 0.0, &astrom);
    std::memcpy(out->context, &astrom, sizeof astrom);
    out->valid = true;
}

int Coordinates(const tagATIME* time, int from, const tagAD* in, int to, tagAD* out) noexcept {
    if (!time || !in || !out || !time->valid) return 0;
    // Checked before the copy below, so an unknown system fails even when both numbers agree.
    if ((from != kEquatorial && from != kHorizontal) || (to != kEquatorial && to != kHorizontal)) return 0;
    if (from == to) {
        *out = *in;
        return 1;
    }
    // ERFA takes a non-const pointer, so it gets a local copy and the caller's record stays
    // untouched.
    eraASTROM astrom = Context(*time);
    double ri = 0.0, di = 0.0;
    if (from == kEquatorial) {
        // The zeros are proper motion, parallax and radial velocity. The input is read before
        // anything is written, so in and out may be the same object.
        eraAtciq(in->lon * ERFA_DD2R, in->lat * ERFA_DD2R, 0.0, 0.0, 0.0, 0.0, &astrom, &ri, &di);
        double aob = 0.0, zob = 0.0, hob = 0.0, dob = 0.0, rob = 0.0;
        eraAtioq(ri, di, &astrom, &aob, &zob, &hob, &dob, &rob);
        out->lon = degmal(aob * ERFA_DR2D);
        // ERFA gives zenith distance: 30 degrees from the zenith is an altitude of 60.
        out->lat = 90.0 - zob * ERFA_DR2D;
    } else {
        eraAtoiq("A", in->lon * ERFA_DD2R, (90.0 - in->lat) * ERFA_DD2R, &astrom, &ri, &di);
        double rc = 0.0, dc = 0.0;
        eraAticq(ri, di, &astrom, &rc, &dc);
        out->lon = degmal(rc * ERFA_DR2D);
        out->lat = dc * ERFA_DR2D;
    }
    return 1;
}

// Either result pointer may be null when that value is not wanted; a null position leaves both
// results unchanged.
void Deg2Point(const tagAD* from, const tagAD* to, double* angle, double* distance) noexcept {
    if (!from || !to) return;
    const double al = from->lon * ERFA_DD2R, ap = from->lat * ERFA_DD2R;
    const double bl = to->lon * ERFA_DD2R, bp = to->lat * ERFA_DD2R;
    if (angle) *angle = eraPas(al, ap, bl, bp) * ERFA_DR2D;
    if (distance) *distance = eraSeps(al, ap, bl, bp) * ERFA_DR2D;
}

double degmal(double angle) noexcept {
    if (!std::isfinite(angle)) return angle;
    // fmod keeps the sign of its argument: 725 gives 5, but -30 stays -30 and needs the turn added
    // to become 330.
    double r = std::fmod(angle, 360.0);
    if (r < 0.0) r += 360.0;
    // A tiny negative angle rounds to 360 when the turn is added.
    return r >= 360.0 ? 0.0 : r;
}

void FxToAd(const unsigned char field[12], tagAD* out) noexcept {
    if (!field || !out) return;
    double p[3];
    for (int k = 0; k < 3; ++k) {
        // Assembled unsigned so that a high byte of 0x80 or more shifts cleanly; the cast then
        // restores the sign. Bytes 00 00 00 C0 give -1.0.
        const std::uint32_t u =
            static_cast<std::uint32_t>(field[4 * k]) | (static_cast<std::uint32_t>(field[4 * k + 1]) << 8) |
            (static_cast<std::uint32_t>(field[4 * k + 2]) << 16) | (static_cast<std::uint32_t>(field[4 * k + 3]) << 24);
        p[k] = static_cast<double>(static_cast<std::int32_t>(u)) / 1073741824.0;
    }
    double theta = 0.0, phi = 0.0;
    // Only the direction counts, so the vector need not have unit length. Longitude comes back
    // between -180 and 180 degrees, hence degmal.
    eraC2s(p, &theta, &phi);
    out->lon = degmal(theta * ERFA_DR2D);
    out->lat = phi * ERFA_DR2D;
}

}  // namespace lumivex::astro
