#!/usr/bin/env python3
"""The texel that a disc, cylindrical or spherical mapping puts at a pixel,
worked out here from the mapping's own definition, independently of the
engine.

    mapped_texels.py WORD WIDTH HEIGHT NUMBERS... -- I,J ...

WORD is the creation word of the shape (C_ELLIPSE, C_CYLINDER or
C_ELLIPSOID) that is both the object seen and the material-mapping object
of its level, NUMBERS the vectors pushed for it, in the word's stack order
(deepest first, without angles: the shape is whole). WIDTH and HEIGHT are
the picture's size; the material repeats it once, without repeat flags.

The scene is seen by the default camera: the eye at (0, 0, 10) looking at
the origin, the picture 64 x 48 pixels and one unit wide at the focal
distance 4; column i is traced at its right edge (i + 1), row j at its top
edge, so the ray of pixel (i, j) runs along ((i + 1 - 32) / 64,
(24 - j) / 64, -4).

For every pixel one line:
    I J COL ROW MARGIN  the ray meets the shape where the mapping reads texel
                        (COL, ROW); MARGIN is how far (in texels) the mapping
                        coordinates lie from the nearest texel edge
    I J outside MARGIN  the mapping falls outside the picture there (the
                        surface shows its own colour)
    I J miss            the ray misses the shape, or meets it elsewhere
                        than where this script looks (a cap)
"""
import math
import sys

TURN = 6.283185308
HALF_TURN = 3.141592654
EYE = (0.0, 0.0, 10.0)


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def mul(s, a):
    return tuple(s * x for x in a)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def unit(a):
    n = length(a)
    return mul(1.0 / n, a) if n != 0.0 else a


def faced(a, toward):
    """a, negated when it points away from `toward`."""
    return mul(-1.0, a) if dot(a, toward) < 0.0 else a


def table_acos(x):
    """The engine's table arc cosine: 400 steps per unit from -1, linear
    between the entries."""
    t = (x + 1.0) * 400.0
    k = int(t)
    f = t - k
    entry = lambda n: math.acos(min(1.0, n / 400.0 - 1.0))
    return (1.0 - f) * entry(k) + f * entry(k + 1)


class Around:
    """The angle about a normal: 0 along u, growing toward v, where u is the
    first half-axis made unit and v is normal x u turned toward the second
    half-axis."""

    def __init__(self, normal, a1, a2):
        self.u = unit(a1)
        self.v = faced(cross(normal, self.u), a2)

    def angle(self, w):
        a = abs(table_acos(dot(self.u, w)))
        return TURN - a if dot(self.v, w) < 0.0 else a


def vectors(numbers, count):
    return [tuple(numbers[3 * k:3 * k + 3]) for k in range(count)]


def nearest_root(a, b, c):
    """The smaller positive root of a t^2 + b t + c, or None."""
    disc = b * b - 4.0 * a * c
    if a == 0.0 or disc < 0.0:
        return None
    for t in sorted(((-b - math.sqrt(disc)) / (2 * a), (-b + math.sqrt(disc)) / (2 * a))):
        if t > 0.0:
            return t
    return None


def on_quadric(q, d, axes):
    """The parameter of the nearest point ahead of q + t d whose squared
    coordinates along the (perpendicular) half-axes sum to 1, or None."""
    a = b = c = 0.0
    for axis in axes:
        s = 1.0 / dot(axis, axis)
        qa, da = dot(q, axis) * s, dot(d, axis) * s
        a += da * da
        b += 2 * qa * da
        c += qa * qa
    return nearest_root(a, b, c - 1.0)


class Disc:
    """C_ELLIPSE: centre, half-axes a1 and a2, normal direction a3."""

    def __init__(self, numbers, width, height):
        self.centre, self.a1, self.a2, a3 = vectors(numbers, 4)
        self.normal = faced(unit(cross(self.a1, self.a2)), a3)
        self.around = Around(self.normal, self.a1, self.a2)
        self.x_scale = width / TURN
        self.y_scale = height / ((length(self.a1) + length(self.a2)) / 2.0)

    def hit(self, d):
        t = dot(sub(self.centre, EYE), self.normal) / dot(d, self.normal)
        p = add(EYE, mul(t, d))
        q = sub(p, self.centre)
        inside = sum((dot(q, a) / dot(a, a)) ** 2 for a in (self.a1, self.a2)) <= 1.0
        return p if t > 0.0 and inside else None

    def coordinates(self, p):
        v = sub(p, self.centre)
        radial = sub(v, mul(dot(self.normal, v), self.normal))
        return self.around.angle(unit(radial)) * self.x_scale, length(radial) * self.y_scale


class Cylinder:
    """C_CYLINDER: a point of the axis, the cross-section's half-axes, the
    axis direction, then each end plane as a point and two directions."""

    def __init__(self, numbers, width, height):
        self.centre, self.a1, self.a2, axis, self.end0, v0, u0, self.end1, v1, u1 = vectors(numbers, 10)
        centre = self.centre
        self.caps = ((self.end0, cross(u0, v0)), (self.end1, cross(u1, v1)))
        normal = unit(axis)
        self.around = Around(normal, self.a1, self.a2)
        self.x_scale = width / TURN
        # Heights count from the base (the first end) toward the top.
        self.origin = add(centre, mul(dot(sub(self.end0, centre), normal), normal))
        h = dot(normal, sub(self.end1, self.end0))
        if h < 0.0:
            h, normal = -h, mul(-1.0, normal)
        self.normal = normal
        self.y_scale = height / h

    def hit(self, d):
        # The side: the cross-section swept along the axis, between the caps.
        n = self.normal
        flat = lambda a: sub(a, mul(dot(a, n), n))
        t = on_quadric(flat(sub(EYE, self.centre)), flat(d), (self.a1, self.a2))
        if t is None:
            return None
        p = add(EYE, mul(t, d))
        # Between the end planes: on opposite sides of them along the axis.
        heights = [dot(sub(p, point), cap) / dot(cap, n) for point, cap in self.caps]
        return p if heights[0] * heights[1] < 0.0 else None

    def coordinates(self, p):
        v = sub(p, self.origin)
        h = dot(self.normal, v)
        w = sub(v, mul(h, self.normal))
        return self.around.angle(unit(w)) * self.x_scale, h * self.y_scale


class Sphere:
    """C_ELLIPSOID: centre and three half-axes; the pole lies along a3."""

    def __init__(self, numbers, width, height):
        self.centre, self.a1, self.a2, self.a3 = vectors(numbers, 4)
        self.normal = faced(unit(cross(self.a1, self.a2)), self.a3)
        self.around = Around(self.normal, self.a1, self.a2)
        self.x_scale = width / TURN
        self.y_scale = height / HALF_TURN

    def hit(self, d):
        t = on_quadric(sub(EYE, self.centre), d, (self.a1, self.a2, self.a3))
        return None if t is None else add(EYE, mul(t, d))

    def coordinates(self, p):
        n = unit(sub(p, self.centre))
        c = dot(self.normal, n)
        w = unit(sub(n, mul(c, self.normal)))
        return self.around.angle(w) * self.x_scale, abs(table_acos(c)) * self.y_scale


SHAPES = {"C_ELLIPSE": Disc, "C_CYLINDER": Cylinder, "C_ELLIPSOID": Sphere}


def ray(i, j):
    return unit(((i + 1 - 32) / 64.0, (24 - j) / 64.0, -4.0))


def main(argv):
    split = argv.index("--")
    word, width, height = argv[1], int(argv[2]), int(argv[3])
    shape = SHAPES[word]([float(n) for n in argv[4:split]], width, height)
    for pixel in argv[split + 1:]:
        i, j = (int(n) for n in pixel.split(","))
        p = shape.hit(ray(i, j))
        if p is None:
            print(i, j, "miss")
            continue
        x, y = shape.coordinates(p)
        margin = min(abs(x - round(x)), abs(y - round(y)))
        col, row = math.floor(x), math.floor(y)
        if 0 <= col < width and 0 <= row < height:
            print(i, j, col, row, "%.3f" % margin)
        else:
            print(i, j, "outside", "%.3f" % margin)


if __name__ == "__main__":
    main(sys.argv)
