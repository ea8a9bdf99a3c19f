#!/usr/bin/env bash
# Frames per second while the user drags, the viewer against Debian's fstl: each program on the
# same model in a fresh process under a virtual X server of its own (Mesa llvmpipe), its window
# 800 x 800, the left button held and the mouse swept to and fro across the window; the frames
# that reach the window are counted through X's DAMAGE (wait_presents) for DRAG_SECONDS (default 5)
# after one second of dragging, and the program's CPU time over the same seconds is read from
# /proc. REPS rounds (default 3), the order alternating, on the scan-like model and a sphere of
# 1M triangles (MODELS, default "scan sphere1m"; sphere4m adds a sphere of 4M triangles); medians
# at the end, with ours / fstl for both figures. The drag starts once the model is shown (the
# picture unchanged for 1 s, rest_probe). BASELINE_BUILD=<build dir> runs another build's viewer
# (its mrtviewer and rundir) in the same rounds; TASKSET=<cpu list> (0,1 say) runs both viewers
# under taskset -c.
#   [REPS=N] [DRAG_SECONDS=S] [MODELS=...] [TASKSET=0,1] [BASELINE_BUILD=dir] \
#     bench/frame/run_drag_fps.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
"$root/tools/install-deps.sh" --bench   # fstl, the X server, xdotool, the X helpers' headers
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j6 --target startup_bench make_scan_model e2e_wait_presents rest_probe mrtviewer \
  rundir >/dev/null
[ -z "${BASELINE_BUILD:-}" ] || BASELINE_BUILD="$(realpath "$BASELINE_BUILD")"
reps="${REPS:-3}"
seconds="${DRAG_SECONDS:-5}"
models="${MODELS:-scan sphere1m}"
pin=()
[ -z "${TASKSET:-}" ] || pin=(taskset -c "$TASKSET")
echo "# $(for v in REPS DRAG_SECONDS MODELS TASKSET BASELINE_BUILD; do [ -z "${!v+x}" ] || printf '%s=%q ' "$v" "${!v}"; done)$0 $*"

work="$(mktemp -d)"
. "$root/tools/xvfb.sh"
. "$root/bench/frame/frame_lib.sh"
sweeper=""
program=""
cleanup() {
  [ -z "$sweeper" ] || kill "$sweeper" 2>/dev/null || true
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work"

# shellcheck disable=SC2086
frame_write_models $models

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# label, model, directory, program...: one measurement, appended to $work/fps.txt.
measure() {
  local label="$1" model="$2" dir="$3"
  shift 3
  # taskset sets the CPUs and execs the program, so $! is the program's pid either way.
  (cd "$dir" && exec "${pin[@]}" "$@" "$work/$model.stl") >/dev/null 2>&1 &
  program=$!
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$program" | head -n1)
  xdotool windowsize "$window" 800 800 windowmove "$window" 0 0
  sleep 2   # the model read, the first frames drawn
  # A large model on few cores may take longer: on until the picture stands for 1 s.
  "$build/bench/frame/rest_probe" "$window" settle 1 60 >/dev/null || true
  xdotool mousemove --window "$window" 400 400 mousedown 1
  (
    while true; do
      for x in $(seq 250 10 550) $(seq 550 -10 250); do
        xdotool mousemove --window "$window" "$x" 400
        sleep 0.01
      done
    done
  ) &
  sweeper=$!
  sleep 1
  local before after frames
  before=$(cpu_ticks "$program")
  # It ends with status 1 when the seconds are over, saying how many frames came.
  frames=$({ "$build/tests/e2e/e2e_wait_presents" "$window" 1000000 "$seconds" 2>&1 || true; } |
             sed -n 's/.*: \([0-9]*\) of .*/\1/p')
  after=$(cpu_ticks "$program")
  kill "$sweeper"
  wait "$sweeper" 2>/dev/null || true
  sweeper=""
  xdotool mouseup 1
  kill "$program"
  wait "$program" 2>/dev/null || true
  program=""
  local hz
  hz=$(getconf CLK_TCK)
  awk -v l="$label" -v m="$model" -v f="$frames" -v s="$seconds" -v c="$((after - before))" -v hz="$hz" \
    'BEGIN { printf "%s %s %.2f %.1f\n", l, m, f / s, (f > 0 ? 1000.0 * c / hz / f : 0) }' |
    tee -a "$work/fps.txt"
}

echo "label model fps cpu-ms-per-frame"
for rep in $(seq "$reps"); do
  for model in $models; do
    for who in $(frame_round "$rep" ours fstl); do
      case "$who" in
        ours) measure mrtviewer "$model" "$build/rundir" "$build/mrtviewer" ;;
        baseline) measure baseline "$model" "$BASELINE_BUILD/rundir" "$BASELINE_BUILD/mrtviewer" ;;
        fstl) measure fstl "$model" "$work" fstl ;;
      esac
    done
  done
done

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
column() { awk -v l="$1" -v m="$2" -v c="$3" '$1 == l && $2 == m { print $c }' "$work/fps.txt"; }

echo
echo "medians over $reps rounds, $seconds s each (against fstl: fps / fstl's, CPU per frame / fstl's):"
for model in $models; do
  fstl_fps=$(column fstl "$model" 3 | median)
  fstl_cpu=$(column fstl "$model" 4 | median)
  for label in baseline mrtviewer fstl; do
    grep -q "^$label $model " "$work/fps.txt" || continue
    awk -v l="$label" -v m="$model" -v f="$(column "$label" "$model" 3 | median)" \
        -v c="$(column "$label" "$model" 4 | median)" -v ref="$fstl_fps" -v refc="$fstl_cpu" \
      'BEGIN { printf "  %-9s %-8s %6.2f fps  %6.1f ms CPU per frame  fps %.2f  CPU per frame %.2f\n", l, m, f, c,
                      (ref > 0 ? f / ref : 0), (refc > 0 ? c / refc : 0) }'
  done
done
