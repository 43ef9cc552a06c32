#!/usr/bin/python3
"""Decodes a picture with Pillow and writes it to standard output as a binary
PPM (P6, RGB), or as a PGM (P5) of palette indices with --indices, or of the
alpha channel with --alpha (255 throughout for a picture without one). With
--svg-image the file is an SVG whose first embedded PNG is decoded."""
import base64
import re
import sys

from PIL import Image
import io


def main():
    args = sys.argv[1:]
    indices = "--indices" in args
    alpha = "--alpha" in args
    svg = "--svg-image" in args
    path = [a for a in args if not a.startswith("--")][0]
    if svg:
        text = open(path, encoding="utf-8").read()
        match = re.search(r'data:image/png;base64,([A-Za-z0-9+/=]+)', text)
        if not match:
            sys.exit("no embedded PNG image")
        image = Image.open(io.BytesIO(base64.b64decode(match.group(1))))
    else:
        image = Image.open(path)
    image.load()
    out = sys.stdout.buffer
    if alpha:
        out.write(b"P5\n%d %d\n255\n" % image.size + image.convert("RGBA").getchannel("A").tobytes())
    elif indices:
        if image.mode != "P":
            sys.exit("not a palette image: " + image.mode)
        out.write(b"P5\n%d %d\n255\n" % image.size + image.tobytes())
    else:
        out.write(b"P6\n%d %d\n255\n" % image.size + image.convert("RGB").tobytes())


main()
