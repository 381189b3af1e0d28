#!/bin/sh
# Builds the benchmarks (preset "bench"), runs every benchmark that has a
# peer, interleaved and repeated, and prints one table: the peer's median
# time over ours, so a ratio of 1 or more means we are at least as fast.
# Benchmarks timed by the wall clock (names ending in "/real_time": remote
# calls, the HTTP server) compare real time, the others CPU time. When the
# filter takes the HTTP server, wrk against it and against nginx (a worker
# per core) adds rows of requests per second (bench/load/wrkpair.py). When
# it takes the media rows ("Media"), contenthostdemo is measured against
# nginx (a 200 MB file, whole and a byte range) and minidlna (Browse of a
# 5,000-file folder) on the same folder (bench/media/mediapair.py; as root).
# Usage: bench/run.sh [repetitions] [filter regex]
set -e
cd "$(dirname "$0")/.."
repetitions=${1:-5}
filter=${2:-'^(UTF|Inflate|SAX|DOM|BM_Format|BM_Parse|FIDecode|FIEncode|RemoteCall|SOAPCall|HTTPServer|HTTPGet|Media)'}
launcher=
command -v ccache >/dev/null && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --preset bench $launcher >/dev/null
cmake --build --preset bench -j8 --target kivo_bench >/dev/null
# A filter that takes only the rows below runs no benchmark of the program.
if [ -n "$(build/bench/bench/kivo_bench --benchmark_list_tests --benchmark_filter="$filter" 2>/dev/null)" ]; then
json=$(mktemp)
trap 'rm -f "$json"' EXIT
build/bench/bench/kivo_bench --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PYTHON'
import json, re, sys
from collections import defaultdict

medians = {}
heap = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name = b["run_name"]
        medians[name] = b["real_time"] if name.endswith("/real_time") else b["cpu_time"]
        if "heap" in b:
            heap[b["run_name"]] = b["heap"]

# Pairs: "<task>/<input>/kivo:<what>" with "<task>/<input>/peer:<what>",
# and the number benchmarks "BM_Format/<Case>Kivo" with "BM_Format/<Case><Peer>".
groups = defaultdict(lambda: ([], []))
for name in medians:
    m = re.match(r"(.*)/(kivo|peer):(.*)$", name)
    if m:
        groups[m.group(1)][0 if m.group(2) == "kivo" else 1].append((m.group(3), name))
        continue
    m = re.match(r"(BM_\w+)/([A-Z][a-z]+(?:ZeroPadded)?)(Kivo|\w+)$", name)
    if m:
        groups[m.group(1) + "/" + m.group(2)][0 if m.group(3) == "Kivo" else 1].append((m.group(3), name))

print("%-26s %-26s %-12s %8s %8s" % ("task/input", "ours", "peer", "speed", "memory"))
for key in sorted(groups):
    ours, peers = groups[key]
    for ourName, ourRun in sorted(ours):
        for peerName, peerRun in sorted(peers):
            speed = medians[peerRun] / medians[ourRun]
            memory = ""
            if ourRun in heap and peerRun in heap and heap[ourRun] > 0:
                memory = "%.2f" % (heap[peerRun] / heap[ourRun])
            print("%-26s %-26s %-12s %8.2f %8s" % (key, ourName, peerName, speed, memory))
PYTHON
fi

if echo HTTPServer | grep -Eq "$filter"; then
    cmake --build --preset bench -j8 --target kivo_loadserver >/dev/null
    python3 bench/load/wrkpair.py --server build/bench/bench/load/kivo_loadserver --repetitions "$repetitions"
fi

if echo Media | grep -Eq "$filter"; then
    cmake --build --preset bench -j8 --target contenthostdemo >/dev/null
    python3 bench/media/mediapair.py --server build/bench/samples/contenthostdemo/contenthostdemo \
        --repetitions "$repetitions"
fi
