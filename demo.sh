#!/usr/bin/env bash
# Builds the Release configuration and runs the main demo.
set -uo pipefail
cd "$(dirname "$0")"

if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null || ! dpkg-query -W libexpat1-dev >/dev/null 2>&1; then
    ./test.sh
fi

cmake --preset release >/dev/null || exit 1
cmake --build --preset release -j "$(nproc)" || exit 1

echo
echo "Deliverables built (Release):"
find build/release -maxdepth 3 -type f ! -path '*/tests/*' \( -name 'lib*.so*' -o -name 'lib*.a' \) -printf '  %P\n' | sort
echo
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
