#!/usr/bin/env bash
# Installs what the build and the tests need, when missing: the Debian
# packages, and the browser test's driver when web/test/node_modules does not
# match its lock file (the only step that needs the npm registry).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
./scripts/apt-install.sh "${kestor_packages[@]}" "${kestor_web_packages[@]}"
if ! kestor_npm_current; then
  # playwright-core drives the system's Chromium: no browser is downloaded.
  (cd web/test && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  sha256sum "$kestor_npm_lock" > "$kestor_npm_stamp"
fi
