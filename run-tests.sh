#!/usr/bin/env bash
# Runs the whole test suite: the Release build, with the real hosts that the host tests drive;
# a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer (which also feeds mutated
# state chunks for a minute). Builds first when needed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

bash ./setup.sh

# Hosts that the tests drive (not needed to build): installed when missing.
test_packages=(ardour)
missing=()
for p in "${test_packages[@]}"; do
    dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The host tests are registered when CMake finds the hosts.
cmake -S . -B build > /dev/null

echo "== Release tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Debug tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BUILD_BENCHMARKS=OFF -DORV_COPY_PLUGINS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

