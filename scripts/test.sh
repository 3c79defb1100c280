#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds everything and runs every test.
# The presets use Ninja, which builds on every core.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

# Configures preset $1. A build folder that another generator configured
# (before the presets named Ninja) is configured afresh, as CMake refuses to
# switch generators in place.
configure() {
  local cache=build/$1/CMakeCache.txt
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    cmake --preset "$1" --fresh
  else
    cmake --preset "$1"
  fi
}

configure release
cmake --build --preset release
ctest --preset release
# The web page in headless Chromium, where Emscripten and Chromium are present.
if command -v emcc >/dev/null && { command -v chromium >/dev/null || command -v chromium-browser >/dev/null; }; then
  ./scripts/test-web.sh
else
  echo "test.sh: no Emscripten or no Chromium: the web page is not built or tested"
fi
# Everything again under AddressSanitizer and UndefinedBehaviorSanitizer; the
# asan test preset leaves out the tests labelled slow: the runs of a plan that
# go on to sample size 32767.
configure asan
cmake --build --preset asan
ctest --preset asan
