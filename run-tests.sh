#!/usr/bin/env bash
# Runs the whole test suite: the Release build, with the real hosts that the host tests drive;
# the shared code built with clang and the engine built for arm64 (its tests under qemu); a
# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer (which also feeds mutated
# state chunks and patch files for half a minute each, twice). Builds first when needed; in
# all but the sanitizer build a warning in the project's own code fails the build.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
export CCACHE_BASEDIR="$PWD"

# In the test run's builds a warning in the project's own code fails the build (ORV_WERROR;
# JUCE's own warnings do not).
bash ./setup.sh -DORV_WERROR=ON

# Hosts that the tests drive (not needed to build): installed when missing.
bash tools/install-missing-packages.sh ardour
# The host tests are registered when CMake finds the hosts; they add no target to build.
cmake -S . -B build > /dev/null

echo "== Release tests"
ctest --test-dir build --output-on-failure -j "$jobs"

# The compilers of the other platforms: the vector code has an AVX2 form that clang (Apple's
# compiler for Intel Macs too) must accept, and a form for arm64.
bash tools/install-missing-packages.sh clang g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user

echo "== The shared code built with clang: engine and processor tests, render comparison"
# Only what the vector code and the sound reach; the bundles, editor and host tests built a
# second time would double the build.
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORV_COPY_PLUGINS=OFF -DORV_WERROR=ON > /dev/null
cmake --build build-clang -j "$jobs" --target engine_tests processor_tests render_compare
ctest --test-dir build-clang --output-on-failure -j "$jobs" -R '^(engine_tests|processor_tests|render_reference.*)$'

echo "== The engine for arm64: built by gcc with its tests, run under qemu; built by clang"
cmake -S tests/arm64 -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/tests/arm64/Toolchain.cmake" \
    -DORV_WERROR=ON > /dev/null
cmake --build build-arm64 -j "$jobs"
ctest --test-dir build-arm64 --output-on-failure
cmake -S tests/arm64 -B build-arm64-clang -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/tests/arm64/Toolchain.cmake" \
    -DORV_ARM64_CLANG=ON -DORV_ARM64_TESTS=OFF -DORV_WERROR=ON > /dev/null
cmake --build build-arm64-clang -j "$jobs"

echo "== Debug tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BUILD_BENCHMARKS=OFF -DORV_COPY_PLUGINS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

