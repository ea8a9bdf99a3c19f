#!/usr/bin/env bash
# A readable model but no multirendertarget.fx: the render resources cannot be made, so the
# window shows and goes again with the program, no message box is shown, and the exit code is 0.
source "$(dirname "$0")/e2e_lib.sh"
e2e_start_xvfb
run="$E2E_TMP/run"
mkdir -p "$run"
e2e_write_model "$run/Saba2.stl"

e2e_start_viewer "$run"
e2e_wait_exit  # a message box would keep it waiting
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
e2e_window_exists "STLファイルエラー" && e2e_fail "a message box was shown"
e2e_window_exists "マルチレンダーターゲットサンプルプログラム" && e2e_fail "the window outlived the program"
echo "PASS"
