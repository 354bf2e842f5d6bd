#!/usr/bin/env python3
"""Checks a screenshot of the tool's window against what the box must show: the tile mixed 20
(tile) to 80 (background) with its top-left corner at (50,50), the package icon unscaled at
(90,90) above it, and the label drawn at (94,170).

usage: check_shot.py SHOT.png ORIGIN_FILE BACKGROUND.jpg TILE.bmp ICON_FILE|- NAME
ORIGIN_FILE holds "x y", the box's top-left corner on the screen. ICON_FILE is the icon as the
package holds it ("-" when the package has no PNG icon). Prints one "ok"/"FAIL" line per check.
Pixels are read with ImageMagick's convert.
"""
import subprocess
import sys

TOL = 6          # JPEG decoders differ by a level or two; blending rounds
TEXT_DIFF = 10   # a label pixel differs at least this much from the bare tile


def rgba(path, crop=None):
    """(width, height, bytes RGBA) of a picture, or of a part of it."""
    args = ['convert', path]
    if crop:
        w, h, x, y = crop
        args += ['-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage']
    size = subprocess.run(args + ['-format', '%w %h', 'info:'], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(args + ['-depth', '8', 'rgba:-'], check=True,
                          capture_output=True).stdout
    return int(size[0]), int(size[1]), data


class Box:
    """The box area of the screenshot and the pictures it is made of, in box coordinates."""

    def __init__(self, shot, origin, background, tile):
        ox, oy = (int(v) for v in open(origin).read().split())
        self.w, self.h = 460, 460
        _, _, self.shot = rgba(shot, (self.w, self.h, ox, oy))
        _, _, self.bg = rgba(background, (self.w, self.h, 0, 0))
        self.tw, self.th, self.tile = rgba(tile)

    def at(self, data, width, x, y):
        i = (y * width + x) * 4
        return data[i:i + 3]

    def screen(self, x, y):
        return self.at(self.shot, self.w, x, y)

    def bare(self, x, y):
        """The background with the tile mixed in where the tile lies."""
        b = self.at(self.bg, self.w, x, y)
        tx, ty = x - 50, y - 50
        if 0 <= tx < self.tw and 0 <= ty < self.th:
            t = self.at(self.tile, self.tw, tx, ty)
            return bytes(round(0.2 * t[i] + 0.8 * b[i]) for i in range(3))
        return b


def off(a, b):
    return max(abs(a[i] - b[i]) for i in range(3))


def main():
    shot, origin, background, tile, icon, name = sys.argv[1:7]
    box = Box(shot, origin, background, tile)
    results = []

    def check(what, bad, detail=''):
        results.append(bad == 0)
        print(('ok   ' if bad == 0 else 'FAIL ') + '%s: %s' % (name, what) +
              ('' if bad == 0 else ' (%s)' % detail))

    def mismatches(points, expected):
        bad = [(x, y) for x, y in points if off(box.screen(x, y), expected(x, y)) > TOL]
        first = ''
        if bad:
            x, y = bad[0]
            first = '%d of %d pixels differ, first at (%d,%d): %s, expected %s' % (
                len(bad), len(points), x, y, tuple(box.screen(x, y)), tuple(expected(x, y)))
        return len(bad), first

    # The tile: its edges at x 50 and y 50, mixed 20/80, in the band above the icon; the
    # background right outside it.
    band = [(x, y) for y in range(50, 90) for x in range(50, 50 + box.tw)]
    check('tile mixed 20/80 from (50,50)', *mismatches(band, box.bare))
    outside = [(49, y) for y in range(40, 300)] + [(x, 49) for x in range(40, 440)]
    check('background outside the tile', *mismatches(outside, box.bare))

    if icon != '-':
        iw, ih, pixels = rgba(icon)

        def over_tile(x, y):
            i = ((y - 90) * iw + (x - 90)) * 4
            a = pixels[i + 3] / 255
            b = box.bare(x, y)
            return bytes(round(a * pixels[i + k] + (1 - a) * b[k]) for k in range(3))

        inside = [(x, y) for y in range(90, 90 + ih) for x in range(90, 90 + iw)]
        check('icon %dx%d unscaled at (90,90)' % (iw, ih), *mismatches(inside, over_tile))
        rim = [(89, y) for y in range(90, 90 + ih)] + [(90 + iw, y) for y in range(90, 90 + ih)]
        rim += [(x, 89) for x in range(90, 90 + iw)]
        check('tile right around the icon', *mismatches(rim, box.bare))

    # The label: its first character starts right at (94,170) (a glyph's ink begins a pixel or
    # a few inside its cell), and nothing is drawn further right on the tile.
    def drawn(x0, x1, y0, y1):
        return [(x, y) for y in range(y0, y1) for x in range(x0, x1)
                if off(box.screen(x, y), box.bare(x, y)) > TEXT_DIFF]
    text = drawn(60, 300, 163, 215)
    if len(text) < 15:
        check('label drawn at (94,170)', 1, 'only %d pixels differ from the tile' % len(text))
    else:
        left = min(x for x, _ in text)
        top = min(y for _, y in text)
        check('label drawn at (94,170)', 0 if 94 <= left <= 98 and 170 <= top <= 178 else 1,
              'its ink begins at (%d,%d)' % (left, top))
    stray = drawn(300, 430, 163, 215)
    check('nothing else drawn beside the label', len(stray),
          '%d pixels differ, first at %s' % (len(stray), stray[:1]))
    sys.exit(0 if all(results) else 1)


if __name__ == '__main__':
    main()
