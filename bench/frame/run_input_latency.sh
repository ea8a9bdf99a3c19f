#!/usr/bin/env bash
# The first input after rest: how long from one real input event to the first changed picture,
# this build's viewer against another build's. Each viewer runs on the scan-like model in a
# fresh process under a virtual X server of its own (Mesa llvmpipe), its window 800 x 800.
# rest_probe waits until the picture has not changed for QUIET_SECONDS (default 2), sends the
# input through XTest and times from the input sent (after XSync) to the first DAMAGE after which
# the window's picture differs from the picture at rest; the same definition for both builds,
# so a build that draws every frame gets no credit for the unchanged frames it shows meanwhile.
# The inputs (INPUTS, default "key drag"): key, a press and release of 'w' (of 's' every other
# time); drag, the left button pressed at the centre and the pointer moved 20 pixels at once.
# REPEATS of each per process (default 5, rest between them), PROCESSES fresh processes per
# build (default 3), the builds alternating; medians and 90th percentiles at the end.
# BASELINE_BUILD=<build dir> names another build to time in the same rounds (its mrtviewer and
# rundir; none by default); TASKSET=<cpu list> runs the viewers under taskset -c.
#   [PROCESSES=N] [REPEATS=N] [INPUTS="key drag"] [QUIET_SECONDS=S] [TASKSET=0,1] \
#     [BASELINE_BUILD=dir] bench/frame/run_input_latency.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
"$root/tools/install-deps.sh" --bench   # the X server, xdotool, the X helpers' headers
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j6 --target make_scan_model rest_probe mrtviewer rundir >/dev/null
[ -z "${BASELINE_BUILD:-}" ] || BASELINE_BUILD="$(realpath "$BASELINE_BUILD")"
processes="${PROCESSES:-3}"
repeats="${REPEATS:-5}"
inputs="${INPUTS:-key drag}"
quiet="${QUIET_SECONDS:-2}"
probe="$build/bench/frame/rest_probe"

work="$(mktemp -d)"
. "$root/tools/xvfb.sh"
. "$root/bench/frame/frame_lib.sh"
trap 'frame_stop; stop_xvfb; rm -rf "$work"' EXIT
frame_command_line "$@"
start_xvfb "$work"
"$build/bench/weld/make_scan_model" "$work/scan.stl" >/dev/null

echo "program  process input n latency-ms settle-s damages"
for process in $(seq "$processes"); do
  for who in $(frame_round "$process" ours); do
    frame_start "$who" scan
    for input in $inputs; do
      # Exit status 1: some input did not change the picture (its line says "none").
      { "$probe" "$FRAME_WINDOW" "$input" "$repeats" "$quiet" 30 || true; } |
        awk -v l="$who" -v p="$process" '{ printf "%-8s %7d %-5s %2d %10s %8s %7s\n", l, p, $1, $2, $4, $6, $8; fflush() }' |
        tee -a "$work/latency.txt"
    done
    frame_stop
  done
done

column() { awk -v l="$1" -v i="$2" '$1 == l && $3 == i { print $5 }' "$work/latency.txt"; }
echo
echo "over $processes processes x $repeats inputs, ms from the input sent to the first changed picture:"
for input in $inputs; do
  baseline_median=$(column baseline "$input" | frame_median)
  for label in baseline ours; do
    grep -q "^$label .* $input " "$work/latency.txt" || continue
    n=$(column "$label" "$input" | grep -cE '^[0-9.]+$' || true)
    missed=$(column "$label" "$input" | grep -vcE '^[0-9.]+$' || true)
    median=$(column "$label" "$input" | frame_median)
    printf "  %-8s %-5s median %7s  p90 %7s  (%d inputs%s)%s\n" "$label" "$input" "$(frame_fixed 1 <<<"$median")" \
      "$(column "$label" "$input" | frame_p90 | frame_fixed 1)" "$n" \
      "$([ "$missed" -eq 0 ] || echo ", $missed without a changed picture or rest")" \
      "$([ "$label" = ours ] && [ "$median" != n/a ] && [ "$baseline_median" != n/a ] &&
         awk -v o="$median" -v b="$baseline_median" 'BEGIN { printf "   ours / baseline %.2f", o / b }')"
  done
done
