#!/usr/bin/env bash
# Makes the README's picture: the viewer on the sample model exactly as ./run.sh starts it
# (build/rundir), under a private Xvfb, turned a little by a drag, once the image has settled.
#   tests/e2e/make_screenshot.sh [build-dir] [output.png]     (default: build, docs/screenshot.png)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
output="$(realpath -m "${2:-$root/docs/screenshot.png}")"
cmake --build "$build" -j"$(nproc)" --target mrtviewer rundir e2e_close_window e2e_wait_presents >/dev/null

export E2E_VIEWER="$build/mrtviewer"
export E2E_CLOSE_TOOL="$build/tests/e2e/e2e_close_window"
export E2E_PRESENTS_TOOL="$build/tests/e2e/e2e_wait_presents"
export E2E_SOURCE_DIR="$root"
export E2E_RUNDIR="$build/rundir"
source "$here/e2e_lib.sh"
source "$here/render_lib.sh"
render_start_sample
# A slight turn shows the knot's depth (once the first frames are up, so the drag is seen).
render_still "$RENDER_WID" "$E2E_TMP/first.png" 60
e2e_drag "$RENDER_WID" 400 400 440 400
render_still "$RENDER_WID" "$E2E_TMP/shot.png" 60
mkdir -p "$(dirname "$output")"
# Full colour, no metadata, best compression: about 170 KB.
convert "$E2E_TMP/shot.png" -strip -define png:compression-level=9 "PNG24:$output"
e2e_close_window "$RENDER_WID"
e2e_wait_exit
echo "wrote $output ($(stat -c %s "$output") bytes)"
