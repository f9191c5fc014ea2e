#!/usr/bin/env bash
# Runs the whole test suite: the Release build, with the real hosts that the host tests drive;
# a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer (which also feeds mutated
# state chunks and patch files for a minute each). Builds first when needed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
export CCACHE_BASEDIR="$PWD"

bash ./setup.sh

# Hosts that the tests drive (not needed to build): installed when missing.
bash tools/install-missing-packages.sh ardour
# The host tests are registered when CMake finds the hosts.
cmake -S . -B build > /dev/null

echo "== Release tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Debug tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BUILD_BENCHMARKS=OFF -DORV_COPY_PLUGINS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

