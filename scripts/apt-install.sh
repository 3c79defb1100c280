#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet,
# as root or through sudo.
#
# In a machine's first minutes another apt process (the daily update,
# unattended upgrades, cloud-init) often holds the package lists or the dpkg
# lock, and apt-get fails at once with status 100 when it finds either taken.
# This script waits for them instead, up to KESTOR_APT_LOCK_TIMEOUT seconds
# (default 600) in all, and says on standard error when it waits.
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ "${#missing[@]}" -gt 0 ] || exit 0

lock_timeout=${KESTOR_APT_LOCK_TIMEOUT:-600}
deadline=$((SECONDS + lock_timeout))

# Prints "PID (NAME)" of the process holding a POSIX lock on the file $1, as
# /proc/locks lists it (device in hex, then inode); fails when none does.
lock_holder() {
  local id major minor inode pid
  id=$(stat -L -c '%Hd %Ld %i' "$1" 2>/dev/null) || return 1
  read -r major minor inode <<<"$id"
  pid=$(awk -v file="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
        '$2 != "->" && $6 == file { print $5; exit }' /proc/locks 2>/dev/null) || return 1
  [ -n "$pid" ] || return 1
  echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo unknown))"
}

# Says so when another process holds one of the lock files given.
note_lock() {
  local file holder
  for file in "$@"; do
    if holder=$(lock_holder "$file"); then
      echo "apt-install.sh: process $holder holds $file; waiting for it" \
           "(up to $((deadline - SECONDS)) s)" >&2
      return 0
    fi
  done
  return 1
}

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# apt-get update does not wait for the package lists lock by itself.
lists_lock=/var/lib/apt/lists/lock
if note_lock "$lists_lock"; then
  while lock_holder "$lists_lock" >/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "apt-install.sh: $lists_lock is still held after $lock_timeout s" >&2
      exit 100
    fi
    sleep 1
  done
fi
"${sudo_cmd[@]}" apt-get update -qq

# apt-get install waits for the dpkg lock itself, for the time that is left.
note_lock /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock || true
wait_time=$((deadline - SECONDS))
[ "$wait_time" -gt 0 ] || wait_time=1
# env after sudo: sudo would drop DEBIAN_FRONTEND from the environment.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
  -o "DPkg::Lock::Timeout=$wait_time" "${missing[@]}"
