#!/bin/sh
# Refreshes the service descriptions that miniupnpd (as IGD1 and as IGD2) and
# minidlna build in code: starts each daemon once in a private network
# namespace of its own (only lo and a veth pair that stays inside it), fetches
# the root description and every SCPD it names over HTTP from inside the
# namespace, and stops the daemon by its process id. Needs root and the
# Debian packages miniupnpd, miniupnpd-nftables, nftables, minidlna and curl.
# Not run by CI: the documents it fetched are kept in this directory.
#   fetch-from-daemons.sh [OUTDIR]      (default: this script's directory)
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${1:-$HERE}
if [ "${DEVC_IN_NETNS:-}" != 1 ]; then
    export DEVC_IN_NETNS=1
    exec unshare --net -- "$0" "$OUT"
fi

TMP=$(mktemp -d)
PID=
cleanup() { if [ -n "$PID" ]; then kill -TERM "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; fi; rm -rf "$TMP"; }
trap cleanup EXIT INT TERM

ip link set lo up
ip link add lan0 type veth peer name lan1
ip link add wan0 type veth peer name wan0p
ip addr add 198.18.0.1/24 dev lan0
ip addr add 203.0.113.1/24 dev wan0
for l in lan0 lan1 wan0 wan0p; do ip link set "$l" up; done
ip route add 239.0.0.0/8 dev lan0

# Waits (at most 5 s) for the URL to answer, then saves the root description
# and every SCPDURL it lists under DIR.
fetch_all() { # BASE ROOTPATH DIR
    i=0
    until curl -sf -o "$TMP/root.xml" "$1$2"; do
        i=$((i + 1)); [ $i -ge 50 ] && { echo "no answer from $1$2" >&2; exit 1; }; sleep 0.1
    done
    mkdir -p "$3"
    for scpd in $(grep -o '<SCPDURL>[^<]*</SCPDURL>' "$TMP/root.xml" | sed 's/<[^>]*>//g'); do
        name=$(basename "$scpd"); case "$name" in *.xml) ;; *) name="$name.xml";; esac
        curl -sf -o "$3/$name" "$1$scpd"
        echo "fetched $1$scpd -> $3/$name"
    done
}

stop_daemon() { kill -TERM "$PID"; wait "$PID" 2>/dev/null || true; PID=; }

nft -f - <<'NFT'
table inet filter {
    chain forward { type filter hook forward priority 0; policy drop; jump miniupnpd; }
    chain miniupnpd { }
    chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
    chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
    chain prerouting_miniupnpd { }
    chain postrouting_miniupnpd { }
}
NFT

for igd in 1 2; do
    force=no; [ $igd = 1 ] && force=yes
    cat > "$TMP/miniupnpd.conf" <<CONF
ext_ifname=wan0
listening_ip=lan0
http_port=5000
enable_natpmp=no
enable_upnp=yes
ipv6_disable=yes
secure_mode=no
system_uptime=no
force_igd_desc_v1=$force
minissdpdsocket=$TMP/minissdpd.sock
lease_file=$TMP/leases
uuid=3e0f6a2c-1b7d-4f0e-9c3a-5d2b8e7f1a90
allow 1024-65535 198.18.0.0/15 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
CONF
    /usr/sbin/miniupnpd -d -f "$TMP/miniupnpd.conf" -o 1.2.3.4 -P "$TMP/miniupnpd.pid" > "$TMP/miniupnpd.log" 2>&1 &
    PID=$!
    fetch_all http://198.18.0.1:5000 /rootDesc.xml "$OUT/miniupnpd/igd$igd"
    cp "$TMP/root.xml" "$OUT/miniupnpd/igd$igd/rootDesc.xml"
    stop_daemon
done

mkdir -p "$TMP/media" "$TMP/db"
cat > "$TMP/minidlna.conf" <<CONF
media_dir=$TMP/media
db_dir=$TMP/db
log_dir=$TMP
network_interface=lan0
port=8200
friendly_name=corpus
inotify=no
CONF
/usr/sbin/minidlnad -d -f "$TMP/minidlna.conf" -P "$TMP/minidlna.pid" > "$TMP/minidlna.log" 2>&1 &
PID=$!
fetch_all http://198.18.0.1:8200 /rootDesc.xml "$OUT/minidlna"
cp "$TMP/root.xml" "$OUT/minidlna/rootDesc.xml"
stop_daemon
