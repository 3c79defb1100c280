#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds everything and runs every test.
# The presets use Ninja, which builds on every core.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/check-format.sh

configure() { ./scripts/configure.sh "$1"; }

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
