#!/usr/bin/env bash
# Installs what is missing, builds the CI configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev libexpat1-dev libbenchmark-dev python3
          libxml2-utils iproute2
          # real peers of the gateway device library: a GUPnP control point and miniupnpd
          gir1.2-gupnp-1.6 gir1.2-gssdp-1.6 python3-gi miniupnpd miniupnpd-nftables nftables)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Daemons that come with a package must not start on install; tests
    # start them with their own configuration.
    policy_status=0
    /usr/sbin/policy-rc.d >/dev/null 2>&1 || policy_status=$?
    if [ "$policy_status" -ne 101 ]; then
        printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
        chmod +x /usr/sbin/policy-rc.d
    fi
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi

cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(nproc)"
