#!/usr/bin/env bash
# Installs what is missing, builds the CI configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev libexpat1-dev libbenchmark-dev python3
          libxml2-utils iproute2)
# Stand-ins for the outside SOAP services that the sample clients call.
packages+=(gsoap libgsoap-dev pkg-config python3-spyne python3-waitress python3-lxml)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi

cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(nproc)"
