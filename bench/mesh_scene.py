#!/usr/bin/env python3
"""Writes the mesh benchmark scene: a ball tessellated into about N flat
triangles, each with its own colour, in trisets of at most 32767 triangles,
resting over a floor under two lamps, traced with shadows at 640 x 512 and
no anti-aliasing.

    mesh_scene.py N picture.tga scene.vnl [scene.pov]

The VNL script keeps one value group a line. With a fourth name the same
scene is also written for the reference renderer as one mesh object; its
camera and lamps follow the VNL scene (z mirrored for its left-handed
axes).
"""
import math
import sys

MAX_TRIANGLES = 32767
RADIUS = 0.55
CENTRE = (0.0, -0.05, 0.0)
FLOOR_Y = -0.6


def sphere(n):
    """Points and triangles of a latitude-longitude ball of about n
    triangles: caps of fans at the poles, two triangles a cell between."""
    rows = max(2, round(math.sqrt(n / 4)))
    cols = max(3, round(n / (2 * (rows - 1))))
    points = [(0.0, 1.0, 0.0)]
    for r in range(1, rows):
        a = math.pi * r / rows
        for c in range(cols):
            b = 2 * math.pi * c / cols
            points.append((math.sin(a) * math.cos(b), math.cos(a), math.sin(a) * math.sin(b)))
    points.append((0.0, -1.0, 0.0))
    south = len(points) - 1

    def ring(r, c):
        return 1 + (r - 1) * cols + c % cols

    tris = []
    for c in range(cols):
        tris.append((0, ring(1, c + 1), ring(1, c)))
    for r in range(1, rows - 1):
        for c in range(cols):
            a, b = ring(r, c), ring(r, c + 1)
            d, e = ring(r + 1, c), ring(r + 1, c + 1)
            tris.append((a, b, e))
            tris.append((a, e, d))
    for c in range(cols):
        tris.append((south, ring(rows - 1, c), ring(rows - 1, c + 1)))
    pts = [(CENTRE[0] + RADIUS * x, CENTRE[1] + RADIUS * y, CENTRE[2] + RADIUS * z) for x, y, z in points]
    return pts, tris


def colour(p):
    """A colour that changes over the ball, so that every triangle has its own."""
    x, y, z = ((p[i] - CENTRE[i]) / RADIUS for i in range(3))
    return (int(140 + 100 * x), int(140 + 100 * y), int(140 + 100 * z))


def centroid(pts, t):
    return tuple(sum(pts[i][k] for i in t) / 3 for k in range(3))


def write_vnl(path, picture, pts, tris):
    with open(path, "w") as f:
        f.write("( The mesh benchmark scene: %d triangles. )\n" % len(tris))
        f.write("3 VNVERSION 2 VNREVISION\n")
        f.write('"" "" "%s"\n' % picture)
        f.write("4 2 2 64 0 8 1.0\n")
        f.write("640 512 0 0 640 512 1 1 1 1 0 3 50\n")
        f.write("50 50 50 0   30 40 80 0   0 0 0 0   0 0 0 0   0 0 0 0\n")
        f.write("1 0 1 RSPEC\n")
        f.write('2 "bench" 0 "C" C_LEVEL DROP\n')
        for start in range(0, len(tris), MAX_TRIANGLES):
            chunk = tris[start:start + MAX_TRIANGLES]
            index = {}
            for t in chunk:
                for i in t:
                    index.setdefault(i, len(index))
            for i in index:
                f.write("%.6f %.6f %.6f\n" % pts[i])
            f.write("%d\n" % len(index))
            for t in chunk:
                r, g, b = colour(centroid(pts, t))
                f.write("%d %d %d %d %d %d 255 0\n" % (index[t[0]], index[t[1]], index[t[2]], r, g, b))
            f.write('%d 0 0 200 200 200 255 "ball%d" 0 "C" C_TRISET DROP\n' % (len(chunk), start // MAX_TRIANGLES))
        f.write("-5.0 %.1f 5.0  5.0 %.1f 5.0  -5.0 %.1f -5.0  0.0 1.0 0.0\n" % (FLOOR_Y, FLOOR_Y, FLOOR_Y))
        f.write('200 200 180 255 "floor" 0 "C" C_RECTANGLE DROP\n')
        f.write('-4.0 5.0 8.0  255 255 255 255 "lamp1" 8 "C" 50 "ILBR" C_OFFSET DROP\n')
        f.write('5.0 3.0 6.0  255 240 220 255 "lamp2" 8 "C" 30 "ILBR" C_OFFSET DROP\n')
        f.write("RENDER\n")


def write_pov(path, pts, tris):
    """The reference scene: one mesh2 (the mesh object written with index
    lists) whose faces pick their colours from a list of the distinct
    colours, since the mesh's triangles take only declared textures."""
    def v(p):
        return "<%.6f,%.6f,%.6f>" % (p[0], p[1], -p[2])

    colours, index = [], {}
    faces = []
    for t in tris:
        c = colour(centroid(pts, t))
        if c not in index:
            index[c] = len(colours)
            colours.append(c)
        faces.append((t, index[c]))
    with open(path, "w") as f:
        f.write("// The mesh benchmark scene: %d triangles.\n" % len(tris))
        f.write("camera { perspective location <0,0,-10> look_at <0,0,0> angle 36 }\n")
        f.write("background { rgb <0.12,0.16,0.31> }\n")
        f.write("global_settings { ambient_light rgb <0.2,0.2,0.2> }\n")
        f.write("light_source { <-4,5,-8> rgb <1,1,1> }\n")
        f.write("light_source { <5,3,-6> rgb <1,0.94,0.86> }\n")
        f.write("mesh2 {\n vertex_vectors { %d,\n" % len(pts))
        f.write(",\n".join("  " + v(p) for p in pts))
        f.write("\n }\n texture_list { %d,\n" % len(colours))
        f.write(",\n".join("  texture { pigment { rgb <%.3f,%.3f,%.3f> } }" % (r / 255, g / 255, b / 255)
                            for r, g, b in colours))
        f.write("\n }\n face_indices { %d,\n" % len(faces))
        f.write(",\n".join("  <%d,%d,%d>, %d" % (t[0], t[1], t[2], c) for t, c in faces))
        f.write("\n }\n}\n")
        f.write("polygon { 5, <-5,%.1f,-5>, <5,%.1f,-5>, <5,%.1f,5>, <-5,%.1f,5>, <-5,%.1f,-5>\n"
                % ((FLOOR_Y,) * 5))
        f.write("  pigment { rgb <0.78,0.78,0.71> } }\n")


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: mesh_scene.py triangles picture.tga scene.vnl [scene.pov]")
    pts, tris = sphere(int(sys.argv[1]))
    write_vnl(sys.argv[3], sys.argv[2], pts, tris)
    if len(sys.argv) == 5:
        write_pov(sys.argv[4], pts, tris)


if __name__ == "__main__":
    main()
