#!/usr/bin/env python3
"""Writes binary STL files that take the weld through its hard cases, for comparing the Windows
and the Linux builds on the same files: corners around the merging distance and across unit
cells, coordinates at every scale (beyond the 16-bit cell range too), NaN, infinities, -0 and
denormals, opposite faces whose normals cancel, and a model too small for the distance weld.
The same seed gives the same files. Usage: write_weld_cases.py DIR"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from write_stl import sphere_triangles, write_stl  # noqa: E402


def jittered(rng, point, scale):
    return tuple(c + rng.uniform(-scale, scale) for c in point)


def near_threshold(rng):
    # Corners repeated with offsets of up to 1.3 times the merging distance per axis, around
    # points that sit on and beside the unit cell boundaries (integers, and both sides of 0).
    tris = []
    limit = math.sqrt(1e-5)
    for _ in range(6000):
        base = tuple(rng.choice([0.0, -1.0, 1.0, 2.0, -3.0]) + rng.uniform(-0.01, 0.01)
                     for _ in range(3))
        tri = [jittered(rng, base, 1.3 * limit) for _ in range(3)]
        tris.append(tri)
    return tris


def many_scales(rng):
    tris = []
    for _ in range(6000):
        scale = 10.0 ** rng.uniform(-3, 6)
        base = tuple(rng.uniform(-scale, scale) for _ in range(3))
        tris.append([jittered(rng, base, scale * 1e-3) for _ in range(3)])
    return tris


def special_values(rng):
    inf, nan = float("inf"), float("nan")
    values = [0.0, -0.0, 1e-45, -1e-40, 65535.5, 65536.0, -65537.25, 2.0 ** 31, -3e38, 1e30,
              inf, -inf, nan]
    tris = []
    for _ in range(2000):
        tris.append([tuple(rng.choice(values) if rng.random() < 0.4 else rng.uniform(-2, 2)
                           for _ in range(3)) for _ in range(3)])
    return tris


def cancelling_normals(rng):
    # Each triangle with its reverse on the same corners: the averaged normals are zero.
    tris = []
    for _ in range(1500):
        a, b, c = (tuple(rng.uniform(-5, 5) for _ in range(3)) for _ in range(3))
        tris += [[a, b, c], [a, c, b]]
    return tris


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(20261221)
    cases = {
        "near_threshold": near_threshold(rng),
        "many_scales": many_scales(rng),
        "special_values": special_values(rng),
        "cancelling_normals": cancelling_normals(rng),
        # Neighbouring corners closer than the merging distance.
        "tiny_sphere": list(sphere_triangles(0.002, 64)),
    }
    for name, tris in cases.items():
        write_stl(os.path.join(out, name + ".stl"), tris, b"weld cases")
        print(os.path.join(out, name + ".stl"))


if __name__ == "__main__":
    main()
