#!/usr/bin/env bash
# mrtviewer.exe under Wine, on Wine's own Direct3D 10, against the Linux build on the same
# sample model: each settled 800 x 800 picture, at the start and after the same drag, must be
# the Linux build's within a mean absolute difference of 1.5 levels, with at most 0.5 % of the
# channel values more than 8 levels apart. Then q fades the model to the background and a
# second q brings it back, and closing the window ends the program with 0.
# Besides what e2e_wine_lib.sh needs: WINDOWS_LINUX_VIEWER (the Linux build's mrtviewer),
# E2E_PRESENTS_TOOL and E2E_CLOSE_TOOL (the X helpers built for this machine).
source "$(dirname "$0")/e2e_wine_lib.sh"
: "${WINDOWS_LINUX_VIEWER:?WINDOWS_LINUX_VIEWER must name the Linux build of mrtviewer}"
[ -x "$WINDOWS_LINUX_VIEWER" ] \
    || e2e_fail "no Linux viewer at $WINDOWS_LINUX_VIEWER to compare with (build it: cmake --build build --target mrtviewer)"
E2E_RUNDIR="$WINDOWS_RUNDIR"
source "$E2E_SOURCE_DIR/tests/e2e/render_lib.sh"
compare_pictures() {  # WHAT A B
    python3 "$E2E_SOURCE_DIR/tests/windows/compare_pictures.py" "$1" "$2" "$3" 1.5 0.005 \
        || e2e_fail "the Windows build's picture ($1) is not the Linux build's"
}
e2e_start_xvfb
shots="$E2E_TMP/shots"
mkdir -p "$shots"

# The Linux build's pictures, in a folder of the same files.
linux="$E2E_TMP/linux"
mkdir -p "$linux"
cp "$WINDOWS_RUNDIR/Saba2.stl" "$WINDOWS_RUNDIR/multirendertarget.fx" "$linux/"
MRTVIEWER_PRESENT_STATS="$RENDER_STATS" E2E_VIEWER="$WINDOWS_LINUX_VIEWER" e2e_start_viewer "$linux"
wid="$(e2e_find_window "$RENDER_TITLE" 60)" || e2e_fail "no main window of the Linux build"
render_still "$wid" "$shots/linux-start.png"
e2e_drag "$wid" 300 400 450 400
render_still "$wid" "$shots/linux-dragged.png"
e2e_close_window "$wid"
e2e_wait_exit 30
e2e_expect_eq "the Linux build's exit status" 0 "$E2E_EXIT_STATUS"
# Wine's Direct3D presents every frame to the window: its frames are counted there.
rm -f "$RENDER_STATS"

# The Windows build's, the same steps.
run="$E2E_TMP/run"
wine_make_rundir "$run" "$WINDOWS_RUNDIR/Saba2.stl"
wine_start_viewer "$run" mrtviewer.exe
wid="$(e2e_find_window "$RENDER_TITLE" 90)" || e2e_fail "no main window"
render_still "$wid" "$shots/start.png"
shown="$(render_model_pixels "$shots/start.png")"
[ "$shown" -gt 40000 ] || e2e_fail "only $shown model pixels at start"
compare_pictures "start" "$shots/linux-start.png" "$shots/start.png"
e2e_drag "$wid" 300 400 450 400
render_still "$wid" "$shots/dragged.png"
changed="$(render_differing "$shots/start.png" "$shots/dragged.png")"
[ "$changed" -gt 20000 ] || e2e_fail "a drag changed only $changed pixels"
compare_pictures "after the drag" "$shots/linux-dragged.png" "$shots/dragged.png"

wine_focus "$wid"
render_keys "$wid" "q"
render_still "$wid" "$shots/faded.png"
left="$(render_model_pixels "$shots/faded.png")"
[ "$left" -eq 0 ] || e2e_fail "after q $left pixels still differ from the background"
render_keys "$wid" "q"
render_still "$wid" "$shots/unfaded.png"
changed="$(render_differing "$shots/dragged.png" "$shots/unfaded.png")"
[ "$changed" -lt 50 ] || e2e_fail "the second q did not bring the model back ($changed pixels differ)"

e2e_close_window "$wid"
e2e_wait_exit 60
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
wine_wait_server
echo "PASS"
