#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/install-deps.sh" --test
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DMRTVIEWER_BUILD_TESTS=ON \
  -DMRTVIEWER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)"

# Tests that need a display get a real one: an Xvfb server of our own, with Mesa's llvmpipe.
source "$root/tools/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb "$root/build"

cd "$root/build"
# CTest runs a test per core, and llvmpipe would start a drawing thread per core in each of
# them: two each, unless LP_NUM_THREADS says otherwise. The tests that reserve more cores
# (CTest's PROCESSORS: the soak and the rendering end-to-end tests) unset it again and draw with
# a thread per core.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
ctest --output-on-failure -j"$(nproc)" 
