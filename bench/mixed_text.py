#!/usr/bin/env python3
# Writes SIZE bytes of mixed text to standard output: prose with tags, entities, accented
# Latin, Greek, CJK and emoji, the same bytes for the same size and seed.
import random
import sys

WORDS = ["gradient", "colour", "palette", "the", "of", "and", "a", "text", "line",
         "caf\u00e9", "na\u00efve", "\u00fcber", "\u03b1\u03b2\u03b3", "\u65e5\u672c\u8a9e",
         "\U0001F600", "\u00e9t\u00e9", "stra\u00dfe", "<b>bold</b>", "<i>it</i>",
         "&amp;", "&lt;", "&#169;", '<a href="x">link</a>', "x", "mirvo", "42"]


def main():
    size = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    out = bytearray()
    line = []
    while len(out) < size:
        line.append(rng.choice(WORDS))
        if len(line) > rng.randint(6, 14):
            out += (" ".join(line) + "\n").encode()
            line = []
    sys.stdout.buffer.write(bytes(out[:size]).decode("utf-8", "ignore").encode())


main()
