#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (preset "fuzz") and runs
# each for a while, several at once. Crashes, leaks, hangs and sanitizer
# reports are kept under build/fuzz/findings/<target>/, the corpus grows in
# build/fuzz/corpus/<target>/, and a table of executions, coverage and
# findings is printed at the end.
#
#   fuzz/run.sh [seconds per target] [target...]    (default: 60 s, all)
#   FUZZ_JOBS=8 fuzz/run.sh 600                     (targets run at once)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}

if ! command -v clang++ >/dev/null; then
    echo "Installing clang (libFuzzer and the sanitizers come with it)"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang >/dev/null
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for t in fuzz/targets/*.cpp; do targets+=("$(basename "$t" .cpp)"); done
fi

out=build/fuzz
run_one() {
    local t=$1 seconds=$2 out=$3
    local corpus=$out/corpus/$t findings=$out/findings/$t dict=()
    mkdir -p "$corpus" "$findings"
    case $t in
        sax|dom|soapenvelope|upnpcontrol|genapropertyset|xsdreader) dict=(-dict=fuzz/dicts/xml.dict) ;;
        httpmessage|httpserver|httpclient|multipart|ssdp) dict=(-dict=fuzz/dicts/http.dict) ;;
    esac
    "$out/fuzz/fuzz_$t" "$corpus" "fuzz/seeds/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 >"$out/logs/$t.log" 2>&1 || true
}
export -f run_one
mkdir -p "$out/logs"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out"

printf '\n%-18s %12s %8s %8s  %s\n' target executions cov features findings
for t in "${targets[@]}"; do
    log=$out/logs/$t.log
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' || true)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | awk '{print $2}' || true)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | awk '{print $2}' || true)
    found=$(find "$out/findings/$t" -type f | wc -l)
    printf '%-18s %12s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
done
