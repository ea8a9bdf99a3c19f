#!/usr/bin/env bash
# Builds the Debian package of the viewer and checks it with lintian:
#   tools/package-deb.sh [build-dir]      (default: build-package)
# installs what is missing (tools/install-deps.sh, then --package for dpkg-dev and lintian),
# makes a release build without tests, runs cpack -G DEB in it and lintian on the package, and
# prints the package's path last. Fails when lintian reports an error. MRTVIEWER_JOBS limits the
# build's parallel jobs (default: nproc).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-package}")"
"$root/tools/install-deps.sh"
"$root/tools/install-deps.sh" --package
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMRTVIEWER_BUILD_TESTS=OFF \
  -DMRTVIEWER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"${MRTVIEWER_JOBS:-$(nproc)}"
rm -f "$build"/mrtviewer_*.deb
(cd "$build" && cpack -G DEB)
deb="$(ls "$build"/mrtviewer_*.deb)"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "lintian:"
# --fail-on error: warnings are printed but do not fail (docs/testing.md lists the kept ones).
lintian --fail-on error --display-info --pedantic "$deb"
echo "$deb"
