// Astronomical calculations: the observed place of a sky position at an
// instant and site, angles between positions, the Sun and the places of
// comets and minor planets from their orbital elements. The records and
// their conventions are in platform/Astro.h.
#pragma once

#include "platform/Astro.h"

namespace lumivex::astro {

// Coordinate systems of Coordinates.
inline constexpr int kHorizontal = 2;
inline constexpr int kEquatorial = 3;

// Fills `out` for the UTC Julian date `jd` at `site` (null: the geocentre).
// `delta_t` is TT - UT in seconds; 0.0 takes the leap seconds of the date
// plus 32.184 s, and for dates before the leap-second table (1960) the
// polynomial fits of Espenak and Meeus.
void SetATimeJd(double jd, double delta_t, const tagOBS* site, tagATIME* out) noexcept;

// TT - UT in seconds that SetATimeJd takes for a UTC Julian date.
double DefaultDeltaT(double jd_utc) noexcept;

// The Earth and the Sun at the record's instant.
void CalcSun(const tagATIME* time, tagSUN* out) noexcept;

// The astrometric place of a small body as seen from the record's site (or
// the geocentre), corrected for light time. Returns 0, leaving `out`
// unchanged, for elements that give no orbit (q not above 0, e below 0, a
// value not finite) or records not made by SetATimeJd and CalcSun.
int CalcComet(const tagATIME* time, const tagCOMETELM* element, const tagSUN* sun, tagCOMETPOS* out) noexcept;

// Converts between the equatorial (3) and horizontal (2) systems at the
// record's instant and site; the same system copies. Returns 0 and leaves
// `out` unchanged for any other system number or a record not made by
// SetATimeJd.
int Coordinates(const tagATIME* time, int from, const tagAD* in, int to, tagAD* out) noexcept;

// The position angle (east of north, (-180, 180]) of `to` seen from `from`
// and their angular distance.
void Deg2Point(const tagAD* from, const tagAD* to, double* angle, double* distance) noexcept;

// The same direction reduced to [0, 360).
double degmal(double angle) noexcept;

// The place of a star catalogue position field: three little-endian signed
// 32-bit components of the direction, each scaled by 2^30.
void FxToAd(const unsigned char field[12], tagAD* out) noexcept;

}  // namespace lumivex::astro
