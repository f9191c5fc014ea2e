#!/usr/bin/env bash
# Runs the threads that meet on the processor's state (the message thread loading patch files
# and changing programs, a host thread restoring and saving chunks, the render thread playing
# notes) in a ThreadSanitizer build in build-tsan/. A data race ends the run with a report and
# a failing exit status.
#
#   bash tools/tsan-state-threads.sh [seconds]      (default 60; ORV_JOBS sets the build's jobs, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
export CCACHE_BASEDIR="$PWD"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_SANITIZE_THREAD=ON \
      -DORV_BUILD_BENCHMARKS=OFF -DORV_COPY_PLUGINS=OFF > /dev/null
cmake --build build-tsan --target state_threads -j "${ORV_JOBS:-4}"

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" build-tsan/tests/state_threads "$seconds"
