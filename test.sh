#!/usr/bin/env bash
# Installs what is missing, builds the CI configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev libexpat1-dev libbenchmark-dev python3
          libxml2-utils iproute2
          # Real SOAP and UPnP peers the interoperability tests talk to.
          gsoap libgsoap-dev pkg-config python3-zeep python3-spyne python3-waitress
          gupnp-tools gir1.2-gupnp-1.6 gir1.2-gssdp-1.6 python3-gi
          # the gateway device library's real internet gateway
          miniupnpd miniupnpd-nftables nftables)
# Stand-ins for the outside SOAP services that the sample clients call.
packages+=(python3-lxml)
# miniupnpc's upnpc, the control point that drives the gateway device library.
packages+=(miniupnpc)
# Real peers of the interop tests: the Java Fast Infoset library run by a JDK,
# and avahi-daemon with its dns_sd compatibility library on a private D-Bus.
packages+=(libfastinfoset-java default-jdk-headless avahi-daemon avahi-utils libavahi-compat-libdnssd1 dbus)
# Real web and FTP peers of the sockweb tests, started by the tests themselves.
packages+=(nginx vsftpd curl)
# A web server that closes idle kept connections: the HTTP client's reuse test.
packages+=(lighttpd)
# The second such server, apache's, run by that test on its own configuration.
packages+=(apache2)
# The light sample's help must open no socket: traced.
packages+=(strace)
# A faster linker for the many statically linked test programs.
packages+=(lld)
# HTTP throughput pair against nginx (bench/load/wrkpair.py, run by bench/run.sh).
packages+=(wrk)
# Thrift, the peer of the remote-call benchmarks (bench/remotecall_bench.cpp);
# its headers need Boost's.
packages+=(thrift-compiler libthrift-dev libboost-dev)
# The Perl SOAP client that calls the Drovik SOAP listener.
packages+=(libsoap-lite-perl)
# Real peers of the media server: rygel's playbin renderer (on its own D-Bus
# session) plays from it, and a control point on the Portable UPnP SDK reads it.
packages+=(rygel rygel-playbin gstreamer1.0-plugins-base gstreamer1.0-plugins-good dbus-daemon libupnp-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    # Packages that ship a daemon must not start it here.
    if [ ! -x /usr/sbin/policy-rc.d ] || [ "$(/usr/sbin/policy-rc.d >/dev/null 2>&1; echo $?)" != 101 ]; then
        printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
        chmod 755 /usr/sbin/policy-rc.d
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
fi

cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
# Most tests spend their time waiting on sockets, timers and child
# processes, so twice as many run at once as there are cores.
ctest --preset ci -j "$(( $(nproc) * 2 ))"
