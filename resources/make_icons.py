#!/usr/bin/env python3
"""Draws the program icon, a 4 x 4 grid of palette cells, as PNG files and one SVG file.

Every size is drawn on its own pixel grid, so that the small icons stay sharp. Run it from
the repository's top folder after changing the picture: python3 resources/make_icons.py
"""
import colorsys
import os
import struct
import zlib

SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
HERE = os.path.dirname(os.path.abspath(__file__))
FRAME = (0, 0, 0, 255)
FIRST = (255, 255, 255, 255)  # the white frame of the most recently chosen cell
SECOND = (0, 192, 0, 255)     # the green frame of the one chosen before


def cell_colour(index):
    # A hue sweep from red to violet, cell by cell in reading order like the palette grid.
    r, g, b = colorsys.hsv_to_rgb(index / 15 * 0.78, 0.85, 1.0)
    return (round(r * 255), round(g * 255), round(b * 255), 255)


def geometry(size):
    line = max(1, round(size / 32))
    cell = (size - 5 * line) // 4
    offset = (size - (4 * cell + 5 * line)) // 2
    return line, cell, offset


def pixels(size):
    line, cell, offset = geometry(size)
    image = [[(0, 0, 0, 0)] * size for _ in range(size)]
    span = 4 * cell + 5 * line

    def fill(x0, y0, w, h, colour):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                image[y][x] = colour

    fill(offset, offset, span, span, FRAME)
    for index in range(16):
        row, col = divmod(index, 4)
        x = offset + line + col * (cell + line)
        y = offset + line + row * (cell + line)
        fill(x, y, cell, cell, cell_colour(index))
    if size >= 48:
        # The two selection frames, drawn inside the cells at the ends of the range.
        for index, colour in ((0, FIRST), (15, SECOND)):
            row, col = divmod(index, 4)
            x = offset + line + col * (cell + line)
            y = offset + line + row * (cell + line)
            fill(x, y, cell, line, colour)
            fill(x, y + cell - line, cell, line, colour)
            fill(x, y, line, cell, colour)
            fill(x + cell - line, y, line, cell, colour)
    return image


def write_png(path, image):
    size = len(image)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in image)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def write_svg(path):
    size = 128
    line, cell, offset = geometry(size)
    span = 4 * cell + 5 * line
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
             f'viewBox="0 0 {size} {size}">',
             f'<rect x="{offset}" y="{offset}" width="{span}" height="{span}" fill="#000000"/>']
    for index in range(16):
        row, col = divmod(index, 4)
        x = offset + line + col * (cell + line)
        y = offset + line + row * (cell + line)
        r, g, b, _ = cell_colour(index)
        parts.append(f'<rect x="{x}" y="{y}" width="{cell}" height="{cell}" '
                     f'fill="#{r:02x}{g:02x}{b:02x}"/>')
    for index, (r, g, b, _) in ((0, FIRST), (15, SECOND)):
        row, col = divmod(index, 4)
        x = offset + line + col * (cell + line) + line / 2
        y = offset + line + row * (cell + line) + line / 2
        parts.append(f'<rect x="{x}" y="{y}" width="{cell - line}" height="{cell - line}" '
                     f'fill="none" stroke="#{r:02x}{g:02x}{b:02x}" stroke-width="{line}"/>')
    parts.append("</svg>")
    with open(path, "w") as out:
        out.write("\n".join(parts) + "\n")


def main():
    for size in SIZES:
        folder = os.path.join(HERE, "icons", str(size))
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "mirvo.png"), pixels(size))
    write_svg(os.path.join(HERE, "mirvo.svg"))


if __name__ == "__main__":
    main()
