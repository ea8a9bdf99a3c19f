#!/usr/bin/env python3
"""Holds the sources to the house's include directions. Prints every include that breaks them
and fails; usage:
    check_includes.py SOURCE_ROOT

The program's own folders are ordinary Win32 and Direct3D 10 code:
    mesh/    the C++ library and mesh/; only its three system seams (regular_file.cpp,
             large_pages.cpp, parallel.cpp) include system headers, windows.h among them;
    render/  the C++ library, the platform's public headers, render/, mesh/ and of app/ only
             the view it draws (app/view_state.h);
    app/     the C++ library, the platform's public headers, app/, mesh/ and render/.
They name their own headers from the source root ("mesh/stl_mesh.h").

The layer (platform/) is a stack of rooms, each of which sees the rooms below it and no other:
    include/   the public headers the program sees (windows.h, d3d10.h, ...);
    common/    the pieces every room shares (the COM base, the blob, the reports, the window
               handles);
    win32/ and d3d10/, side by side: neither sees the other;
    d3dx10/    the effect framework, on d3d10/;
    startup/   the process's main, which starts them all.
Each room also names which of the public headers it may include; the layer's rooms may include
any system or library header (SDL, GL, glslang). A source file in a folder of platform/ that is
none of these rooms breaks the directions with each of its includes.
"""
import pathlib
import re
import sys

# The platform's public headers, as the program includes them.
PUBLIC_PLATFORM = {"windows.h", "d3d10.h", "d3d10effect.h", "d3d10shader.h", "d3dx10.h",
                   "d3dx10math.h", "dxgi.h"}
# The layer's own switch for its debug notes, also in platform/include.
PUBLIC_HEADERS = PUBLIC_PLATFORM | {"platform_debug.h"}
CXX_LIBRARY = {
    "algorithm", "array", "atomic", "cassert", "cerrno", "cfloat", "chrono", "climits", "cmath",
    "condition_variable", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "exception",
    "functional", "iterator", "limits", "list", "map", "memory", "mutex", "new", "numeric",
    "optional", "string", "string_view", "system_error", "thread", "tuple", "type_traits",
    "unordered_map", "utility", "vector",
}
# The top folders of the source tree: an include whose name starts with one of them is ours,
# whatever its brackets.
OUR_FOLDERS = {"app", "bench", "mesh", "platform", "render", "shaders", "tests", "tools"}

# The program's folders: what their quoted includes may name (a folder, or one header) and
# which public headers they may include.
PROGRAM = {
    "mesh": ({"mesh"}, set()),
    "render": ({"render", "mesh", "app/view_state.h"}, PUBLIC_PLATFORM),
    "app": ({"app", "mesh", "render"}, PUBLIC_PLATFORM),
}
# Files that are the program's doors to the operating system, and what they may include.
SYSTEM_SEAMS = {
    "mesh/regular_file.cpp": {"fcntl.h", "sys/stat.h", "unistd.h", "windows.h"},
    "mesh/large_pages.cpp": {"sys/mman.h"},
    "mesh/parallel.cpp": {"sched.h", "windows.h"},
}

# The layer's rooms, bottom up: the rooms each one sees (itself among them) and the public
# headers it may include.
PUBLIC_INCLUDE = "platform/include"
ROOMS = {
    PUBLIC_INCLUDE: ({PUBLIC_INCLUDE}, PUBLIC_HEADERS),
    "platform/common": ({"platform/common"}, {"windows.h", "d3d10.h", "platform_debug.h"}),
    "platform/win32": ({"platform/win32", "platform/common"}, {"windows.h", "platform_debug.h"}),
    "platform/d3d10": ({"platform/d3d10", "platform/common"},
                       {"windows.h", "dxgi.h", "d3d10.h", "d3d10shader.h", "platform_debug.h"}),
    "platform/d3dx10": ({"platform/d3dx10", "platform/d3d10", "platform/common"}, PUBLIC_HEADERS),
    "platform/startup": ({"platform/startup", "platform/d3dx10", "platform/d3d10",
                          "platform/win32", "platform/common"}, PUBLIC_HEADERS),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_ours(name):
    return name.split("/", 1)[0] in OUR_FOLDERS


def names(allowed_set, path):
    """Whether a root-relative path is one of the folders or headers of the set."""
    return any(path == entry or path.startswith(entry + "/") for entry in allowed_set)


def program_allows(relative, folder, kind, name):
    if name in SYSTEM_SEAMS.get(relative, ()):
        return True
    quoted, public = PROGRAM[folder]
    if kind == "<" and not is_ours(name):
        return name in CXX_LIBRARY or name in public
    return ".." not in name.split("/") and names(quoted, name)


def resolve(root, including, name):
    """The root-relative path a quoted include of the layer finds: next to the including file,
    then in the public headers' folder (on every include path), then from the source root."""
    for folder in (including.parent, root / PUBLIC_INCLUDE):
        if (folder / name).is_file():
            return (folder / name).relative_to(root).as_posix()
    return name


def layer_allows(root, path, room, kind, name):
    if room is None:
        return False  # a folder of the layer that is none of its rooms
    rooms, public = ROOMS[room]
    if kind == "<" and not is_ours(name):
        return name not in PUBLIC_HEADERS or name in public
    if ".." in name.split("/"):
        return False
    target = resolve(root, path, name) if kind == '"' else name
    if target.startswith(PUBLIC_INCLUDE + "/") and room != PUBLIC_INCLUDE:
        # A public header by its quoted name: the room's public headers decide.
        return target[len(PUBLIC_INCLUDE) + 1:] in public
    return names(rooms, target)


def room_of(relative):
    return next((room for room in ROOMS if relative.startswith(room + "/")), None)


def main(root):
    root = pathlib.Path(root)
    faults = []
    for folder in (*PROGRAM, "platform"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            relative = path.relative_to(root).as_posix()
            room = room_of(relative)
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.group(1), match.group(2)
                if folder == "platform":
                    good = layer_allows(root, path, room, kind, name)
                else:
                    good = program_allows(relative, folder, kind, name)
                if not good:
                    faults.append(f"{relative}:{number}: {line.strip()}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the include directions (check_includes.py)")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
