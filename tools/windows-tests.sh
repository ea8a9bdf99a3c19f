#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 into build-windows/ and runs them
# under Wine: the mesh tests, the comparison of the welded lists with the Linux build's, and the
# end-to-end tests (each on an Xvfb of its own). Installs what is missing first
# (tools/install-deps.sh --windows). Works as root in a bare Debian 12 root: the Wine prefix
# lives in the build directory and nothing needs HOME or a session bus.
# Environment: JOBS (parallel builds and tests, default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"
jobs="${JOBS:-$(nproc)}"

"$root/tools/install-deps.sh" --windows
cmake -S "$root" -B "$build" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMRTVIEWER_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs"

cd "$build"
wine="$root/tools/windows-wine.sh"
# Both Wine prefixes (the tests' and the end-to-end tests') are made before CTest starts, so that
# making one is never inside a test's time limit.
WINEPREFIX="$build/wineprefix" "$wine" --prepare &
WINEPREFIX="$build/wineprefix-e2e" "$wine" --prepare
wait $!
status=0
ctest --output-on-failure -j"$jobs" || status=$?
if [ "$status" != 0 ]; then
    # The failure stands; running the failed tests once more, alone, tells a fault that repeats
    # from one that came from the run (Wine's start, the machine's load).
    echo "=== the failed tests once more, one at a time"
    ctest --rerun-failed --output-on-failure || true
fi
# The tests' session ends with CTest's wine_session_stop; the end-to-end tests' a few seconds
# after their last program. Make sure of both, so that nothing of the run outlives the script.
WINEPREFIX="$build/wineprefix" "$wine" --stop || true
WINEPREFIX="$build/wineprefix-e2e" "$wine" --wait || true
exit $status
