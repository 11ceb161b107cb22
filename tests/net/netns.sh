#!/usr/bin/env bash
# A private network for broadcast tests: two namespaces joined by a veth pair, nothing else.
#
#   netns.sh up NAME     creates NAME-tool (10.77.0.1/16) and NAME-dev (10.77.0.2/16); in NAME-dev
#                        10.77.3.0/24 and 10.77.64.0/18 are local (device addresses, one process)
#   netns.sh up2 NAME    a tool with two cards, as on a technician's laptop, the test network
#                        halved: NAME-tool has eth0 (10.77.0.1/17, the office side, with the
#                        default route) and eth1 (10.77.128.1/17, the device cable), on two
#                        bridges in NAME-sw; NAME-dev (10.77.0.2/17, the same ranges local as
#                        above) behind eth0, NAME-dev2 (10.77.128.2/17, 10.77.131.0/24 and
#                        10.77.192.0/18 local) behind eth1
#   netns.sh up4 NAME    a tool with four cards, the test network in quarters: NAME-tool has
#                        eth0..eth3 (10.77.0.1/18, 10.77.64.1/18, 10.77.128.1/18, 10.77.192.1/18;
#                        the default route on eth0), each joined straight to a device namespace
#                        NAME-dev, NAME-dev2, NAME-dev3, NAME-dev4 (.2 of its quarter) in which the
#                        quarter's 10.77.16.0/20, 10.77.80.0/20, 10.77.144.0/20, 10.77.208.0/20 are
#                        local (4094 device addresses each)
#   netns.sh down NAME   ends what still runs in them and deletes them all
#
# Exit 3 with "unavailable: ..." on stderr when namespaces cannot be made here (tests skip).
# The machine's own namespace is never touched: the veth pair is created inside NAME-tool.
set -euo pipefail

unavailable() {
  echo "unavailable: $*" >&2
  exit 3
}

usage() {
  echo "usage: netns.sh up|up2|up4|down NAME" >&2
  exit 2
}

[ $# -eq 2 ] || usage
cmd=$1
name=$2
[[ $name =~ ^[A-Za-z0-9_.-]{1,40}$ ]] || usage
tool=$name-tool
dev=$name-dev
dev2=$name-dev2
dev3=$name-dev3
dev4=$name-dev4
sw=$name-sw

[ "$(id -u)" -eq 0 ] || unavailable "network namespaces need root (running as uid $(id -u))"
command -v ip >/dev/null || unavailable "the ip command (iproute2) is not installed"
ip netns list >/dev/null 2>&1 || unavailable "ip netns does not work here"

exists() { ip netns list | awk '{print $1}' | grep -qx -- "$1"; }

down() {
  local ns pid
  for ns in "$tool" "$dev" "$dev2" "$dev3" "$dev4" "$sw"; do
    exists "$ns" || continue
    # Only processes inside this test's own namespaces, started for it.
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -TERM "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
}

case $cmd in
up)
  if exists "$tool" || exists "$dev"; then
    echo "netns.sh: $tool or $dev already exists" >&2
    exit 1
  fi
  trap 'down' ERR
  ip netns add "$tool" 2>/dev/null || unavailable "cannot create a network namespace (ip netns add failed)"
  ip netns add "$dev"
  ip -n "$tool" link add eth0 type veth peer name eth0 netns "$dev"
  ip -n "$tool" link set lo up
  ip -n "$dev" link set lo up
  ip -n "$tool" addr add 10.77.0.1/16 dev eth0
  ip -n "$dev" addr add 10.77.0.2/16 dev eth0
  ip -n "$tool" link set eth0 up
  ip -n "$dev" link set eth0 up
  ip -n "$dev" route add local 10.77.3.0/24 dev lo
  ip -n "$dev" route add local 10.77.64.0/18 dev lo
  # Without a route of its own, 255.255.255.255 has no way out of a socket bound to 0.0.0.0.
  ip -n "$tool" route add 255.255.255.255/32 dev eth0
  trap - ERR
  ;;
up2)
  if exists "$tool" || exists "$dev" || exists "$dev2" || exists "$sw"; then
    echo "netns.sh: a namespace of $name already exists" >&2
    exit 1
  fi
  trap 'down' ERR
  ip netns add "$sw" 2>/dev/null || unavailable "cannot create a network namespace (ip netns add failed)"
  ip netns add "$tool"
  ip netns add "$dev"
  ip netns add "$dev2"
  # Every link is made inside the switch namespace and its far end moved into a host.
  ip -n "$sw" link add br0 type bridge
  ip -n "$sw" link add br1 type bridge
  ip -n "$sw" link add t0 type veth peer name eth0 netns "$tool"
  ip -n "$sw" link add t1 type veth peer name eth1 netns "$tool"
  ip -n "$sw" link add d0 type veth peer name eth0 netns "$dev"
  ip -n "$sw" link add d1 type veth peer name eth0 netns "$dev2"
  for port in t0 d0; do ip -n "$sw" link set "$port" master br0 up; done
  for port in t1 d1; do ip -n "$sw" link set "$port" master br1 up; done
  ip -n "$sw" link set br0 up
  ip -n "$sw" link set br1 up
  for ns in "$tool" "$dev" "$dev2"; do ip -n "$ns" link set lo up; done
  ip -n "$tool" addr add 10.77.0.1/17 dev eth0
  ip -n "$tool" addr add 10.77.128.1/17 dev eth1
  ip -n "$dev" addr add 10.77.0.2/17 dev eth0
  ip -n "$dev2" addr add 10.77.128.2/17 dev eth0
  ip -n "$tool" link set eth0 up
  ip -n "$tool" link set eth1 up
  ip -n "$dev" link set eth0 up
  ip -n "$dev2" link set eth0 up
  ip -n "$dev" route add local 10.77.3.0/24 dev lo
  ip -n "$dev" route add local 10.77.64.0/18 dev lo
  ip -n "$dev2" route add local 10.77.131.0/24 dev lo
  ip -n "$dev2" route add local 10.77.192.0/18 dev lo
  # The office card carries the default route, so a broadcast from 0.0.0.0 leaves by it alone.
  ip -n "$tool" route add default via 10.77.0.254 dev eth0
  trap - ERR
  ;;
up4)
  if exists "$tool" || exists "$dev" || exists "$dev2" || exists "$dev3" || exists "$dev4"; then
    echo "netns.sh: a namespace of $name already exists" >&2
    exit 1
  fi
  trap 'down' ERR
  ip netns add "$tool" 2>/dev/null || unavailable "cannot create a network namespace (ip netns add failed)"
  ip -n "$tool" link set lo up
  card=0
  for ns in "$dev" "$dev2" "$dev3" "$dev4"; do
    quarter=$((card * 64))
    ip netns add "$ns"
    ip -n "$tool" link add "eth$card" type veth peer name eth0 netns "$ns"
    ip -n "$ns" link set lo up
    ip -n "$tool" addr add "10.77.$quarter.1/18" dev "eth$card"
    ip -n "$ns" addr add "10.77.$quarter.2/18" dev eth0
    ip -n "$tool" link set "eth$card" up
    ip -n "$ns" link set eth0 up
    ip -n "$ns" route add local "10.77.$((quarter + 16)).0/20" dev lo
    card=$((card + 1))
  done
  ip -n "$tool" route add default via 10.77.0.254 dev eth0
  trap - ERR
  ;;
down)
  down
  ;;
*)
  usage
  ;;
esac
