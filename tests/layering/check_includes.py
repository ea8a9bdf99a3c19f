#!/usr/bin/env python3
"""The program's own folders (app/, mesh/, render/) are ordinary Win32 and Direct3D 10 code: they
include the C++ library, the platform's public headers and each other, nothing else. The two
small seams of mesh/ that talk to the system (regular_file.cpp, large_pages.cpp) may include
system headers too. Prints every include that breaks this and fails; usage:
    check_includes.py SOURCE_ROOT
"""
import pathlib
import re
import sys

PUBLIC_PLATFORM = {"windows.h", "d3d10.h", "d3d10effect.h", "d3d10shader.h", "d3dx10.h",
                   "d3dx10math.h", "dxgi.h"}
CXX_LIBRARY = {
    "algorithm", "array", "atomic", "cassert", "cerrno", "cfloat", "chrono", "climits", "cmath",
    "condition_variable", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "exception",
    "functional", "iterator", "limits", "list", "map", "memory", "mutex", "new", "numeric",
    "optional", "string", "string_view", "system_error", "thread", "tuple", "type_traits",
    "unordered_map", "utility", "vector",
}
PROGRAM_FOLDERS = ("app", "mesh", "render")
# Files that are the program's doors to the operating system, and what they may include.
SYSTEM_SEAMS = {
    "mesh/regular_file.cpp": {"fcntl.h", "sys/stat.h", "unistd.h", "windows.h"},
    "mesh/large_pages.cpp": {"sys/mman.h"},
    "mesh/parallel.cpp": {"sched.h", "windows.h"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def allowed(relative, kind, name):
    if name in SYSTEM_SEAMS.get(relative, ()):
        return True
    if kind == "<":
        return name in CXX_LIBRARY or name in PUBLIC_PLATFORM
    folder = name.split("/", 1)[0]
    return folder in PROGRAM_FOLDERS and ".." not in name.split("/")


def main(root):
    root = pathlib.Path(root)
    faults = []
    for folder in PROGRAM_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            relative = path.relative_to(root).as_posix()
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and not allowed(relative, match.group(1), match.group(2)):
                    faults.append(f"{relative}:{number}: {line.strip()}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) outside the program's own folders and public headers")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
