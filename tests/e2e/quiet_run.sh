#!/usr/bin/env bash
# A normal run on a good model says nothing: the viewer on the sample model, turned, zoomed and
# keyed, then closed, leaves stderr empty. The layer's notes are there only when asked for:
# with MRTVIEWER_DEBUG_LAYER=1 the same start says the hazard rule's note.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/render_lib.sh"
unset MRTVIEWER_DEBUG_LAYER
render_start_sample
e2e_drag "$RENDER_WID" 400 400 500 420
e2e_wheel "$RENDER_WID" 2
for key in w s a d q; do e2e_press_key "$RENDER_WID" "$key"; done
sleep 1  # a few frames after the input
e2e_close_window "$RENDER_WID"
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
[ -s "$E2E_VIEWER_DIR/viewer.err" ] && e2e_fail "a normal run wrote to stderr"

MRTVIEWER_DEBUG_LAYER=1 e2e_start_viewer "$E2E_VIEWER_DIR"
wid="$(e2e_find_window "$RENDER_TITLE")" || e2e_fail "no main window with the debug layer"
noted=""
for _ in $(seq 300); do
    if grep -q "said once" "$E2E_VIEWER_DIR/viewer.err"; then noted=1; break; fi
    kill -0 "$E2E_VIEWER_PID" 2>/dev/null || break
    sleep 0.2
done
[ -n "$noted" ] || e2e_fail "MRTVIEWER_DEBUG_LAYER=1: no note within 60 s, or the viewer ended first"
e2e_close_window "$wid"
e2e_wait_exit
e2e_expect_eq "exit status with the debug layer" 0 "$E2E_EXIT_STATUS"
grep -q "ID3D10Device::OMSetRenderTargets: a texture bound for reading" "$E2E_VIEWER_DIR/viewer.err" ||
    e2e_fail "MRTVIEWER_DEBUG_LAYER=1 gave no note"
echo "PASS"
