#!/usr/bin/env python3
"""Judges an 8-bit picture file ("BMP8 file" or "PCX8 file") against the
24-bit picture of the same scene, with the fixed file palette computed here
from its definition, independently of the engine.

    palette8_check.py bmp8|pcx8 FILE DECODED.ppm REFERENCE.ppm exact|dither

exact:  every stored byte is the palette position of its reference pixel's
        cell, and every decoded pixel is that position's colour.
dither: every decoded channel lies between the palette levels of the
        reference channel c and of min(255, c + 31).
Prints "ok" and exits 0, or prints the first fault and exits 1.
"""
import sys


def palette():
    lead = [0, 160, 20, 180, 2, 162, 22, 182, 186, 151]
    tail = [254, 146, 109, 224, 28, 252, 3, 227, 31, 255]
    codes = lead + [c for c in range(256) if c not in lead + tail] + tail
    assert sorted(codes) == list(range(256))
    colours = [((c >> 5) * 255 // 7, ((c >> 2) & 7) * 255 // 7, (c & 3) * 85) for c in codes]
    return codes, colours


def read_ppm(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    assert fields[0] == b'P6' and fields[3] == b'255', path
    w, h = int(fields[1]), int(fields[2])
    px = data[at:at + 3 * w * h]
    assert len(px) == 3 * w * h, path
    return w, h, [tuple(px[3 * i:3 * i + 3]) for i in range(w * h)]


def stored_bmp8(path, w, h):
    data = open(path, 'rb').read()
    row_bytes = (w + 3) & ~3
    rows = []
    for y in range(h):
        at = 1078 + (h - 1 - y) * row_bytes
        rows.append(list(data[at:at + w]))
    return rows


def stored_pcx8(path, w, h):
    data = open(path, 'rb').read()
    row_bytes = data[66] | data[67] << 8
    at, rows = 128, []
    for _ in range(h):
        row = []
        while len(row) < row_bytes:
            b = data[at]
            at += 1
            if b >= 0xC0:
                row += [data[at]] * (b & 0x3F)
                at += 1
            else:
                row.append(b)
        rows.append(row[:w])
    return rows


def main():
    kind, path, decoded, reference, mode = sys.argv[1:6]
    codes, colours = palette()
    position = {c: i for i, c in enumerate(codes)}
    w, h, ref = read_ppm(reference)
    dw, dh, dec = read_ppm(decoded)
    if (dw, dh) != (w, h):
        print('size %dx%d, expected %dx%d' % (dw, dh, w, h))
        return 1
    level = [lambda c: (c >> 5) * 255 // 7, lambda c: (c >> 5) * 255 // 7, lambda c: (c >> 6) * 85]
    if mode == 'exact':
        stored = (stored_bmp8 if kind == 'bmp8' else stored_pcx8)(path, w, h)
        for y in range(h):
            for x in range(w):
                r, g, b = ref[y * w + x]
                cell = (r & 0xE0) | ((g & 0xE0) >> 3) | (b >> 6)
                want = position[cell]
                if stored[y][x] != want:
                    print('byte at %d,%d is %d, expected %d' % (x, y, stored[y][x], want))
                    return 1
                if dec[y * w + x] != colours[want]:
                    print('pixel at %d,%d is %s, expected %s' % (x, y, dec[y * w + x], colours[want]))
                    return 1
    else:
        for i in range(w * h):
            for k in range(3):
                c, d = ref[i][k], dec[i][k]
                low, high = level[k](c), level[k](min(255, c + 31))
                if not low <= d <= high:
                    print('channel %d at %d,%d is %d, not in %d..%d' % (k, i % w, i // w, d, low, high))
                    return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
