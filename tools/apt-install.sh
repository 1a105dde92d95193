# shellcheck shell=bash
# Sourced by tools/install-deps.sh and tools/install-cross-deps.sh: the
# package manager's calls, as root, and the install of a list of packages.

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# as_root COMMAND ...: COMMAND as root. A fresh machine's daily upgrade, or
# any other install, holds the package manager's lock for minutes at a time:
# a call refused for the lock is made again every few seconds, for ten
# minutes at most, saying so once; other errors end it as before. What it
# says on standard error waits in a file, since a daemon a package starts may
# hold a pipe open for good; it says it in English, so that the lock's
# refusal is known. The settings go through env, as sudo drops the caller's
# environment.
apt_errors=$(mktemp)
trap 'rm -f "$apt_errors"' EXIT
as_root() {
  local status said=0 until=$((SECONDS + 600))
  while :; do
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@" 2>"$apt_errors" || status=$?
    if [ "$status" = 0 ] || [ "$SECONDS" -ge "$until" ] ||
      ! grep -q -e "Could not get lock" -e "locked by another process" "$apt_errors"; then
      cat "$apt_errors" >&2
      return "$status"
    fi
    if [ "$said" = 0 ]; then
      echo "Waiting for the package manager (another install holds its lock) ..."
      said=1
    fi
    sleep 3
  done
}

# apt_install PACKAGE ...: the packages, from fresh indexes where it can.
apt_install() {
  # A mirror caught mid-sync fails an index now and then: a few tries, and
  # then the indexes at hand, which hold what a machine of this release needs.
  local try
  for try in 1 2 3; do
    as_root apt-get update -qq && break
    [ "$try" -eq 3 ] && echo "apt-get update failed three times; installing from the indexes at hand" >&2
    sleep $((try * 15))
  done
  as_root apt-get install -y -qq --no-install-recommends "$@"
}
