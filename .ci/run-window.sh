#!/usr/bin/env bash
# ./run.sh as a newcomer starts it, in a fresh Debian 12 root (tools/fresh-debian.sh) with an X
# server running outside the root, on this machine: the window titled
# "マルチレンダーターゲットサンプルプログラム" must appear with an 800 x 800 client area, and
# once it is asked to close (WM_DELETE_WINDOW, as a window manager's close button does) the
# viewer must end with 0. The X server, xwininfo, xprop and the close helper run here, outside
# the root; .ci/run installs them.
top="$(cd "$(dirname "$0")/.." && pwd)"
export E2E_VIEWER="$top/tools/fresh-debian.sh" E2E_SOURCE_DIR="$top"
source "$top/tests/e2e/e2e_lib.sh"
title="マルチレンダーターゲットサンプルプログラム"

export E2E_CLOSE_TOOL="$E2E_TMP/close_window"
cc -o "$E2E_CLOSE_TOOL" "$top/tests/e2e/close_window.c" -lX11
e2e_start_xvfb
echo "X server at $DISPLAY"

# The root installs the viewer's packages and builds it before the window can appear.
run="$E2E_TMP/run"
mkdir -p "$run"
started=$SECONDS
# All of its output goes to stderr, which a failure prints.
e2e_start_viewer "$run" --display sh -c 'exec ./run.sh >&2'
main=""
while [ -z "$main" ]; do
    if ! kill -0 "$E2E_VIEWER_PID" 2>/dev/null; then
        e2e_wait_exit
        e2e_fail "./run.sh ended with $E2E_EXIT_STATUS before its window appeared"
    fi
    [ $((SECONDS - started)) -lt 1800 ] || e2e_fail "no window within 30 minutes"
    main="$(e2e_find_window "$title" 5)" || main=""
done
echo "window $main after $((SECONDS - started)) s (installing, building, starting)"
e2e_expect_eq "client area" "800 800" "$(e2e_client_geometry "$main")"
sleep 2  # some frames
kill -0 "$E2E_VIEWER_PID" 2>/dev/null || e2e_fail "the viewer ended on its own"

closed=$SECONDS
e2e_close_window "$main"
e2e_wait_exit 60
echo "ended with $E2E_EXIT_STATUS $((SECONDS - closed)) s after the close request (the root's clean-up included)"
grep '^fresh-debian:' "$run/viewer.err" || true
e2e_expect_eq "exit status of ./run.sh" 0 "$E2E_EXIT_STATUS"
e2e_window_exists "$title" && e2e_fail "the window is still there"
echo "PASS"
