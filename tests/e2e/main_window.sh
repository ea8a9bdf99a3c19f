#!/usr/bin/env bash
# With an empty command line the viewer reads Saba2.stl from its working directory, opens one
# window titled "マルチレンダーターゲットサンプルプログラム" with an 800 x 800 client area, and
# exits with 0 once the window is closed.
source "$(dirname "$0")/e2e_lib.sh"
e2e_start_xvfb
run="$E2E_TMP/run"
e2e_make_rundir "$run"
e2e_write_model "$run/Saba2.stl"

e2e_start_viewer "$run"
main="$(e2e_find_window "マルチレンダーターゲットサンプルプログラム")" || e2e_fail "no main window"
e2e_expect_eq "client area" "800 800" "$(e2e_client_geometry "$main")"
sleep 1  # a few frames
kill -0 "$E2E_VIEWER_PID" 2>/dev/null || e2e_fail "the viewer ended on its own"
e2e_close_window "$main"
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
e2e_window_exists "マルチレンダーターゲットサンプルプログラム" && e2e_fail "the window is still there"
echo "PASS"
