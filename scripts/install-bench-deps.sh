#!/usr/bin/env bash
# Installs the Debian packages the benchmark build needs, when missing:
# the compiler, CMake and Ninja of every build, Google Benchmark, Boost.Math
# and GMP for the peers, hyperfine for the start-up figure, scipy for the
# exact search's peer (run by /usr/bin/python3). The default build and tests
# need neither Google Benchmark, hyperfine nor scipy.
set -euo pipefail
"$(dirname "$0")/apt-install.sh" cmake ninja-build g++ libbenchmark-dev libboost-dev libgmp-dev hyperfine python3-scipy
