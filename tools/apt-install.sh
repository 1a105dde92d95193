# shellcheck shell=bash
# Sourced by tools/install-deps.sh and tools/install-cross-deps.sh: the
# package manager's calls, as root, and the install of a list of packages.

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# as_root COMMAND ...: COMMAND as root. A fresh machine's daily upgrade, or
# any other install, holds the package manager's lock for minutes at a time:
# a call refused for the lock is made again every few seconds, saying so.
# The wait is the whole install's, one deadline for every call: ten minutes
# from the first refusal (VELMORA_APT_WAIT_SECONDS, for the tests), after
# which a refused call ends the install. Other errors end it as before. What
# it says on standard error waits in a file, since a daemon a package starts
# may hold a pipe open for good; it says it in English, so that the lock's
# refusal is known. The settings go through env, as sudo drops the caller's
# environment.
apt_errors=$(mktemp)
trap 'rm -f "$apt_errors"' EXIT
apt_wait=${VELMORA_APT_WAIT_SECONDS:-600}
case $apt_wait in '' | *[!0-9]*) apt_wait=600 ;; esac
apt_deadline=""
apt_gave_up=0
apt_wait_text() {
  if [ $(($1 % 60)) = 0 ]; then echo "$(($1 / 60)) minutes"; else echo "$1 s"; fi
}
as_root() {
  local status waiting=0
  while :; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@" 2>"$apt_errors" || status=$?
    if [ "$status" = 0 ] || [ "$apt_gave_up" = 1 ] ||
      ! grep -q -e "Could not get lock" -e "locked by another process" "$apt_errors"; then
      cat "$apt_errors" >&2
      return "$status"
    fi
    if [ -z "$apt_deadline" ]; then
      apt_deadline=$((SECONDS + apt_wait))
      echo "Waiting for the package manager (another install holds its lock), up to $(apt_wait_text "$apt_wait") ..."
      waiting=1
    fi
    local left=$((apt_deadline - SECONDS))
    if [ "$left" -le 0 ]; then
      cat "$apt_errors" >&2
      echo "The package manager's lock is still held after $(apt_wait_text "$apt_wait") of waiting; run this again once the other install has finished." >&2
      apt_gave_up=1
      return "$status"
    fi
    if [ "$waiting" = 0 ]; then
      echo "Waiting for the package manager again, up to $(apt_wait_text "$left") more ..."
      waiting=1
    fi
    sleep $((left < 3 ? left : 3))
  done
}

# apt_install PACKAGE ...: the packages, from fresh indexes where it can.
apt_install() {
  # A mirror caught mid-sync fails an index now and then: a few tries, and
  # then the indexes at hand, which hold what a machine of this release needs.
  local try status
  for try in 1 2 3; do
    status=0
    as_root apt-get update -qq || status=$?
    [ "$status" = 0 ] && break
    # The install would meet the lock that outlasted the wait.
    [ "$apt_gave_up" = 1 ] && return "$status"
    [ "$try" -eq 3 ] && echo "apt-get update failed three times; installing from the indexes at hand" >&2
    sleep $((try * 15))
  done
  as_root apt-get install -y -qq --no-install-recommends "$@"
}
