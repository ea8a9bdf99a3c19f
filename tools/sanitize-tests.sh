#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/ and
# runs every test there, the end-to-end tests included, under an Xvfb of its own. Arguments go
# to ctest (e.g. -R e2e); JOBS sets the parallelism (all cores by default). Any report
# from either sanitizer ends the process that made it with a failure, so the test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-sanitize"
jobs="${JOBS:-$(nproc)}"
# GCC's sanitizer runtimes (libasan8, libubsan1) come with build-essential.
"$root/tools/install-deps.sh" --test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRTVIEWER_SANITIZE=ON \
  -DMRTVIEWER_BUILD_TESTS=ON -DMRTVIEWER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"$jobs"

# The first report stops the process that made it (halt_on_error, -fno-sanitize-recover) with
# exit code 66, which no test expects. Reports go to files in $logs as well as ending the
# process: a test that captures stderr, or an end-to-end script that looks only at windows,
# cannot hide one; any file there fails the run. Leaks are checked at exit; only system
# libraries are suppressed (tools/lsan.supp).
logs="$build/sanitizer-reports"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="halt_on_error=1:exitcode=66:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=66:print_stacktrace=1:log_path=$logs/ubsan"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
# libGL loads Mesa's driver with dlopen and the viewer unloads it on the way out, before the leak
# check: what the driver still held then shows as leaks from an unknown module. The end-to-end
# tests start the viewer with the driver preloaded (build-sanitize/tests/e2e/sanitized_viewer.sh),
# so it stays; the sanitizer's runtime has to come first in that list.
driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1)"
[ -n "$driver" ] || { echo "Mesa's swrast driver is missing" >&2; exit 1; }
export MRTVIEWER_SANITIZE_PRELOAD="$(readlink -f "$(gcc -print-file-name=libasan.so)") $driver"

# Tests that need a display get the tests' own virtual X server, with Mesa's llvmpipe.
source "$root/tools/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb "$build"

cd "$build"
status=0
# A test per core, and not a llvmpipe drawing thread per core in each (see test.sh).
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
ctest --output-on-failure -j"$jobs" "$@" || status=$?
reports=("$logs"/*)
if [ -e "${reports[0]}" ]; then
  for r in "${reports[@]}"; do
    echo "=== $r" >&2
    cat "$r" >&2
  done
  echo "sanitizer reports: ${#reports[@]} (in $logs)" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
