// The Sun and the places of small bodies on two-body orbits.
//
// The orbit is propagated from perihelion with the universal variable of
// the conic (Stumpff's functions), one formulation for ellipses, parabolas
// and hyperbolas that stays well conditioned as the eccentricity passes
// through 1, where the separate Kepler equations lose their digits.
#include "AstroCalc.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <initializer_list>

namespace lumivex::astro {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kGauss = 0.01720209895;  // k, au^1.5 / day (solar mass 1)
constexpr double kMu = kGauss * kGauss;
constexpr double kSpeedOfLight = 173.1446326846693;  // au / day
constexpr double kPi = 3.14159265358979323846;

void TtOf(const tagATIME& time, double* tt1, double* tt2) noexcept {
    *tt1 = std::floor(time.jd_utc);
    *tt2 = (time.jd_utc - *tt1) + time.delta_t / kSecondsPerDay;
}

// Stumpff's c2(z) and c3(z).
void Stumpff(double z, double* c2, double* c3) noexcept {
    if (std::fabs(z) < 0.1) {
        // Series: c2 = sum (-z)^k / (2k + 2)!, c3 = sum (-z)^k / (2k + 3)!.
        double t2 = 0.5, t3 = 1.0 / 6.0, s2 = 0.0, s3 = 0.0;
        for (int k = 0; k < 12; ++k) {
            s2 += t2;
            s3 += t3;
            t2 *= -z / ((2.0 * k + 3.0) * (2.0 * k + 4.0));
            t3 *= -z / ((2.0 * k + 4.0) * (2.0 * k + 5.0));
        }
        *c2 = s2;
        *c3 = s3;
    } else if (z > 0.0) {
        const double w = std::sqrt(z);
        *c2 = (1.0 - std::cos(w)) / z;
        *c3 = (w - std::sin(w)) / (z * w);
    } else {
        const double w = std::sqrt(-z);
        *c2 = (std::cosh(w) - 1.0) / -z;
        *c3 = (std::sinh(w) - w) / (-z * w);
    }
}

// Position in the orbit's plane (x toward perihelion) `dt` days after
// perihelion. Returns false when the solution does not converge.
bool PlanePosition(double q, double e, double dt, double* x, double* y) noexcept {
    const double alpha = (1.0 - e) / q;  // 1 / a: positive for ellipses
    if (alpha > 0.0) {
        // Whole revolutions come off first, so the variable stays within
        // half a turn.
        const double period = 2.0 * kPi / (kGauss * alpha * std::sqrt(alpha));
        dt -= period * std::nearbyint(dt / period);
    }
    const double target = std::sqrt(kMu) * dt;
    // F(chi) = e chi^3 c3 + q chi - sqrt(mu) dt rises with chi (F' = r > 0).
    auto f = [&](double chi, double* deriv) {
        double c2 = 0.0, c3 = 0.0;
        Stumpff(alpha * chi * chi, &c2, &c3);
        *deriv = e * chi * chi * c2 + q;
        return e * chi * chi * chi * c3 + q * chi - target;
    };
    double chi = 0.0, d = 0.0;
    if (target != 0.0) {
        // Bracket the root, then Newton steps kept inside the bracket.
        const double sign = target > 0.0 ? 1.0 : -1.0;
        double edge = target / q;
        for (int k = 0; k < 200 && sign * f(edge, &d) < 0.0; ++k) edge *= 2.0;
        if (sign * f(edge, &d) < 0.0) return false;
        double lo = sign > 0.0 ? 0.0 : edge;
        double hi = sign > 0.0 ? edge : 0.0;
        chi = 0.5 * (lo + hi);
        for (int k = 0; k < 200; ++k) {
            const double value = f(chi, &d);
            if (value == 0.0) break;
            (value < 0.0 ? lo : hi) = chi;
            double next = chi - value / d;
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            const bool done = std::fabs(next - chi) <= 1e-15 * std::fabs(chi);
            chi = next;
            if (done || hi - lo <= 1e-15 * std::fabs(chi)) break;
        }
    }
    double c2 = 0.0, c3 = 0.0;
    Stumpff(alpha * chi * chi, &c2, &c3);
    const double fl = 1.0 - chi * chi * c2 / q;
    const double gl = dt - chi * chi * chi * c3 / std::sqrt(kMu);
    const double v0 = std::sqrt(kMu * (1.0 + e) / q);
    *x = fl * q;
    *y = gl * v0;
    return std::isfinite(*x) && std::isfinite(*y);
}

// Heliocentric position (au, ICRS axes) `dt` days after perihelion.
bool HeliocentricPosition(const tagCOMETELM& el, double dt, double to_icrs[3][3], double out[3]) noexcept {
    double px = 0.0, py = 0.0;
    if (!PlanePosition(el.element[0], el.element[1], dt, &px, &py)) return false;
    const double w = el.element[2] * ERFA_DD2R, node = el.element[3] * ERFA_DD2R, inc = el.element[4] * ERFA_DD2R;
    const double cw = std::cos(w), sw = std::sin(w), cn = std::cos(node), sn = std::sin(node);
    const double ci = std::cos(inc), si = std::sin(inc);
    const double p[3] = {cw * cn - sw * sn * ci, cw * sn + sw * cn * ci, sw * si};
    const double qv[3] = {-sw * cn - cw * sn * ci, -sw * sn + cw * cn * ci, cw * si};
    double ecliptic[3] = {px * p[0] + py * qv[0], px * p[1] + py * qv[1], px * p[2] + py * qv[2]};
    eraRxp(to_icrs, ecliptic, out);
    return true;
}

}  // namespace

void CalcSun(const tagATIME* time, tagSUN* out) noexcept {
    if (!time || !out) return;
    *out = tagSUN{};
    if (!time->valid) return;
    double tt1 = 0.0, tt2 = 0.0;
    TtOf(*time, &tt1, &tt2);
    double pvb[2][3];
    eraEpv00(tt1, tt2, out->earth, pvb);
    double sun[3] = {-out->earth[0][0], -out->earth[0][1], -out->earth[0][2]};
    double ra = 0.0, dec = 0.0;
    eraC2s(sun, &ra, &dec);
    out->sun.lon = degmal(ra * ERFA_DR2D);
    out->sun.lat = dec * ERFA_DR2D;
    out->jd_tt = tt1 + tt2;
    out->valid = true;
}

int CalcComet(const tagATIME* time, const tagCOMETELM* element, const tagSUN* sun, tagCOMETPOS* out) noexcept {
    if (!time || !element || !sun || !out || !time->valid || !sun->valid) return 0;
    const tagCOMETELM& el = *element;
    const double q = el.element[0], e = el.element[1];
    if (!(q > 0.0) || !(e >= 0.0) || !std::isfinite(q) || !std::isfinite(e) || !std::isfinite(el.reference_jd))
        return 0;
    for (double v : {el.element[2], el.element[3], el.element[4], el.value[0]})
        if (!std::isfinite(v)) return 0;

    // Ecliptic and mean equinox of the elements' epoch to ICRS axes.
    double e1 = 0.0, e2 = 0.0, to_ecliptic[3][3], to_icrs[3][3];
    eraEpj2jd(el.value[0], &e1, &e2);
    eraEcm06(e1, e2, to_ecliptic);
    eraTr(to_ecliptic, to_icrs);

    // The observer: the geocentre, moved to the site on the rotating Earth.
    double tt1 = 0.0, tt2 = 0.0;
    TtOf(*time, &tt1, &tt2);
    double observer[3] = {sun->earth[0][0], sun->earth[0][1], sun->earth[0][2]};
    if (time->has_site) {
        double itrs[3];
        if (eraGd2gc(1, time->site.longitude * ERFA_DD2R, time->site.latitude * ERFA_DD2R, time->site.altitude, itrs) !=
            0)
            return 0;
        const double ut1 = std::floor(time->jd_utc), ut2 = time->jd_utc - ut1;
        double c2t[3][3], gcrs[3];
        eraC2t06a(tt1, tt2, ut1, ut2, 0.0, 0.0, c2t);
        eraTrxp(c2t, itrs, gcrs);
        for (int k = 0; k < 3; ++k) observer[k] += gcrs[k] / ERFA_DAU;
    }

    // The body where it was when the light left it.
    const double t = tt1 + tt2;
    double body[3] = {}, geo[3] = {}, light_time = 0.0;
    for (int iteration = 0; iteration < 4; ++iteration) {
        if (!HeliocentricPosition(el, (t - light_time) - el.reference_jd, to_icrs, body)) return 0;
        for (int k = 0; k < 3; ++k) geo[k] = body[k] - observer[k];
        light_time = eraPm(geo) / kSpeedOfLight;
    }
    double ra = 0.0, dec = 0.0;
    eraC2s(geo, &ra, &dec);
    tagCOMETPOS result;
    result.ra = degmal(ra * ERFA_DR2D);
    result.dec = dec * ERFA_DR2D;
    result.delta = eraPm(geo);
    result.r = eraPm(body);
    result.magnitude = el.value[1] + 5.0 * std::log10(result.delta) + el.value[2] * std::log10(result.r);
    *out = result;
    return 1;
}

}  // namespace lumivex::astro
