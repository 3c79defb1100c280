#!/usr/bin/env bash
# Installs what the web page's build and its browser tests need, when
# missing: Emscripten, Chromium, Boost's headers (the exact integers without
# GMP), Node.js with npm, and the test's driver from web/test/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(emscripten chromium libboost-dev python3)
# Debian's Node.js only where no node is on the PATH already.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
./scripts/apt-install.sh "${packages[@]}"
# playwright-core drives the system's Chromium: no browser is downloaded.
(cd web/test && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
