#!/usr/bin/env python3
"""Draws the program's icon, two lamps side by side, as a 32 x 32, 16-colour
picture, and writes it as app/icons/MAINICON.ico (4 bits per pixel, for the
Windows build) and app/icons/MAINICON.png (for the Linux desktop), and the
same drawing at any size as app/icons/MAINICON.svg."""

import struct
import zlib
from pathlib import Path

SIZE = 32
# The standard 16-colour palette.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, RED = 0, 2, 9
TRANSPARENT = None


LAMPS = [(8.0, 16.0, RED), (24.0, 16.0, GREEN)]  # centre x, centre y, fill
RADIUS = 7.5
OUTLINE = 1.2


def draw():
    """Rows top to bottom of palette indexes, None where transparent."""
    lamps = LAMPS
    radius = RADIUS
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            colour = TRANSPARENT
            for cx, cy, fill in lamps:
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if d <= radius - OUTLINE:
                    colour = fill
                elif d <= radius:
                    colour = BLACK
            row.append(colour)
        pixels.append(row)
    return pixels


def ico(pixels):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bitmaps are stored bottom-up
        for x in range(0, SIZE, 2):
            hi, lo = (row[x] or 0), (row[x + 1] or 0)
            xor.append((hi << 4) | lo)
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += bits.to_bytes(4, "big")
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png(pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for index in row:
            raw += bytes((0, 0, 0, 0)) if index is None else bytes((*PALETTE[index], 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def svg():
    def hex_colour(index):
        return "#%02x%02x%02x" % PALETTE[index]
    circles = "".join(
        f'  <circle cx="{cx}" cy="{cy}" r="{RADIUS - OUTLINE / 2}" fill="{hex_colour(fill)}" '
        f'stroke="{hex_colour(BLACK)}" stroke-width="{OUTLINE}"/>\n'
        for cx, cy, fill in LAMPS)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}">\n{circles}</svg>\n')


def main():
    out = Path(__file__).resolve().parent.parent / "app" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    pixels = draw()
    (out / "MAINICON.ico").write_bytes(ico(pixels))
    (out / "MAINICON.png").write_bytes(png(pixels))
    (out / "MAINICON.svg").write_text(svg())


if __name__ == "__main__":
    main()
