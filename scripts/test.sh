#!/usr/bin/env bash
# Builds everything and runs every test. It installs nothing: it checks that
# what it needs is there (scripts/install-deps.sh installs it) and says what
# is missing. The presets use Ninja, which builds on every core.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/check-deps.sh
./scripts/check-format.sh

configure() { ./scripts/configure.sh "$1"; }

configure release
cmake --build --preset release
ctest --preset release
# The web page in headless Chromium.
./scripts/test-web.sh
# Everything again under AddressSanitizer and UndefinedBehaviorSanitizer; the
# asan test preset leaves out the tests labelled slow: the runs of a plan that
# go on to sample size 32767.
configure asan
cmake --build --preset asan
ctest --preset asan
