# What the whole-program frame benchmarks share (run_rest_cpu.sh, run_input_latency.sh): source
# it from bash after tools/xvfb.sh, with $build (this build), $work (a scratch folder) and, when
# another build runs too, $BASELINE_BUILD set.
#   frame_start LABEL MODEL   starts ours / baseline / fstl on $work/MODEL.stl in a fresh
#                             process (under taskset -c $TASKSET when TASKSET is set), its
#                             window 800 x 800 at (0, 0); sets FRAME_PID and FRAME_WINDOW. The
#                             viewers write their present counts to $FRAME_STATS
#                             (MRTVIEWER_PRESENT_STATS).
#   frame_stop                ends the program frame_start started, if any (for an EXIT trap).
#   frame_cpu_ticks PID       utime + stime of the process (all its threads) and of its child
#                             processes (the viewer's compiler process), in clock ticks.
#   frame_present_stats FILE  "presents drawn shown" from the layer's statistics line, or "n/a"
#                             when the file is missing, empty or not such a line.
#   frame_median, frame_p90   of the numbers on stdin, one a line ("n/a" when there are none).
#   frame_fixed DIGITS        the number on stdin with DIGITS decimals ("n/a" stays).
#   frame_command_line ARGS   the command line that ran the script, with the settings it reads.
#   frame_round ROUND PROGRAM...  the programs of round ROUND, one a line: baseline first when
#                             BASELINE_BUILD is set, then the ones given, the order turned
#                             every other round.
#   frame_write_models NAME...  writes $work/NAME.stl for each of scan (the scan-like model),
#                             sphere1m and sphere4m (spheres of 1M and 4M triangles).
FRAME_PID=""
FRAME_WINDOW=""
FRAME_STATS="$work/present-stats.txt"

frame_start() {
  local label="$1" model="$2" dir program
  case "$label" in
    ours) dir="$build/rundir" program="$build/mrtviewer" ;;
    baseline) dir="$BASELINE_BUILD/rundir" program="$BASELINE_BUILD/mrtviewer" ;;
    fstl) dir="$work" program=fstl ;;
    *) echo "frame_start: no program $label" >&2; return 1 ;;
  esac
  local pin=()
  [ -z "${TASKSET:-}" ] || pin=(taskset -c "$TASKSET")
  rm -f "$FRAME_STATS"
  # taskset sets the CPUs and execs the program, so $! is the program's pid either way.
  (cd "$dir" && MRTVIEWER_PRESENT_STATS="$FRAME_STATS" exec "${pin[@]}" "$program" "$work/$model.stl") \
    >/dev/null 2>&1 &
  FRAME_PID=$!
  FRAME_WINDOW=$(timeout 60 xdotool search --sync --onlyvisible --pid "$FRAME_PID" | head -n1)
  if [ -z "$FRAME_WINDOW" ]; then
    echo "frame_start: $label showed no window on $model" >&2
    return 1
  fi
  xdotool windowsize "$FRAME_WINDOW" 800 800 windowmove "$FRAME_WINDOW" 0 0
}

frame_stop() {
  [ -n "$FRAME_PID" ] || return 0
  kill "$FRAME_PID" 2>/dev/null || true
  wait "$FRAME_PID" 2>/dev/null || true
  FRAME_PID=""
}

# Fields 14 and 15 of /proc/PID/stat, counted after the command name (which may hold spaces).
frame__ticks() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '{ t = $12 + $13 } END { print t + 0 }'; }

frame_cpu_ticks() {
  local total child
  total=$(frame__ticks "$1")
  for child in $(ps -o pid= --ppid "$1" || true); do
    total=$((total + $(frame__ticks "$child")))
  done
  echo "${total:-0}"
}

# The layer rewrites the line in place at each present: two equal reads in a row are one line.
frame_present_stats() {
  local a b i
  for i in 1 2 3 4 5; do
    a=$(cat "$1" 2>/dev/null || true)
    b=$(cat "$1" 2>/dev/null || true)
    if [ "$a" = "$b" ] && [[ "$a" =~ ^presents\ +([0-9]+)\ drawn\ +([0-9]+)\ shown\ +([0-9]+)$ ]]; then
      echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
      return 0
    fi
    [ -n "$a" ] || break
  done
  echo "n/a"
}

frame_median() {
  { grep -E '^-?[0-9.]+$' || true; } | sort -g |
    awk '{ a[NR] = $1 } END { if (NR == 0) print "n/a"; else print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# The nearest rank: the smallest value with at least 90 % of the values at or below it.
frame_p90() {
  { grep -E '^-?[0-9.]+$' || true; } | sort -g |
    awk '{ a[NR] = $1 } END { if (NR == 0) print "n/a"; else { k = int(0.9 * NR); if (k < 0.9 * NR) k++; print a[k] } }'
}

frame_fixed() { awk -v d="$1" '{ if ($1 ~ /^-?[0-9.]+$/) printf "%.*f\n", d, $1; else print $1 }'; }

frame_command_line() {
  local v settings=""
  for v in REPS REST_SECONDS MODELS TASKSET BASELINE_BUILD PROCESSES REPEATS INPUTS QUIET_SECONDS; do
    [ -z "${!v+x}" ] || settings+="$v=$(printf %q "${!v}") "
  done
  echo "# $settings$0 $*"
}

frame_write_models() {
  local model
  for model in "$@"; do
    case "$model" in
      scan) "$build/bench/weld/make_scan_model" "$work/scan.stl" >/dev/null ;;
      sphere1m) "$build/bench/startup_bench" --write-sphere 1000000 "$work/sphere1m.stl" >/dev/null ;;
      sphere4m) "$build/bench/startup_bench" --write-sphere 4000000 "$work/sphere4m.stl" >/dev/null ;;
      *) echo "no model $model (scan, sphere1m, sphere4m)" >&2; return 1 ;;
    esac
  done
}

frame_round() {
  local round="$1" runs
  shift
  runs=("$@")
  [ -z "${BASELINE_BUILD:-}" ] || runs=(baseline "${runs[@]}")
  if [ $((round % 2)) -eq 1 ]; then printf '%s\n' "${runs[@]}"; else printf '%s\n' "${runs[@]}" | tac; fi
}
