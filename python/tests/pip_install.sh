#!/usr/bin/env bash
# `pip install ./python` without the network, into a fresh virtual
# environment of Debian's python3, and the module imported from there.
set -euo pipefail
source=$1 library=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's setuptools and wheel build it: nothing is fetched.
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
# Build in a copy: the source tree stays free of build output.
cp -r "$source" "$work/python"
cp "$source/../CMakeLists.txt" "$work/CMakeLists.txt"
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation "$work/python"
cd "$work"
PEXAN_LIBRARY=$library "$work/venv/bin/python" -c '
import pexan, sys
assert pexan.__file__.startswith(sys.prefix), pexan.__file__
print("pexan", pexan.library_version(), "from", pexan.__file__)'
