#!/usr/bin/env python3
"""check_zip.py BUILD-DIR SOURCE-DIR: the zip cpack -G ZIP made in the Windows build holds, in one
folder, exactly the program as built, the effect, the sample model and README.txt, which tells
what a Windows 10 system needs for the program's code page."""
import glob
import os
import sys
import zipfile

build, source = sys.argv[1], sys.argv[2]
zips = glob.glob(os.path.join(build, "mrtviewer-*-windows-x64.zip"))
if len(zips) != 1:
    sys.exit(f"FAIL: expected one mrtviewer-*-windows-x64.zip in {build}, found {zips}")
failed = False
with zipfile.ZipFile(zips[0]) as archive:
    names = sorted(n for n in archive.namelist() if not n.endswith("/"))
    top = os.path.basename(zips[0])[: -len(".zip")]
    expected = sorted(f"{top}/{n}" for n in ["mrtviewer.exe", "multirendertarget.fx", "Saba2.stl", "README.txt"])
    if names != expected:
        sys.exit(f"FAIL: the zip holds {names}, expected {expected}")
    originals = {
        "mrtviewer.exe": os.path.join(build, "rundir", "mrtviewer.exe"),
        "multirendertarget.fx": os.path.join(source, "shaders", "multirendertarget.fx"),
        "Saba2.stl": os.path.join(build, "rundir", "Saba2.stl"),
    }
    for name, path in originals.items():
        with open(path, "rb") as f:
            same = archive.read(f"{top}/{name}") == f.read()
        print(f"{name}: {'the same as ' + path if same else 'DIFFERS from ' + path}")
        failed |= not same
    readme = archive.read(f"{top}/README.txt").decode("ascii")
    for words in ["Windows 10", "non-Unicode programs", "Japanese", "multirendertarget.fx"]:
        if words not in readme:
            print(f"FAIL: README.txt does not mention {words!r}")
            failed = True
    if "\r\n" not in readme or readme.replace("\r\n", "").count("\n"):
        print("FAIL: README.txt's lines do not all end in CRLF")
        failed = True
print(f"{zips[0]}: {'FAILED' if failed else 'as expected'}")
sys.exit(1 if failed else 0)
