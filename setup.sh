#!/usr/bin/env bash
# Sets up a Debian 12 machine and builds Orvell2 (Release) into build/.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libasound2-dev libx11-dev libxext-dev libxinerama-dev
    libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev libpng-dev zlib1g-dev libjpeg-dev libexpat1-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    serdi lilv-utils liblilv-dev lv2-dev
    fonts-liberation2 xvfb xauth
    clang-22 libclang-rt-22-dev
)

bash tools/install-missing-packages.sh "${packages[@]}"

jobs=$(nproc)
# Compiler cache entries that do not depend on where this checkout lives.
export CCACHE_BASEDIR="$PWD"
# CMake options given to this script go to the configuration (the test run turns on
# ORV_WERROR, so that its Release build compiles the project once, with it).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build -j "$jobs"
