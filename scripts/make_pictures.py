#!/usr/bin/env python3
"""Draws the small pictures of the demo game and of the picture scenario tests (BMP and PNG, no
libraries needed). Run from the repository root: python3 scripts/make_pictures.py"""
import math
import struct
import zlib


def bmp(path, w, h, colour):
    """24-bit BMP; colour(x, y) -> (r, g, b), y from the top."""
    stride = (w * 3 + 3) & ~3
    rows = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = colour(x, y)
            row += bytes((b, g, r))
        rows += row + b"\0" * (stride - len(row))
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, 0, 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(header + rows)


def png(path, w, h, colour, alpha=None):
    """RGB or RGBA PNG; alpha(x, y) -> 0 (transparent) .. 255."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw += bytes(colour(x, y))
            if alpha:
                raw.append(alpha(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def sky(w, h):
    def colour(x, y):
        t = y / h
        return (int(40 + 120 * t), int(60 + 100 * t), int(160 + 60 * (1 - t)))
    return colour


def hills(w, h):
    base = sky(w, h)

    def colour(x, y):
        ground = h * 0.7 + math.sin(x / w * 6.28) * h * 0.06
        return (50, 130 + int(40 * math.sin(x / 17)), 60) if y > ground else base(x, y)
    return colour


def figure(w, h):
    """A simple character: head and body, transparent around them."""
    def inside(x, y):
        head = (x - w / 2) ** 2 + (y - h * 0.18) ** 2 < (w * 0.22) ** 2
        body = abs(x - w / 2) < w * (0.15 + 0.3 * max(0, (y - h * 0.3)) / h) and y > h * 0.3
        return head or body

    def colour(x, y):
        return (250, 200, 170) if y < h * 0.3 else (200, 60, 90)

    def alpha(x, y):
        return 255 if inside(x, y) else 0
    return colour, alpha


def star_cells(size, cells):
    """cells side by side, each a star turned a little further; magenta is the colour key."""
    def colour(x, y):
        c = x // size
        cx, cy = x % size - size / 2 + 0.5, y - size / 2 + 0.5
        a = math.atan2(cy, cx) + c * math.pi / 5 / cells
        r = math.hypot(cx, cy)
        edge = size * (0.3 + 0.15 * math.cos(5 * a))
        return (255, 220, 40) if r < edge else (255, 0, 255)
    return colour


def button_cells(w, h, icon):
    """Two cells side by side (normal, lit): a rounded plate with an icon; magenta is the colour key."""
    def colour(x, y):
        lit = x >= w
        x %= w
        r = h / 2
        cx = min(max(x, r), w - r)
        if math.hypot(x - cx, y - r) > r - 0.5:
            return (255, 0, 255)
        if icon(x - w / 2, y - h / 2, h):
            return (255, 255, 255) if lit else (230, 230, 240)
        return (240, 140, 60) if lit else (60, 90, 170)
    return colour


def play_icon(x, y, h):
    return -h / 4 < x < h / 4 and abs(y) < (h / 4 - x) / 2 + 0.1


def cross_icon(x, y, h):
    return max(abs(x), abs(y)) < h / 4 and (abs(x - y) < h / 14 or abs(x + y) < h / 14)


def mask(w, h):
    def colour(x, y):
        v = int(255 * ((x + y) % 32) / 31)
        return (v, v, v)
    return colour


def main():
    demo = "games/demo/"
    png(demo + "sky.png", 640, 480, hills(640, 480))
    png(demo + "dusk.png", 640, 480, lambda x, y: (120 + y // 6, 60 + y // 8, 90))
    c, a = figure(160, 320)
    png(demo + "girl.png", 160, 320, c, a)
    bmp(demo + "star.bmp", 32 * 4, 32, star_cells(32, 4))
    bmp(demo + "wipe.bmp", 32, 32, mask(32, 32))
    bmp(demo + "start.bmp", 160 * 2, 40, button_cells(160, 40, play_icon))
    bmp(demo + "quit.bmp", 160 * 2, 40, button_cells(160, 40, cross_icon))

    scene = "tests/games/picture_scene/game/"
    png(scene + "bg.png", 320, 240, hills(320, 240))
    c, a = figure(60, 120)
    png(scene + "person.png", 60, 120, c, a)
    bmp(scene + "star.bmp", 16 * 3, 16, star_cells(16, 3))
    bmp(scene + "box.bmp", 24, 16, lambda x, y: (30, 120, 220) if x < 12 else (230, 230, 230))
    bmp(scene + "mask.bmp", 16, 16, mask(16, 16))


if __name__ == "__main__":
    main()
