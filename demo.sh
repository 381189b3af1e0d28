#!/usr/bin/env bash
# Builds the demo's programs (Release configuration) quietly and runs the
# main demo. The build's own output goes to a log file, named when the
# build fails.
set -uo pipefail
cd "$(dirname "$0")"

mkdir -p build
if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null || ! dpkg-query -W libexpat1-dev >/dev/null 2>&1; then
    echo "Installing what is missing and running the tests once (log: build/demo-setup.log) ..."
    if ! ./test.sh >build/demo-setup.log 2>&1; then
        echo "Setting up failed. Its last lines follow; the whole output is in build/demo-setup.log."
        tail -n 25 build/demo-setup.log
        exit 1
    fi
fi

programs=(lampdemo lampremotedemo clockservicedemo clockcallerdemo kivodemo)
log=build/demo-build.log
start=$SECONDS
printf 'Building the demo programs (Release): %s ...' "${programs[*]}"
[ -t 1 ] || echo
# One line of progress on a terminal; the full output in the log.
progress() {
    local line
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        if [ -t 1 ] && [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
            printf '\rBuilding the demo programs (Release): %s/%s ' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
        fi
    done
}
: >"$log"
if ! { cmake --preset release && cmake --build --preset release -j "$(nproc)" --target "${programs[@]}"; } 2>&1 | progress; then
    echo
    echo "The build failed. Its last lines follow; the whole output is in $log."
    tail -n 25 "$log"
    exit 1
fi
[ -t 1 ] && printf '\r\033[K'
printf 'Built the demo programs in %d s (log: %s; everything: cmake --build --preset release).\n\n' \
    $((SECONDS - start)) "$log"

# The main demo: a dimmable light and its controller on two hosts made of
# network namespaces; where none can be made, the time server and client.
samples/lampremotedemo/lightdemo.sh build/release/samples/lampdemo/lampdemo \
    build/release/samples/lampremotedemo/lampremotedemo
status=$?
if [ "$status" -ne 77 ]; then
    exit "$status"
fi
echo "Running the time service demo instead."
build/release/samples/clockservicedemo/clockservicedemo &
server=$!
sleep 1
build/release/samples/clockcallerdemo/clockcallerdemo
kill -INT "$server"
wait "$server"
