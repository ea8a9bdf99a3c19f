#!/usr/bin/env bash
# A model file that cannot be read: the message box "STLファイルエラー" appears before any main
# window exists, and once it is dismissed with Return the viewer exits with -1.
source "$(dirname "$0")/e2e_lib.sh"
e2e_start_xvfb
run="$E2E_TMP/run"
e2e_make_rundir "$run"  # the effect is there, Saba2.stl is not

e2e_start_viewer "$run"
box="$(e2e_find_window "STLファイルエラー")" || e2e_fail "no message box"
if e2e_window_exists "マルチレンダーターゲットサンプルプログラム"; then
    e2e_fail "the main window exists while the message box is up"
fi
e2e_dismiss_box "$box"
e2e_wait_exit
e2e_expect_eq "exit status" 255 "$E2E_EXIT_STATUS"
e2e_window_exists "マルチレンダーターゲットサンプルプログラム" && e2e_fail "a main window appeared after the box"
echo "PASS"
