#!/usr/bin/env bash
# Installs what is missing, builds the release viewer and starts it on the sample model
# (or on the STL file given as the first argument).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DMRTVIEWER_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target mrtviewer rundir
model=""
if [ $# -gt 0 ]; then
  model="$(realpath -- "$1")"
fi
# The viewer reads Saba2.stl and multirendertarget.fx from its working directory.
cd "$root/build/rundir"
exec "$root/build/mrtviewer" ${model:+"$model"}
