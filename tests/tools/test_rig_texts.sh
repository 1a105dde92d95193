#!/usr/bin/env bash
# tools/rig prints the unit's answers, which come as UTF-8, in their own
# letters; a control byte or a byte that is no UTF-8 is shown escaped, never
# sent to the terminal, in an answer as in a refusal. The unit is stood in
# for by a socket that answers as it would.
set -euo pipefail
export LC_ALL=C.UTF-8
rig_tool="$1/tools/rig"
work=$(mktemp -d)
rig="$work/rig"
mkdir -p "$rig/tmp/velmora" "$rig/dev"
fail() { echo "FAIL: $*"; exit 1; }

python3 - "$rig/tmp/velmora/rig.sock" <<'UNIT' &
import socket, sys
answers = {
    b"db SLNG": "SLNG 16 = Русский\n".encode(),
    b"db SUDP": "SUDP 10 = Μέτρα\n".encode(),
    b"db XESC": b"XESC 1 = a\x1b[2Jb\x07\xff\xc3\n",
    b"menus": "Setup | Language | SLNG\nSetup | Units - Temp\tSUTE\n".encode(),
    b"db QQQQ": b"? the unit has no Q\x1b]0;x\x07\n",
}
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(4)
while True:
    client, _ = server.accept()
    question = client.recv(64).strip()
    client.sendall(answers.get(question, b"? no\n"))
    client.close()
UNIT
unit=$!
trap 'kill $unit; wait $unit 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 400); do [ -S "$rig/tmp/velmora/rig.sock" ] && break; sleep 0.05; done

ask() { python3 "$rig_tool" --rig "$rig" "$@" >"$work/out" 2>"$work/err" || echo "status $?" >>"$work/err"; }
# Nothing below 0x20 but the line ends, no DEL.
clean() {
  ! LC_ALL=C grep -q -P "[\x00-\x09\x0b-\x1f\x7f]" "$1" || fail "control bytes in $(od -c "$1")"
}

ask db SLNG
[ "$(cat "$work/out")" = "SLNG 16 = Русский" ] || fail "db SLNG printed $(cat "$work/out" "$work/err")"
ask db SUDP
[ "$(cat "$work/out")" = "SUDP 10 = Μέτρα" ] || fail "db SUDP printed $(cat "$work/out")"
ask menus
clean "$work/out"
[ "$(cat "$work/out")" = 'Setup | Language | SLNG
Setup | Units - Temp\x09SUTE' ] || fail "menus printed $(cat "$work/out")"

ask db XESC
clean "$work/out"
[ "$(cat "$work/out")" = 'XESC 1 = a\x1b[2Jb\x07\xff\xc3' ] || fail "db XESC printed $(cat "$work/out")"
ask db QQQQ
clean "$work/err"
grep -q -F 'rig: the unit has no Q\x1b]0;x\x07' "$work/err" || fail "the refusal said $(cat "$work/err")"
grep -q "status 2" "$work/err" || fail "the refusal ended with $(cat "$work/err")"
echo "the unit's texts are printed in their own letters, control bytes escaped"
