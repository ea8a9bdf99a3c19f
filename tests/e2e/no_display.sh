#!/usr/bin/env bash
# Without a display: a missing model still reports its caption and text (on stderr, as the box
# cannot be shown) and exits with -1; a readable model gets one line saying there is no display
# and exit code 0.
source "$(dirname "$0")/e2e_lib.sh"
unset DISPLAY WAYLAND_DISPLAY
run="$E2E_TMP/run"
e2e_make_rundir "$run"

e2e_start_viewer "$run"
e2e_wait_exit
e2e_expect_eq "exit status for a missing model" 255 "$E2E_EXIT_STATUS"
grep -q "STLファイルエラー: STLファイルが見つかりませんでした。" "$run/viewer.err" ||
    e2e_fail "caption and text are not on stderr"

e2e_write_model "$run/Saba2.stl"
e2e_start_viewer "$run"
e2e_wait_exit
e2e_expect_eq "exit status without a display" 0 "$E2E_EXIT_STATUS"
e2e_expect_eq "stderr lines" 1 "$(wc -l <"$run/viewer.err")"
grep -q "no display" "$run/viewer.err" || e2e_fail "stderr does not say there is no display"
echo "PASS"
