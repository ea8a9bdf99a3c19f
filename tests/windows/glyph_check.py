#!/usr/bin/env python3
"""glyph_check.py BOX.png MIN_DISTINCT: the first line of text in a screenshot of a message box
draws glyphs, not the empty squares of a missing font. The line is cut into the runs of columns
that have ink; a font that has the characters gives nearly every character a shape of its own,
a missing one draws the same square for each. Fails unless at least MIN_DISTINCT runs differ."""
import subprocess
import sys

path, min_distinct = sys.argv[1], int(sys.argv[2])
width, height = map(int, subprocess.run(["identify", "-format", "%w %h", path], check=True,
                                        capture_output=True, text=True).stdout.split())
grey = subprocess.run(["convert", path, "-colorspace", "gray", "-depth", "8", "gray:-"],
                      check=True, capture_output=True).stdout
ink = [[grey[y * width + x] < 128 for x in range(width)] for y in range(height)]
rows = [any(r) for r in ink]
if True not in rows:
    sys.exit("no text in the box")
top = rows.index(True)
bottom = top
while bottom < height and rows[bottom]:
    bottom += 1
line = ink[top:bottom]
runs, start = [], None
for x in range(width + 1):
    has = x < width and any(r[x] for r in line)
    if has and start is None:
        start = x
    elif not has and start is not None:
        runs.append(tuple(tuple(r[start:x]) for r in line))
        start = None
distinct = len(set(runs))
print(f"first line of the box: {len(runs)} glyph runs, {distinct} distinct shapes")
if distinct < min_distinct:
    sys.exit(f"only {distinct} distinct shapes: the text draws as empty squares (no Japanese font)")
