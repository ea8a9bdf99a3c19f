#!/usr/bin/env bash
# Resizing the window changes nothing in the rendering: the 800 x 800 image is stretched over
# the new client area. Scaled back to 800 x 800 it matches the image before the resize.
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/render_lib.sh"
render_start_sample
wid="$RENDER_WID"
shots="$RENDER_SHOTS"

render_still "$wid" "$shots/800.png"
xdotool windowsize "$wid" 1000 600
for _ in $(seq 50); do
    [ "$(e2e_client_geometry "$wid")" = "1000 600" ] && break
    sleep 0.1
done
e2e_expect_eq "client area after resize" "1000 600" "$(e2e_client_geometry "$wid")"
render_still "$wid" "$shots/resized.png"
e2e_expect_eq "screenshot size" "1000x600" "$(identify -format '%wx%h' "$shots/resized.png")"
convert "$shots/resized.png" -resize '800x800!' "$shots/rescaled.png"
# Scaling twice blurs edges a little; the pictures must agree nearly everywhere.
error="$( (compare -metric RMSE "$shots/800.png" "$shots/rescaled.png" null: 2>&1 || true) | sed -n 's/.*(\(.*\)).*/\1/p')"
awk -v e="$error" 'BEGIN { exit !(e < 0.06) }' || e2e_fail "the stretched image differs (RMSE $error)"
# The image is stretched, not cropped or centred: the model is still in the middle and the
# background is still at the corners of the larger window.
shown="$(render_model_pixels "$shots/resized.png")"
[ "$shown" -gt 30000 ] || e2e_fail "only $shown model pixels after resize"

e2e_close_window "$wid"
e2e_wait_exit
e2e_expect_eq "exit status" 0 "$E2E_EXIT_STATUS"
echo "PASS"
