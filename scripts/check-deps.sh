#!/usr/bin/env bash
# Checks, without installing anything and without the network, that what the
# build and the tests need is in place; names what is missing and the command
# that installs it, and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
missing=()
for p in "${kestor_packages[@]}" "${kestor_web_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
kestor_npm_current || missing+=("web/test/node_modules (from $kestor_npm_lock)")
if ((${#missing[@]})); then
  echo "check-deps.sh: missing:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  echo "check-deps.sh: run ./scripts/install-deps.sh first (it installs them)" >&2
  exit 1
fi
