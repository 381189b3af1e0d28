#!/bin/sh
# Builds the benchmarks (preset "bench"), runs the benchmarks that set the
# project beside a peer (Fast Infoset against expat and the XML writer,
# remote calls against a raw TCP ping-pong, the HTTP server against nginx
# on one kept-alive connection), interleaved and repeated, and
# prints one table: the peer's median time over ours, so a ratio of 1 or
# more means we are at least as fast. Benchmarks timed by the wall clock
# (names ending in "/real_time") compare real time, the others CPU time.
# Usage: bench/compare.sh [repetitions] [filter regex]
set -e
cd "$(dirname "$0")/.."
repetitions=${1:-5}
filter=${2:-'^(FIDecode|FIEncode|RemoteCall|HTTPServer)/'}
launcher=
command -v ccache >/dev/null && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --preset bench $launcher >/dev/null
cmake --build --preset bench -j8 --target kivo_bench >/dev/null
json=$(mktemp)
trap 'rm -f "$json"' EXIT
build/bench/bench/kivo_bench --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PYTHON'
import json, re, sys
from collections import defaultdict

medians = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name = b["run_name"]
        medians[name] = (b["real_time"] if name.endswith("/real_time") else b["cpu_time"], b["time_unit"])

# "<task>/<input>/kivo:<what>" pairs with "<task>/<input>/peer:<what>".
groups = defaultdict(lambda: ([], []))
for name in medians:
    m = re.match(r"(.*?)/(kivo|peer):([^/]*)", name)
    if m:
        groups[m.group(1)][0 if m.group(2) == "kivo" else 1].append((m.group(3), name))

print("%-22s %-14s %12s %-12s %12s %8s" % ("task/input", "ours", "time", "peer", "time", "speed"))
for key in sorted(groups):
    ours, peers = groups[key]
    for ourName, ourRun in sorted(ours):
        for peerName, peerRun in sorted(peers):
            (ourTime, unit), (peerTime, _) = medians[ourRun], medians[peerRun]
            print("%-22s %-14s %9.2f %-2s %-12s %9.2f %-2s %8.2f"
                  % (key, ourName, ourTime, unit, peerName, peerTime, unit, peerTime / ourTime))
PYTHON
