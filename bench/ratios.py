#!/usr/bin/env python3
# Prints the table of bench/run.sh from Google Benchmark's JSON output: for
# each task and input the peer's median time over ours, the peer's heap over
# ours where both were counted, and the floor: the lowest ratio the row
# showed in earlier rounds (bench/floors.txt), which it must not fall below.
# Usage: bench/ratios.py results.json
import json, os, re, sys
from collections import defaultdict

medians = {}
heap = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name = b["run_name"]
        medians[name] = b["real_time"] if name.endswith("/real_time") else b["cpu_time"]
        if "heap" in b:
            heap[b["run_name"]] = b["heap"]

# Floors by "<task>/<input> <ours> <peer>", the peer without its version and
# settings (what follows its first '-' or '_').
floors = {}
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "floors.txt")) as f:
    for line in f:
        fields = line.split()
        if len(fields) == 4 and not line.startswith("#"):
            floors[tuple(fields[:3])] = fields[3]

# Pairs: "<task>/<input>/kivo:<what>" with "<task>/<input>/peer:<what>" (a
# third party's code) or "<task>/<input>/baseline:<what>" (the project's own
# code that the task is measured against, shown with "baseline:"), and the
# number benchmarks "BM_Format/<Case>Kivo" with "BM_Format/<Case><Peer>".
groups = defaultdict(lambda: ([], []))
for name in medians:
    m = re.match(r"(.*)/(kivo|peer|baseline):(.*)$", name)
    if m:
        groups[m.group(1)][0 if m.group(2) == "kivo" else 1].append((m.group(3), name))
        continue
    m = re.match(r"(BM_\w+)/([A-Z][a-z]+(?:ZeroPadded)?)(Kivo|\w+)$", name)
    if m:
        groups[m.group(1) + "/" + m.group(2)][0 if m.group(3) == "Kivo" else 1].append((m.group(3), name))

print("%-24s %-18s %-32s %7s %7s %7s" % ("task/input", "ours", "peer", "speed", "floor", "memory"))
for key in sorted(groups):
    ours, peers = groups[key]
    for ourName, ourRun in sorted(ours):
        for peerName, peerRun in sorted(peers):
            speed = medians[peerRun] / medians[ourRun]
            memory = ""
            if ourRun in heap and peerRun in heap and heap[ourRun] > 0:
                memory = "%.2f" % (heap[peerRun] / heap[ourRun])
            floor = floors.get((key, ourName, re.split(r"[-_]", peerName)[0]), "")
            shown = "baseline:" + peerName if "/baseline:" in peerRun else peerName
            print("%-24s %-18s %-32s %7.2f %7s %7s" % (key, ourName, shown, speed, floor, memory))
