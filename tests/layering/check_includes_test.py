#!/usr/bin/env python3
"""Runs the include check on its fixture: it must fail and name exactly the bad includes."""
import subprocess
import sys

check, fixture = sys.argv[1], sys.argv[2]
run = subprocess.run([sys.executable, check, fixture], capture_output=True, text=True)
found = sorted(line.split(": ", 1)[0] for line in run.stdout.splitlines() if ": " in line)
expected = sorted(["render/draws.cpp:5", "render/draws.cpp:6", "render/draws.cpp:7",
                   "mesh/stl_mesh.cpp:3"])
if run.returncode == 0 or found != expected:
    print(f"exit status {run.returncode}; named {found}, expected {expected}")
    print(run.stdout, run.stderr)
    sys.exit(1)
