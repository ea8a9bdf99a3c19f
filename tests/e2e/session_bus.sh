#!/usr/bin/env bash
# No program found through PATH at start: with no session bus known (no DBUS_SESSION_BUS_ADDRESS,
# no $XDG_RUNTIME_DIR/bus), libdbus would run "dbus-launch" from PATH when SDL starts. A fake one
# first in PATH, and one in the working folder with "." in PATH, must not run while the viewer
# opens its window.
source "$(dirname "$0")/e2e_lib.sh"
e2e_start_xvfb
run="$E2E_TMP/run"
e2e_make_rundir "$run"
e2e_write_model "$run/Saba2.stl"
bin="$E2E_TMP/bin"
mkdir -p "$bin"
for fake in "$bin/dbus-launch" "$run/dbus-launch"; do
    printf '#!/bin/sh\necho "$0 $*" >>"%s/launched"\nexit 1\n' "$E2E_TMP" >"$fake"
    chmod 755 "$fake"
done

unset DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR
PATH="$bin:.:$PATH" e2e_start_viewer "$run"
main="$(e2e_find_window "マルチレンダーターゲットサンプルプログラム")" || e2e_fail "no main window"
e2e_close_window "$main"
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
[ -e "$E2E_TMP/launched" ] && e2e_fail "a program was started through PATH: $(cat "$E2E_TMP/launched")"
echo "PASS"
