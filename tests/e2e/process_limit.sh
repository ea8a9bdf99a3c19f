#!/usr/bin/env bash
# One row of the process-limit table: the viewer started under a limit (prlimit) on a good model
# and effect. The window must draw, and closing it must end the viewer with 0.
#   nproc  a limit on the user's processes too small for a drawing thread per core, started as
#          an unprivileged user (root is not held to the limit; as root the test runs the viewer
#          as nobody through setpriv): llvmpipe once waited for ever at the first frame for the
#          threads it could not start. LP_NUM_THREADS is unset (CMake), so that the viewer
#          chooses.
#   stack  a 64 KiB stack limit: SPIRV-Cross once overflowed it in the viewer on the program's
#          own effect.
# Usage: process_limit.sh ROW
source "$(dirname "$0")/e2e_lib.sh"
row="${1:?which row}"
e2e_start_xvfb
run="$E2E_TMP/run"
e2e_make_rundir "$run"
e2e_write_model "$run/Saba2.stl"
chmod 755 "$E2E_TMP" "$run"
chmod 644 "$run"/*
[ -z "${LP_NUM_THREADS:-}" ] || e2e_fail "LP_NUM_THREADS is set"

# Starts the viewer in $run through COMMAND... (a prlimit, say), waits for its window
# to draw, closes it and expects exit code 0; `what` names the limit in the failure.
run_drawing_and_close() {  # WHAT COMMAND...
    local what="$1"
    shift
    E2E_VIEWER_DIR="$run"
    (cd "$run" && exec "$@" "$E2E_VIEWER") >"$run/viewer.out" 2>"$run/viewer.err" &
    E2E_VIEWER_PID=$!
    main="$(e2e_find_window "マルチレンダーターゲットサンプルプログラム" 30)" || e2e_fail "no main window"
    "$E2E_PRESENTS_TOOL" "$main" 1 30 || e2e_fail "the window drew no frames ($what)"
    e2e_close_window "$main"
    e2e_wait_exit 30
    e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
}

if [ "$row" = stack ]; then
    run_drawing_and_close "stack 64 KiB" prlimit --stack=65536
    echo "PASS (stack: 64 KiB)"
    exit 0
fi
[ "$row" = nproc ] || e2e_fail "no row '$row'"

# Fewer processes than llvmpipe's threads alone (one per core), and more than the viewer needs.
cores="$(nproc)"
[ "$cores" -ge 2 ] || { echo "SKIP: llvmpipe draws on the calling thread on one core"; exit 0; }
limit=$((cores / 2 + 2))
user="$(id -u)"
as_user=()
if [ "$user" -eq 0 ]; then
    user=65534
    as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
fi
# The limit counts every thread of the user's, those already running included.
used="$(ps -L -u "$user" --no-headers 2>/dev/null | wc -l || true)"
nproc_limit=$((limit + used))
run_drawing_and_close "limit $limit processes, $cores cores" \
    "${as_user[@]}" prlimit --nproc="$nproc_limit:$nproc_limit"
echo "PASS (limit $nproc_limit threads, $used of them already running, $cores cores)"
