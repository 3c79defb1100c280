#!/usr/bin/env bash
# Installs what a fresh machine lacks, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
ctest --preset release
# Everything again under AddressSanitizer and UndefinedBehaviorSanitizer; the
# asan test preset leaves out the one plan that runs to sample size 32767.
cmake --preset asan
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan
