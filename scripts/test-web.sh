#!/usr/bin/env bash
# Builds the web page and drives it in headless Chromium, comparing its plans
# with kestor-oc's (build/release, built first by scripts/test.sh). The
# screenshots land in build/web-test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/configure.sh web
cmake --build --preset web
node web/test/page_test.mjs build/web build/release/oc/kestor-oc build/web-test
