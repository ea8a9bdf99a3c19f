#!/usr/bin/env python3
"""Compares two pictures of the same size channel by channel:
compare_pictures.py WHAT A.png B.png MAX_MEAN MAX_SHARE_OVER_8

Prints the mean absolute difference (in 8-bit levels) and the share of channel values that
differ by more than 8 levels, and exits 1 when either is above its bound. Pixels are read with
ImageMagick's convert as 8-bit RGB."""
import subprocess
import sys


def rgb(path):
    size = subprocess.run(["identify", "-format", "%wx%h", path], check=True,
                          capture_output=True, text=True).stdout
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return size, data


def main():
    what, a_path, b_path = sys.argv[1:4]
    max_mean, max_share = float(sys.argv[4]), float(sys.argv[5])
    a_size, a = rgb(a_path)
    b_size, b = rgb(b_path)
    if a_size != b_size or len(a) != len(b) or not a:
        sys.exit(f"{what}: sizes differ ({a_size}, {b_size})")
    total = 0
    over = 0
    for x, y in zip(a, b):
        d = abs(x - y)
        total += d
        over += d > 8
    mean = total / len(a)
    share = over / len(a)
    print(f"{what}: mean absolute difference {mean:.3f} levels, "
          f"{100 * share:.3f} % of channel values differ by more than 8 levels")
    if mean > max_mean or share > max_share:
        sys.exit(f"{what}: beyond the bounds (mean {max_mean}, share {100 * max_share} %)")


main()
