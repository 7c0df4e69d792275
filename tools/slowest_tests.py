#!/usr/bin/env python3
"""Prints the slowest entries of a ctest run from its JUnit report.

slowest_tests.py REPORT [COUNT]
    REPORT is the file ctest wrote with --output-junit; COUNT entries are
    listed (10 unless given), slowest first, with the run's sum of entry
    times beside them.
"""
import sys
import xml.etree.ElementTree as ET


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    count = int(argv[2]) if len(argv) > 2 else 10
    root = ET.parse(argv[1]).getroot()
    cases = [(float(c.get("time", "0")), c.get("name", "?")) for c in root.iter("testcase")]
    cases.sort(reverse=True)
    total = sum(t for t, _ in cases)
    print(f"Slowest {min(count, len(cases))} of {len(cases)} entries (sum of entry times {total:.1f} s):")
    for t, name in cases[:count]:
        print(f"  {t:8.2f} s  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
