#!/usr/bin/env bash
# A private network for broadcast tests: two namespaces joined by a veth pair, nothing else.
#
#   netns.sh up NAME     creates NAME-tool (10.77.0.1/16) and NAME-dev (10.77.0.2/16); in NAME-dev
#                        10.77.3.0/24 and 10.77.64.0/18 are local (device addresses, one process)
#   netns.sh down NAME   ends what still runs in them and deletes both
#
# Exit 3 with "unavailable: ..." on stderr when namespaces cannot be made here (tests skip).
# The machine's own namespace is never touched: the veth pair is created inside NAME-tool.
set -euo pipefail

unavailable() {
  echo "unavailable: $*" >&2
  exit 3
}

usage() {
  echo "usage: netns.sh up|down NAME" >&2
  exit 2
}

[ $# -eq 2 ] || usage
cmd=$1
name=$2
[[ $name =~ ^[A-Za-z0-9_.-]{1,40}$ ]] || usage
tool=$name-tool
dev=$name-dev

[ "$(id -u)" -eq 0 ] || unavailable "network namespaces need root (running as uid $(id -u))"
command -v ip >/dev/null || unavailable "the ip command (iproute2) is not installed"
ip netns list >/dev/null 2>&1 || unavailable "ip netns does not work here"

exists() { ip netns list | awk '{print $1}' | grep -qx -- "$1"; }

down() {
  local ns pid
  for ns in "$tool" "$dev"; do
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
down)
  down
  ;;
*)
  usage
  ;;
esac
