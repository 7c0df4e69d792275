#!/usr/bin/python3
"""For each ISO time on the command line: its Julian day and the list's text
of it, the calendar date to the millisecond (astropy.time on a clock without
leap seconds, rounded with datetime's carry) shown with two decimals, a time that
would show 60 seconds carried into the next minute.

Usage: time_oracle.py ISO...
"""
import datetime
import sys

from astropy.time import Time


def main():
    for iso in sys.argv[1:]:
        t = Time(iso, scale="tt")
        d = t.to_datetime()
        ms = round(d.microsecond / 1000)
        d = d.replace(microsecond=0) + datetime.timedelta(milliseconds=ms)
        seconds = d.second + d.microsecond / 1e6
        # Shown to a hundredth: a time that would read "60.00" is the next minute.
        if f"{seconds:05.2f}" == "60.00":
            d = d.replace(second=0, microsecond=0) + datetime.timedelta(minutes=1)
            seconds = 0.0
        print(repr(t.jd), f"{d.year:04d}/{d.month:02d}/{d.day:02d} {d.hour:02d}:{d.minute:02d}:{seconds:05.2f}")


if __name__ == "__main__":
    main()
