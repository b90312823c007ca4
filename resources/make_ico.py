#!/usr/bin/env python3
"""Writes mirvo.ico, the Windows program's icon, from the desktop icons' pictures.

One image at each of 16, 24, 32, 48 and 256 pixels, in 32-bit colour with an alpha channel,
each kept as the PNG that resources/make_icons.py draws (an icon may hold its images as PNG),
so that both programs show the same picture at every size. Run it from the repository's top
folder after the pictures change: python3 resources/make_ico.py
"""
import os
import struct

SIZES = (16, 24, 32, 48, 256)
HERE = os.path.dirname(os.path.abspath(__file__))


def png(size):
    with open(os.path.join(HERE, "icons", str(size), "mirvo.png"), "rb") as f:
        data = f.read()
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    # 8 bits a channel with alpha: the 32-bit colour the icon is to have.
    if (width, height, depth, colour_type) != (size, size, 8, 6):
        raise SystemExit("icons/%d/mirvo.png is not a %d-pixel RGBA picture" % (size, size))
    return data


def ico_bytes():
    images = [png(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in zip(SIZES, images):
        # A side of 256 is written as 0.
        side = size % 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


def main():
    with open(os.path.join(HERE, "mirvo.ico"), "wb") as out:
        out.write(ico_bytes())


if __name__ == "__main__":
    main()
