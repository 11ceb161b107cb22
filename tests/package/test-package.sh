#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it with dpkg, checks it as an
# unprivileged user with a fresh HOME, and removes it again: tests/package/test-package.sh [BUILD]
# Needs root; installs into /usr only for the length of the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)

skip() { echo "package test skipped: $*"; exit 0; }
[ "$(id -u)" -eq 0 ] || skip "dpkg -i needs root"
command -v setpriv >/dev/null || skip "setpriv (util-linux) is missing"
if dpkg-query -W -f='${Status}' netset 2>/dev/null | grep -q 'ok installed'; then
  skip "a netset package is already installed on this machine; it is left alone"
fi
for tool in lintian desktop-file-validate appstreamcli man dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup --test installs it)"
done

work=$(mktemp -d)
chmod 755 "$work"
before=$work/packages-before
dpkg-query -W -f='${Package}\n' | sort >"$before"
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg -r netset >/dev/null || true
    dpkg --purge netset >/dev/null 2>&1 || true
    # Whatever apt-get -f brought in for it goes again.
    dpkg-query -W -f='${Package}\n' | sort | comm -13 "$before" - >"$work/added" || true
    if [ -s "$work/added" ]; then
      DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $(cat "$work/added") >/dev/null || true
    fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {
  local what=$1; shift
  if "$@" >"$work/out" 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"; sed 's/^/     /' "$work/out"
    failures=$((failures + 1))
  fi
}

echo "building the package"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/netset_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "built $(basename "$deb")"

check "lintian reports no errors" lintian --fail-on error "$deb"
for field in Maintainer Description; do
  check "control field $field" test -n "$(dpkg-deb -f "$deb" "$field")"
done
check "depends on the fonts and on what dpkg-shlibdeps found" \
  sh -c "dpkg-deb -f '$deb' Depends | grep -q fonts-wqy-zenhei &&
         dpkg-deb -f '$deb' Depends | grep -q fonts-liberation2 &&
         dpkg-deb -f '$deb' Depends | grep -q libqt6core6"

check "printing and barcodes: the library loaded on first use, its libraries in Depends" sh -c "
  dpkg-deb -c '$deb' | grep -q ' ./usr/lib/netset/libnetset-ondemand.so\$' &&
  dpkg-deb -f '$deb' Depends | grep -q libcups2 &&
  dpkg-deb -f '$deb' Depends | grep -q libzint"

installed=yes
if ! dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -f -y -qq >>"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; exit 1; }
fi
echo "installed netset $version"

# A fresh user's view: nobody, a new HOME, nothing of this environment, and a network
# namespace of its own, so that nothing a start-up might send leaves the machine.
home=$work/home
mkdir -m 700 "$home" "$work/runtime"
chown nobody "$home" "$work/runtime"
as_user=$work/as-user
cat >"$as_user" <<END
#!/bin/sh
exec unshare -n setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env \\
  env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" \\
  QT_QPA_PLATFORM=offscreen "\$@"
END
chmod 755 "$as_user"
userdir=$home/.local/share/netset

check "netset-cli --version" sh -c "'$as_user' netset-cli --version | grep -qx 'netset-cli (netset) $version'"
check "netset --version, netset-devsim --version" sh -c "
  '$as_user' netset --version | grep -qx 'netset $version' &&
  '$as_user' /usr/lib/netset/netset-devsim --version | grep -qx 'netset-devsim (netset) $version'"
"$as_user" netset-cli paths >"$work/paths" 2>&1 || true
check "netset-cli paths shows ~/.local/share/netset" \
  grep -qx "program folder: $userdir/" "$work/paths"
check "the first start copied the database and the template" \
  test -f "$userdir/DATA/data_NetSet.db" -a -f "$userdir/report/print.fr3"
check "the copies are the user's to write" "$as_user" test -w "$userdir/DATA/data_NetSet.db"
# A print log row, then the log read back through the copied database.
"$as_user" sqlite3 "$userdir/DATA/data_NetSet.db" \
  "insert into PrintReport (DevID, MacAddr) values (4242, '02-00-00-00-10-92')"
check "netset-cli records --json reads the copied database" sh -c "
  '$as_user' netset-cli records --json | grep -q '\"MacAddr\": \"02-00-00-00-10-92\"'"
check "the window starts offscreen and closes cleanly" "$as_user" timeout 60 netset --quit-after 1000
check "the window wrote its settings into the per-user folder" test -f "$userdir/NetSet.ini"
check "a later start keeps the user's database" sh -c "
  '$as_user' netset-cli paths >/dev/null &&
  sqlite3 '$userdir/DATA/data_NetSet.db' 'select count(*) from PrintReport' | grep -qx 1"
check "the library loaded on first use finds its libraries" sh -c "
  ! ldd /usr/lib/netset/libnetset-ondemand.so | grep -q 'not found'"
check "netset and netset-cli map neither CUPS nor zint until they print" sh -c "
  ! ldd /usr/bin/netset /usr/bin/netset-cli | grep -Eq 'libcups|libzint'"
check "desktop-file-validate" desktop-file-validate /usr/share/applications/netset.desktop
check "appstreamcli validate --no-net" appstreamcli validate --no-net /usr/share/metainfo/netset.metainfo.xml
for page in netset netset-cli; do
  check "man -l renders $page(1)" sh -c "
    MANWIDTH=80 man -l /usr/share/man/man1/$page.1.gz 2>'$work/man.err' | grep -q '^NAME' &&
    ! test -s '$work/man.err'"
done
check "icons: scalable, 48 and 256 px" test -f /usr/share/icons/hicolor/scalable/apps/netset.svg \
  -a -f /usr/share/icons/hicolor/48x48/apps/netset.png -a -f /usr/share/icons/hicolor/256x256/apps/netset.png
check "bash completion offers the verbs" bash -c "
  source /usr/share/bash-completion/completions/netset-cli
  COMP_WORDS=(netset-cli re); COMP_CWORD=1; _netset_cli; [ \"\${COMPREPLY[*]}\" = records ]"

if [ "$failures" -ne 0 ]; then
  echo "package test: $failures checks failed"
  exit 1
fi
echo "package test: all checks passed"
