#!/usr/bin/env bash
# Without a display: a missing model still reports its caption and text (on stderr, as the box
# cannot be shown) and exits with -1; a readable model gets one line saying there is no display
# and exit code 0. Each with DISPLAY unset and with a DISPLAY whose server is gone, and no
# program is started through PATH meanwhile (SDL's last message box is a "zenity" from PATH: a
# fake one sits first in PATH and in the working folder, which PATH's empty entry names). Then
# the display lost under a running viewer: the X server killed, the viewer ends with one line and
# exit code 0.
source "$(dirname "$0")/e2e_lib.sh"
unset DISPLAY WAYLAND_DISPLAY
run="$E2E_TMP/run"
e2e_make_rundir "$run"
bin="$E2E_TMP/bin"
mkdir -p "$bin"
for fake in "$bin/zenity" "$run/zenity"; do
    printf '#!/bin/sh\necho "$0 $*" >>"%s/launched"\nexit 1\n' "$E2E_TMP" >"$fake"
    chmod 755 "$fake"
done

# A display no server answers (as when its server is gone): a high number, so that no server of
# the tests running alongside takes it meanwhile (they take the first free ones).
for number in $(seq 60000 60100); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
done
dead=":$number"

for display in unset "$dead"; do
    if [ "$display" = unset ]; then unset DISPLAY; else export DISPLAY="$display"; fi
    rm -f "$run/Saba2.stl"
    PATH="$bin::$PATH" e2e_start_viewer "$run"
    e2e_wait_exit
    e2e_expect_eq "exit status for a missing model (DISPLAY $display)" 255 "$E2E_EXIT_STATUS"
    grep -q "STLファイルエラー: STLファイルが見つかりませんでした。" "$run/viewer.err" ||
        e2e_fail "caption and text are not on stderr (DISPLAY $display)"

    e2e_write_model "$run/Saba2.stl"
    PATH="$bin::$PATH" e2e_start_viewer "$run"
    e2e_wait_exit
    e2e_expect_eq "exit status without a display (DISPLAY $display)" 0 "$E2E_EXIT_STATUS"
    e2e_expect_eq "stderr lines (DISPLAY $display)" 1 "$(wc -l <"$run/viewer.err")"
    grep -q "no display" "$run/viewer.err" || e2e_fail "stderr does not say there is no display"
    [ -e "$E2E_TMP/launched" ] && e2e_fail "a program was started through PATH: $(cat "$E2E_TMP/launched")"
done

# The X server killed under the viewer's window.
e2e_start_xvfb
e2e_start_viewer "$run"
e2e_find_window "マルチレンダーターゲットサンプルプログラム" >/dev/null || e2e_fail "no main window"
kill -KILL "$XVFB_PID"
e2e_wait_exit
e2e_expect_eq "exit status once the X server is gone" 0 "$E2E_EXIT_STATUS"
e2e_expect_eq "stderr lines once the X server is gone" 1 "$(wc -l <"$run/viewer.err")"
grep -q "the connection to the X server is lost" "$run/viewer.err" ||
    e2e_fail "stderr does not say the X server is gone"
echo "PASS"
