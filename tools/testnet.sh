#!/usr/bin/env bash
# Private test network for the tool and the emulated players.
#
#   tools/testnet.sh up   [NAME]        create namespaces NAME-tool and NAME-players joined by a veth pair
#   tools/testnet.sh down [NAME]        stop what runs inside them and remove them
#   tools/testnet.sh env  [NAME]        print the variables tests and scripts use (shell syntax)
#   tools/testnet.sh tool [NAME] CMD... run CMD inside the tool's namespace
#   tools/testnet.sh players [NAME] CMD... run CMD inside the players' namespace
#
# NAME (at most 11 characters) defaults to "ry" and a hash of the current directory, so parallel
# runs in different build directories never meet. Addresses: tool 198.18.0.1/16, players'
# interface 198.18.0.2/16, both with broadcast 198.18.255.255; the emulator adds the players'
# own addresses (198.18.0.10 upwards) to the players' interface. The limited broadcast
# 255.255.255.255 from the tool's namespace goes over the veth pair too. Nothing is routed
# anywhere else: neither namespace has a default route, and the machine's own interfaces are
# never used.
# Exit status 77 means "skipped" (not root, or no ip netns support).
set -euo pipefail

SKIP=77
TOOL_ADDR=198.18.0.1
PLAYERS_ADDR=198.18.0.2
PREFIX=16

usage() { sed -n '2,/^set -e/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//'; exit 2; }

[ $# -ge 1 ] || usage
action=$1; shift
name=""
if [ $# -ge 1 ] && [[ "$1" =~ ^[a-z0-9][a-z0-9_]*$ ]] && { [ "$action" = up ] || [ "$action" = down ] || [ "$action" = env ] || [ $# -ge 2 ]; }; then
    name=$1; shift
fi
if [ -z "$name" ]; then
    name="ry$(pwd | md5sum | cut -c1-6)"
fi
if [ ${#name} -gt 11 ]; then
    echo "testnet: name '$name' is longer than 11 characters" >&2; exit 2
fi

tool_ns="$name-tool"
players_ns="$name-players"
tool_dev="${name}t"
players_dev="${name}p"

need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "testnet: SKIPPED: the test network needs root (network namespaces); run as root to test against emulated players" >&2
        exit $SKIP
    fi
    if ! command -v ip >/dev/null 2>&1; then
        echo "testnet: SKIPPED: 'ip' (iproute2) is not installed" >&2
        exit $SKIP
    fi
}

ns_exists() { ip netns list 2>/dev/null | awk '{print $1}' | grep -qx "$1"; }

down() {
    for ns in "$tool_ns" "$players_ns"; do
        if ns_exists "$ns"; then
            # Processes left inside (emulators, a demo's tool) would keep the namespace alive.
            pids=$(ip netns pids "$ns" 2>/dev/null || true)
            if [ -n "$pids" ]; then
                kill $pids 2>/dev/null || true
                for _ in 1 2 3 4 5 6 7 8 9 10; do
                    pids=$(ip netns pids "$ns" 2>/dev/null || true)
                    [ -z "$pids" ] && break
                    sleep 0.2
                done
                [ -n "$pids" ] && kill -9 $pids 2>/dev/null || true
            fi
            ip netns del "$ns"
        fi
    done
}

up() {
    down
    ip netns add "$tool_ns"
    ip netns add "$players_ns"
    # Created inside the namespaces directly: the pair never appears among the machine's interfaces.
    ip -n "$tool_ns" link add "$tool_dev" type veth peer name "$players_dev" netns "$players_ns"
    for ns in "$tool_ns" "$players_ns"; do
        ip netns exec "$ns" sysctl -q -w net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 || true
        ip -n "$ns" link set lo up
    done
    ip -n "$tool_ns" addr add "$TOOL_ADDR/$PREFIX" brd + dev "$tool_dev"
    ip -n "$players_ns" addr add "$PLAYERS_ADDR/$PREFIX" brd + dev "$players_dev"
    # Players' extra addresses stay when the interface's first address is removed.
    ip netns exec "$players_ns" sysctl -q -w "net.ipv4.conf.$players_dev.promote_secondaries=1" || true
    ip -n "$tool_ns" link set "$tool_dev" up
    ip -n "$players_ns" link set "$players_dev" up
    # Without a default route the limited broadcast (255.255.255.255) would be unreachable;
    # send it over the veth pair, the only way out of the tool's namespace.
    ip -n "$tool_ns" route add 255.255.255.255/32 dev "$tool_dev"
    echo "testnet: up: $tool_ns ($TOOL_ADDR on $tool_dev) <-> $players_ns ($PLAYERS_ADDR on $players_dev), 198.18.0.0/$PREFIX brd 198.18.255.255"
}

print_env() {
    cat <<EOF
RYDECK_TESTNET=$name
RYDECK_TOOL_NS=$tool_ns
RYDECK_PLAYERS_NS=$players_ns
RYDECK_TOOL_DEV=$tool_dev
RYDECK_PLAYERS_DEV=$players_dev
RYDECK_TOOL_ADDR=$TOOL_ADDR
RYDECK_PLAYERS_BROADCAST=198.18.255.255
EOF
}

case "$action" in
    up) need_root; up ;;
    down) need_root; down; echo "testnet: down: $name" ;;
    env) print_env ;;
    tool|players)
        need_root
        ns=$tool_ns; [ "$action" = players ] && ns=$players_ns
        if ! ns_exists "$ns"; then
            echo "testnet: namespace $ns does not exist (run: $0 up $name)" >&2; exit 1
        fi
        [ $# -ge 1 ] || usage
        eval "export $(print_env | tr '\n' ' ')"
        exec ip netns exec "$ns" "$@" ;;
    *) usage ;;
esac
