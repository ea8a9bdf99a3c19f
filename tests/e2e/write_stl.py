#!/usr/bin/env python3
"""Writes a small closed binary STL model for the end-to-end tests: a UV sphere, corners shared
exactly between neighbouring triangles, as a mesher writes them.
Usage: write_stl.py PATH [RADIUS] [SEGMENTS]
Other writers of test models import write_stl and sphere_triangles from here."""
import math
import struct
import sys


def sphere_triangles(radius, segments):
    rings = segments // 2

    def point(ring, seg):
        theta = math.pi * ring / rings
        phi = 2.0 * math.pi * (seg % segments) / segments
        return (radius * math.sin(theta) * math.cos(phi),
                radius * math.sin(theta) * math.sin(phi),
                radius * math.cos(theta))

    for ring in range(rings):
        for seg in range(segments):
            a, b = point(ring, seg), point(ring, seg + 1)
            c, d = point(ring + 1, seg), point(ring + 1, seg + 1)
            if ring > 0:
                yield (a, c, b)
            if ring < rings - 1:
                yield (b, c, d)


def write_stl(path, triangles, header=b"e2e sphere"):
    """Writes the triangles (each three (x, y, z) corners) as a binary STL file with zero
    normals; the header is padded to its 80 bytes with blanks."""
    triangles = list(triangles)
    with open(path, "wb") as out:
        out.write(header.ljust(80, b" "))
        out.write(struct.pack("<I", len(triangles)))
        for triangle in triangles:
            out.write(struct.pack("<3f", 0.0, 0.0, 0.0))
            for corner in triangle:
                out.write(struct.pack("<3f", *corner))
            out.write(struct.pack("<H", 0))


def main():
    path = sys.argv[1]
    radius = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    segments = int(sys.argv[3]) if len(sys.argv) > 3 else 48
    write_stl(path, sphere_triangles(radius, segments))


if __name__ == "__main__":
    main()
