#!/usr/bin/env bash
# Builds the Release configuration and runs the main demo.
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null || ! dpkg-query -W libexpat1-dev >/dev/null 2>&1; then
    ./test.sh
fi

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

echo
echo "Deliverables built (Release):"
find build/release -maxdepth 3 -type f ! -path '*/tests/*' \( -name 'lib*.so*' -o -name 'lib*.a' \) -printf '  %P\n' | sort
echo
exec build/release/demo/kivodemo
