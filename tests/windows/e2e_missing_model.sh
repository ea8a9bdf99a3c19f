#!/usr/bin/env bash
# mrtviewer.exe under Wine without its model: the message box captioned "STLファイルエラー"
# appears before any main window, and once it is dismissed the program ends with -1 (255 as
# Wine hands it to the shell).
source "$(dirname "$0")/e2e_wine_lib.sh"
e2e_start_xvfb
run="$E2E_TMP/run"
wine_make_rundir "$run"  # no Saba2.stl

e2e_start_viewer "$run" mrtviewer.exe
box="$(e2e_find_window "STLファイルエラー" 60)" || e2e_fail "no message box"
if e2e_window_exists "マルチレンダーターゲットサンプルプログラム"; then
    e2e_fail "the main window exists while the message box is up"
fi
e2e_dismiss_box "$box"
e2e_wait_exit 30
e2e_expect_eq "exit status" 255 "$E2E_EXIT_STATUS"
wine_wait_server
echo "PASS"
