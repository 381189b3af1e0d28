#!/usr/bin/env bash
# Installs what is missing, builds the CI configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev libexpat1-dev libbenchmark-dev python3
          libxml2-utils iproute2)
packages+=(nginx vsftpd curl)  # real web and FTP peers of the sockweb tests, started by the tests themselves
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Packages that ship a daemon must not start it: the tests start their
    # own, on loopback ports of their choosing.
    policy=0
    [ -x /usr/sbin/policy-rc.d ] && { /usr/sbin/policy-rc.d >/dev/null 2>&1 || policy=$?; }
    if [ "$policy" -ne 101 ]; then
        printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
        chmod 755 /usr/sbin/policy-rc.d
    fi
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi

cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(nproc)"
