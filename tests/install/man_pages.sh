#!/usr/bin/env bash
# The man pages render without a warning, and pexan's page lists exactly the
# commands that `pexan --help` lists.
set -euo pipefail
pexan=$1 man_dir=$2
export LC_ALL=C.UTF-8 MANWIDTH=200
for page in pexan pexan-sim cardtool; do
  [ -f "$man_dir/$page.1.gz" ] || continue
  warnings=$(man --warnings -l "$man_dir/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page.1: $warnings" >&2; exit 1; }
done
test -f "$man_dir/pexan.1.gz"

from_help=$("$pexan" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][-a-z0-9]*\) .*/\1/p' | sort)
# Entries of the COMMANDS section start at the section's indent; their text
# is indented further.
from_man=$(man -l "$man_dir/pexan.1.gz" | sed -n '/^COMMANDS/,/^[A-Z]/s/^       \([a-z][-a-z0-9]*\).*/\1/p' | sort)
[ -n "$from_help" ] || { echo "no commands in pexan --help" >&2; exit 1; }
if [ "$from_help" != "$from_man" ]; then
  echo "pexan --help and man pexan list different commands:" >&2
  diff <(echo "$from_help") <(echo "$from_man") >&2 || true
  exit 1
fi
echo "man pexan lists the $(echo "$from_help" | wc -l) commands of pexan --help"
