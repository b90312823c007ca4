#!/usr/bin/env python3
"""Writes mirvo.ico, the Windows program's icon: one 32 x 32 image in 16 colours.

The picture is the 4 x 4 grid of palette cells of the desktop icons, one hue per cell from
red to violet, with transparent gaps between the cells so that the 16 palette entries all go
to the cells. Run it from the repository's top folder: python3 resources/make_ico.py
"""
import colorsys
import os
import struct

SIZE = 32
HERE = os.path.dirname(os.path.abspath(__file__))


def cell_colour(index):
    # The same sweep as the desktop icons, so that both programs show the same picture.
    r, g, b = colorsys.hsv_to_rgb(index / 15 * 0.78, 0.85, 1.0)
    return (round(r * 255), round(g * 255), round(b * 255))


def picture():
    """Palette index per pixel, top row first; None where the icon is transparent."""
    line, cell = 1, 6
    offset = (SIZE - (4 * cell + 5 * line)) // 2
    image = [[None] * SIZE for _ in range(SIZE)]
    for index in range(16):
        row, col = divmod(index, 4)
        x0 = offset + line + col * (cell + line)
        y0 = offset + line + row * (cell + line)
        for y in range(y0, y0 + cell):
            for x in range(x0, x0 + cell):
                image[y][x] = index
    return image


def ico_bytes():
    image = picture()
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0)
                       for r, g, b in (cell_colour(i) for i in range(16)))
    # Both bitmaps run from the bottom row up. Transparent pixels are 0 in the colour bitmap
    # and 1 in the mask.
    colour_rows = []
    mask_rows = []
    for row in reversed(image):
        nibbles = [0 if p is None else p for p in row]
        colour_rows.append(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2)))
        bits = 0
        for p in row:
            bits = (bits << 1) | (1 if p is None else 0)
        mask_rows.append(struct.pack(">I", bits))
    colour = b"".join(colour_rows)
    mask = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(colour) + len(mask),
                         0, 0, 16, 0)
    body = header + palette + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(body), 6 + 16)
    return directory + entry + body


def main():
    with open(os.path.join(HERE, "mirvo.ico"), "wb") as out:
        out.write(ico_bytes())


if __name__ == "__main__":
    main()
