#!/usr/bin/env bash
# tools/install-deps.sh against a stand-in package database: a machine that
# also has the board's armhf packages installs nothing twice, and a package
# present only for armhf is installed for the host. Both install scripts
# wait, saying so, while another install holds the package manager's lock,
# and install once it is free; a lock that never frees ends the install after
# one wait for all its calls; an error of another kind ends them at once.
set -euo pipefail
script="$1/tools/install-deps.sh"
work=$(mktemp -d)
trap 'touch "$work/free"; wait; rm -rf "$work"' EXIT
mkdir "$work/bin"

# The package database: "name architecture status" a line, each matching
# line printed in the asked format, with no line end unless it asks for one,
# as dpkg-query -W -f does.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
format=${2#-f=}
shift 2
for p in "$@"; do
  found=0
  while read -r name arch status; do
    [ "$name" = "$p" ] || continue
    found=1
    line=${format//'${Package}'/$name}
    line=${line//'${Architecture}'/$arch}
    printf '%b' "${line//'${Status}'/$status}"
  done < "$STUB_DB"
  [ $found = 1 ] || echo "dpkg-query: no packages found matching $p" >&2
done
exit 0
STUB
cat > "$work/bin/dpkg" <<'STUB'
#!/usr/bin/env bash
case "$1" in
  --print-architecture) echo amd64 ;;
  --add-architecture) echo "dpkg $*" >> "$STUB_LOG" ;;
esac
exit 0
STUB
# apt-get refuses, in apt's words, while another process holds the lock.
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
if ! flock -n "$STUB_LOCK" true; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
if [ "$1" = install ] && [ -n "${STUB_FAIL:-}" ]; then
  echo "E: $STUB_FAIL" >&2
  exit 100
fi
echo "apt-get $*" >> "$STUB_LOG"
STUB
printf '#!/usr/bin/env bash\n"$@"\n' > "$work/bin/sudo"
printf '#!/usr/bin/env bash\necho 1000\n' > "$work/bin/id"
chmod +x "$work/bin/"*

export STUB_DB="$work/db" STUB_LOG="$work/log" STUB_LOCK="$work/lock" PATH="$work/bin:$PATH"
fail() { echo "FAIL: $*"; exit 1; }
# until CONDITION: true once it holds, false after half a minute.
until_true() {
  for _ in $(seq 600); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# Installed for both architectures, every one.
: > "$STUB_DB"
for p in $("$script" --list); do
  printf '%s amd64 install ok installed\n%s armhf install ok installed\n' "$p" "$p" >> "$STUB_DB"
done
: > "$STUB_LOG"
out=$("$script")
[ -z "$out" ] || fail "an installed machine was told: $out"
[ ! -s "$STUB_LOG" ] || fail "an installed machine ran: $(cat "$STUB_LOG")"

# zlib1g-dev only for armhf, lrzsz not at all, the fonts architecture-independent.
grep -v -e '^zlib1g-dev amd64' -e '^lrzsz ' -e '^fonts-dejavu-extra ' "$STUB_DB" > "$work/db2"
echo "fonts-dejavu-extra all install ok installed" >> "$work/db2"
mv "$work/db2" "$STUB_DB"
"$script" > /dev/null
expected="apt-get update -qq
apt-get install -y -qq --no-install-recommends zlib1g-dev lrzsz"
[ "$(cat "$STUB_LOG")" = "$expected" ] || fail "expected
$expected
got
$(cat "$STUB_LOG")"

# Another install takes the lock and holds it until $work/free appears.
hold_lock() {
  rm -f "$work/held" "$work/free"
  (
    flock 9
    touch "$work/held"
    until [ -e "$work/free" ]; do sleep 0.05 9>&-; done
  ) 9>"$STUB_LOCK" &
  until_true '[ -e "$work/held" ]' || fail "the stand-in install never took the lock"
  : > "$STUB_LOG"
}

# Another install holds the lock (the board's packages are all missing for
# the cross script) until each script has said it waits.
for s in "$script" "$1/tools/install-cross-deps.sh"; do
  hold_lock
  "$s" > "$work/out" 2>&1 &
  run=$!
  until_true 'grep -q "Waiting for the package manager" "$work/out"' ||
    fail "$s did not say it waits for the lock: $(cat "$work/out")"
  # The README's ten minutes, for the whole install.
  grep -q "up to 10 minutes" "$work/out" || fail "$s did not say how long it waits: $(cat "$work/out")"
  touch "$work/free"
  wait "$run" || fail "$s ended with status $? once the lock was free: $(cat "$work/out")"
  grep -q "^apt-get install -y" "$STUB_LOG" || fail "$s installed nothing once the lock was free: $(cat "$STUB_LOG")"
done

# A lock held through every call and never freed: the install waits the
# README's ten minutes in all, shortened here, and not for each call (three
# index updates and the install), saying so once, then gives up saying why.
grep -q "wait for it, up to ten minutes" "$1/README.md" || fail "the README no longer says how long the install waits"
hold_lock
status=0
start=$SECONDS
VELMORA_APT_WAIT_SECONDS=4 timeout 40 "$script" > "$work/out" 2>&1 || status=$?
waited=$((SECONDS - start))
touch "$work/free"
[ "$status" = 100 ] || fail "a lock that never freed ended the install with status $status: $(cat "$work/out")"
{ [ "$waited" -ge 3 ] && [ "$waited" -le 10 ]; } || fail "the install waited $waited s for a 4 s bound: $(cat "$work/out")"
[ "$(grep -c "Waiting" "$work/out")" = 1 ] || fail "the wait was not said once: $(cat "$work/out")"
grep -q "still held after 4 s of waiting" "$work/out" || fail "the install did not say why it ended: $(cat "$work/out")"
[ ! -s "$STUB_LOG" ] || fail "apt-get ran under the lock: $(cat "$STUB_LOG")"
wait

# Any other refusal is told at once, and not made again.
: > "$STUB_LOG"
status=0
STUB_FAIL="Unable to locate package lrzsz" timeout 20 "$script" > "$work/out" 2>&1 || status=$?
[ "$status" = 100 ] || fail "a refused install ended with status $status: $(cat "$work/out")"
grep -q "Unable to locate package lrzsz" "$work/out" || fail "the refusal was not told: $(cat "$work/out")"
echo "install-deps: every case passes"
