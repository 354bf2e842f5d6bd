#!/usr/bin/env python3
"""Draws the tool's pictures and icons and writes them next to this script.

    python3 assets/make_assets.py [output-dir]

Everything is computed here from fixed seeds, so a rerun gives the same pixels. Only the
standard library is used; the JPEG is encoded by ImageMagick's `convert` (Debian package
imagemagick), which receives the raw pixels as a PPM on its standard input.

Outputs:
  background.jpg  1920x1080 JFIF 1.02 baseline JPEG, the animation box's background
  tile.bmp        389x399 24-bit uncompressed BMP, the tile behind a package's icon
  docicon.ico     64x64 32-bit icon for the .apk file type (16,958 bytes)
  program.ico     64x64 32-bit icon of the program file and its window
"""

import math
import os
import random
import struct
import subprocess
import sys


# ---------------------------------------------------------------------------------------------
# Small helpers


def clamp8(v):
    v = int(v + 0.5)
    return 0 if v < 0 else 255 if v > 255 else v


def lerp(a, b, t):
    return a + (b - a) * t


def smoothstep(e0, e1, x):
    t = (x - e0) / (e1 - e0)
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return t * t * (3 - 2 * t)


def mix_rgb(c0, c1, t):
    return (lerp(c0[0], c1[0], t), lerp(c0[1], c1[1], t), lerp(c0[2], c1[2], t))


# ---------------------------------------------------------------------------------------------
# Background picture


BG_W, BG_H = 1920, 1080


def ribbon_lines(rng):
    """The parameters of the fine lines that make up the arching ribbon."""
    lines = []
    count = 90
    for i in range(count):
        t = i / (count - 1)
        lines.append({
            "t": t - 0.5,
            "phase": rng.uniform(-0.08, 0.08),
            "wobble": rng.uniform(2.0, 7.0),
            "wobble_freq": rng.uniform(1.5, 3.5),
            "wobble_phase": rng.uniform(0, 2 * math.pi),
            "bright": rng.uniform(0.35, 0.9),
            "width": rng.uniform(0.55, 1.0),
        })
    return lines


def ribbon_centre(x):
    """Height of the ribbon's centre line: an arch peaking over the upper middle."""
    u = (x - BG_W * 0.5) / (BG_W * 0.5)
    return BG_H * (0.20 + 0.34 * u * u + 0.03 * math.sin(u * 2.2))


def ribbon_spread(x):
    """Half width and twist of the ribbon at column x; the twist makes the lines converge."""
    u = x / BG_W
    half = 70 + 45 * math.sin(u * math.pi)
    twist = math.cos(u * math.pi * 2.6 + 0.7)
    return half, twist


def draw_background():
    rng = random.Random(1102)
    w, h = BG_W, BG_H
    light = [0.0] * (w * h)  # added light of the ribbon lines, 0..~2

    # Fine lines, drawn column by column with a perpendicular-distance falloff for smoothness.
    for ln in ribbon_lines(rng):
        prev_y = None
        ys = []
        for x in range(w):
            half, twist = ribbon_spread(x)
            u = x / w
            off = ln["t"] * 2 * half * (twist * (1 - 0.15 * abs(ln["t"])) + ln["phase"])
            off += ln["wobble"] * math.sin(u * 2 * math.pi * ln["wobble_freq"] + ln["wobble_phase"])
            ys.append(ribbon_centre(x) + off)
        for x in range(w):
            yc = ys[x]
            slope = (ys[min(x + 1, w - 1)] - ys[max(x - 1, 0)]) / 2.0
            norm = math.sqrt(1 + slope * slope)
            # Fade towards the picture's sides so the ribbon dissolves rather than being cut.
            u = x / (w - 1)
            fade = smoothstep(0.0, 0.18, u) * smoothstep(1.0, 0.82, u)
            amp = ln["bright"] * (0.35 + 0.65 * fade)
            reach = int(2 + 1.5 * norm)
            y0 = int(yc)
            for y in range(y0 - reach, y0 + reach + 1):
                if 0 <= y < h:
                    d = abs(y + 0.5 - yc) / norm
                    v = 1.0 - d / (ln["width"] + 0.5)
                    if v > 0:
                        light[y * w + x] += amp * v

    # A soft glow along the ribbon, strongest over the middle.
    glow = [0.0] * (w * h)
    for x in range(w):
        yc = ribbon_centre(x)
        half, _ = ribbon_spread(x)
        u = x / (w - 1)
        strength = 0.55 * math.exp(-((u - 0.5) / 0.32) ** 2)
        sigma = half * 1.4
        for y in range(max(0, int(yc - 3 * sigma)), min(h, int(yc + 3 * sigma) + 1)):
            d = (y - yc) / sigma
            glow[y * w + x] = strength * math.exp(-d * d)

    sky_top = (3, 9, 30)
    sky_low = (14, 40, 92)
    band = (2, 6, 20)
    sea_top = (38, 92, 160)
    sea_bottom = (74, 136, 204)
    line_col = (150, 205, 255)
    glow_col = (30, 75, 150)
    horizon = 0.6 * h

    out = bytearray(w * h * 3)
    noise = random.Random(2012)
    # Horizontal vignette, shared by all rows.
    vign = [1.0 - 0.22 * ((x - w / 2) / (w / 2)) ** 2 for x in range(w)]
    for y in range(h):
        if y < horizon:
            base = mix_rgb(sky_top, sky_low, (y / horizon) ** 1.6)
        else:
            base = mix_rgb(sea_top, sea_bottom, (y - horizon) / (h - horizon))
        # The dark band at the horizon, a little wider below than above.
        dy = y - horizon
        band_t = math.exp(-(dy / (22.0 if dy < 0 else 30.0)) ** 2)
        base = mix_rgb(base, band, 0.92 * band_t)
        br, bg, bb = base
        row = y * w
        o = row * 3
        for x in range(w):
            v = vign[x]
            l = light[row + x]
            g = glow[row + x]
            n = noise.random() - 0.5  # a little dither against banding
            out[o] = clamp8(br * v + l * line_col[0] + g * glow_col[0] + n)
            out[o + 1] = clamp8(bg * v + l * line_col[1] + g * glow_col[1] + n)
            out[o + 2] = clamp8(bb * v + l * line_col[2] + g * glow_col[2] + n)
            o += 3
    return out


def encode_jpeg(rgb, w, h):
    ppm = b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb)
    cmd = ["convert", "ppm:-", "-strip", "-interlace", "none", "-sampling-factor", "2x2,1x1,1x1",
           "-quality", "85", "jpeg:-"]
    jpg = bytearray(subprocess.run(cmd, input=ppm, stdout=subprocess.PIPE, check=True).stdout)
    # The file must open with SOI and a JFIF APP0 segment; libjpeg writes version 1.01 there.
    if jpg[0:4] != b"\xff\xd8\xff\xe0" or jpg[6:11] != b"JFIF\0":
        raise SystemExit("encoder wrote no JFIF APP0 segment")
    jpg[11], jpg[12] = 1, 2
    check_baseline(jpg, w, h)
    return bytes(jpg)


def check_baseline(jpg, w, h):
    """Walks the markers up to the scan and insists on one baseline frame of w x h, 3 components."""
    pos = 2
    found = False
    while pos + 4 <= len(jpg):
        if jpg[pos] != 0xFF:
            raise SystemExit("JPEG marker expected at %d" % pos)
        marker = jpg[pos + 1]
        length = struct.unpack(">H", jpg[pos + 2:pos + 4])[0]
        if marker in (0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF):
            raise SystemExit("JPEG frame is not baseline (SOF%d)" % (marker - 0xC0))
        if marker == 0xC0:
            p, fh, fw, nc = struct.unpack(">BHHB", jpg[pos + 4:pos + 10])
            if (p, fw, fh, nc) != (8, w, h, 3):
                raise SystemExit("unexpected JPEG frame %r" % ((p, fw, fh, nc),))
            found = True
        if marker == 0xDA:
            break
        pos += 2 + length
    if not found:
        raise SystemExit("no SOF0 frame in JPEG")


# ---------------------------------------------------------------------------------------------
# Tile picture


TILE_W, TILE_H = 389, 399


def make_tile_bmp():
    w, h = TILE_W, TILE_H
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    dark = (70, 70, 74)
    for row in range(h):
        y = h - 1 - row  # BMP rows run bottom to top
        line = bytearray()
        for x in range(w):
            if x == 0 or y == 0 or x == w - 1 or y == h - 1:
                r, g, b = dark
            else:
                # 0 at the bottom left, 1 at the top right.
                t = (x / (w - 1) + (1 - y / (h - 1))) / 2
                v = lerp(188, 238, t)
                r, g, b = v, v, v + 2
            line += bytes((clamp8(b), clamp8(g), clamp8(r)))
        line += bytes(stride - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


# ---------------------------------------------------------------------------------------------
# Icons: shapes are sampled 4x4 per pixel and composited over a transparent canvas.


SS = 4  # samples per pixel along each axis


class Canvas:
    """Straight RGB plus alpha in floats, composited with the usual 'over' operator."""

    def __init__(self, size):
        self.size = size
        self.rgb = [(0.0, 0.0, 0.0)] * (size * size)
        self.a = [0.0] * (size * size)

    def coverage(self, inside, box=None):
        n = self.size
        x0, y0, x1, y1 = box if box else (0, 0, n, n)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(n, int(math.ceil(x1))), min(n, int(math.ceil(y1)))
        cov = {}
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SS):
                    fy = py + (sy + 0.5) / SS
                    for sx in range(SS):
                        if inside(px + (sx + 0.5) / SS, fy):
                            hits += 1
                if hits:
                    cov[(px, py)] = hits / (SS * SS)
        return cov

    def paint(self, cov, colour, alpha=1.0):
        """colour: an (r, g, b) tuple or a function (x, y) -> (r, g, b) of the pixel centre."""
        for (px, py), c in cov.items():
            col = colour(px + 0.5, py + 0.5) if callable(colour) else colour
            self.over(px, py, col, c * alpha)

    def over(self, px, py, col, sa):
        if sa <= 0:
            return
        i = py * self.size + px
        da = self.a[i]
        oa = sa + da * (1 - sa)
        dr, dg, db = self.rgb[i]
        k = da * (1 - sa)
        self.rgb[i] = ((col[0] * sa + dr * k) / oa, (col[1] * sa + dg * k) / oa,
                       (col[2] * sa + db * k) / oa)
        self.a[i] = oa

    def shape(self, inside, colour, box=None, alpha=1.0):
        self.paint(self.coverage(inside, box), colour, alpha)


def blur(cov, size, radius):
    """Box blur applied three times, close to a Gaussian; cov maps pixels to coverage."""
    grid = [[cov.get((x, y), 0.0) for x in range(size)] for y in range(size)]
    for _ in range(3):
        nxt = [[0.0] * size for _ in range(size)]
        for y in range(size):
            for x in range(size):
                s = 0.0
                for k in range(-radius, radius + 1):
                    if 0 <= x + k < size:
                        s += grid[y][x + k]
                nxt[y][x] = s / (2 * radius + 1)
        grid = nxt
        nxt = [[0.0] * size for _ in range(size)]
        for y in range(size):
            for x in range(size):
                s = 0.0
                for k in range(-radius, radius + 1):
                    if 0 <= y + k < size:
                        s += grid[y + k][x]
                nxt[y][x] = s / (2 * radius + 1)
        grid = nxt
    return {(x, y): grid[y][x] for y in range(size) for x in range(size) if grid[y][x] > 0}


# Shape tests, each returning a function (x, y) -> bool.


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def capsule(ax, ay, bx, by, r):
    """All points within r of the segment a-b."""
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy

    def inside(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / ll if ll else 0.0
        t = 0.0 if t < 0 else 1.0 if t > 1 else t
        return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= r * r
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def robot_parts(cx, top, s):
    """The Android robot with its head's top at `top`, centred on cx, s pixels per unit.

    Returns (body, eyes): body is the green silhouette, eyes the two holes in the head. The
    robot is 12 units wide with its arms and 13 units tall with antennae and legs.
    """
    head_r = 4.0 * s
    head_cy = top + 1.2 * s + head_r
    head = lambda x, y: y <= head_cy and (x - cx) ** 2 + (y - head_cy) ** 2 <= head_r ** 2
    ant_l = capsule(cx - 2.2 * s, head_cy - 3.0 * s, cx - 3.2 * s, top + 0.2 * s, 0.28 * s)
    ant_r = capsule(cx + 2.2 * s, head_cy - 3.0 * s, cx + 3.2 * s, top + 0.2 * s, 0.28 * s)
    body_top = head_cy + 0.45 * s
    body_bottom = body_top + 6.0 * s
    body = union(rect(cx - head_r, body_top, cx + head_r, body_bottom - 1.0 * s),
                 rounded_rect(cx - head_r, body_top, cx + head_r, body_bottom, 1.0 * s))
    arm_x = head_r + 0.45 * s + 0.8 * s
    arm_l = capsule(cx - arm_x, body_top + 0.8 * s, cx - arm_x, body_top + 4.2 * s, 0.8 * s)
    arm_r = capsule(cx + arm_x, body_top + 0.8 * s, cx + arm_x, body_top + 4.2 * s, 0.8 * s)
    leg_l = capsule(cx - 1.6 * s, body_bottom - 0.5 * s, cx - 1.6 * s, body_bottom + 1.8 * s,
                    0.8 * s)
    leg_r = capsule(cx + 1.6 * s, body_bottom - 0.5 * s, cx + 1.6 * s, body_bottom + 1.8 * s,
                    0.8 * s)
    eyes = union(disc(cx - 1.7 * s, head_cy - 1.8 * s, 0.45 * s),
                 disc(cx + 1.7 * s, head_cy - 1.8 * s, 0.45 * s))
    silhouette = union(head, ant_l, ant_r, body, arm_l, arm_r, leg_l, leg_r)
    box = (cx - arm_x - 1.0 * s, top - 0.5 * s, cx + arm_x + 1.0 * s, body_bottom + 2.8 * s)
    return silhouette, eyes, box


# A tiny pixel font, 5 rows high, for the word on the document icon.
FONT = {
    "A": [".#.", "#.#", "###", "#.#", "#.#"],
    "n": ["...", "##.", "#.#", "#.#", "#.#"],
    "d": ["..#", ".##", "#.#", "#.#", ".##"],
    "r": ["...", "#.#", "##.", "#..", "#.."],
    "o": ["...", ".#.", "#.#", "#.#", ".#."],
    "i": ["#", ".", "#", "#", "#"],
}


def text_pixels(word, left, top):
    pixels = []
    x = left
    for ch in word:
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, c in enumerate(row):
                if c == "#":
                    pixels.append((x + gx, top + gy))
        x += len(glyph[0]) + 1
    return pixels


def text_width(word):
    return sum(len(FONT[ch][0]) + 1 for ch in word) - 1


def draw_docicon():
    n = 64
    cv = Canvas(n)
    px0, py0, px1, py1 = 11, 3, 51, 59  # the page
    fold = 8  # the dog-ear in the top right corner

    page = minus(rect(px0, py0, px1, py1),
                 lambda x, y: (x - (px1 - fold)) - (y - py0) > 0)
    # Soft shadow down and to the right of the page.
    shadow = cv.coverage(lambda x, y: page(x - 2, y - 2))
    cv.paint(blur(shadow, n, 1), (0, 0, 0), 0.45)

    cv.shape(page, (178, 182, 176))
    inner = minus(rect(px0 + 1, py0 + 1, px1 - 1, py1 - 1),
                  lambda x, y: (x - (px1 - fold)) - (y - py0) > -1.4)
    cv.shape(inner, lambda x, y: mix_rgb((252, 252, 248), (236, 238, 232), (y - py0) / (py1 - py0)))
    # The folded-over corner.
    corner = lambda x, y: (px1 - fold <= x < px1 and py0 <= y < py0 + fold
                           and (x - (px1 - fold)) - (y - py0) <= 0)
    cv.shape(corner, (206, 210, 202))

    # Green header strip with the word in white.
    strip_top, strip_bottom = py0 + 5, py0 + 14
    cv.shape(rect(px0 + 1, strip_top, px1 - 1, strip_bottom),
             lambda x, y: mix_rgb((120, 178, 40), (86, 142, 22), (y - strip_top) / 9))
    word = "Android"
    left = (px0 + px1 - text_width(word)) // 2
    for (x, y) in text_pixels(word, left, strip_top + 2):
        cv.over(x, y, (255, 255, 255), 1.0)

    # A few grey lines of 'text' on the page.
    for i, length in enumerate((30, 26, 30, 18)):
        y = strip_bottom + 4 + i * 4
        cv.shape(rect(px0 + 5, y, px0 + 5 + length * 0.55 + (8 if i % 2 == 0 else 4), y + 1.5),
                 (196, 200, 194))

    # The robot in the lower right corner.
    robot, eyes, box = robot_parts(41.0, 36.0, 1.55)
    cv.shape(minus(robot, eyes), (164, 198, 57), box)
    return cv


def value_noise(rng, cells):
    grid = [[rng.random() for _ in range(cells + 1)] for _ in range(cells + 1)]

    def f(u, v):  # u, v in [0, 1)
        x, y = u * cells, v * cells
        ix, iy = int(x), int(y)
        fx, fy = x - ix, y - iy
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a = lerp(grid[iy][ix], grid[iy][ix + 1], fx)
        b = lerp(grid[iy + 1][ix], grid[iy + 1][ix + 1], fx)
        return lerp(a, b, fy)
    return f


def draw_program_icon():
    n = 64
    cv = Canvas(n)
    rng = random.Random(64)

    # The black cloud behind the robot: a flat-bottomed heap of circles.
    puffs = [disc(14, 30, 11), disc(27, 17, 14), disc(43, 19, 13), disc(53, 31, 10),
             rounded_rect(3, 28, 63, 47, 9)]
    cloud = union(*puffs)
    cv.shape(cloud, lambda x, y: mix_rgb((46, 46, 50), (8, 8, 10), min(1.0, max(0.0, (y - 3) / 40))))

    # Camouflage: two noise fields cut into four olive tones.
    n1 = value_noise(rng, 9)
    n2 = value_noise(rng, 12)
    tones = [(112, 118, 56), (78, 84, 38), (134, 112, 70), (160, 160, 102)]

    def camo(x, y):
        a = n1(x / n, y / n)
        b = n2(x / n, y / n)
        if a > 0.62:
            return tones[1]
        if b > 0.66:
            return tones[2]
        if a < 0.30 and b < 0.45:
            return tones[3]
        return tones[0]

    robot, eyes, box = robot_parts(32.0, 18.0, 3.0)
    # A thin dark rim keeps the olive robot apart from the black cloud and from light desktops.
    rim = lambda x, y: any(robot(x + dx, y + dy) for dx, dy in
                           ((-1, 0), (1, 0), (0, -1), (0, 1), (-0.7, -0.7), (0.7, 0.7),
                            (-0.7, 0.7), (0.7, -0.7)))
    rbox = (box[0] - 1.5, box[1] - 1.5, box[2] + 1.5, box[3] + 1.5)
    cv.shape(rim, (28, 30, 14), rbox)
    cv.shape(robot, camo, box)
    cv.shape(eyes, (236, 232, 200), box)
    return cv


def encode_ico(cv):
    """One 64x64 image, 32 bits per pixel, stored as a bitmap with its AND mask."""
    n = cv.size
    xor = bytearray()
    mask = bytearray()
    for y in range(n - 1, -1, -1):  # bottom row first
        bits = 0
        row_mask = bytearray()
        for x in range(n):
            i = y * n + x
            a = clamp8(cv.a[i] * 255)
            if a == 0:
                xor += b"\0\0\0\0"
                bits |= 0x80 >> (x % 8)
            else:
                r, g, b = cv.rgb[i]
                xor += bytes((clamp8(b), clamp8(g), clamp8(r), a))
            if x % 8 == 7:
                row_mask.append(bits)
                bits = 0
        mask += row_mask  # 8 bytes a row, already a multiple of four
    image = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0,
                        0) + bytes(xor) + bytes(mask)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


# ---------------------------------------------------------------------------------------------


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    outputs = {
        "tile.bmp": make_tile_bmp(),
        "docicon.ico": encode_ico(draw_docicon()),
        "program.ico": encode_ico(draw_program_icon()),
        "background.jpg": encode_jpeg(draw_background(), BG_W, BG_H),
    }
    if len(outputs["docicon.ico"]) != 16958:
        raise SystemExit("docicon.ico has %d bytes" % len(outputs["docicon.ico"]))
    for name, data in outputs.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print("%-15s %7d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
