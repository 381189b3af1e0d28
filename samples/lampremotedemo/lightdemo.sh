#!/usr/bin/env bash
# Runs the dimmable light and its controller as two hosts: two network
# namespaces joined by a veth pair (198.18.0.1 and 198.18.0.2), or, without
# the rights for that, one private namespace holding a veth pair of its own.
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

veth_up() { # <namespace A> <namespace B>, or one namespace twice
    ip -n "$1" link set lo up && ip -n "$2" link set lo up &&
    if [ "$1" = "$2" ]; then ip -n "$1" link add vA type veth peer name vB
    else ip link add vA netns "$1" type veth peer name vB netns "$2"; fi &&
    ip -n "$1" addr add 198.18.0.1/24 dev vA && ip -n "$2" addr add 198.18.0.2/24 dev vB &&
    ip -n "$1" link set vA up multicast on && ip -n "$2" link set vB up multicast on &&
    ip -n "$1" route add 239.0.0.0/8 dev vA && { [ "$1" = "$2" ] || ip -n "$2" route add 239.0.0.0/8 dev vB; }
}


if ip netns add "$A" 2>/dev/null && ip netns add "$B" && veth_up "$A" "$B"; then
    echo "The light runs in namespace $A (198.18.0.1), the controller in $B (198.18.0.2)."
    run_pair "ip netns exec $A" "ip netns exec $B"
    exit $?
fi
ip netns del "$A" 2>/dev/null
ip netns del "$B" 2>/dev/null

# Without the rights for named namespaces: one private namespace, made as
# an unprivileged user, with a veth pair inside.
if command -v unshare >/dev/null && unshare -rn true 2>/dev/null; then
    echo "Named namespaces need root: the light and the controller share one private namespace."
    export -f run_pair commands veth_up
    export LIGHT CONTROLLER WORK
    exec unshare -rn bash -c '
        ip link set lo up && ip link add vA type veth peer name vB &&
        ip addr add 198.18.0.1/24 dev vA && ip addr add 198.18.0.2/24 dev vB &&
        ip link set vA up multicast on && ip link set vB up multicast on &&
        ip route add 239.0.0.0/8 dev vA || exit 77
        run_pair "" ""'
fi
echo "No network namespace can be made here."
exit 77
