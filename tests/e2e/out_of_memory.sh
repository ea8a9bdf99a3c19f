#!/usr/bin/env bash
# The 4M-triangle knot under an address-space limit of LIMIT_MB megabytes (prlimit --as): the
# viewer ends cleanly whatever runs out. It shows the message box (memory ran out while the model
# was prepared; dismissed, it exits with -1) or its window (closed, it exits with 0), or it ends
# by itself with 0 after a failed start-up step; it never dies by a signal.
# Usage: out_of_memory.sh LIMIT_MB
source "$(dirname "$0")/e2e_lib.sh"
limit_mb="${1:?the limit in MB}"
: "${E2E_MAKE_MODEL:?E2E_MAKE_MODEL must name make_sample_model}"
# Mesa's llvmpipe sets aside address space for every drawing thread it starts; with one per core
# Mesa itself dies in context creation at 1000 MB on a 15-core machine, before any code of ours
# can fail. Two threads leave the limit to the viewer's own memory.
export LP_NUM_THREADS=2
e2e_start_xvfb
run="$E2E_TMP/run"
e2e_make_rundir "$run"
"$E2E_MAKE_MODEL" "$run/knot_4M.stl" 4000 84 100 || e2e_fail "cannot write the model"
limited="$E2E_TMP/limited.sh"
printf '#!/bin/sh\nexec prlimit --as=%d "%s" "$@"\n' $((limit_mb * 1024 * 1024)) "$E2E_VIEWER" >"$limited"
chmod 755 "$limited"

E2E_VIEWER="$limited" e2e_start_viewer "$run" knot_4M.stl
outcome=""
for i in $(seq 600); do
    if e2e_window_exists "STLファイルエラー"; then outcome=box; break; fi
    if e2e_window_exists "マルチレンダーターゲットサンプルプログラム"; then outcome=window; break; fi
    if ! kill -0 "$E2E_VIEWER_PID" 2>/dev/null; then outcome=ended; break; fi
    sleep 0.1
done
case "$outcome" in
box)    e2e_dismiss_box "$(e2e_find_window "STLファイルエラー")"
        e2e_wait_exit 60
        e2e_expect_eq "exit status after the box" 255 "$E2E_EXIT_STATUS" ;;
window) sleep 1
        kill -0 "$E2E_VIEWER_PID" 2>/dev/null && e2e_close_window "$(e2e_find_window "マルチレンダーターゲットサンプルプログラム")"
        e2e_wait_exit 60
        e2e_expect_eq "exit status after the window" 0 "$E2E_EXIT_STATUS" ;;
ended)  e2e_wait_exit
        e2e_expect_eq "exit status of a start-up that ended by itself" 0 "$E2E_EXIT_STATUS" ;;
*)      e2e_fail "neither a box nor a window within 60 s" ;;
esac
echo "PASS ($limit_mb MB: $outcome)"
