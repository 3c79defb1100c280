#!/usr/bin/env bash
# Installs the Debian packages the benchmark build needs, when missing:
# Google Benchmark, Boost.Math and GMP for the peers, hyperfine for the
# start-up figure. The default build and tests need none of them.
set -euo pipefail
packages=(cmake g++ libbenchmark-dev libboost-dev libgmp-dev hyperfine)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
