#!/usr/bin/python3
"""Reference values of the astronomical calculations for the tests.

    astro_oracle.py MODE CASE...

Each CASE is a comma-separated list of numbers; one line of numbers is
printed per case.

  erfa     jd_utc,lat,lon,alt,ra,dec   -> az,el  (erfa.atco13, no refraction)
  erfainv  jd_utc,lat,lon,alt,az,el    -> ra,dec (erfa.atoc13)
  astropy  jd_utc,lat,lon,alt,ra,dec   -> az,el  (astropy AltAz, pressure 0)
  calendar jd                          -> year,month,day,mjd (astropy Time)
  jd       year,month,day              -> jd (astropy Time from the date)
  pa       lon1,lat1,lon2,lat2         -> angle,distance (astropy position_angle, separation)
  comet    kind,q,e,w,node,inc,tp_jd,jd_utc,lat,lon,alt
           -> ra,dec,delta,dra_topo,ddec_topo (PyEphem; kind 0 ellipse,
              1 parabola, 2 hyperbola; dates are read as UT, so PyEphem's
              own TT - UT enters the places; the last two are the topocentric
              shift, apparent place minus apparent geocentric place)
"""
import math
import sys


def numbers(case):
    return [float(v) for v in case.split(",")]


def mode_erfa(cases):
    import erfa
    for c in cases:
        jd, lat, lon, alt, ra, dec = numbers(c)
        u1 = math.floor(jd)
        aob, zob, *_ = erfa.atco13(math.radians(ra), math.radians(dec), 0, 0, 0, 0, u1, jd - u1, 0.0,
                                   math.radians(lon), math.radians(lat), alt, 0, 0, 0, 0, 0, 0.55)
        print(f"{math.degrees(aob) % 360.0:.12f} {90.0 - math.degrees(zob):.12f}")


def mode_erfainv(cases):
    import erfa
    for c in cases:
        jd, lat, lon, alt, az, el = numbers(c)
        u1 = math.floor(jd)
        rc, dc = erfa.atoc13("A", math.radians(az), math.radians(90.0 - el), u1, jd - u1, 0.0,
                             math.radians(lon), math.radians(lat), alt, 0, 0, 0, 0, 0, 0.55)
        print(f"{math.degrees(rc) % 360.0:.12f} {math.degrees(dc):.12f}")


def mode_astropy(cases):
    import warnings
    from astropy.utils import iers
    iers.conf.auto_download = False
    iers.conf.iers_degraded_accuracy = "ignore"
    import astropy.units as u
    from astropy.coordinates import AltAz, EarthLocation, SkyCoord
    from astropy.time import Time
    warnings.simplefilter("ignore")
    for c in cases:
        jd, lat, lon, alt, ra, dec = numbers(c)
        t = Time(jd, format="jd", scale="utc")
        t.delta_ut1_utc = 0.0
        site = EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, alt * u.m)
        frame = AltAz(obstime=t, location=site, pressure=0 * u.hPa)
        aa = SkyCoord(ra * u.deg, dec * u.deg, frame="icrs").transform_to(frame)
        print(f"{aa.az.deg:.12f} {aa.alt.deg:.12f}")


def mode_calendar(cases):
    from astropy.time import Time
    for c in cases:
        (jd,) = numbers(c)
        t = Time(jd, format="jd", scale="tt")
        y, mo, d, h, mi, s = t.ymdhms
        day = d + (h + (mi + s / 60.0) / 60.0) / 24.0
        print(f"{y} {mo} {day:.12f} {t.mjd:.9f}")


def mode_jd(cases):
    import astropy.units as u
    from astropy.time import Time
    for c in cases:
        y, mo, day = numbers(c)
        d = math.floor(day)
        t = Time({"year": int(y), "month": int(mo), "day": int(d), "hour": 0, "minute": 0, "second": 0.0},
                 scale="tt") + (day - d) * u.day
        print(f"{t.jd1 + t.jd2:.9f}")


def mode_pa(cases):
    import astropy.units as u
    from astropy.coordinates import SkyCoord
    for c in cases:
        l1, b1, l2, b2 = numbers(c)
        a, b = SkyCoord(l1 * u.deg, b1 * u.deg), SkyCoord(l2 * u.deg, b2 * u.deg)
        print(f"{a.position_angle(b).deg:.12f} {a.separation(b).deg:.12f}")


def mode_comet(cases):
    import ephem
    dublin = 2415020.0
    for c in cases:
        kind, q, e, w, node, inc, tp, jd, lat, lon, alt = numbers(c)
        if kind == 0:
            b = ephem.EllipticalBody()
            a = q / (1.0 - e)
            b._a, b._e, b._M = a, e, 0.0
            b._epoch_M = ephem.Date(tp - dublin)
        else:
            # PyEphem's own parabolas sit up to 20" away from its orbits of
            # eccentricity 1 +- 1e-7 (which agree with each other), so a
            # parabola is given as the nearest hyperbola.
            b = ephem.HyperbolicBody()
            b._q, b._e = q, (1.0 + 1e-7 if kind == 1 else e)
            b._epoch_p = ephem.Date(tp - dublin)
        b._inc, b._Om, b._om = inc, node, w
        b._epoch = ephem.Date("2000/1/1 12:00")
        when = ephem.Date(jd - dublin)
        b.compute(when, epoch=ephem.J2000)
        ra, dec, delta = math.degrees(b.a_ra), math.degrees(b.a_dec), b.earth_distance
        g_ra, g_dec = b.g_ra, b.g_dec
        o = ephem.Observer()
        o.lat, o.lon, o.elevation, o.pressure = math.radians(lat), math.radians(lon), alt, 0
        o.date, o.epoch = when, ephem.J2000
        b.compute(o)
        dra = math.degrees(math.remainder(b.ra - g_ra, 2 * math.pi))
        ddec = math.degrees(b.dec - g_dec)
        print(f"{ra:.9f} {dec:.9f} {delta:.12f} {dra:.9f} {ddec:.9f}")


def main():
    mode, cases = sys.argv[1], sys.argv[2:]
    globals()["mode_" + mode](cases)


if __name__ == "__main__":
    main()
