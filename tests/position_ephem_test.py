"""Decimal positions read by nocturo against PyEphem's own angle parser.

The reader writes RA seconds with 2 decimals and Dec seconds with 1, so the
six texts must lie within 0.005 s of time and 0.05 arc-seconds of the angle
PyEphem reads from the pasted numbers. Usage: position_ephem_test.py TOOL
"""
import math
import random
import re
import subprocess
import sys

import ephem

TOOL = sys.argv[1]
SECONDS_PER_RADIAN_OF_TIME = 12 * 3600 / math.pi
ARCSEC_PER_RADIAN = 180 * 3600 / math.pi
FORMED = re.compile(r"\d\d \d\d \d\d\.\d\d [+-]\d\d \d\d \d\d\.\d")

# (pasted text, RA as PyEphem reads it, Dec as PyEphem reads it)
cases = [
    ("161.265 13.7", ephem.degrees("161.265"), ephem.degrees("13.7")),
    ("161.265, +13.7", ephem.degrees("161.265"), ephem.degrees("13.7")),
    ("10.751h +13.7d", ephem.hours("10.751"), ephem.degrees("13.7")),
    ("10.684708 41.268750", ephem.degrees("10.684708"), ephem.degrees("41.268750")),
    ("83.82208 \u22125.39111", ephem.degrees("83.82208"), ephem.degrees("-5.39111")),
    ("180 -0.5", ephem.degrees("180"), ephem.degrees("-0.5")),
    ("201.365063\u00b0 \u221243.019112\u00b0", ephem.degrees("201.365063"),
     ephem.degrees("-43.019112")),
    ("161.2499834 +13.7166665", ephem.degrees("161.2499834"), ephem.degrees("13.7166665")),
    ("359.999999 -0.00001", ephem.degrees("359.999999"), ephem.degrees("-0.00001")),
]

rng = random.Random(20261215)
for n in range(6000):
    decimals = rng.randint(0, 9)
    if n % 3 == 2:
        ra = f"{rng.uniform(0, 24):.{decimals}f}"
        if float(ra) >= 24:
            continue
        ra_angle, ra_text = ephem.hours(ra), ra + "h"
    else:
        ra = f"{rng.uniform(0, 360):.{decimals}f}"
        if float(ra) >= 360:
            continue
        ra_angle, ra_text = ephem.degrees(ra), ra
    dec = f"{rng.uniform(-90, 90):+.{rng.randint(0, 9)}f}"
    separator = [" ", ", ", "\n", "\u00a0"][n % 4]
    cases.append((ra_text + separator + dec, ra_angle, ephem.degrees(dec)))

texts = "\0".join(c[0] for c in cases) + "\0"
lines = subprocess.run([TOOL], input=texts.encode(), capture_output=True, check=True).stdout
lines = lines.decode().splitlines()
assert len(lines) == len(cases), (len(lines), len(cases))

failures = 0
worst_ra = worst_dec = 0.0
for (pasted, ra_angle, dec_angle), line in zip(cases, lines):
    fields = line.split("\t")
    if fields[0] != "ok" or not FORMED.fullmatch(" ".join(fields[1:])):
        print(f"FAIL {pasted!r}: {line!r}")
        failures += 1
        continue
    h, m, s, d, dm, ds = fields[1:]
    ra_off = abs(ephem.hours(f"{h}:{m}:{s}") - ra_angle) * SECONDS_PER_RADIAN_OF_TIME
    ra_off = min(ra_off, abs(ra_off - 86400))  # 24 h is 0 h
    dec_off = abs(ephem.degrees(f"{d}:{dm}:{ds}") - dec_angle) * ARCSEC_PER_RADIAN
    worst_ra, worst_dec = max(worst_ra, ra_off), max(worst_dec, dec_off)
    if ra_off > 0.005 + 1e-7 or dec_off > 0.05 + 1e-6:
        print(f"FAIL {pasted!r}: {line!r} is {ra_off:.6f} s and {dec_off:.6f}\" off")
        failures += 1

print(f"{len(cases)} decimal positions; worst {worst_ra:.5f} s of time, {worst_dec:.4f} arc-seconds")
sys.exit(1 if failures else 0)
