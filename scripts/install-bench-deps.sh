#!/usr/bin/env bash
# Installs the Debian packages the benchmark build needs, when missing:
# Google Benchmark, Boost.Math and GMP for the peers, hyperfine for the
# start-up figure. The default build and tests need none of them.
set -euo pipefail
"$(dirname "$0")/apt-install.sh" cmake g++ libbenchmark-dev libboost-dev libgmp-dev hyperfine
