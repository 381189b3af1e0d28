#!/bin/sh
# Builds the benchmarks (preset "bench"), runs every benchmark that has a
# peer, interleaved and repeated, and prints one table: the peer's median
# time over ours, so a ratio of 1 or more means we are at least as fast,
# beside the row's floor from earlier rounds (bench/floors.txt).
# Benchmarks timed by the wall clock (names ending in "/real_time": remote
# calls, the HTTP server) compare real time, the others CPU time. When the
# filter takes the HTTP server, wrk against it and against nginx (a worker
# per core) adds rows of requests per second (bench/load/wrkpair.py). When
# it takes the media rows ("Media"), contenthostdemo is measured against
# nginx (a 200 MB file, whole and a byte range) and minidlna (Browse of a
# 5,000-file folder) on the same folder (bench/media/mediapair.py; as root).
# When it takes Fast Infoset decoding, our decoder is set beside the Java
# Fast Infoset decoder, timed in its own process (bench/fijava/fipair.py).
# Usage: bench/run.sh [repetitions] [filter regex]
set -e
cd "$(dirname "$0")/.."
repetitions=${1:-5}
filter=${2:-'^(UTF|Inflate|SAX|DOM|MD5|SHA1|BM_Format|BM_Parse|FIDecode|FIEncode|RemoteCall|SOAPCall|HTTPServer|HTTPGet|Media)'}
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
python3 bench/ratios.py "$json"
fi

if echo FIDecode | grep -Eq "$filter"; then
    python3 bench/fijava/fipair.py --bench build/bench/bench/kivo_bench --repetitions "$repetitions"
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
