#!/usr/bin/env bash
# pexan's bash completion, loaded into a bash of its own as a user's shell
# loads it: commands, subcommands, options, card families and ports.
set -euo pipefail
script=$1 pexan=$2
exec bash --norc --noprofile -s "$script" "$pexan" <<'SHELL'
# No errexit or nounset: an interactive shell runs completion without them.
script=$1 pexan=$2
source "$script"
complete -p pexan | grep -q -- '-F _pexan' || { echo "pexan has no completion" >&2; exit 1; }
failed=0
# expect "WORDS..." -- "EXPECTED..." : the completion of the last word
expect() {
  local -a words=()
  while [ "$1" != "--" ]; do words+=("$1"); shift; done
  shift
  COMP_WORDS=("$pexan" "${words[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _pexan
  local got=" ${COMPREPLY[*]} "
  for want in "$@"; do
    if [[ $got != *" $want "* ]]; then
      echo "pexan ${words[*]}<TAB>: missing '$want' in:$got" >&2
      failed=1
    fi
  done
}
# only "WORDS..." -- "EXACT..." : exactly these, in any order
only() {
  local n=0 arg
  for arg in "$@"; do [ "$arg" = "--" ] && break; n=$((n + 1)); done
  expect "$@"
  local -a want=("${@:n+2}")
  if [ ${#COMPREPLY[@]} -ne ${#want[@]} ]; then
    echo "pexan ${*:1:n}<TAB>: got ${COMPREPLY[*]}, want ${want[*]}" >&2
    failed=1
  fi
}

expect "" -- ports baud status version read write protect psc des issue
only re -- read read-protect
only --port usb psc "" -- verify change read counter
only -p usb des "" -- encrypt decrypt
expect - -- --port --baud --trace --help --version
expect read - -- --card --address --length --output --json --port --baud
expect psc verify --c -- --card
only read --card "" -- sle4442 sle4428 24c01a 24c02 24c04 24c08 24c16 24c32 24c64 at45d041
only read --card sle44 -- sle4442 sle4428
expect --baud "" -- 9600 115200
# --port: usb and every device that `pexan ports` finds.
expect --port "" -- usb $("$pexan" ports 2>/dev/null | awk '{print $1}')
exit $failed
SHELL
