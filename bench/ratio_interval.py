#!/usr/bin/env python3
"""ratio_interval.py NEW OLD [COLUMN]: NEW against OLD in one column (0-based,
default 0) of two files of runs taken in turn, line N of one beside line N of
the other: the ratio of the medians, and the median of the run-by-run ratios
with its 95% bootstrap interval.

Single runs of a start-up spread far wider than the 1-2% a change moves it,
and the machine's speed drifts between runs; a run beside the other
program's next run shares that drift, so the run-by-run ratio says with a
much narrower interval whether a goal of 1.00 is met. The seed is fixed so
that the same runs give the same figures.
"""
import random
import statistics
import sys


def column(path, index):
    with open(path) as f:
        return [float(line.split()[index]) for line in f if line.strip()]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: ratio_interval.py NEW OLD [COLUMN]")
    index = int(sys.argv[3]) if len(sys.argv) == 4 else 0
    new, old = column(sys.argv[1], index), column(sys.argv[2], index)
    if not new or len(new) != len(old) or min(old) <= 0:
        sys.exit("ratio_interval.py: the two files need the same number of runs, all above 0")
    by_run = [n / o for n, o in zip(new, old)]
    rng = random.Random(1)
    medians = sorted(statistics.median(rng.choices(by_run, k=len(by_run))) for _ in range(2000))
    print(f"{statistics.median(new) / statistics.median(old):.3f}; run by run "
          f"{statistics.median(by_run):.3f} (95% interval {medians[50]:.3f}-{medians[1949]:.3f})")


if __name__ == "__main__":
    main()
