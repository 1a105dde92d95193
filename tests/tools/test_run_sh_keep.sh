#!/usr/bin/env bash
# ./run.sh --keep with the unit and the rig tool themselves, in a copy of the
# tree whose package check and build are stand-ins: the command it prints to
# start the unit again works from another directory, starts it on the kept
# rig and base directory, and Ctrl-C there switches it off as POWER held
# does, so that it saves, and keeps them again.
set -euo pipefail
source_tree="$1" unit_binary="$2" emulator="${3:-}"
work=$(mktemp -d)
rig="" base=""
cleanup() {
  for job in $(jobs -p); do kill -KILL -- "-$job" 2>/dev/null || true; done
  wait || true
  if [ -n "$rig" ]; then "$source_tree/tools/rig" --rig "$rig" stop 2>/dev/null || true; fi
  rm -rf -- "$work" "$rig" "$base"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done
  exit 1
}

tree="$work/tree"
mkdir -p "$tree/tools" "$tree/build/src/app" "$tree/build/data/posphoto/480_800" "$work/bin" "$work/elsewhere"
cp "$source_tree/run.sh" "$source_tree/README.md" "$tree/"
printf '#!/bin/sh\n' > "$tree/tools/install-deps.sh"
printf '#!/bin/sh\n' > "$work/bin/cmake"
printf '#!/bin/sh\nexec "%s/tools/rig" "$@"\n' "$source_tree" > "$tree/tools/rig"
# A cross build's unit runs under its emulator.
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$emulator" "$unit_binary" > "$tree/build/src/app/velmora"
chmod +x "$tree/tools/"* "$tree/build/src/app/velmora" "$work/bin/cmake"
export PATH="$work/bin:$PATH" TMPDIR="$work"

# until CONDITION: true once it holds, false after three minutes (a unit
# under a sanitizer or the emulator starts slowly).
until_true() {
  for _ in $(seq 1800); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}
# Up: the start-up task has every task running, the keypad's reader too.
up_since() {
  until_true "tail -n +$1 \"\$base/velmora.log\" | grep -q 'every task has taken run-system'"
}

# Job control puts each run.sh in a process group of its own, which gets the
# SIGINT as a terminal's Ctrl-C would; a background job ignores it otherwise.
set -m

"$tree/run.sh" --keep > "$work/first.out" 2>&1 &
first=$!
until_true 'grep -q "^  log " "$work/first.out"' || fail "run.sh --keep never started the unit"
rig=$(sed -n 's/^The unit runs (process [0-9]*) on the rig //p' "$work/first.out")
base=$(sed -n 's/^  base directory  //p' "$work/first.out")
up_since 1 || fail "the unit never came up"
kill -INT -- "-$first"
status=0
wait "$first" || status=$?
[ "$status" = 130 ] || fail "run.sh --keep ended with status $status on Ctrl-C"
again=$(grep -A1 "starts on them again" "$work/first.out" | tail -1)
restart=()
eval "restart=($again)"

from=$(($(wc -l < "$base/velmora.log") + 1))
(cd "$work/elsewhere" && exec "${restart[@]}") > "$work/second.out" 2>&1 &
second=$!
up_since "$from" || fail "the printed command, run elsewhere, did not start the unit on the kept base directory"
"$source_tree/tools/rig" --rig "$rig" status > /dev/null || fail "the unit started again does not answer on the kept rig"
kill -INT -- "-$second"
status=0
wait "$second" || status=$?
[ "$status" = 130 ] || fail "the unit's second run.sh ended with status $status on Ctrl-C"
grep -q "The unit ended with status 10" "$work/second.out" || fail "Ctrl-C did not switch the unit started again off"
tail -n "+$from" "$base/velmora.log" | grep -q "shutdown (power down)" || fail "the unit started again did not shut down in order"
grep -qF -- "$again" "$work/second.out" || fail "the second run did not keep the rig and base again"
if [ ! -d "$rig/dev" ] || [ ! -s "$base/velmora.log" ]; then fail "the rig or the base directory went"; fi
echo "run.sh --keep tells a start again that works from anywhere and switches off with POWER"
