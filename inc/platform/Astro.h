// Records of the astronomical calculations: observing sites, instants,
// positions on the sky, the orbital elements of small bodies and their
// computed places. The functions are in platform/astro/AstroCalc.h.
//
// Conventions: angles in degrees; site longitude east-positive, altitude in
// metres above the WGS84 ellipsoid; equatorial positions are ICRS;
// horizontal positions are azimuth from north through east and the
// geometric elevation (no refraction).
#pragma once

// An observing site.
struct tagOBS {
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
};

// A position on the sky: right ascension and declination, or azimuth and
// elevation.
struct tagAD {
    double lon = 0.0;
    double lat = 0.0;
};

// One instant at one site, made by SetATimeJd and only read afterwards. It
// is a plain value: copying it copies the instant, the site and the
// observed-place context computed for them.
struct tagATIME {
    double jd_utc = 0.0;   // the instant as a UTC Julian date
    double delta_t = 0.0;  // TT - UT in seconds (UT1 is taken as UTC)
    tagOBS site;
    bool has_site = false;  // false: the geocentre (horizontal places at 0, 0)
    bool valid = false;     // set by SetATimeJd
    // The star-independent quantities of the equatorial-horizontal
    // transformation, kept in the calculation library's own layout.
    double context[32] = {};
};

// The Earth and the Sun at an instant, made by CalcSun for CalcComet.
struct tagSUN {
    double jd_tt = 0.0;
    double earth[2][3] = {};  // heliocentric position (au) and velocity (au/day), ICRS axes
    tagAD sun;                // astrometric geocentric place of the Sun
    bool valid = false;
};

// One orbital element set of a comet or minor planet, as the element file
// stores it. The orbit is read as follows:
//   reference_jd   time of perihelion passage (TT Julian date)
//   element[0..4]  perihelion distance q (au), eccentricity e, argument of
//                  perihelion, longitude of the ascending node, inclination
//                  (degrees, ecliptic and mean equinox of value[0])
//   value[0]       the equinox as a Julian epoch (2000 for J2000)
//   value[1..2]    magnitude parameters H and K: m = H + 5 log d + K log r
//   value[3..5]    kept as read, not used by the position
struct tagCOMETELM {
    char type = ' ';  // 'C' comet, 'M' minor planet, ' ' none
    char number[7] = {};
    char designation[11] = {};
    char name[31] = {};
    char display_name[61] = {};
    char identifier[16] = {};
    double reference_jd = 0.0;
    double element[5] = {};
    double value[6] = {};
    double epoch_jd = 0.0;
    double valid_from = 0.0;
    double valid_until = 0.0;
};

// The computed place of a small body.
struct tagCOMETPOS {
    double ra = 0.0;         // astrometric right ascension (ICRS)
    double dec = 0.0;        // astrometric declination
    double delta = 0.0;      // distance from the observer (au)
    double r = 0.0;          // distance from the Sun (au)
    double magnitude = 0.0;  // from H and K
};
