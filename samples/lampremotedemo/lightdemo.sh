#!/usr/bin/env bash
# Runs the dimmable light and its controller as two hosts: two network
# namespaces joined by a veth pair (198.18.0.1 and 198.18.0.2), or, without
# root, the same inside a private user namespace of an unprivileged user.
# The controller switches, dims and ramps the light and prints the events
# it receives; both end cleanly. Exits 0 when the controller heard the
# light's answers, 77 when no namespace could be made.
#
#   lightdemo.sh <lampdemo> <lampremotedemo>
set -uo pipefail
LIGHT=$(realpath "$1")
CONTROLLER=$(realpath "$2")
WORK=$(mktemp -d)
A=kivoLightA$$
B=kivoLightB$$

cleanup() {
    [ -n "${LIGHT_PID:-}" ] && kill -TERM "$LIGHT_PID" 2>/dev/null && wait "$LIGHT_PID" 2>/dev/null
    ip netns del "$A" 2>/dev/null
    ip netns del "$B" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT

# The commands typed at the controller, a moment apart so that the events
# of each show before the next.
commands() {
    sleep 3
    for key in 1 - - '<' q 0 1 '>'; do
        echo "$key"
        if [ "$key" = '<' ] || [ "$key" = '>' ]; then sleep 6; else sleep 1; fi
    done
    echo Q
}

run_pair() { # <prefix for the light> <prefix for the controller>
    $1 "$LIGHT" >"$WORK/light.log" 2>&1 &
    LIGHT_PID=$!
    sleep 1
    echo "--- the controller ---"
    commands | $2 "$CONTROLLER" 2>&1 | tee "$WORK/controller.log"
    kill -TERM "$LIGHT_PID"
    wait "$LIGHT_PID"
    local light_status=$?
    LIGHT_PID=
    echo "--- the light's log ---"
    cat "$WORK/light.log"
    [ "$light_status" -eq 0 ] || { echo "the light did not end cleanly ($light_status)"; return 1; }
    for line in "Status changed to ON." "Status changed to OFF." "Load level changed to 90." \
                "Load level changed to 0." "Load level changed to 100."; do
        grep -qF "$line" "$WORK/controller.log" || { echo "missing: $line"; return 1; }
    done
    echo "The controller heard every change."
}

veth_up() { # <namespace A> <namespace B>
    ip -n "$1" link set lo up && ip -n "$2" link set lo up &&
    ip link add vA netns "$1" type veth peer name vB netns "$2" &&
    ip -n "$1" addr add 198.18.0.1/24 dev vA && ip -n "$2" addr add 198.18.0.2/24 dev vB &&
    ip -n "$1" link set vA up multicast on && ip -n "$2" link set vB up multicast on &&
    ip -n "$1" route add 239.0.0.0/8 dev vA && ip -n "$2" route add 239.0.0.0/8 dev vB
}

if ip netns add "$A" 2>/dev/null && ip netns add "$B" && veth_up "$A" "$B"; then
    echo "The light runs in namespace $A (198.18.0.1), the controller in $B (198.18.0.2)."
    run_pair "ip netns exec $A" "ip netns exec $B"
    exit $?
fi
ip netns del "$A" 2>/dev/null
ip netns del "$B" 2>/dev/null

# Without root: the same two namespaces, made inside a private user, network
# and mount namespace of an unprivileged user, with a /run of their own.
if [ -z "${KIVO_LIGHTDEMO_NESTED:-}" ] && command -v unshare >/dev/null &&
   unshare -rnm true 2>/dev/null; then
    echo "Named namespaces need root here: both hosts are made inside a private user namespace."
    trap - EXIT
    rm -rf "$WORK"
    KIVO_LIGHTDEMO_NESTED=1 exec unshare -rnm --propagation private \
        bash -c 'mount -t tmpfs none /run && exec bash "$0" "$@"' "$0" "$LIGHT" "$CONTROLLER"
fi
echo "No network namespace can be made here."
exit 77
