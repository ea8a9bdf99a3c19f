#!/usr/bin/env bash
# The Debian package as a user gets it, in two fresh Debian 12 roots (tools/fresh-debian.sh):
#   1. a build root: tools/package-deb.sh installs the build packages, builds the package and
#      checks it with lintian (no error allowed); the package leaves the root on stdout
#   2. an install root with nothing but Debian's minimal system: the package comes in on stdin,
#      and .ci/package-root.sh installs it with apt-get, starts `mrtviewer` four times from a
#      folder of its own (a missing model, a relative path, a path with a blank, no argument)
#      and then purges the package and checks that nothing of it is left
# The X server runs on this machine, outside the roots, and this script watches it: the message
# box for the missing model (no main window meanwhile) is dismissed with Return; each of the
# three main windows must have an 800 x 800 client area, and is asked to close as a window
# manager's close button does. The exit statuses are checked inside the root. Needs what
# .ci/run installs on this machine (Xvfb, x11-utils, xdotool, cc and libx11-dev).
# MRTVIEWER_JOBS limits the package build's parallel jobs (default: the root's nproc).
top="$(cd "$(dirname "$0")/.." && pwd)"
export E2E_VIEWER="$top/tools/fresh-debian.sh" E2E_SOURCE_DIR="$top"
source "$top/tests/e2e/e2e_lib.sh"
title="マルチレンダーターゲットサンプルプログラム"

started=$SECONDS
deb="$E2E_TMP/mrtviewer.deb"
echo "--- build root: tools/package-deb.sh"
# MRTVIEWER_JOBS, when set, limits the build's parallel jobs in the root too.
"$top/tools/fresh-debian.sh" sh -c 'MRTVIEWER_JOBS="$1" tools/package-deb.sh >&2 && cat build-package/mrtviewer_*.deb' \
    sh "${MRTVIEWER_JOBS:-}" >"$deb" ||
    e2e_fail "the build root failed"
dpkg-deb --field "$deb" Package Version Depends Recommends || e2e_fail "no Debian package came out of the build root"
echo "--- the package made in $((SECONDS - started)) s"

export E2E_CLOSE_TOOL="$E2E_TMP/close_window"
cc -o "$E2E_CLOSE_TOOL" "$top/tests/e2e/close_window.c" -lX11
e2e_start_xvfb
echo "X server at $DISPLAY"

# The install root: the package on stdin, everything it says on stderr (printed on failure).
run="$E2E_TMP/run"
mkdir -p "$run"
installing=$SECONDS
E2E_VIEWER_DIR="$run"
"$top/tools/fresh-debian.sh" --display sh -c 'cat >/tmp/mrtviewer_package.deb && exec .ci/package-root.sh /tmp/mrtviewer_package.deb >&2' \
    <"$deb" >"$run/viewer.out" 2>"$run/viewer.err" &
E2E_VIEWER_PID=$!

# next_window TITLE SECONDS: the id of a window named TITLE once there is one, while the root
# runs.
next_window() {
    local i wid
    for i in $(seq $(($2 * 10))); do
        wid="$(e2e__windows_named "$1" | head -n1)"
        if [ -n "$wid" ]; then
            echo "$wid"
            return 0
        fi
        kill -0 "$E2E_VIEWER_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# gone TITLE: waits up to 60 s until no window is named TITLE. (The X server gives the next
# program the ids the last one had, so a window is told from the next one's by the gap between
# them: each run reads its model before its window appears.)
gone() {
    local i
    for i in $(seq 600); do
        e2e_window_exists "$1" || return 0
        sleep 0.1
    done
    return 1
}

box="$(next_window "STLファイルエラー" 1200)" || e2e_fail "no message box for the missing model"
echo "message box $box after $((SECONDS - installing)) s (installing the package, starting)"
e2e_window_exists "$title" && e2e_fail "a main window exists while the message box is up"
e2e_dismiss_box "$box"
gone "STLファイルエラー" || e2e_fail "the message box stays"
for run_name in "a relative path" "a path with a blank" "no argument (the sample model)"; do
    main="$(next_window "$title" 120)" || e2e_fail "$run_name: no main window"
    e2e_expect_eq "$run_name: client area" "800 800" "$(e2e_client_geometry "$main")"
    sleep 1  # some frames
    e2e_close_window "$main"
    gone "$title" || e2e_fail "$run_name: the window stays after the close request"
    echo "$run_name: window $main, closed"
done
e2e_wait_exit 300
grep -a '^package-root:\|^fresh-debian:' "$run/viewer.err" || true
e2e_expect_eq "exit status of the install root" 0 "$E2E_EXIT_STATUS"
echo "PASS ($((SECONDS - started)) s in all)"
