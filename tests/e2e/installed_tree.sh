#!/usr/bin/env bash
# The installed viewer as a user starts it: `cmake --install` of this build into a prefix that is
# then moved to a folder with a blank in its name (the launcher must find its program and data
# from its own place, not from the build), then from a folder of the caller's
#   mrtviewer missing.stl                the message box, and -1 (255) once dismissed
#   mrtviewer models/sphere.stl          a relative path: the window opens, close -> 0
#   mrtviewer "$E2E_TMP/a folder/m.stl"  a path with a blank: the window opens, close -> 0
#   mrtviewer                            the installed sample model: the window opens, close -> 0
# and the installed files are exactly the expected ones.
source "$(dirname "$0")/e2e_lib.sh"
: "${E2E_BUILD_DIR:?E2E_BUILD_DIR must name the build folder}"
title="マルチレンダーターゲットサンプルプログラム"

cmake --install "$E2E_BUILD_DIR" --prefix "$E2E_TMP/prefix" >"$E2E_TMP/install.log" ||
    { cat "$E2E_TMP/install.log" >&2; e2e_fail "cmake --install failed"; }
prefix="$E2E_TMP/moved prefix"
mv "$E2E_TMP/prefix" "$prefix"
expected="bin/mrtviewer
lib/mrtviewer/mrtviewer
share/applications/mrtviewer.desktop
share/doc/mrtviewer/changelog.gz
share/doc/mrtviewer/copyright
share/icons/hicolor/256x256/apps/mrtviewer.png
share/man/man1/mrtviewer.1.gz
share/mrtviewer/Saba2.stl
share/mrtviewer/multirendertarget.fx"
e2e_expect_eq "installed files" "$expected" "$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
cmp -s "$E2E_SOURCE_DIR/shaders/multirendertarget.fx" "$prefix/share/mrtviewer/multirendertarget.fx" ||
    e2e_fail "the installed effect is not shaders/multirendertarget.fx"
[ -x "$prefix/bin/mrtviewer" ] && [ -x "$prefix/lib/mrtviewer/mrtviewer" ] || e2e_fail "not executable"
gzip -dc "$prefix/share/man/man1/mrtviewer.1.gz" | grep -q '^\.SH EXIT STATUS' || e2e_fail "no manual page"
grep -qx 'MimeType=model/stl;model/x.stl-binary;' "$prefix/share/applications/mrtviewer.desktop" ||
    e2e_fail "the desktop entry does not offer the viewer for model/stl"

export E2E_VIEWER="$prefix/bin/mrtviewer"
e2e_start_xvfb
caller="$E2E_TMP/caller"
mkdir -p "$caller/models" "$E2E_TMP/a folder"
e2e_write_model "$caller/models/sphere.stl"
e2e_write_model "$E2E_TMP/a folder/m.stl" 5 24

# opens NAME ARG...: the viewer started from the caller's folder opens its window, which is
# closed: exit status 0.
opens() {
    local name="$1" main
    shift
    e2e_start_viewer "$caller" "$@"
    main="$(e2e_find_window "$title" 60)" || e2e_fail "$name: no main window"
    e2e_expect_eq "$name: client area" "800 800" "$(e2e_client_geometry "$main")"
    kill -0 "$E2E_VIEWER_PID" 2>/dev/null || e2e_fail "$name: the viewer ended on its own"
    e2e_close_window "$main"
    e2e_wait_exit 30
    e2e_expect_eq "$name: exit status" 0 "$E2E_EXIT_STATUS"
    echo "$name: the window opened, and closed with 0"
}
# The box first: with no window manager, the keyboard focus a closed window held is not given
# back to the pointer, and the Return that dismisses the box would go nowhere.
e2e_start_viewer "$caller" missing.stl
box="$(e2e_find_window "STLファイルエラー")" || e2e_fail "no message box for a missing model"
e2e_window_exists "$title" && e2e_fail "the main window exists while the message box is up"
e2e_dismiss_box "$box"
e2e_wait_exit
e2e_expect_eq "exit status for a missing model" 255 "$E2E_EXIT_STATUS"
echo "a missing model: the message box, and 255"

opens "a relative path" models/sphere.stl
opens "a path with a blank" "$E2E_TMP/a folder/m.stl"
opens "no argument (the sample model)"

echo "PASS"
