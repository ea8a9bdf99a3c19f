#!/usr/bin/env bash
# Builds the Windows program and its tests with MinGW-w64 into build-windows/ and runs them
# under Wine: the mesh tests, the comparison of the welded lists with the Linux build's, and the
# end-to-end tests (each on an Xvfb of its own), among them the picture against the Linux
# build's, and makes the zip to hand over (cpack -G ZIP) and checks its contents. Then builds the
# program once more on the system's D3DX10
# (build-windows-system-d3dx10/, MRTVIEWER_SYSTEM_D3DX10=ON), which Wine cannot run the effect
# of, to keep that build building. Installs what is missing first
# (tools/install-deps.sh --windows). Works as root in a bare Debian 12 root: the Wine prefix
# lives in the build directory and nothing needs HOME or a session bus.
# Environment: JOBS (parallel builds and tests, default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"
jobs="${JOBS:-$(nproc)}"

"$root/tools/install-deps.sh" --windows
# The Linux build's viewer, whose pictures the Windows build's are held against
# (tests/windows/e2e_render.sh): CI made it with ./test.sh just before; otherwise it is built here.
[ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$jobs" --target mrtviewer
cmake -S "$root" -B "$build" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMRTVIEWER_BUILD_TESTS=ON -DMRTVIEWER_WARNINGS_AS_ERRORS=ON >/dev/null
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
# The zip to hand over (cpack -G ZIP): the program as built, the effect, the sample model and
# README.txt.
rm -f "$build"/mrtviewer-*-windows-x64.zip
(cd "$build" && cpack -G ZIP) && python3 "$root/tests/windows/check_zip.py" "$build" "$root" \
    || { echo "windows-tests.sh: the Windows zip is not as it should be" >&2; status=1; }
# The build on the system's D3DX10 must still build and import d3dx10_43.dll, as it says.
system_build="$root/build-windows-system-d3dx10"
cmake -S "$root" -B "$system_build" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMRTVIEWER_SYSTEM_D3DX10=ON -DMRTVIEWER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$system_build" -j"$jobs" --target mrtviewer
system_imports="$(x86_64-w64-mingw32-objdump -p "$system_build/mrtviewer.exe")"
grep -qi "DLL Name: d3dx10_43.dll" <<<"$system_imports" \
    || { echo "windows-tests.sh: the MRTVIEWER_SYSTEM_D3DX10 build does not import d3dx10_43.dll" >&2; status=1; }
exit $status
