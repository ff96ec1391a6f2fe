#!/usr/bin/env bash
# Builds the Debian packages from the build tree, checks them with lintian,
# unpacks them into a scratch root and runs from there: pexan --version, a
# pkg-config consumer against the packaged simulator, cardtool --screenshot,
# the desktop entry, AppStream data and man pages.
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
sim_pid=
trap 'kill "$sim_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
cd "$work/out"
for package in libpexan1 libpexan-dev pexan-tools cardtool python3-pexan; do
  test -f "${package}_${version}_"*.deb || { echo "no $package package" >&2; ls >&2; exit 1; }
done
ls libpexan1-dbgsym_*.ddeb >/dev/null

# No lintian error; the warnings are shown.
lintian --tag-display-limit 0 ./*.deb 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.txt"
if grep -q '^E:' "$work/lintian.txt"; then echo "lintian reports errors" >&2; exit 1; fi

root=$work/root
for deb in ./*.deb; do dpkg -x "$deb" "$root"; done
lib=$(find "$root/usr/lib" -name 'libpexan.so.1' -printf '%h\n')
case "$lib" in "$root"/usr/lib/*-*-*) ;; *) echo "libpexan.so.1 not in a multiarch folder: $lib" >&2; exit 1 ;; esac
file -L "$lib/libpexan.so.1" | grep -q ', stripped' || { echo "libpexan.so.1 is not stripped" >&2; exit 1; }
dpkg -c libpexan1-dbgsym_*.ddeb | grep '/usr/lib/debug/.build-id/.*\.debug$' >/dev/null
test -f "$root/usr/lib/udev/rules.d/60-pexan.rules"
test -f "$root/usr/share/bash-completion/completions/pexan"

desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null
test -f "$root/usr/share/icons/hicolor/scalable/apps/cardtool.svg"
for page in pexan pexan-sim cardtool; do
  LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/$page.1.gz" | grep "^NAME" >/dev/null
done

export LD_LIBRARY_PATH=$lib
"$root/usr/bin/pexan" --version | grep -F "$version" >/dev/null

# A consumer built through the packaged pkg-config file, run against the
# packaged simulator.
PKG_CONFIG_PATH="$lib/pkgconfig" cc -o "$work/consumer" "$source/consumer/consumer.c" \
  $(PKG_CONFIG_PATH="$lib/pkgconfig" pkg-config --cflags --libs pexan)
mkfifo "$work/control"
"$root/usr/bin/pexan-sim" --card sle4442 --no-usb --pty-link "$work/reader" <"$work/control" >"$work/sim.out" &
sim_pid=$!
exec 3>"$work/control"
for _ in $(seq 100); do grep -q '^ready' "$work/sim.out" 2>/dev/null && break; sleep 0.05; done
"$work/consumer" "$work/reader"

# The Python module of python3-pexan, in Debian's python3, on the same reader.
PYTHONPATH="$root/usr/lib/python3/dist-packages" PEXAN_LIBRARY="$lib/libpexan.so.1" /usr/bin/python3 -c '
import sys, pexan
assert pexan.__file__.startswith(sys.argv[1]), pexan.__file__
with pexan.Reader(sys.argv[2]) as reader:
    assert type(reader.detect()) is pexan.SLE4442' "$root" "$work/reader"

QT_QPA_PLATFORM=offscreen "$root/usr/bin/cardtool" --lang en --screenshot "$work/cardtool.png"
test -s "$work/cardtool.png"
echo "packages built, lintian without errors, run from a scratch root"
