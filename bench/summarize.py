#!/usr/bin/env python3
"""Turns the raw figures of interleaved runs into result lines for bench/run-all.sh.

Input lines: "<measure> <round> <rydeck> <peer> <better>", where better is "lower" (times, CPU, memory)
or "higher" (rates). Output per measure: "RESULT <measure> <rydeck median> <peer median> <ratio median>
<ratio min> <ratio max>", where a ratio is taken per round (the two ran back to back) and above 1
means Rydeck did better: peer/Rydeck for "lower", Rydeck/peer for "higher"."""
import statistics
import sys
from collections import OrderedDict

def figure(v):
    return "%.0f" % v if abs(v) >= 1000 else "%.4g" % v


runs = OrderedDict()
for line in open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin:
    f = line.split()
    if len(f) != 5:
        continue
    measure, _, rydeck, peer, better = f
    runs.setdefault((measure, better), []).append((float(rydeck), float(peer)))

for (measure, better), pairs in runs.items():
    ratios = []
    for r, p in pairs:
        if better == "lower":
            ratios.append(p / r if r > 0 else float("inf"))
        else:
            ratios.append(r / p if p > 0 else float("inf"))
    print("RESULT %s %s %s %.3f %.3f %.3f %d" % (
        measure, figure(statistics.median(r for r, _ in pairs)), figure(statistics.median(p for _, p in pairs)),
        statistics.median(ratios), min(ratios), max(ratios), len(pairs)))
