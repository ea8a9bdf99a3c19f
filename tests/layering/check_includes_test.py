#!/usr/bin/env python3
"""Runs the include check on its fixture: it must fail and name exactly the bad includes. Then
plants one include at a time in a copy of the fixture: each wrong one must be named, on its own
line, besides the fixture's; each allowed one must change nothing."""
import pathlib
import shutil
import subprocess
import sys
import tempfile

check, fixture = sys.argv[1], sys.argv[2]


def named(root):
    run = subprocess.run([sys.executable, check, root], capture_output=True, text=True)
    found = sorted(line.split(": ", 1)[0] for line in run.stdout.splitlines() if ": " in line)
    return run, found


run, found = named(fixture)
expected = sorted(["render/draws.cpp:5", "render/draws.cpp:6", "render/draws.cpp:7",
                   "mesh/stl_mesh.cpp:3"])
if run.returncode == 0 or found != expected:
    print(f"exit status {run.returncode}; named {found}, expected {expected}")
    print(run.stdout, run.stderr)
    sys.exit(1)

# (file the include is added to, the include, whether the check must name it). A file that is
# not in the fixture is made with the include alone.
PLANTED = [
    # mesh/ includes nothing of ours outside mesh/, and no public header outside its seams.
    ("mesh/stl_mesh.cpp", '#include "render/render_frame.h"', True),
    ("mesh/stl_mesh.cpp", '#include "platform/common/report.h"', True),
    ("mesh/stl_mesh.cpp", "#include <windows.h>", True),
    ("mesh/stl_mesh.cpp", '#include "mesh/weld.h"', False),
    ("mesh/regular_file.cpp", "#include <windows.h>", False),
    # render/ sees of app/ only the view it draws.
    ("render/draws.cpp", '#include "app/window_proc.h"', True),
    ("render/draws.cpp", '#include "app/view_state.h"', False),
    ("render/draws.cpp", '#include "mesh/stl_mesh.h"', False),
    # app/ sees no layer header beyond the public ones, whatever the brackets.
    ("app/main.cpp", '#include "platform/win32/win32_layer.h"', True),
    ("app/main.cpp", "#include <platform/d3d10/device.h>", True),
    ("app/main.cpp", "#include <platform_debug.h>", True),
    ("app/main.cpp", '#include "render/render_frame.h"', False),
    ("app/main.cpp", "#include <d3dx10.h>", False),
    # The public headers see only each other.
    ("platform/include/win32/user.h", '#include "platform/common/report.h"', True),
    # common/ sees no room above it.
    ("platform/common/com_object.cpp", '#include "platform/win32/win32_layer.h"', True),
    ("platform/common/com_object.cpp", '#include "platform/d3d10/device.h"', True),
    # win32/ includes no d3d10 or d3dx10 header, its own or the public one.
    ("platform/win32/window.cpp", '#include "platform/d3d10/device.h"', True),
    ("platform/win32/window.cpp", '#include "platform/d3dx10/fx_compiler_process.h"', True),
    ("platform/win32/window.cpp", "#include <d3d10.h>", True),
    ("platform/win32/window.cpp", "#include <d3dx10.h>", True),
    ("platform/win32/window.cpp", '#include "platform/startup/winmain.h"', True),
    ("platform/win32/window.cpp", '#include "../d3d10/device.h"', True),
    # d3d10/ includes no d3dx10 header, and nothing of win32/ (the window handles are common).
    ("platform/d3d10/device.cpp", '#include "platform/d3dx10/effect.h"', True),
    ("platform/d3d10/device.cpp", "#include <d3dx10.h>", True),
    ("platform/d3d10/device.cpp", '#include "platform/win32/win32_layer.h"', True),
    # d3dx10/ sits on d3d10/, not on win32/ or the start-up.
    ("platform/d3dx10/effect.cpp", '#include "platform/win32/win32_layer.h"', True),
    ("platform/d3dx10/effect.cpp", '#include "platform/startup/winmain.h"', True),
    ("platform/d3dx10/effect.cpp", "#include <d3d10effect.h>", False),
    # The start-up sees every room; nothing of the program.
    ("platform/startup/winmain.cpp", '#include "platform/d3d10/device.h"', False),
    ("platform/startup/winmain.cpp", '#include "app/main_window.h"', True),
    # A folder of the layer that is none of its rooms.
    ("platform/extra/helper.cpp", '#include "platform/common/report.h"', True),
    ("platform/extra/helper.cpp", "#include <cstdio>", True),
]

faults = []
for relative, include, wrong in PLANTED:
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch) / "fixture"
        shutil.copytree(fixture, root)
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        lines = path.read_text(encoding="utf-8").splitlines() if path.exists() else []
        path.write_text("\n".join(lines + [include]) + "\n", encoding="utf-8")
        want = sorted(expected + [f"{relative}:{len(lines) + 1}"] if wrong else expected)
        run, found = named(root)
        if found != want or run.returncode == 0:
            faults.append(f"{relative} + {include}: exit status {run.returncode}, named {found}, "
                          f"expected {want}")
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
