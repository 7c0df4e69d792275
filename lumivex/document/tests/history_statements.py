#!/usr/bin/python3
"""Prints the history statements of a saved FITS file, one per line.

astropy opens the file and verifies it with warnings taken as errors; the
statements are the texts of the HISTORY cards that start with ">>> ". Exit
status 1 when the file does not verify. Run with Debian's python3.
"""
import sys
import warnings

from astropy.io import fits


def main(path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path) as hdul:
            hdul.verify("exception")
            for card in hdul[0].header.cards:
                if card.keyword == "HISTORY":
                    text = card.image[10:].rstrip()
                    if text.startswith(">>> "):
                        print(text[4:])
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except Exception as e:  # a file that does not verify
        print("error: %s" % e)
        sys.exit(1)
