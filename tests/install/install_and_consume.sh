#!/usr/bin/env bash
# Installs the build into a staging prefix, builds a small C consumer against
# it with pkg-config and with CMake, and runs both against the simulator.
set -euo pipefail
build=$1 source=$2 sim=$3 flags=${4:-}
stage=$(mktemp -d)
sim_pid=
trap 'kill "$sim_pid" 2>/dev/null || true; rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/usr" >/dev/null
libdir=$(find "$stage/usr" -name 'libpexan.so' -printf '%h\n' | head -n1)
test -f "$stage/usr/include/pexan.h"
test -f "$libdir/pkgconfig/pexan.pc"
test -x "$stage/usr/bin/pexan-sim"
grep -q 'ATTR{idVendor}=="4348", ATTR{idProduct}=="5537"' "$stage/usr/lib/udev/rules.d/60-pexan.rules"

# pkg-config: the file finds the staging folder from where it lies.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# A sanitized library wants its consumer built with the same run time.
cc $flags -o "$stage/consumer-pc" "$source/consumer/consumer.c" \
   $(pkg-config --cflags --libs pexan)
# CMake package.
cmake -S "$source/consumer" -B "$stage/consumer-build" -DCMAKE_PREFIX_PATH="$stage/usr" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$stage/consumer-build" >/dev/null

mkfifo "$stage/control"
"$sim" --card sle4442 --no-usb --pty-link "$stage/reader" <"$stage/control" >"$stage/sim.out" &
sim_pid=$!
exec 3>"$stage/control"
for _ in $(seq 100); do grep -q '^ready' "$stage/sim.out" 2>/dev/null && break; sleep 0.05; done
export LD_LIBRARY_PATH="$libdir"
"$stage/consumer-pc" "$stage/reader"
"$stage/consumer-build/consumer" "$stage/reader"
echo "installed library consumed through pkg-config and CMake"
