#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
# ninja-build: the presets use the Ninja generator, which builds on every core.
# libboost-dev: cpp_int, the exact search's big integers where GMP is absent
# (built and tested by the asan preset).
packages=(cmake ninja-build g++ libgtest-dev libgmp-dev libboost-dev python3)
# The package tests: man -l and groff for the manual pages, dpkg-shlibdeps and
# file for cpack -G DEB.
packages+=(man-db groff-base dpkg-dev file)
# clang-format: the layout check of every C++ file.
packages+=(clang-format)
"$(dirname "$0")/apt-install.sh" "${packages[@]}"
# The web page: Emscripten, Chromium and the browser test's driver.
"$(dirname "$0")/install-web-deps.sh"
