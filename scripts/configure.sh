#!/usr/bin/env bash
# Configures preset $1. A build folder that another generator configured
# (before the presets named Ninja) is configured afresh, as CMake refuses to
# switch generators in place.
set -euo pipefail
cd "$(dirname "$0")/.."
cache=build/$1/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  cmake --preset "$1" --fresh
else
  cmake --preset "$1"
fi
