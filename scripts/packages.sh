# The Debian packages the build and every test need, sourced by
# install-deps.sh, which installs them, and check-deps.sh, which only looks.
# ninja-build: the presets use the Ninja generator, which builds on every core.
# libboost-dev: cpp_int, the exact search's big integers where GMP is absent
# (built and tested by the asan preset, and the web page's).
kestor_packages=(cmake ninja-build g++ libgtest-dev libgmp-dev libboost-dev python3)
# The package tests: man -l and groff for the manual pages, dpkg-shlibdeps and
# file for cpack -G DEB.
kestor_packages+=(man-db groff-base dpkg-dev file)
# clang-format: the layout check of every C++ file.
kestor_packages+=(clang-format)
# The web page: Emscripten and Chromium; Debian's Node.js and npm only where
# no node or npm is on the PATH already.
kestor_web_packages=(emscripten chromium)
command -v node >/dev/null || kestor_web_packages+=(nodejs)
command -v npm >/dev/null || kestor_web_packages+=(npm)

# The browser test's driver, from web/test/package-lock.json; the stamp says
# which lock file the installed node_modules came from.
kestor_npm_lock=web/test/package-lock.json
kestor_npm_stamp=web/test/node_modules/.kestor-lock.sha256

# True iff web/test/node_modules holds what the lock file names.
kestor_npm_current() {
  [ -f "$kestor_npm_stamp" ] && sha256sum "$kestor_npm_lock" | cmp -s - "$kestor_npm_stamp"
}
