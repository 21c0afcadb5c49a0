#!/usr/bin/env python3
"""Draws every picture of motos as small SVG files under data/art/.

The renderer is nanosvg (through SDL2_image), so the files use only shapes,
paths, solid fills, strokes, linear/radial gradients, opacity and transforms.
Numbers and letters are stroked paths from a tiny built-in stroke font.
Output is deterministic: run it again and the files come out byte-identical.

    python3 tools/gen_art.py [--out DIR]
"""

import argparse
import colorsys
import math
import os
import sys

# ---------------------------------------------------------------- basics

OUTLINE = "#1d1d2b"


def n(v):
    """Short number text: one decimal at most, no trailing zeros."""
    s = "%.1f" % v
    if s.endswith(".0"):
        s = s[:-2]
    if s == "-0":
        s = "0"
    return s


def attrs(kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        if isinstance(v, float):
            v = n(v)
        out.append(' %s="%s"' % (k, v))
    return "".join(out)


def path(d, **kw):
    return "<path d=\"%s\"%s/>" % (d, attrs(kw))


def circle(cx, cy, r, **kw):
    return "<circle cx=\"%s\" cy=\"%s\" r=\"%s\"%s/>" % (n(cx), n(cy), n(r), attrs(kw))


def ellipse(cx, cy, rx, ry, **kw):
    return "<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\"%s/>" % (
        n(cx), n(cy), n(rx), n(ry), attrs(kw))


def rect(x, y, w, h, rx=0, **kw):
    r = ' rx="%s"' % n(rx) if rx else ""
    return "<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\"%s%s/>" % (
        n(x), n(y), n(w), n(h), r, attrs(kw))


def line(x1, y1, x2, y2, **kw):
    return "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\"%s/>" % (
        n(x1), n(y1), n(x2), n(y2), attrs(kw))


def poly(pts, closed=True):
    d = "M" + " L".join("%s,%s" % (n(x), n(y)) for x, y in pts)
    return d + ("Z" if closed else "")


def group(children, **kw):
    return "<g%s>%s</g>" % (attrs(kw), "".join(children))


def stroke_kw(color, width, cap="round"):
    return dict(fill="none", stroke=color, stroke_width=float(width),
                stroke_linecap=cap, stroke_linejoin="round")


def pct(v):
    # nanosvg reads unitless gradient coordinates as pixels even in bounding
    # box units, so fractions are written as percentages.
    return n(v * 100) + "%"


def lin_grad(gid, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        n(o), c, (' stop-opacity="%s"' % n(a)) if a != 1 else "")
        for o, c, a in [(t + (1,))[:3] for t in stops])
    return ('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>'
            % (gid, pct(x1), pct(y1), pct(x2), pct(y2), s))


def rad_grad(gid, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    s = "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        n(o), c, (' stop-opacity="%s"' % n(a)) if a != 1 else "")
        for o, c, a in [(t + (1,))[:3] for t in stops])
    f = ""
    if fx is not None:
        f = ' fx="%s" fy="%s"' % (pct(fx), pct(fy))
    return ('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>'
            % (gid, pct(cx), pct(cy), pct(r), f, s))


def svg(w, h, body, defs=(), slice_px=0):
    d = "<defs>%s</defs>" % "".join(defs) if defs else ""
    # data-slice: the renderer keeps this many pixels of border unstretched.
    sl = ' data-slice="%d"' % slice_px if slice_px else ""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
            'viewBox="0 0 %d %d"%s>%s%s</svg>\n' % (w, h, w, h, sl, d, "".join(body)))


def hsl(h, s, l):
    r, g, b = colorsys.hls_to_rgb((h % 360) / 360.0, max(0, min(1, l)), max(0, min(1, s)))
    return "#%02x%02x%02x" % (round(r * 255), round(g * 255), round(b * 255))


def star_pts(cx, cy, r1, r2, k=5, rot=-90):
    pts = []
    for i in range(2 * k):
        a = math.radians(rot + i * 180.0 / k)
        r = r1 if i % 2 == 0 else r2
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# ---------------------------------------------------------- stroke font
# Glyphs on a 1 x 2 grid (x to the right, y down), drawn as round-capped
# polylines; a rounded seven-segment look that stays legible when small.

GLYPHS = {
    "0": [[(0, 0), (1, 0), (1, 2), (0, 2), (0, 0)]],
    "1": [[(0.2, 0.35), (0.6, 0), (0.6, 2)]],
    "2": [[(0, 0), (1, 0), (1, 1), (0, 1), (0, 2), (1, 2)]],
    "3": [[(0, 0), (1, 0), (1, 2), (0, 2)], [(0.2, 1), (1, 1)]],
    "4": [[(0, 0), (0, 1), (1, 1)], [(1, 0), (1, 2)]],
    "5": [[(1, 0), (0, 0), (0, 1), (1, 1), (1, 2), (0, 2)]],
    "6": [[(1, 0), (0, 0), (0, 2), (1, 2), (1, 1), (0, 1)]],
    "7": [[(0, 0), (1, 0), (0.45, 2)]],
    "8": [[(0, 0), (1, 0), (1, 2), (0, 2), (0, 0)], [(0, 1), (1, 1)]],
    "9": [[(0, 2), (1, 2), (1, 0), (0, 0), (0, 1), (1, 1)]],
    "A": [[(0, 2), (0, 0.5), (0.5, 0), (1, 0.5), (1, 2)], [(0, 1.1), (1, 1.1)]],
    "D": [[(0, 0), (0.6, 0), (1, 0.4), (1, 1.6), (0.6, 2), (0, 2), (0, 0)]],
    "S": [[(1, 0), (0, 0), (0, 1), (1, 1), (1, 2), (0, 2)]],
    "M": [[(0, 2), (0, 0), (0.5, 0.9), (1, 0), (1, 2)]],
    "O": [[(0.3, 0), (0.7, 0), (1, 0.3), (1, 1.7), (0.7, 2), (0.3, 2), (0, 1.7), (0, 0.3), (0.3, 0)]],
    "T": [[(0, 0), (1, 0)], [(0.5, 0), (0.5, 2)]],
    "X": [[(0, 0), (1, 2)], [(1, 0), (0, 2)]],
    "!": [[(0.5, 0), (0.5, 1.3)], [(0.5, 1.95), (0.5, 2)]],
    "%": [[(1, 0), (0, 2)], [(0.1, 0.1), (0.35, 0.1), (0.35, 0.5), (0.1, 0.5), (0.1, 0.1)],
          [(0.65, 1.5), (0.9, 1.5), (0.9, 1.9), (0.65, 1.9), (0.65, 1.5)]],
    "+": [[(0, 1), (1, 1)], [(0.5, 0.5), (0.5, 1.5)]],
}


def text_path(txt, cx, cy, h, gap=0.45):
    """Path data for txt centred on (cx, cy) with glyph height h."""
    w = h / 2.0
    adv = w + gap * w
    total = len(txt) * w + (len(txt) - 1) * gap * w
    x0 = cx - total / 2.0
    y0 = cy - h / 2.0
    parts = []
    for i, ch in enumerate(txt):
        gx = x0 + i * adv
        for pl in GLYPHS[ch]:
            parts.append("M" + " L".join("%s,%s" % (n(gx + px * w), n(y0 + py * w)) for px, py in pl))
    return "".join(parts)


def text_el(txt, cx, cy, h, color, width, gap=0.45):
    return path(text_path(txt, cx, cy, h, gap), **stroke_kw(color, width))


# ------------------------------------------------------------- motos

# One hue per model inside a tier (h, s, l). Tiers alternate two sets of six
# clear, saturated colours so that neighbours in the merge chain never match;
# the rocket tier has neon colours of its own and the last model is gold.
HUES_A = [(0, 0.80, 0.50), (26, 0.95, 0.52), (50, 0.95, 0.56), (125, 0.65, 0.42), (210, 0.80, 0.48),
          (275, 0.65, 0.50)]
HUES_B = [(340, 0.80, 0.52), (14, 0.85, 0.50), (85, 0.70, 0.43), (172, 0.80, 0.38), (235, 0.70, 0.55),
          (300, 0.65, 0.48)]
HUES_R = [(350, 0.90, 0.50), (188, 0.90, 0.42), (100, 0.80, 0.45), (290, 0.80, 0.55), (222, 0.90, 0.55),
          (45, 1.0, 0.56)]


def moto_palette(idx, sil):
    tier, j = divmod(idx, 6)
    if sil:
        k = "#000000"
        return dict(body=k, light_=k, dark=k, grad=k, acc=k, seat=k, metal=k,
                    chrome=k, tyre=k, hub=k, lamp=k, glass=k, o=k, red=k, white=k,
                    gold=k, decal=k, badge=k, digit=k, sil=True)
    if tier == 6:
        h, s, l = HUES_R[j]
    else:
        h, s, l = (HUES_A if tier % 2 == 0 else HUES_B)[j]
    body = hsl(h, s, l)
    pal = dict(
        body=body,
        light_=hsl(h, s, l + 0.22),
        dark=hsl(h, s, l - 0.11),
        grad="url(#b)",
        acc=hsl(h + 180, 0.85, 0.6) if tier == 6 else "#ffffff",
        seat="#2b2b35",
        metal="#8a8f9c",
        chrome="url(#c)",
        tyre="#25252d",
        hub="#4a4d58",
        lamp="#fff6b0",
        glass="#a8e4ff",
        o=OUTLINE,
        red="#ff3b30",
        white="#ffffff",
        gold="#ffc62b",
        decal="#ffffff" if j not in (3, 4) else "#ffd23a",
        badge="#ffffff",
        digit=OUTLINE,
        sil=False,
    )
    if j == 2:
        pal["decal"] = OUTLINE
    if tier == 6 and j == 5:  # the last model is solid gold
        pal["light_"] = "#fff3a6"
        pal["dark"] = "#d08f00"
    return pal


def moto_defs(pal):
    if pal["sil"]:
        return []
    return [
        lin_grad("b", [(0, pal["light_"]), (0.45, pal["body"]), (1, pal["dark"])]),
        lin_grad("c", [(0, "#ffffff"), (0.45, "#b9c0cc"), (0.6, "#6f7684"), (1, "#d5dae2")]),
    ]


def outlined(d, fill, pal, sw=2.2):
    return path(d, fill=fill, stroke=pal["o"], stroke_width=sw, stroke_linejoin="round")


def tube(d, color, pal, w):
    """A stroked tube with a dark outline around it."""
    return (path(d, **stroke_kw(pal["o"], w + 3)) + path(d, **stroke_kw(color, w)))


def wheel(cx, cy, r, tw, style, pal, knobbly=False, rim=None):
    out = []
    if knobbly:
        out.append(circle(cx, cy, r + 0.8, fill="none", stroke=pal["tyre"], stroke_width=3.2,
                          stroke_dasharray="3.2 2.6"))
    out.append(circle(cx, cy, r, fill=pal["tyre"], stroke=pal["o"], stroke_width=1.5))
    ri = r - tw
    out.append(circle(cx, cy, ri, fill=pal["hub"]))
    rimc = rim or pal["metal"]
    spoke = pal["metal"]
    if style == 0:  # five thick spokes
        for i in range(5):
            a = math.radians(i * 72 - 90)
            out.append(line(cx, cy, cx + ri * math.cos(a), cy + ri * math.sin(a), **stroke_kw(spoke, 2.6)))
    elif style == 1:  # disc with three holes
        out.append(circle(cx, cy, ri - 0.5, fill=spoke))
        for i in range(3):
            a = math.radians(i * 120 - 90)
            out.append(circle(cx + ri * 0.5 * math.cos(a), cy + ri * 0.5 * math.sin(a), ri * 0.22,
                              fill=pal["hub"]))
    elif style == 2:  # wire spokes
        for i in range(8):
            a = math.radians(i * 22.5)
            out.append(line(cx - ri * math.cos(a), cy - ri * math.sin(a),
                            cx + ri * math.cos(a), cy + ri * math.sin(a), **stroke_kw(spoke, 1)))
    elif style == 3:  # three-arm star
        for i in range(3):
            a = math.radians(i * 120 - 90)
            out.append(line(cx, cy, cx + ri * math.cos(a), cy + ri * math.sin(a), **stroke_kw(spoke, 4)))
    elif style == 4:  # coloured rim band, six spokes
        rimc = pal["body"]
        for i in range(6):
            a = math.radians(i * 60)
            out.append(line(cx, cy, cx + ri * math.cos(a), cy + ri * math.sin(a), **stroke_kw(spoke, 2)))
    else:  # golden ten-spoke
        rimc = pal["gold"]
        for i in range(10):
            a = math.radians(i * 36)
            out.append(line(cx, cy, cx + ri * math.cos(a), cy + ri * math.sin(a),
                            **stroke_kw(pal["gold"], 1.4)))
    out.append(circle(cx, cy, ri, fill="none", stroke=rimc, stroke_width=2.2))
    out.append(circle(cx, cy, max(2.5, r * 0.2), fill=pal["metal"], stroke=pal["o"], stroke_width=1))
    return out


def decal(j, x, y, s, pal):
    """The per-model sticker on the tank: none, stripe, twin stripes, flame, bolt, star."""
    c = pal["decal"]
    if j == 0:
        return []
    if j == 1:
        return [path("M%s,%s L%s,%s" % (n(x - 9 * s), n(y + 3 * s), n(x + 9 * s), n(y - 3 * s)),
                     **stroke_kw(c, 3 * s))]
    if j == 2:
        return [path("M%s,%s L%s,%s M%s,%s L%s,%s" % (
            n(x - 9 * s), n(y + 1 * s), n(x + 9 * s), n(y - 4 * s),
            n(x - 9 * s), n(y + 5 * s), n(x + 9 * s), n(y + 0 * s)), **stroke_kw(c, 2.2 * s))]
    if j == 3:
        pts = [(-10, 3), (-2, -1), (-4, -5), (4, -2), (3, -6), (10, 0), (2, 4)]
        return [path(poly([(x + px * s, y + py * s) for px, py in pts]),
                     fill=c, stroke=pal["o"], stroke_width=0.8)]
    if j == 4:
        pts = [(-2, -7), (4, -7), (1, -1), (5, -1), (-4, 8), (-1, 1), (-5, 1)]
        return [path(poly([(x + px * s, y + py * s) for px, py in pts]),
                     fill=c, stroke=pal["o"], stroke_width=0.8)]
    return [path(poly(star_pts(x, y, 6.5 * s, 2.8 * s)), fill=c, stroke=pal["o"], stroke_width=0.8)]


def badge(num, pal):
    cx, cy, r = 20, 20, 17
    out = [circle(cx, cy, r, fill=pal["badge"], stroke=pal["dark"] if not pal["sil"] else "#000000",
                  stroke_width=3.5)]
    if not pal["sil"]:
        out.append(circle(cx, cy, r + 1.9, fill="none", stroke=OUTLINE, stroke_width=1))
        txt = str(num)
        h = 16 if len(txt) == 2 else 18
        out.append(text_el(txt, cx, cy, h, pal["digit"], 3.5, gap=0.5))
    return out


def shadow(cx, w, gy, pal):
    if pal["sil"]:
        return []
    return [ellipse(cx, gy, w, 4.5, fill="#000000", fill_opacity=0.22)]


def scooter(j, p):
    o = []
    o += shadow(66, 50, 113, p)
    o.append(tube("M18,101 L40,101", p["chrome"], p, 4))
    o += wheel(36, 98, 14, 4.5, j, p)
    o += wheel(96, 98, 14, 4.5, j, p)
    o.append(tube("M95,54 L96,98", p["metal"], p, 4))
    o.append(outlined("M46,87 L86,87 L86,95 L52,95 Z", p["dark"], p))
    o.append(outlined("M14,90 C10,74 22,62 42,62 L64,62 C72,62 73,72 66,80 L60,92 "
                      "L54,92 C52,80 20,80 18,90 Z", p["grad"], p))
    o.append(outlined("M28,62 C28,54 34,51 42,51 L62,51 C69,51 69,62 62,62 Z", p["seat"], p))
    o.append(rect(10, 70, 6, 9, 2.5, fill=p["red"], stroke=p["o"], stroke_width=1.2))
    o.append(outlined("M78,94 L87,94 C92,80 98,66 103,52 L91,45 C86,62 80,78 78,94 Z", p["grad"], p))
    o.append(outlined("M83,96 C83,82 108,81 111,94 L105,94 C102,87 90,87 89,96 Z", p["grad"], p))
    o.append(path("M92,41 L89,33", **stroke_kw(p["metal"], 2)))
    o.append(ellipse(89, 32, 3.5, 2.2, fill=p["metal"], stroke=p["o"], stroke_width=1))
    o.append(path("M84,44 L104,42", **stroke_kw(p["o"], 4.5)))
    o.append(outlined("M88,48 C88,42 104,40 106,46 C106,52 90,53 88,48 Z", p["grad"], p))
    o.append(circle(104, 47, 3.6, fill=p["lamp"], stroke=p["o"], stroke_width=1.3))
    o += decal(j, 42, 72, 1.0, p)
    return o


def moped(j, p):
    o = []
    o += shadow(64, 52, 112, p)
    o += wheel(30, 94, 18, 3, j, p)
    o += wheel(98, 94, 18, 3, j, p)
    o.append(path("M12,84 C16,70 44,70 48,84", **stroke_kw(p["body"], 3)))
    o.append(path("M80,84 C84,70 112,70 116,84", **stroke_kw(p["body"], 3)))
    o.append(tube("M16,62 L44,62 M22,62 L30,94", p["metal"], p, 2.5))
    frame = "M30,94 L56,92 L46,58 M56,92 L88,52 M46,63 L86,57"
    o.append(tube(frame, p["body"], p, 5.5))
    o.append(rect(49, 77, 17, 14, 3, fill=p["metal"], stroke=p["o"], stroke_width=1.8))
    o.append(path("M52,81 L63,81 M52,85 L63,85", **stroke_kw(p["o"], 1.2)))
    o.append(circle(56, 92, 4.2, fill=p["seat"], stroke=p["o"], stroke_width=1.2))
    o.append(path("M56,92 L62,101", **stroke_kw(p["seat"], 3)))
    o.append(rect(58, 100, 9, 3, 1.2, fill=p["seat"]))
    o.append(outlined("M60,58 C64,49 82,47 87,54 L84,62 L62,64 Z", p["grad"], p))
    o.append(outlined("M34,56 C38,51 54,51 59,54 L57,60 L38,60 Z", p["seat"], p))
    o.append(tube("M88,50 L98,94", p["metal"], p, 3.5))
    o.append(path("M83,41 L89,45 L96,40", **stroke_kw(p["o"], 3.5)))
    o.append(circle(97, 50, 5.2, fill=p["lamp"], stroke=p["o"], stroke_width=1.8))
    o += decal(j, 73, 56, 0.65, p)
    return o


def street(j, p):
    o = []
    o += shadow(64, 52, 113, p)
    o += wheel(32, 95, 17, 5, j, p)
    o += wheel(96, 95, 17, 5, j, p)
    o.append(tube("M32,95 L58,86", p["metal"], p, 5))
    o.append(outlined("M48,73 L75,71 L79,90 L54,96 Z", p["metal"], p))
    o.append(path("M52,77 L75,76 M53,81 L76,80 M54,85 L77,84", **stroke_kw(p["o"], 1.2)))
    o.append(tube("M58,95 L36,92 L18,85", p["chrome"], p, 4.5))
    o.append(tube("M30,90 L13,84", p["chrome"], p, 7))
    o.append(tube("M50,66 L57,86 M85,55 L75,80", p["dark"], p, 4))
    o.append(outlined("M28,67 L53,67 L50,80 L33,80 Z", p["grad"], p))
    o.append(outlined("M11,60 L27,57 L29,68 L18,70 Z", p["grad"], p))
    o.append(rect(8, 59, 5, 6, 2, fill=p["red"], stroke=p["o"], stroke_width=1))
    o.append(outlined("M22,64 C22,60 26,58 30,58 L52,58 L54,68 L24,68 Z", p["seat"], p))
    o.append(outlined("M47,63 C50,45 82,42 91,56 L86,70 L52,72 Z", p["grad"], p))
    o.append(tube("M86,50 L96,95", p["chrome"], p, 4.5))
    o.append(path("M82,82 C86,74 104,73 111,82", **stroke_kw(p["o"], 7)))
    o.append(path("M82,82 C86,74 104,73 111,82", **stroke_kw(p["body"], 4)))
    o.append(path("M80,46 L93,44", **stroke_kw(p["o"], 4.5)))
    o.append(circle(95, 58, 7.5, fill=p["chrome"], stroke=p["o"], stroke_width=1.8))
    o.append(circle(96, 58, 4.5, fill=p["lamp"]))
    o += decal(j, 69, 58, 0.8, p)
    return o


def sport(j, p):
    o = []
    o += shadow(64, 52, 113, p)
    o += wheel(30, 95, 17, 6, j, p)
    o += wheel(98, 95, 17, 6, j, p)
    o.append(tube("M30,95 L58,86", p["metal"], p, 5))
    o.append(tube("M94,62 L98,95", p["chrome"], p, 5))
    o.append(tube("M56,92 L24,81", p["chrome"], p, 6))
    o.append(outlined("M13,55 C24,55 44,59 55,63 L57,73 L30,73 C22,71 16,64 13,55 Z", p["grad"], p))
    o.append(outlined("M29,60 L55,62 L55,67 L31,65 Z", p["seat"], p, 1.6))
    o.append(outlined("M84,48 C90,38 100,35 105,40 L103,51 Z", p["glass"], p, 1.6))
    o.append(outlined("M56,76 L84,74 L86,92 L60,96 Z", p["metal"], p))
    o.append(path("M60,81 L83,80 M61,86 L84,85", **stroke_kw(p["o"], 1.2)))
    o.append(outlined("M53,84 L57,64 C65,52 84,46 102,50 C108,54 112,60 113,67 L104,77 L86,80 "
                      "L70,88 Z", p["grad"], p))
    o.append(path("M88,70 L98,68 M86,75 L96,73", **stroke_kw(p["o"], 2)))
    o.append(path("M86,84 C90,76 106,76 112,84", **stroke_kw(p["o"], 6.5)))
    o.append(path("M86,84 C90,76 106,76 112,84", **stroke_kw(p["body"], 3.5)))
    if not p["sil"]:
        o.append(path("M60,80 C70,68 88,61 108,61", **stroke_kw(p["acc"], 2.5)))
    o.append(path(poly([(103, 57), (112, 61), (111, 65), (102, 61)]), fill=p["lamp"], stroke=p["o"],
                  stroke_width=1))
    o += decal(j, 76, 64, 0.9, p)
    return o


def chopper(j, p):
    o = []
    o += shadow(66, 56, 112, p)
    o += wheel(28, 94, 18, 7, j, p)
    o += wheel(108, 96, 16, 3, j, p)
    o.append(tube("M81,44 L108,96 M86,43 L111,92", p["chrome"], p, 3))
    o.append(tube("M40,80 L62,96 L84,50 M48,66 L84,50", p["body"], p, 4.5))
    o.append(outlined("M57,90 L50,70 L60,68 L65,86 Z", p["chrome"], p, 1.8))
    o.append(outlined("M66,86 L72,67 L82,70 L73,90 Z", p["chrome"], p, 1.8))
    o.append(circle(65, 91, 8, fill=p["metal"], stroke=p["o"], stroke_width=1.8))
    o.append(tube("M62,96 L8,90", p["chrome"], p, 4))
    o.append(tube("M66,84 L40,86 L10,82", p["chrome"], p, 4))
    o.append(outlined("M7,90 C6,70 30,62 47,74 L43,81 C31,73 18,78 15,90 Z", p["grad"], p))
    o.append(tube("M19,76 L14,50 L23,50", p["chrome"], p, 3))
    o.append(outlined("M19,70 C26,77 39,77 50,69 L57,72 C50,81 31,83 17,77 Z", p["seat"], p))
    o.append(outlined("M50,65 C53,47 79,45 90,56 C88,66 74,71 56,71 Z", p["grad"], p))
    o.append(tube("M83,47 L80,27 L71,25", p["chrome"], p, 3.5))
    o.append(circle(92, 52, 6.5, fill=p["chrome"], stroke=p["o"], stroke_width=1.8))
    o.append(circle(93, 52, 4, fill=p["lamp"]))
    o += decal(j, 70, 59, 0.75, p)
    return o


def dirt(j, p):
    o = []
    o += shadow(64, 54, 112, p)
    o += wheel(28, 92, 18, 5, j, p, knobbly=True)
    o += wheel(100, 92, 18, 5, j, p, knobbly=True)
    o.append(tube("M28,92 L56,82", p["metal"], p, 5))
    o.append(tube("M46,55 L55,80", p["seat"], p, 4))
    if not p["sil"]:
        o.append(path("M46,55 L55,80", fill="none", stroke=p["gold"], stroke_width=4,
                      stroke_dasharray="2 1.6"))
    o.append(outlined("M48,71 L68,69 L70,86 L53,88 Z", p["metal"], p))
    o.append(tube("M54,58 L58,86 L84,48", p["dark"], p, 4))
    o.append(tube("M62,74 C46,64 32,61 24,60", p["chrome"], p, 4.5))
    o.append(tube("M36,63 L17,58", p["chrome"], p, 7))
    o.append(outlined("M5,45 L30,49 L48,55 L44,65 L25,61 Z", p["grad"], p))
    o.append(outlined("M24,51 L72,45 L74,51 L28,57 Z", p["seat"], p))
    o.append(outlined("M58,51 L84,43 L91,57 L75,68 L58,64 Z", p["grad"], p))
    o.append(tube("M88,36 L100,92", p["gold"], p, 5.5))
    o.append(tube("M96,74 L100,92", p["chrome"], p, 5.5))
    o.append(outlined("M85,60 L117,62 L113,68 L90,67 Z", p["grad"], p))
    o.append(outlined("M84,33 L95,31 L99,47 L88,49 Z", p["white"], p, 1.6))
    o.append(path("M81,32 L97,29", **stroke_kw(p["o"], 4)))
    o += decal(j, 72, 56, 0.7, p)
    return o


def rocket(j, p):
    o = []
    if not p["sil"]:
        o.append(ellipse(66, 106, 62, 13, fill="url(#glow)"))
        o.append(path("M12,69 C4,71 -2,75 1,76 C-2,78 4,81 12,83 Z", fill="url(#fl)"))
    o += shadow(66, 50, 113, p)
    o += wheel(32, 96, 16, 4, j, p, rim=p["acc"])
    o += wheel(94, 96, 16, 4, j, p, rim=p["acc"])
    o.append(outlined("M23,70 L10,40 L23,41 L42,64 Z", p["acc"] if not p["sil"] else p["o"], p))
    if j >= 3:
        o.append(outlined("M60,70 L30,54 L35,49 L72,62 Z", p["acc"] if not p["sil"] else p["o"], p))
    o.append(rect(9, 68, 11, 16, 3, fill=p["chrome"], stroke=p["o"], stroke_width=1.8))
    o.append(outlined("M16,76 C18,62 40,56 64,54 C88,52 110,58 122,72 C114,82 98,86 82,86 "
                      "L36,88 C24,88 16,84 16,76 Z", p["grad"], p))
    o.append(outlined("M66,56 C70,41 92,41 100,56 Z", "url(#gl)" if not p["sil"] else p["o"], p))
    if not p["sil"]:
        o.append(path("M24,79 L116,72", **stroke_kw(p["acc"], 2.5)))
    o.append(path(poly([(113, 64), (122, 70), (115, 72)]), fill=p["lamp"], stroke=p["o"], stroke_width=1))
    o += decal(j, 48, 70, 0.9, p)
    return o


# Tier order: scooter, moped, street, sport, chopper, dirt, rocket.
SHAPES = [scooter, moped, street, sport, chopper, dirt, rocket]


def badge_svg(num):
    # The number disc alone, for riders: drawn upright over the turning bike.
    pal = moto_palette(num - 1, False)
    return svg(40, 40, badge(num, pal))


def moto_svg(num, sil=False, disc=True):
    idx = num - 1
    tier, j = divmod(idx, 6)
    pal = moto_palette(idx, sil)
    defs = moto_defs(pal)
    if tier == 6 and not sil:
        defs.append(rad_grad("glow", [(0, pal["light_"], 0.75), (1, pal["body"], 0)]))
        defs.append(lin_grad("fl", [(0, "#ff5a1f", 0), (0.5, "#ff9a1f"), (1, "#fff27a")], 0, 0, 1, 0))
        defs.append(lin_grad("gl", [(0, "#e8fbff"), (1, "#4fb3e8")]))
    body = SHAPES[tier](j, pal)
    if not sil and disc:  # the shop's silhouette and the riders' bike have no number disc
        body += badge(num, pal)
    return svg(128, 128, body, defs)


def flame_svg():
    defs = [lin_grad("f", [(0, "#ff3d00", 0), (0.35, "#ff6a00"), (1, "#ffb300")], 0, 0, 1, 0),
            lin_grad("g", [(0, "#ffd54f", 0), (1, "#fffde0")], 0, 0, 1, 0)]
    body = [path("M64,16 C52,4 30,2 2,12 C14,14 14,18 2,21 C30,30 52,28 64,16 Z", fill="url(#f)"),
            path("M64,16 C56,9 42,8 22,13 C30,15 30,17 22,19 C42,24 56,23 64,16 Z", fill="url(#g)")]
    return svg(64, 32, body, defs)


# ------------------------------------------------------------- boxes

def box_svg(kind):
    # (body, dark, tape, mark)
    styles = {
        1: ("#c98d4f", "#8f5b2c", "#e8c48c", "free"),
        2: ("#3d8ef0", "#1f5db0", "#ffd23a", "cart"),
        3: ("#9b5de5", "#6a2fb8", "#ffffff", "play"),
        4: ("#ef3b4e", "#a81f33", "#ffd23a", "gift"),
        5: ("#7d8ba1", "#4b5668", "#c9d2de", "screw"),
        6: ("#34b55a", "#1f7a3a", "#ffd23a", "coin"),
    }
    body, dark, tape, mark = styles[kind]
    defs = [lin_grad("s", [(0, body), (1, dark)])]
    o = [ellipse(64, 118, 46, 6, fill="#000000", fill_opacity=0.22)]
    if kind == 5:  # a metal crate with planks
        o.append(rect(14, 34, 100, 82, 8, fill="url(#s)", stroke=OUTLINE, stroke_width=3))
        o.append(path("M14,62 L114,62 M14,90 L114,90", **stroke_kw(dark, 3)))
        o.append(path("M20,40 L108,110 M108,40 L20,110", **stroke_kw(tape, 5)))
        for x, y in ((22, 42), (106, 42), (22, 108), (106, 108)):
            o.append(circle(x, y, 3, fill="#dfe5ee", stroke=OUTLINE, stroke_width=1))
        o.append(rect(8, 22, 112, 18, 6, fill=body, stroke=OUTLINE, stroke_width=3))
    else:
        o.append(rect(16, 42, 96, 74, 6, fill="url(#s)", stroke=OUTLINE, stroke_width=3))
        o.append(rect(8, 26, 112, 22, 6, fill=body, stroke=OUTLINE, stroke_width=3))
        o.append(rect(8, 40, 112, 8, 0, fill=dark, fill_opacity=0.5))
        o.append(rect(56, 26, 16, 90, 0, fill=tape, stroke=OUTLINE, stroke_width=2))
        if kind == 4:
            o.append(rect(16, 70, 96, 14, 0, fill=tape, stroke=OUTLINE, stroke_width=2))
            o.append(path("M64,26 C44,4 26,14 40,24 C46,28 56,27 64,26 Z", fill=tape, stroke=OUTLINE,
                          stroke_width=2.5))
            o.append(path("M64,26 C84,4 102,14 88,24 C82,28 72,27 64,26 Z", fill=tape, stroke=OUTLINE,
                          stroke_width=2.5))
            o.append(circle(64, 25, 6, fill=tape, stroke=OUTLINE, stroke_width=2.5))
    cx, cy = 64, 84 if kind != 5 else 76
    if mark == "free":
        o.append(path(poly(star_pts(36, 84, 12, 5)), fill="#fff3c4", stroke=OUTLINE, stroke_width=2))
        o.append(path(poly(star_pts(92, 84, 12, 5)), fill="#fff3c4", stroke=OUTLINE, stroke_width=2))
    elif mark == "cart":
        o.append(circle(cx, cy, 19, fill="#ffffff", stroke=OUTLINE, stroke_width=2.5))
        o.append(path("M49,74 L54,74 L58,90 L76,90 L80,78 L56,78", **stroke_kw(dark, 3.5)))
        o.append(circle(60, 96, 2.8, fill=dark))
        o.append(circle(74, 96, 2.8, fill=dark))
    elif mark == "play":
        o.append(circle(cx, cy, 20, fill="#ffffff", stroke=OUTLINE, stroke_width=2.5))
        o.append(path(poly([(57, 72), (77, 84), (57, 96)]), fill=dark, stroke=dark, stroke_width=2,
                      stroke_linejoin="round"))
    elif mark == "gift":
        pass
    elif mark == "screw":
        o.append(circle(cx, cy + 8, 22, fill="#e7ecf3", stroke=OUTLINE, stroke_width=2.5))
        o.append(group(screw_parts(), transform="translate(%s %s) scale(0.3)" % (n(cx - 19.2), n(cy - 13))))
    elif mark == "coin":
        o.append(circle(cx, cy, 20, fill="#ffd23a", stroke="#b07800", stroke_width=4))
        o.append(circle(cx, cy, 21.5, fill="none", stroke=OUTLINE, stroke_width=1.5))
        o.append(path(dollar_path(cx, cy, 0.45), **stroke_kw("#b07800", 4)))
    return svg(128, 128, o, defs)


def box_open_svg():
    defs = [lin_grad("s", [(0, "#c98d4f"), (1, "#8f5b2c")]),
            rad_grad("r", [(0, "#fff7c2", 0.95), (1, "#fff7c2", 0)])]
    o = [circle(64, 54, 60, fill="url(#r)"),
         ellipse(64, 118, 46, 6, fill="#000000", fill_opacity=0.22)]
    for a in range(-60, 61, 30):
        t = math.radians(a - 90)
        o.append(path("M64,56 L%s,%s" % (n(64 + 58 * math.cos(t)), n(56 + 58 * math.sin(t))),
                      **stroke_kw("#fff3a0", 5)))
    o.append(path("M16,52 L4,30 L40,24 L50,52 Z", fill="#d9a066", stroke=OUTLINE, stroke_width=3,
                  stroke_linejoin="round"))
    o.append(path("M112,52 L124,30 L88,24 L78,52 Z", fill="#d9a066", stroke=OUTLINE, stroke_width=3,
                  stroke_linejoin="round"))
    o.append(rect(16, 52, 96, 64, 6, fill="url(#s)", stroke=OUTLINE, stroke_width=3))
    o.append(path("M16,52 L112,52 L104,62 L24,62 Z", fill="#5e3a18"))
    o.append(rect(56, 62, 16, 54, 0, fill="#e8c48c", stroke=OUTLINE, stroke_width=2))
    return svg(128, 128, o, defs)


def dollar_path(cx, cy, s):
    pts = "M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s" % tuple(
        n(v) for v in (
            cx + 16 * s, cy - 20 * s,
            cx + 8 * s, cy - 30 * s, cx - 20 * s, cy - 28 * s, cx - 18 * s, cy - 12 * s,
            cx - 16 * s, cy + 2 * s, cx + 18 * s, cy - 4 * s, cx + 18 * s, cy + 12 * s,
            cx + 18 * s, cy + 30 * s, cx - 10 * s, cy + 30 * s, cx - 18 * s, cy + 20 * s))
    return pts + " M%s,%s L%s,%s" % (n(cx), n(cy - 36 * s), n(cx), n(cy + 36 * s))


# -------------------------------------------------------------- slots

def slot_svg():
    defs = [lin_grad("s", [(0, "#5a5f6b"), (1, "#33363e")])]
    o = [rect(6, 8, 116, 116, 22, fill="#000000", fill_opacity=0.25),
         rect(6, 4, 116, 116, 22, fill="url(#s)", stroke="#24262c", stroke_width=3),
         rect(16, 14, 96, 96, 16, fill="none", stroke="#6c717e", stroke_width=2, stroke_opacity=0.7)]
    return svg(128, 128, o, defs)


def highlight_svg():
    defs = [rad_grad("h", [(0.55, "#fff36b", 0), (0.85, "#fff36b", 0.55), (1, "#fff36b", 0)])]
    o = [rect(2, 2, 124, 124, 26, fill="url(#h)"),
         rect(8, 6, 112, 112, 20, fill="none", stroke="#fff36b", stroke_width=7, stroke_opacity=0.85),
         rect(8, 6, 112, 112, 20, fill="#fff9b8", fill_opacity=0.18)]
    return svg(128, 128, o, defs)


# -------------------------------------------------------------- track

def start_line_svg():
    o = [rect(0, 0, 128, 32, 0, fill="#ffffff")]
    for r in range(2):
        for c in range(8):
            if (r + c) % 2 == 0:
                o.append(rect(c * 16, r * 16, 16, 16, 0, fill="#1d1d2b"))
    o.append(rect(0, 0, 128, 32, 0, fill="none", stroke="#1d1d2b", stroke_width=2))
    return svg(128, 32, o)


def end_line_svg():
    o = [rect(0, 0, 128, 32, 0, fill="#ffd23a")]
    for c in range(0, 128, 16):
        o.append(path(poly([(c, 32), (c + 8, 32), (c + 24, 0), (c + 16, 0)]), fill="#1d1d2b"))
    o.append(circle(64, 16, 12, fill="#ffd23a", stroke="#1d1d2b", stroke_width=3))
    o.append(path(dollar_path(64, 16, 0.28), **stroke_kw("#b07800", 2.5)))
    o.append(rect(0, 0, 128, 32, 0, fill="none", stroke="#1d1d2b", stroke_width=2))
    return svg(128, 32, o)


def arrow_svg(state):
    """Marker of one start-line place; the arrow points along the ride (right)."""
    pts = [(10, 22), (34, 22), (34, 10), (56, 32), (34, 54), (34, 42), (10, 42)]
    if state == "full":
        o = [path(poly(pts), fill="#5ee05e", stroke=OUTLINE, stroke_width=3, stroke_linejoin="round"),
             path("M16,27 L36,27", **stroke_kw("#c9ffc9", 3))]
    elif state == "void":
        o = [path(poly(pts), fill="#ffffff", fill_opacity=0.35, stroke="#ffffff", stroke_width=3.5,
                  stroke_linejoin="round")]
    else:
        o = [path(poly(pts), fill="#6c717e", fill_opacity=0.6, stroke="#3a3d46", stroke_width=3,
                  stroke_linejoin="round")]
        o += padlock(34, 34, 0.26)
    return svg(64, 64, o)


def road_straight_svg():
    o = [rect(0, 0, 128, 128, 0, fill="#4a4d55")]
    for x in (0, 120):
        for y in range(0, 128, 32):
            o.append(rect(x, y, 8, 16, 0, fill="#e8382f"))
            o.append(rect(x, y + 16, 8, 16, 0, fill="#ffffff"))
    for y in range(8, 128, 32):
        o.append(rect(61, y, 6, 16, 2, fill="#f3f3f3"))
    for x, y in ((24, 20), (90, 50), (40, 100), (100, 110), (30, 64)):
        o.append(circle(x, y, 1.5, fill="#5c5f68"))
    return svg(128, 128, o)


def road_corner_svg():
    # Quarter turn: the road enters from the bottom and leaves to the right.
    o = [path("M0,128 A128,128 0 0 1 128,0 L128,8 A120,120 0 0 0 8,128 Z", fill="#e8382f"),
         path("M8,128 A120,128 0 0 1 128,8 L128,120 A8,8 0 0 0 120,128 Z", fill="#4a4d55"),
         path("M120,128 A8,8 0 0 1 128,120 L128,128 Z", fill="#e8382f"),
         path("M64,128 A64,64 0 0 1 128,64", fill="none", stroke="#f3f3f3", stroke_width=6,
              stroke_dasharray="14 14")]
    return svg(128, 128, o)


def bg_svg():
    o = [rect(0, 0, 128, 128, 0, fill="#5fb84a")]
    # Soft patches and tufts; none crosses the edge so the tile repeats cleanly.
    for x, y, r, c in ((30, 34, 22, "#68c252"), (96, 88, 26, "#57ad43"), (90, 24, 14, "#66bf50"),
                       (26, 100, 16, "#57ad43")):
        o.append(circle(x, y, r, fill=c))
    for x, y in ((20, 20), (70, 40), (104, 60), (44, 76), (84, 108), (14, 60), (60, 112), (110, 16)):
        o.append(path("M%s,%s l-3,-7 M%s,%s l0,-9 M%s,%s l3,-7" % (n(x), n(y), n(x + 3), n(y),
                                                                    n(x + 6), n(y)),
                      **stroke_kw("#3f8f33", 2)))
    return svg(128, 128, o)


# ------------------------------------------------------------ garbage

def garbage_svg(opened):
    # Both pictures share the body's place, so swapping them does not jump.
    defs = [lin_grad("g", [(0, "#5cc46a"), (1, "#2e7d3c")], 0, 0, 1, 0)]
    o = [ellipse(64, 122, 38, 5, fill="#000000", fill_opacity=0.22),
         path("M28,58 L100,58 L93,122 L35,122 Z", fill="url(#g)", stroke=OUTLINE, stroke_width=3,
              stroke_linejoin="round"),
         path("M46,68 L48,112 M64,68 L64,112 M82,68 L80,112", **stroke_kw("#1f5e2b", 4))]
    lid = [rect(20, 46, 88, 12, 5, fill="#3fa34f", stroke=OUTLINE, stroke_width=3),
           rect(52, 38, 24, 9, 4, fill="#2e7d3c", stroke=OUTLINE, stroke_width=3)]
    if opened:
        o.insert(1, ellipse(64, 59, 34, 6, fill="#153d1c"))
        o.append(group(lid, transform="rotate(-28 20 58)"))
    else:
        o += lid
    return svg(128, 128, o, defs)


# ------------------------------------------------------------ insects

def insect_svg(kind):
    o = []
    defs = []
    if kind == "Abeja":
        defs.append(rad_grad("w", [(0, "#ffffff", 0.9), (1, "#cfefff", 0.55)]))
        o.append(ellipse(40, 30, 16, 11, fill="url(#w)", stroke=OUTLINE, stroke_width=1.5,
                         transform="rotate(-25 40 30)"))
        o.append(path("M24,58 L16,64", **stroke_kw(OUTLINE, 3)))
        o.append(ellipse(44, 56, 26, 20, fill="#ffcc1a", stroke=OUTLINE, stroke_width=2.5))
        for x in (34, 46, 58):
            o.append(path("M%s,%s C%s,%s %s,%s %s,%s" % (n(x), n(37), n(x - 5), n(50), n(x - 5), n(62),
                                                         n(x), n(75)), **stroke_kw(OUTLINE, 6, "butt")))
        o.append(ellipse(56, 24, 14, 9, fill="url(#w)", stroke=OUTLINE, stroke_width=1.5,
                         transform="rotate(-10 56 24)"))
        o.append(circle(72, 50, 14, fill="#2a2a33", stroke=OUTLINE, stroke_width=2))
        o.append(circle(77, 46, 4.5, fill="#ffffff"))
        o.append(circle(78.5, 46, 2.2, fill=OUTLINE))
        o.append(path("M74,38 C74,28 80,24 84,24 M78,40 C82,32 88,30 90,32", **stroke_kw(OUTLINE, 2)))
        o.append(path("M76,57 C79,60 82,59 84,56", **stroke_kw("#ffffff", 1.6)))
        o.append(path("M36,74 L34,84 M48,76 L48,86 M60,74 L62,84", **stroke_kw(OUTLINE, 2.5)))
    elif kind == "Avispa":
        defs.append(rad_grad("w", [(0, "#ffffff", 0.85), (1, "#d8d0ff", 0.5)]))
        o.append(path("M48,40 C30,8 10,12 16,26 C20,36 36,40 48,40 Z", fill="url(#w)", stroke=OUTLINE,
                      stroke_width=1.5))
        o.append(path(poly([(8, 60), (18, 54), (18, 66)]), fill=OUTLINE))
        o.append(ellipse(34, 60, 20, 13, fill="#ff9a1a", stroke=OUTLINE, stroke_width=2.5,
                         transform="rotate(12 34 60)"))
        for x in (26, 36, 44):
            o.append(path("M%s,%s L%s,%s" % (n(x), n(47), n(x - 4), n(72)), **stroke_kw(OUTLINE, 4.5, "butt")))
        o.append(ellipse(58, 52, 10, 8, fill="#2a2a33", stroke=OUTLINE, stroke_width=2))
        o.append(path("M56,44 C40,14 58,8 62,20 C64,28 60,40 56,44 Z", fill="url(#w)", stroke=OUTLINE,
                      stroke_width=1.5))
        o.append(circle(74, 46, 11, fill="#ff9a1a", stroke=OUTLINE, stroke_width=2))
        o.append(path("M72,40 L84,43 L79,49 Z", fill=OUTLINE))
        o.append(circle(80, 44, 2, fill="#ff3b30"))
        o.append(path("M72,36 C74,26 82,22 88,22 M76,36 C82,30 90,30 92,32", **stroke_kw(OUTLINE, 2)))
        o.append(path("M80,54 L86,58 M78,56 L82,62", **stroke_kw(OUTLINE, 2)))
        o.append(path("M52,60 L46,76 L42,80 M58,60 L58,78 L62,82 M64,58 L70,74 L74,78",
                      **stroke_kw(OUTLINE, 2.2)))
    else:  # Mosquito
        defs.append(rad_grad("w", [(0, "#ffffff", 0.8), (1, "#d7e6ef", 0.45)]))
        o.append(path("M40,44 C26,14 6,18 10,28 C14,36 30,42 40,44 Z", fill="url(#w)", stroke="#4a4a55",
                      stroke_width=1.3))
        o.append(path("M48,46 L36,70 L30,90 M54,46 L54,72 L58,92 M58,44 L72,66 L82,88 "
                      "M44,46 L22,66 L12,84", **stroke_kw("#3a3a44", 1.8)))
        o.append(path("M12,56 C20,48 36,44 48,44 C44,52 30,58 12,56 Z", fill="#8a6a4a", stroke=OUTLINE,
                      stroke_width=2))
        o.append(path("M18,53 L20,49 M26,51 L27,47 M34,49 L35,45", **stroke_kw("#e8d6b8", 1.5)))
        o.append(ellipse(52, 42, 8, 7, fill="#6e5038", stroke=OUTLINE, stroke_width=2))
        o.append(path("M48,38 C40,10 56,6 58,16 C59,24 54,34 48,38 Z", fill="url(#w)", stroke="#4a4a55",
                      stroke_width=1.3))
        o.append(circle(62, 38, 7, fill="#6e5038", stroke=OUTLINE, stroke_width=2))
        o.append(circle(64, 36, 3, fill="#ff3b30"))
        o.append(path("M67,40 L92,52", **stroke_kw(OUTLINE, 2)))
        o.append(path("M62,31 C64,24 70,20 74,20 M65,32 C70,28 76,27 78,28", **stroke_kw(OUTLINE, 1.5)))
    return svg(96, 96, o, defs)


def splat_svg():
    pts = []
    k = 14
    for i in range(k):
        a = 2 * math.pi * i / k
        r = 34 if i % 2 == 0 else 22 + (i * 7 % 9)
        pts.append((48 + r * math.cos(a), 48 + r * math.sin(a)))
    o = [path(poly(pts), fill="#9bd23a", stroke="#5c8c14", stroke_width=2.5, stroke_linejoin="round")]
    for x, y, r in ((84, 20, 5), (12, 76, 4), (86, 80, 3.5), (16, 18, 3)):
        o.append(circle(x, y, r, fill="#9bd23a", stroke="#5c8c14", stroke_width=1.5))
    o.append(circle(44, 44, 12, fill="#c7ec6e"))
    return svg(96, 96, o)


# The reward insect's glow: a soft halo in the insect's own colour, drawn
# behind its picture (the "Materials/<insect>_glow_material" materials).
GLOW_COLORS = {"abeja": "#ffe14d", "avispa": "#ff9a1a", "mosquito": "#8ff0ff"}


def glow_svg(kind):
    c = GLOW_COLORS[kind]
    defs = [rad_grad("g", [(0, "#ffffff", 0.95), (0.3, c, 0.85), (0.7, c, 0.35), (1, c, 0)])]
    o = [circle(48, 48, 48, fill="url(#g)")]
    # Four short rays, so the glow reads as a prize, not a shadow.
    for a in (45, 135, 225, 315):
        r = math.radians(a)
        o.append(path("M%s,%s L%s,%s" % (n(48 + 30 * math.cos(r)), n(48 + 30 * math.sin(r)),
                                         n(48 + 46 * math.cos(r)), n(48 + 46 * math.sin(r))),
                      **stroke_kw("#ffffff", 3)))
    return svg(96, 96, o, defs)


def patch_splash_svg():
    """A cleared weather patch: a ring of droplets bursting outwards."""
    o = [circle(48, 48, 30, fill="none", stroke="#e8f6ff", stroke_width=5, opacity=0.9)]
    for i in range(10):
        a = 2 * math.pi * i / 10
        o.append(ellipse(48 + 40 * math.cos(a), 48 + 40 * math.sin(a), 5, 3.5, fill="#bfe6ff",
                         stroke="#5aa8e0", stroke_width=1.2,
                         transform="rotate(%s %s %s)" % (n(math.degrees(a)), n(48 + 40 * math.cos(a)),
                                                          n(48 + 40 * math.sin(a)))))
    return svg(96, 96, o)


# -------------------------------------------------------------- icons

def padlock(cx, cy, s):
    def T(x, y):
        return (cx + (x - 64) * s, cy + (y - 64) * s)
    o = []
    x0, y0 = T(40, 58)
    o.append(path("M%s,%s L%s,%s A%s,%s 0 0 1 %s,%s L%s,%s" % (
        n(T(42, 60)[0]), n(T(42, 60)[1]), n(T(42, 44)[0]), n(T(42, 44)[1]), n(22 * s), n(22 * s),
        n(T(86, 44)[0]), n(T(86, 44)[1]), n(T(86, 60)[0]), n(T(86, 60)[1])),
        **stroke_kw(OUTLINE, 16 * s)))
    o.append(path("M%s,%s L%s,%s A%s,%s 0 0 1 %s,%s L%s,%s" % (
        n(T(42, 60)[0]), n(T(42, 60)[1]), n(T(42, 44)[0]), n(T(42, 44)[1]), n(22 * s), n(22 * s),
        n(T(86, 44)[0]), n(T(86, 44)[1]), n(T(86, 60)[0]), n(T(86, 60)[1])),
        **stroke_kw("#c9ced8", 9 * s)))
    o.append(rect(x0 - 8 * s, y0, 64 * s, 52 * s, 9 * s, fill="#ffc62b", stroke=OUTLINE, stroke_width=5 * s))
    kx, ky = T(64, 80)
    o.append(circle(kx, ky, 7 * s, fill=OUTLINE))
    o.append(path("M%s,%s L%s,%s" % (n(kx), n(ky), n(kx), n(ky + 14 * s)), **stroke_kw(OUTLINE, 6 * s)))
    return o


def lock_svg():
    return svg(128, 128, [circle(64, 68, 50, fill="#000000", fill_opacity=0.35)] + padlock(64, 64, 1.0))


def coin_svg():
    defs = [rad_grad("c", [(0, "#fff3a6"), (0.7, "#ffc62b"), (1, "#e09a00")], 0.4, 0.35, 0.7)]
    o = [circle(64, 66, 54, fill="#b07800", stroke=OUTLINE, stroke_width=3),
         circle(64, 62, 54, fill="url(#c)", stroke=OUTLINE, stroke_width=3),
         circle(64, 62, 42, fill="none", stroke="#d08a00", stroke_width=4),
         path(dollar_path(64, 62, 1.0), **stroke_kw("#b07800", 9)),
         path("M30,40 C36,30 46,24 56,22", **stroke_kw("#ffffff", 5))]
    return svg(128, 128, o, defs)


def screw_parts():
    shank = [path(poly([(52, 50), (76, 50), (72, 104), (64, 122), (56, 104)]), fill="#b8c0cc",
                  stroke=OUTLINE, stroke_width=3, stroke_linejoin="round")]
    for y in range(58, 106, 9):
        shank.append(path("M%s,%s L%s,%s" % (n(53), n(y + 4), n(75), n(y - 2)), **stroke_kw("#5a6270", 3)))
    head = [rect(30, 28, 68, 24, 10, fill="#dfe4eb", stroke=OUTLINE, stroke_width=3),
            path("M44,38 L84,38", **stroke_kw("#4a5160", 5))]
    return [group(shank + head, transform="rotate(35 64 70)")]


def screw_svg():
    return svg(128, 128, screw_parts())


def wheel_icon_svg():
    o = [circle(64, 64, 56, fill="#25252d", stroke=OUTLINE, stroke_width=3),
         circle(64, 64, 54, fill="none", stroke="#3a3a44", stroke_width=6, stroke_dasharray="8 6"),
         circle(64, 64, 36, fill="#c9ced8", stroke=OUTLINE, stroke_width=3),
         circle(64, 64, 28, fill="#8a8f9c")]
    for i in range(5):
        a = math.radians(i * 72 - 90)
        o.append(line(64, 64, 64 + 30 * math.cos(a), 64 + 30 * math.sin(a), **stroke_kw("#e7ebf0", 8)))
    o.append(circle(64, 64, 10, fill="#ffc62b", stroke=OUTLINE, stroke_width=2.5))
    return svg(128, 128, o)


def bolt_pts(cx, cy, s):
    pts = [(-4, -34), (18, -34), (6, -6), (22, -6), (-10, 36), (-2, 6), (-18, 6)]
    return [(cx + x * s, cy + y * s) for x, y in pts]


def turbo_svg():
    defs = [rad_grad("t", [(0, "#ffb347"), (1, "#e8380d")], 0.4, 0.35, 0.7)]
    o = [circle(64, 64, 56, fill="url(#t)", stroke=OUTLINE, stroke_width=3),
         path("M18,44 L34,44 M12,64 L30,64 M18,84 L34,84", **stroke_kw("#ffe3b0", 5)),
         path(poly(bolt_pts(70, 64, 1.2)), fill="#fff27a", stroke=OUTLINE, stroke_width=3,
              stroke_linejoin="round")]
    return svg(128, 128, o, defs)


def turbo_pickup_svg():
    defs = [rad_grad("g", [(0, "#8ff0ff", 0.9), (0.7, "#2aa8ff", 0.8), (1, "#2aa8ff", 0)])]
    o = [circle(64, 64, 62, fill="url(#g)"),
         circle(64, 64, 42, fill="#1d6fd6", stroke="#ffffff", stroke_width=5),
         path(poly(bolt_pts(62, 64, 0.85)), fill="#fff27a", stroke=OUTLINE, stroke_width=2.5,
              stroke_linejoin="round"),
         path("M84,50 L92,42 L100,50 M84,62 L92,54 L100,62", **stroke_kw("#ffffff", 4))]
    return svg(128, 128, o, defs)


def shop_svg():
    o = [rect(20, 56, 88, 60, 6, fill="#f6efe2", stroke=OUTLINE, stroke_width=3),
         rect(34, 74, 26, 42, 3, fill="#3d8ef0", stroke=OUTLINE, stroke_width=2.5),
         rect(68, 74, 28, 22, 3, fill="#a8e4ff", stroke=OUTLINE, stroke_width=2.5)]
    for i in range(6):
        x = 12 + i * 17.3
        o.append(path("M%s,30 L%s,30 L%s,56 C%s,66 %s,66 %s,56 Z" % (
            n(x), n(x + 17.3), n(x + 17.3), n(x + 17.3), n(x), n(x)),
            fill="#ef3b4e" if i % 2 == 0 else "#ffffff", stroke=OUTLINE, stroke_width=2.5,
            stroke_linejoin="round"))
    o.append(rect(12, 18, 104, 14, 5, fill="#ef3b4e", stroke=OUTLINE, stroke_width=3))
    return svg(128, 128, o)


def lastbuyed_svg():
    o = [path("M24,44 L104,44 L96,118 L32,118 Z", fill="#3d8ef0", stroke=OUTLINE, stroke_width=3,
              stroke_linejoin="round"),
         path("M46,52 L46,36 C46,14 82,14 82,36 L82,52", **stroke_kw(OUTLINE, 5)),
         circle(88, 92, 24, fill="#ffffff", stroke=OUTLINE, stroke_width=3),
         path("M100,86 A13,13 0 1 0 101,98", **stroke_kw("#34b55a", 5)),
         path(poly([(95, 78), (106, 88), (94, 92)]), fill="#34b55a")]
    return svg(128, 128, o)


def flag_svg(alert):
    o = [rect(24, 14, 8, 104, 3, fill="#8a8f9c", stroke=OUTLINE, stroke_width=2.5),
         circle(28, 14, 7, fill="#ffc62b", stroke=OUTLINE, stroke_width=2.5),
         path("M32,22 C52,12 70,32 104,22 L104,72 C70,82 52,62 32,72 Z", fill="#34b55a", stroke=OUTLINE,
              stroke_width=3, stroke_linejoin="round"),
         path(poly(star_pts(66, 47, 13, 5.5)), fill="#ffffff")]
    if alert:
        o += alert_badge(98, 98, 26)
    return svg(128, 128, o)


def alert_badge(cx, cy, r):
    return [circle(cx, cy, r, fill="#ff3b30", stroke="#ffffff", stroke_width=r * 0.18),
            text_el("!", cx, cy, r * 1.15, "#ffffff", r * 0.28)]


def alert_svg():
    return svg(64, 64, alert_badge(32, 32, 28))


def sector(cx, cy, r, a0, a1):
    t0, t1 = math.radians(a0), math.radians(a1)
    return "M%s,%s L%s,%s A%s,%s 0 0 1 %s,%s Z" % (
        n(cx), n(cy), n(cx + r * math.cos(t0)), n(cy + r * math.sin(t0)), n(r), n(r),
        n(cx + r * math.cos(t1)), n(cy + r * math.sin(t1)))


def roulette_svg(k, colors):
    o = [circle(64, 64, 62, fill="#7a2fb8", stroke=OUTLINE, stroke_width=3)]
    step = 360.0 / k
    for i in range(k):
        a0 = -90 - step / 2 + i * step
        o.append(path(sector(64, 64, 52, a0, a0 + step), fill=colors[i % len(colors)], stroke=OUTLINE,
                      stroke_width=2, stroke_linejoin="round"))
    for i in range(16):
        a = math.radians(i * 22.5)
        o.append(circle(64 + 57 * math.cos(a), 64 + 57 * math.sin(a), 2.8,
                        fill="#fff27a" if i % 2 == 0 else "#ffffff"))
    o.append(circle(64, 64, 12, fill="#ffc62b", stroke=OUTLINE, stroke_width=3))
    o.append(circle(60, 60, 3.5, fill="#fff8cc"))
    return svg(128, 128, o)


def roulette_pointer_svg():
    o = [path("M64,124 L40,44 A26,26 0 1 1 88,44 Z", fill="#ef3b4e", stroke=OUTLINE, stroke_width=3,
              stroke_linejoin="round"),
         circle(64, 36, 10, fill="#ffffff", stroke=OUTLINE, stroke_width=2.5)]
    return svg(128, 128, o)


def gift_svg():
    return box_svg(4)


def calendar_svg():
    o = [rect(14, 22, 100, 96, 12, fill="#ffffff", stroke=OUTLINE, stroke_width=3),
         path("M14,50 L14,34 C14,27 19,22 26,22 L102,22 C109,22 114,27 114,34 L114,50 Z", fill="#ef3b4e",
              stroke=OUTLINE, stroke_width=3, stroke_linejoin="round")]
    for x in (38, 90):
        o.append(rect(x - 5, 10, 10, 24, 5, fill="#8a8f9c", stroke=OUTLINE, stroke_width=2.5))
    for r in range(3):
        for c in range(4):
            x, y = 24 + c * 22, 58 + r * 19
            o.append(rect(x, y, 16, 13, 3, fill="#e4e8ef" if (r, c) != (1, 2) else "#ffd23a"))
    o.append(path("M70,82 L76,88 L88,74", **stroke_kw("#34b55a", 4.5)))
    return svg(128, 128, o)


def gear_d(cx, cy, r_out, r_in, teeth):
    pts = []
    for i in range(teeth):
        base = 360.0 / teeth * i
        for da, r in ((-14, r_in), (-8, r_out), (8, r_out), (14, r_in)):
            a = math.radians(base + da * 8.0 / teeth)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


def settings_svg():
    d = gear_d(64, 64, 56, 42, 8)
    hole = "M%s,64 A18,18 0 1 0 %s,64 A18,18 0 1 0 %s,64 Z" % (n(82), n(46), n(82))
    o = [path(d + hole, fill="#8a8f9c", fill_rule="evenodd", stroke=OUTLINE, stroke_width=3,
              stroke_linejoin="round"),
         circle(64, 64, 30, fill="none", stroke="#c9ced8", stroke_width=5)]
    return svg(128, 128, o)


def round_button(color, inner):
    return [circle(64, 66, 58, fill="#000000", fill_opacity=0.25),
            circle(64, 62, 56, fill=color, stroke=OUTLINE, stroke_width=3),
            path("M24,48 C30,28 48,16 70,14", **stroke_kw("#ffffff", 5)),
            ] + inner


def slash():
    return [path("M26,26 L102,102", **stroke_kw(OUTLINE, 14)), path("M26,26 L102,102", **stroke_kw("#ff3b30", 8))]


def music_svg(on):
    inner = [path("M50,88 L50,38 L92,30 L92,80", **stroke_kw("#ffffff", 7)),
             path("M50,42 L92,34", **stroke_kw("#ffffff", 10, "butt")),
             ellipse(42, 88, 11, 8.5, fill="#ffffff", transform="rotate(-20 42 88)"),
             ellipse(84, 80, 11, 8.5, fill="#ffffff", transform="rotate(-20 84 80)")]
    return svg(128, 128, round_button("#3d8ef0" if on else "#8a8f9c", inner + ([] if on else slash())))


def sound_svg(on):
    inner = [path("M30,50 L46,50 L66,32 L66,92 L46,74 L30,74 Z", fill="#ffffff", stroke="#ffffff",
                  stroke_width=3, stroke_linejoin="round")]
    if on:
        inner += [path("M78,48 C86,56 86,68 78,76", **stroke_kw("#ffffff", 6)),
                  path("M88,38 C102,52 102,72 88,86", **stroke_kw("#ffffff", 6))]
    else:
        inner += [path("M80,50 L100,74 M100,50 L80,74", **stroke_kw("#ff3b30", 7))]
    return svg(128, 128, round_button("#3d8ef0" if on else "#8a8f9c", inner))


def star_svg():
    defs = [lin_grad("s", [(0, "#fff27a"), (1, "#ffae00")])]
    o = [path(poly(star_pts(64, 68, 58, 25)), fill="url(#s)", stroke=OUTLINE, stroke_width=4,
              stroke_linejoin="round"),
         path("M44,56 L58,54", **stroke_kw("#ffffff", 5))]
    return svg(128, 128, o, defs)


def pointer_hand_svg():
    # A white glove pointing up; the finger tip sits at the top centre.
    o = [path("M56,14 C56,6 72,6 72,14 L72,58 C74,50 88,50 88,60 C90,54 102,54 102,64 "
              "C104,58 116,60 116,70 L116,92 C116,110 102,122 84,122 L66,122 C54,122 46,116 40,106 "
              "L22,78 C18,70 26,62 34,68 L56,86 Z",
              fill="#ffffff", stroke=OUTLINE, stroke_width=4, stroke_linejoin="round"),
         path("M72,58 L72,76 M88,60 L88,78 M102,64 L102,80", **stroke_kw(OUTLINE, 3)),
         path("M60,106 C70,112 88,112 100,104", **stroke_kw("#c9ced8", 3)),
         rect(56, 116, 48, 10, 4, fill="#3d8ef0", stroke=OUTLINE, stroke_width=3)]
    return svg(128, 128, o)


def video_svg():
    o = [rect(10, 26, 108, 78, 12, fill="#3a3d46", stroke=OUTLINE, stroke_width=3),
         rect(18, 34, 92, 62, 8, fill="#4fb3e8"),
         path(poly([(54, 46), (82, 65), (54, 84)]), fill="#ffffff", stroke="#ffffff", stroke_width=4,
              stroke_linejoin="round"),
         path("M46,26 L34,10 M82,26 L94,10", **stroke_kw(OUTLINE, 4)),
         rect(40, 104, 48, 10, 4, fill="#3a3d46", stroke=OUTLINE, stroke_width=2.5)]
    return svg(128, 128, o)


def close_svg():
    o = round_button("#ef3b4e", [path("M42,40 L86,84 M86,40 L42,84", **stroke_kw("#ffffff", 12))])
    return svg(128, 128, o)


def cloud_d(cx, cy, s):
    return ("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z" %
            tuple(n(v) for v in (
                cx - 40 * s, cy + 16 * s,
                cx - 58 * s, cy + 16 * s, cx - 56 * s, cy - 10 * s, cx - 36 * s, cy - 8 * s,
                cx - 34 * s, cy - 34 * s, cx + 6 * s, cy - 38 * s, cx + 12 * s, cy - 14 * s,
                cx + 26 * s, cy - 30 * s, cx + 56 * s, cy - 16 * s, cx + 46 * s, cy + 4 * s,
                cx + 62 * s, cy + 10 * s, cx + 54 * s, cy + 18 * s, cx + 40 * s, cy + 16 * s)))


def drop_d(cx, cy, s):
    return "M%s,%s C%s,%s %s,%s %s,%s A%s,%s 0 1 1 %s,%s C%s,%s %s,%s %s,%s Z" % tuple(n(v) for v in (
        cx, cy - 22 * s,
        cx + 4 * s, cy - 12 * s, cx + 14 * s, cy - 2 * s, cx + 14 * s, cy + 8 * s,
        14 * s, 14 * s, cx - 14 * s, cy + 8 * s,
        cx - 14 * s, cy - 2 * s, cx - 4 * s, cy - 12 * s, cx, cy - 22 * s))


def weather_icon_svg(kind):
    o = [path(cloud_d(64, 50, 1.0), fill="#e9eef5" if kind == "snow" else "#b9c4d3", stroke=OUTLINE,
              stroke_width=3, stroke_linejoin="round")]
    if kind == "rain":
        for x, y in ((40, 90), (64, 100), (88, 90)):
            o.append(path(drop_d(x, y, 0.55), fill="#2aa8ff", stroke=OUTLINE, stroke_width=2))
    else:
        for x, y in ((40, 92), (64, 104), (88, 92)):
            o += flake(x, y, 10, "#ffffff", 3.2, OUTLINE)
    return svg(128, 128, o)


def flake(cx, cy, r, color, w, outline=None):
    d = ""
    for i in range(3):
        a = math.radians(i * 60 + 90)
        d += "M%s,%s L%s,%s" % (n(cx - r * math.cos(a)), n(cy - r * math.sin(a)),
                                n(cx + r * math.cos(a)), n(cy + r * math.sin(a)))
        for sgn in (-1, 1):
            ex, ey = cx + sgn * r * 0.6 * math.cos(a), cy + sgn * r * 0.6 * math.sin(a)
            for da in (-50, 50):
                b = a + (0 if sgn > 0 else math.pi) + math.radians(da)
                d += "M%s,%s L%s,%s" % (n(ex), n(ey), n(ex + r * 0.35 * math.cos(b)),
                                        n(ey + r * 0.35 * math.sin(b)))
    out = []
    if outline:
        out.append(path(d, **stroke_kw(outline, w + 2.5)))
    out.append(path(d, **stroke_kw(color, w)))
    return out


def raindrop_svg():
    defs = [lin_grad("d", [(0, "#9fe0ff"), (1, "#1a7fd6")])]
    return svg(64, 64, [path(drop_d(32, 36, 1.2), fill="url(#d)", stroke="#0f5aa0", stroke_width=2),
                        path("M24,38 C24,32 27,28 30,25", **stroke_kw("#ffffff", 2.5))], defs)


def snowflake_svg():
    return svg(64, 64, flake(32, 32, 26, "#ffffff", 4.5, "#7ab8e8"))


def speed_svg():
    o = [path("M14,92 A52,52 0 1 1 114,92 Z", fill="#3a3d46", stroke=OUTLINE, stroke_width=3,
              stroke_linejoin="round"),
         path("M24,86 A42,42 0 0 1 64,38", **stroke_kw("#34b55a", 8, "butt")),
         path("M64,38 A42,42 0 0 1 96,52", **stroke_kw("#ffd23a", 8, "butt")),
         path("M96,52 A42,42 0 0 1 104,86", **stroke_kw("#ef3b4e", 8, "butt")),
         path("M64,84 L94,56", **stroke_kw("#ffffff", 6)),
         circle(64, 84, 8, fill="#ffc62b", stroke=OUTLINE, stroke_width=2.5)]
    return svg(128, 128, o)


def earning_svg():
    o = []
    for i, y in enumerate((100, 86, 72)):
        o.append(ellipse(50, y + 6, 34, 10, fill="#b07800", stroke=OUTLINE, stroke_width=2.5))
        o.append(ellipse(50, y, 34, 10, fill="#ffc62b", stroke=OUTLINE, stroke_width=2.5))
    o.append(path("M98,104 L98,40", **stroke_kw(OUTLINE, 14)))
    o.append(path(poly([(78, 50), (98, 20), (118, 50)]), fill="#34b55a", stroke=OUTLINE, stroke_width=3,
                  stroke_linejoin="round"))
    o.append(path("M98,104 L98,46", **stroke_kw("#34b55a", 8)))
    return svg(128, 128, o)


def discount_svg():
    o = [path("M14,64 L50,22 L114,22 L114,106 L50,106 Z", fill="#ef3b4e", stroke=OUTLINE, stroke_width=3,
              stroke_linejoin="round"),
         circle(42, 64, 7, fill="#ffffff", stroke=OUTLINE, stroke_width=2),
         text_el("%", 84, 64, 46, "#ffffff", 6)]
    return svg(128, 128, o)


def ads_off_svg():
    o = [rect(12, 34, 104, 60, 10, fill="#ffc62b", stroke=OUTLINE, stroke_width=3),
         text_el("ADS", 64, 64, 30, OUTLINE, 6),
         circle(64, 64, 54, fill="none", stroke=OUTLINE, stroke_width=13),
         circle(64, 64, 54, fill="none", stroke="#ef3b4e", stroke_width=8),
         path("M26,26 L102,102", **stroke_kw(OUTLINE, 13)),
         path("M26,26 L102,102", **stroke_kw("#ef3b4e", 8))]
    return svg(128, 128, o)


def bright_svg():
    defs = [rad_grad("g", [(0, "#ffffff", 0.95), (0.35, "#fff6a0", 0.6), (1, "#fff6a0", 0)])]
    return svg(128, 128, [circle(64, 64, 64, fill="url(#g)")], defs)


def sparkle_svg():
    defs = [rad_grad("g", [(0, "#ffffff", 0.9), (1, "#fff6a0", 0)])]
    d = "M32,2 C34,24 40,30 62,32 C40,34 34,40 32,62 C30,40 24,34 2,32 C24,30 30,24 32,2 Z"
    return svg(64, 64, [circle(32, 32, 18, fill="url(#g)"), path(d, fill="#fffbe0", stroke="#ffd23a",
                                                                 stroke_width=1.5)], defs)


def dot_svg():
    defs = [rad_grad("g", [(0, "#ffffff"), (0.6, "#ffffff", 0.85), (1, "#ffffff", 0)])]
    return svg(32, 32, [circle(16, 16, 16, fill="url(#g)")], defs)


def meteorology_svg(kind):
    if kind == "Rain":
        defs = [rad_grad("p", [(0, "#5ab8ff"), (0.75, "#1f78d6", 0.9), (1, "#1f78d6", 0)])]
        o = [ellipse(64, 70, 60, 40, fill="url(#p)"),
             ellipse(64, 72, 44, 26, fill="none", stroke="#d8f2ff", stroke_width=2.5, stroke_opacity=0.7),
             ellipse(50, 66, 20, 10, fill="none", stroke="#d8f2ff", stroke_width=2, stroke_opacity=0.8),
             ellipse(84, 80, 12, 6, fill="none", stroke="#d8f2ff", stroke_width=2, stroke_opacity=0.8)]
        for x, y in ((28, 26), (64, 14), (100, 30), (44, 48), (88, 52)):
            o.append(path("M%s,%s l-4,12" % (n(x), n(y)), **stroke_kw("#2a8fe0", 3)))
    else:
        defs = [rad_grad("p", [(0, "#ffffff"), (0.8, "#e6f2ff", 0.9), (1, "#e6f2ff", 0)])]
        o = [ellipse(64, 72, 60, 40, fill="url(#p)"),
             path("M22,84 C30,64 48,58 64,66 C78,54 100,60 108,82 Z", fill="#ffffff", stroke="#b8d4ee",
                  stroke_width=2.5, stroke_linejoin="round")]
        for x, y in ((30, 30), (64, 18), (98, 34), (48, 46)):
            o += flake(x, y, 7, "#9ccaf0", 2.2)
    return svg(128, 128, o, defs)


# ----------------------------------------------------------------- UI

def guide_rider_svg():
    # The tutorial's host: a rider in an open-face helmet, waving a thumb up.
    defs = [lin_grad("h", [(0, "#ff6b5a"), (1, "#d8262f")]),
            lin_grad("v", [(0, "#ffe2c4"), (1, "#f5c49a")])]
    o = [ellipse(64, 122, 40, 5, fill="#000000", fill_opacity=0.2),
         # shoulders and jacket
         path("M22,124 C22,100 40,90 64,90 C88,90 106,100 106,124 Z", fill="#2b7de0", stroke=OUTLINE,
              stroke_width=4, stroke_linejoin="round"),
         path("M64,92 L64,124", **stroke_kw("#ffd23a", 5)),
         # helmet shell
         circle(64, 54, 42, fill="url(#h)", stroke=OUTLINE, stroke_width=4),
         path("M30,40 C44,16 84,16 98,40", **stroke_kw("#ffffff", 7)),
         # face opening
         path("M36,58 C36,40 92,40 92,58 L92,70 C92,86 80,94 64,94 C48,94 36,86 36,70 Z",
              fill="url(#v)", stroke=OUTLINE, stroke_width=4, stroke_linejoin="round"),
         # goggles pushed up
         rect(38, 38, 52, 14, 7, fill="#4fb3e8", stroke=OUTLINE, stroke_width=3),
         rect(44, 41, 14, 5, 2.5, fill="#ffffff", fill_opacity=0.7),
         # eyes, cheeks, smile
         circle(53, 64, 4.5, fill=OUTLINE), circle(75, 64, 4.5, fill=OUTLINE),
         circle(54.5, 62.5, 1.5, fill="#ffffff"), circle(76.5, 62.5, 1.5, fill="#ffffff"),
         circle(46, 74, 5, fill="#ff8c8c", fill_opacity=0.6), circle(82, 74, 5, fill="#ff8c8c", fill_opacity=0.6),
         path("M54,78 C58,86 70,86 74,78", **stroke_kw(OUTLINE, 3.5)),
         # thumb up
         path("M100,92 L100,78 C100,72 108,72 108,78 L108,88 L118,88 C124,88 124,96 118,96 "
              "C124,96 124,104 118,104 C122,104 122,112 116,112 L100,112 Z",
              fill="#ffe2c4", stroke=OUTLINE, stroke_width=3.5, stroke_linejoin="round")]
    return svg(128, 128, o, defs)


def bubble_svg():
    # A speech bubble with its tail on the left, for the tutorial's dialogues.
    o = [rect(18, 6, 106, 116, 20, fill="#000000", fill_opacity=0.22),
         path("M20,58 L4,70 L20,76 Z", fill="#ffffff", stroke=OUTLINE, stroke_width=4, stroke_linejoin="round"),
         rect(16, 2, 108, 116, 20, fill="#ffffff", stroke=OUTLINE, stroke_width=4),
         path("M18,60 L18,74", **stroke_kw("#ffffff", 6))]
    return svg(128, 128, o, slice_px=30)


def panel_svg():
    defs = [lin_grad("p", [(0, "#fff8ec"), (1, "#f1e2c6")])]
    o = [rect(4, 6, 120, 120, 22, fill="#000000", fill_opacity=0.25),
         rect(4, 2, 120, 120, 22, fill="url(#p)", stroke="#7a4e22", stroke_width=6)]
    return svg(128, 128, o, defs, slice_px=32)


def button_svg(top, bottom, edge):
    defs = [lin_grad("b", [(0, top), (1, bottom)])]
    o = [rect(3, 10, 194, 66, 22, fill=edge, stroke=OUTLINE, stroke_width=3),
         rect(3, 3, 194, 64, 22, fill="url(#b)", stroke=OUTLINE, stroke_width=3),
         rect(18, 10, 164, 14, 7, fill="#ffffff", fill_opacity=0.35)]
    return svg(200, 80, o, defs)


def bar_svg(fill):
    if fill:
        defs = [lin_grad("f", [(0, "#9dff7a"), (0.5, "#34c759"), (1, "#1f8a3a")])]
        o = [rect(0, 0, 256, 32, 16, fill="url(#f)"),
             rect(8, 4, 240, 8, 4, fill="#ffffff", fill_opacity=0.4)]
    else:
        defs = []
        o = [rect(1.5, 1.5, 253, 29, 14.5, fill="#2b2d35", stroke=OUTLINE, stroke_width=3)]
    return svg(256, 32, o, defs)


def tab_svg(on):
    top, bottom = ("#ffd23a", "#ff9f1a") if on else ("#b8bdc8", "#8a8f9c")
    defs = [lin_grad("t", [(0, top), (1, bottom)])]
    o = [path("M3,64 L3,20 C3,10 10,3 20,3 L140,3 C150,3 157,10 157,20 L157,64 Z", fill="url(#t)",
              stroke=OUTLINE, stroke_width=3, stroke_linejoin="round")]
    return svg(160, 64, o, defs)


def banner_svg():
    defs = [lin_grad("b", [(0, "#2b5fd9"), (1, "#7a2fb8")], 0, 0, 1, 0)]
    o = [rect(0, 0, 540, 84, 0, fill="url(#b)"),
         rect(0, 0, 540, 4, 0, fill="#ffffff", fill_opacity=0.5),
         circle(50, 42, 28, fill="#ffc62b", stroke=OUTLINE, stroke_width=3),
         path(poly(star_pts(50, 42, 18, 8)), fill="#ffffff")]
    for i, w in enumerate((300, 220)):
        o.append(rect(100, 22 + i * 24, w, 12, 6, fill="#ffffff", fill_opacity=0.55 - i * 0.2))
    o.append(rect(430, 20, 92, 44, 14, fill="#34b55a", stroke=OUTLINE, stroke_width=3))
    o.append(path(poly([(468, 30), (486, 42), (468, 54)]), fill="#ffffff"))
    return svg(540, 84, o, defs)


def logo_svg():
    pal = moto_palette(21, False)  # a red-ish sport model
    pal["decal"] = "#ffffff"
    moto = sport(1, pal)
    defs = moto_defs(pal) + [lin_grad("sky", [(0, "#ffb347"), (1, "#ff5e3a")])]
    o = [rect(4, 4, 248, 152, 30, fill="url(#sky)", stroke=OUTLINE, stroke_width=5)]
    for y, x0 in ((46, 18), (62, 8), (78, 22)):
        o.append(path("M%s,%s L%s,%s" % (n(x0), n(y), n(x0 + 40), n(y)), **stroke_kw("#ffffff", 6)))
    o.append(group(moto, transform="translate(64 4) scale(0.95)"))
    o.append(text_el("MOTOS", 128, 136, 22, OUTLINE, 10, gap=0.7))
    o.append(text_el("MOTOS", 128, 136, 22, "#ffffff", 5, gap=0.7))
    return svg(256, 160, o, defs)


def intro_rider_svg():
    # The introduction's character: the tutorial's rider on a sport bike,
    # front wheel up, leaning into the ride.
    pal = moto_palette(21, False)
    pal["decal"] = "#ffffff"
    defs = moto_defs(pal) + [lin_grad("h", [(0, "#ff6b5a"), (1, "#d8262f")]),
                             lin_grad("v", [(0, "#ffe2c4"), (1, "#f5c49a")])]
    o = []
    for y, x0, w in ((70, 4, 34), (88, 0, 44), (106, 8, 30)):
        o.append(path("M%s,%s L%s,%s" % (n(x0), n(y), n(x0 + w), n(y)), **stroke_kw("#ffffff", 5)))
    rider = [
        # leg from the seat to the footpeg
        path("M44,58 L60,72 L56,86", fill="none", stroke=OUTLINE, stroke_width=13, stroke_linecap="round",
             stroke_linejoin="round"),
        path("M44,58 L60,72 L56,86", fill="none", stroke="#2a3142", stroke_width=8, stroke_linecap="round",
             stroke_linejoin="round"),
        # jacket, leaning forward
        path("M34,60 C34,44 46,30 60,28 C70,28 76,36 72,46 L56,62 Z", fill="#2b7de0", stroke=OUTLINE,
             stroke_width=3.5, stroke_linejoin="round"),
        path("M50,34 L62,56", **stroke_kw("#ffd23a", 4)),
        # arm to the bars
        path("M62,38 L84,46 L96,44", fill="none", stroke=OUTLINE, stroke_width=10, stroke_linecap="round",
             stroke_linejoin="round"),
        path("M62,38 L84,46 L96,44", fill="none", stroke="#2b7de0", stroke_width=6, stroke_linecap="round",
             stroke_linejoin="round"),
        circle(97, 44, 4.5, fill="#ffe2c4", stroke=OUTLINE, stroke_width=2.5),
        # helmet with the face opening to the front
        circle(72, 18, 16, fill="url(#h)", stroke=OUTLINE, stroke_width=3.5),
        path("M60,10 C66,2 80,2 86,10", **stroke_kw("#ffffff", 3.5)),
        path("M72,16 C72,10 88,10 88,18 L88,22 C88,28 84,32 78,32 C74,32 72,28 72,24 Z", fill="url(#v)",
             stroke=OUTLINE, stroke_width=3, stroke_linejoin="round"),
        circle(81, 19, 2.2, fill=OUTLINE),
        path("M78,25 C80,28 84,28 86,25", **stroke_kw(OUTLINE, 2)),
    ]
    bike = group(sport(1, pal), transform="rotate(-14 30 95)")
    o.append(group([bike] + rider, transform="translate(26 26)"))
    return svg(160, 150, o, defs)


def intro_burst_svg():
    # Behind the welcome card's logo: a sunburst.
    defs = [rad_grad("c", [(0, "#fff6b0"), (0.6, "#ffc62b"), (1, "#ff8a1a", 0)])]
    o = [circle(128, 128, 124, fill="url(#c)")]
    for k in range(12):
        a0 = math.radians(k * 30)
        a1 = math.radians(k * 30 + 12)
        o.append(path(poly([(128, 128), (128 + 124 * math.cos(a0), 128 + 124 * math.sin(a0)),
                            (128 + 124 * math.cos(a1), 128 + 124 * math.sin(a1))]),
                      fill="#ffffff", fill_opacity=0.35))
    return svg(256, 256, o, defs)


# --------------------------------------------------------------- main

def build():
    files = {}
    for i in range(1, 43):
        files["motos/Moto%d.svg" % i] = moto_svg(i)
        files["motos/silhouette/Moto%d.svg" % i] = moto_svg(i, sil=True)
        files["motos/ride/Moto%d.svg" % i] = moto_svg(i, disc=False)
        files["motos/badge/Moto%d.svg" % i] = badge_svg(i)
    files["motos/flame.svg"] = flame_svg()
    for k in range(1, 7):
        files["boxes/Box%d.svg" % k] = box_svg(k)
    files["boxes/box_open.svg"] = box_open_svg()
    files["slots/Slot_GrisOscuro.svg"] = slot_svg()
    files["slots/resaltar_slot.svg"] = highlight_svg()
    files["track/start_line.svg"] = start_line_svg()
    files["track/end_line.svg"] = end_line_svg()
    files["track/arrow.svg"] = arrow_svg("void")
    files["track/arrow_void.svg"] = arrow_svg("void")
    files["track/arrow_full.svg"] = arrow_svg("full")
    files["track/arrow_locked.svg"] = arrow_svg("locked")
    files["track/road_straight.svg"] = road_straight_svg()
    files["track/road_corner.svg"] = road_corner_svg()
    files["track/bg.svg"] = bg_svg()
    files["garbage/garbage_closed.svg"] = garbage_svg(False)
    files["garbage/garbage_open.svg"] = garbage_svg(True)
    for k in ("Abeja", "Avispa", "Mosquito"):
        files["insects/%s.svg" % k] = insect_svg(k)
    files["insects/splat.svg"] = splat_svg()
    for k in GLOW_COLORS:
        files["materials/%s_glow.svg" % k] = glow_svg(k)
    files["meteorology/splash.svg"] = patch_splash_svg()
    files["meteorology/Rain.svg"] = meteorology_svg("Rain")
    files["meteorology/Snow.svg"] = meteorology_svg("Snow")
    ic = {
        "coin": coin_svg(), "screw": screw_svg(), "wheel": wheel_icon_svg(), "turbo": turbo_svg(),
        "Turbo2Up": turbo_pickup_svg(), "shop": shop_svg(), "lastbuyed": lastbuyed_svg(),
        "flag": flag_svg(False), "flag_alert": flag_svg(True), "alert": alert_svg(),
        "roulette": roulette_svg(8, ["#ef3b4e", "#ffd23a", "#3d8ef0", "#34b55a"]),
        "roulette5": roulette_svg(5, ["#ef3b4e", "#ffd23a", "#3d8ef0", "#34b55a", "#ff9f1a"]),
        "roulette_pointer": roulette_pointer_svg(), "gift": gift_svg(), "calendar": calendar_svg(),
        "settings": settings_svg(), "music_on": music_svg(True), "music_off": music_svg(False),
        "sound_on": sound_svg(True), "sound_off": sound_svg(False), "star": star_svg(),
        "PointerHand": pointer_hand_svg(), "video": video_svg(), "close": close_svg(),
        "rain": weather_icon_svg("rain"), "snow": weather_icon_svg("snow"),
        "raindrop": raindrop_svg(), "snowflake": snowflake_svg(), "speed": speed_svg(),
        "earning": earning_svg(), "discount": discount_svg(), "ads_off": ads_off_svg(),
        "bright": bright_svg(), "sparkle": sparkle_svg(), "dot": dot_svg(), "lock": lock_svg(),
    }
    for k, v in ic.items():
        files["icons/%s.svg" % k] = v
    files["ui/panel.svg"] = panel_svg()
    files["ui/guide_rider.svg"] = guide_rider_svg()
    files["ui/bubble.svg"] = bubble_svg()
    files["ui/button_green.svg"] = button_svg("#7ee06a", "#34b55a", "#1f7a3a")
    files["ui/button_blue.svg"] = button_svg("#6fb6ff", "#2b7de0", "#1a4f9a")
    files["ui/button_orange.svg"] = button_svg("#ffc56b", "#ff8a1a", "#b35a00")
    files["ui/button_grey.svg"] = button_svg("#d4d8df", "#9aa0ab", "#646a75")
    files["ui/bar_bg.svg"] = bar_svg(False)
    files["ui/bar_fill.svg"] = bar_svg(True)
    files["ui/tab_on.svg"] = tab_svg(True)
    files["ui/tab_off.svg"] = tab_svg(False)
    files["ui/banner.svg"] = banner_svg()
    files["ui/logo.svg"] = logo_svg()
    files["ui/intro_rider.svg"] = intro_rider_svg()
    files["ui/intro_burst.svg"] = intro_burst_svg()
    return files


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Generate the SVG art of motos.")
    ap.add_argument("--out", default=os.path.join(here, "..", "data", "art"),
                    help="output folder (default: data/art next to tools/)")
    ap.add_argument("--check", action="store_true",
                    help="compare the output folder with what would be written, write nothing")
    args = ap.parse_args(argv)
    files = build()
    if args.check:
        import gen_check
        return gen_check.compare({rel: text.encode() for rel, text in files.items()}, args.out, "gen_art.py")
    total = 0
    for rel, text in sorted(files.items()):
        p = os.path.join(args.out, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        total += len(text)
    print("wrote %d files, %d bytes, into %s" % (len(files), total, os.path.normpath(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
