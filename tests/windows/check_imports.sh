#!/usr/bin/env bash
# check_imports.sh PROGRAM.exe: the program imports only DLLs that every Windows 10 and 11 has
# (no d3dx10_43.dll, which only the legacy DirectX end-user runtime installs, and no MinGW
# runtime DLLs: the build links those statically).
set -euo pipefail
system_dlls=" d3d10.dll d3dcompiler_47.dll dxgi.dll kernel32.dll msvcrt.dll user32.dll gdi32.dll "
imports="$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')"
[ -n "$imports" ] || { echo "FAIL: no imports read from $1" >&2; exit 1; }
status=0
for dll in $imports; do
    case "$system_dlls" in
        *" $dll "*) echo "imports $dll" ;;
        *) echo "FAIL: $1 imports $dll, which Windows 10 and 11 do not have" >&2; status=1 ;;
    esac
done
exit $status
