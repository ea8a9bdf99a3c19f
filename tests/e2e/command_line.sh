#!/usr/bin/env bash
# The command line is the model path as a whole: quotes stay part of it (so the file is not
# found), and blanks inside it are kept (the arguments are joined by single blanks).
source "$(dirname "$0")/e2e_lib.sh"
e2e_start_xvfb
run="$E2E_TMP/run"
e2e_make_rundir "$run"
e2e_write_model "$run/my model.stl"

# A quoted path: the quotes are characters of the name.
e2e_start_viewer "$run" '"my model.stl"'
box="$(e2e_find_window "STLファイルエラー")" || e2e_fail "a quoted path was found"
e2e_dismiss_box "$box"
e2e_wait_exit
e2e_expect_eq "exit status for a quoted path" 255 "$E2E_EXIT_STATUS"

# A path with a blank, given as two arguments: taken whole and read.
e2e_start_viewer "$run" my model.stl
main="$(e2e_find_window "マルチレンダーターゲットサンプルプログラム")" || e2e_fail "no main window for 'my model.stl'"
e2e_window_exists "STLファイルエラー" && e2e_fail "a message box for a path with a blank"
e2e_close_window "$main"
e2e_wait_exit
e2e_expect_eq "exit status after closing" 0 "$E2E_EXIT_STATUS"
echo "PASS"
