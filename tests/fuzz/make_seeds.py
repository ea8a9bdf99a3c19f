#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora into OUTDIR/<target>/: small inputs of the project's own
making that reach the interesting paths (well-formed and broken STL files, vertex data at cell
edges and with NaN, infinities, huge and denormal values, effect sources)."""
import math
import os
import struct
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
out = sys.argv[1]

def write(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    with open(os.path.join(out, target, name), "wb") as f:
        f.write(data)

def stl(triangles, count=None, tail=b""):
    head = b"fuzz seed".ljust(80, b" ")
    body = b"".join(struct.pack("<3f", 0, 0, 0) + b"".join(struct.pack("<3f", *p) for p in t)
                    + b"\0\0" for t in triangles)
    return head + struct.pack("<I", len(triangles) if count is None else count) + body + tail

nan, inf = float("nan"), float("inf")
tetra = [((0, 0, 0), (1, 0, 0), (0, 1, 0)), ((0, 0, 0), (0, 1, 0), (0, 0, 1)),
         ((0, 0, 0), (0, 0, 1), (1, 0, 0)), ((1, 0, 0), (0, 0, 1), (0, 1, 0))]
write("stl_reader", "tetrahedron", stl(tetra))
write("stl_reader", "empty", b"")
write("stl_reader", "header_only", stl([], 0))
write("stl_reader", "short_header", stl(tetra)[:83])
write("stl_reader", "count_past_data", stl(tetra, count=5))
write("stl_reader", "huge_count", stl(tetra, count=0xFFFFFFFF))
write("stl_reader", "trailing_bytes", stl(tetra, tail=b"extra"))
write("stl_reader", "nan_inf", stl([((nan, 0, 0), (inf, 0, 0), (0, -inf, nan)),
                                   ((1e38, 1e38, 0), (-1e38, 0, 1e38), (1e-45, 0, 0))]))
write("stl_reader", "text_form", b"solid fuzz\n facet normal 0 0 1\n  outer loop\n" * 3)

def vertex(p, n=(0, 0, 1)):
    return struct.pack("<6f", *p, *n)

# Cell edges: just below and at whole units, at the 16-bit wrap, truncation toward zero.
edges = [0.0, -0.0, 0.9999999, 1.0, 1.0000001, -0.9999999, -1.0, 65535.996, 65536.0, 131071.0,
         2147483520.0, -2147483648.0, 2147483648.0, 1e-45, 1e-38, 3e9, nan, inf, -inf]
soup = b"".join(vertex((e, e / 2 if not math.isnan(e) else e, 0.0)) for e in edges)
write("weld", "cell_edges", b"\0" + soup)
# Pairs just inside and just outside the merging distance, in one cell and across cells.
d = math.sqrt(1e-5)
near = [(0.5, 0.5, 0.5), (0.5 + d * 0.999, 0.5, 0.5), (0.5 + d * 1.001, 0.5, 0.5),
        (0.9999, 0.2, 0.2), (1.0001, 0.2, 0.2), (0.2, 0.2, 0.2), (0.2, 0.2, 0.2)]
write("weld", "near_pairs", b"\0" + b"".join(vertex(p, (1, 0, 0)) for p in near))
# Shared corners through indices, normals that cancel, NaN and denormal normals.
shared = [vertex((0, 0, 0), (1, 0, 0)), vertex((0, 0, 0), (-1, 0, 0)),
          vertex((1, 0, 0), (nan, 0, 0)), vertex((0, 1, 0), (1e-45, 1e-45, 0))]
write("weld", "shared_indices", b"\1" + bytes([len(shared) - 1]) + b"".join(shared)
      + bytes([0, 1, 2, 1, 2, 3, 3, 3, 0, 2, 0, 1]))
# A tiny model drawn in units so small that the near weld crushes it (the exact weld is used).
tiny = [(i * 1e-4, j * 1e-4, 0) for i in range(3) for j in range(3)]
tri = [tiny[a] for a in (0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4)]
write("weld", "tiny_units", b"\0" + b"".join(vertex(p) for p in tri))

# Thousands of triangles, enough for the paths that only large models take (the weld's tables
# beyond their first blocks, the hash ring, the reader's wide blocks): a wavy grid of 64 x 40
# quads (5120 triangles) as an STL file and as weld input, and the same with every corner moved
# by a little less or a little more than the merging distance.
def grid(columns, rows, jitter=0.0):
    def corner(i, j, k):
        z = math.sin(i * 0.3) * math.cos(j * 0.2) * 4.0
        shift = jitter * (1 if (i + j + k) % 2 else -1)
        return (i * 0.5 + shift, j * 0.5, z)
    triangles = []
    for j in range(rows):
        for i in range(columns):
            triangles.append((corner(i, j, 0), corner(i + 1, j, 1), corner(i, j + 1, 2)))
            triangles.append((corner(i + 1, j, 3), corner(i + 1, j + 1, 4), corner(i, j + 1, 5)))
    return triangles

def soup(triangles):
    return b"\0" + b"".join(vertex(p) for t in triangles for p in t)

large = grid(64, 40)
write("stl_reader", "grid_5120", stl(large))
write("weld", "grid_5120", soup(large))
write("weld", "grid_5120_within_reach", soup(grid(64, 40, d * 0.45)))
write("weld", "grid_5120_beyond_reach", soup(grid(64, 40, d * 0.55)))
# 21,000 distinct positions in one unit cell, each a little beyond the merging distance of its
# neighbours, welded in 8 parts (flags 14): the reference would scan the whole cell for every
# corner, so this input is checked against the weld in one part.
crowd = [(0.01 + (k % 145) * d * 1.01, 0.01 + (k // 145) * d * 1.01, 0.5) for k in range(21000)]
write("weld", "crowded_cell", bytes([14]) + b"".join(vertex(p) for p in crowd))

with open(os.path.join(root, "shaders", "multirendertarget.fx"), "rb") as f:
    program_effect = f.read()
effects = {
    "program": program_effect,
    "minimal": b"float4 VS(float4 p : POSITION) : SV_Position { return p; }\n"
               b"float4 PS() : SV_Target { return 1; }\n"
               b"technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, VS()));\n"
               b"  SetGeometryShader(NULL); SetPixelShader(CompileShader(ps_4_0, PS())); } }\n",
    "states": b"cbuffer C : register(b0) { row_major float4x4 M; float2 v = {1, 2}; };\n"
              b"Texture2D<float4> tex : register(t0);\n"
              b"SamplerState s { Filter = MIN_MAG_MIP_LINEAR; AddressU = Wrap; };\n"
              b"BlendState b { BlendEnable[0] = TRUE; SrcBlend = SRC_ALPHA; };\n"
              b"DepthStencilState d { DepthEnable = FALSE; };\n"
              b"RasterizerState r { CullMode = None; };\n"
              b"float4 PS(float2 t : TEXCOORD0) : SV_Target { return tex.Sample(s, t); }\n"
              b"technique10 T <string n = \"x\";> { pass P { SetPixelShader(CompileShader(ps_4_0, PS()));\n"
              b"  SetBlendState(b, float4(0, 0, 0, 0), 0xFFFFFFFF); SetDepthStencilState(d, 0);\n"
              b"  SetRasterizerState(r); } }\n",
    "macros": b"#define N 3\n#if N > 2\nfloat x[N];\n#endif\n/* comment */ // line\n",
    "stray_token": b"float4 x = @;\n",
}
for target in ("effect_parser", "effect_build"):
    for name, text in effects.items():
        write(target, name, text)
