#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/install-deps.sh" --test
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DMRTVIEWER_BUILD_TESTS=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)"

# Tests that need a display get a real one: an Xvfb server of our own, with Mesa's llvmpipe.
# -displayfd lets the server take the first free display number and tell us which; -noreset
# keeps it from resetting (and refusing connections meanwhile) whenever its last client leaves.
displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displayfile" >"$root/build/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  kill -0 $xvfb_pid 2>/dev/null || { cat "$root/build/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$displayfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$displayfile")"
export DISPLAY="$display"
export LIBGL_ALWAYS_SOFTWARE=1

cd "$root/build"
ctest --output-on-failure -j"$(nproc)" 
