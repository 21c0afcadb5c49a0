#!/usr/bin/env python3
"""Subset the game's fonts to the characters its texts use, for the web build.

usage: tools/subset_fonts.py OUTDIR [--fonts-root DIR] [--data DIR]

Writes each font the text layout uses (platform/sdl/sdl_text.cpp: DejaVu Sans,
Noto Sans, Noto Sans Arabic/Hebrew/Thai, WenQuanYi Micro Hei, regular and
bold) into OUTDIR under its path below the fonts root (truetype/dejavu/...),
cut down to the characters that reach it, with the layout tables HarfBuzz
shapes with (GSUB, GPOS, GDEF). OUTDIR/fonts.json maps each language code of
data/localization to the font files that language needs, so a page loads the
CJK, Thai, Arabic and Hebrew fonts only for the languages that use them.

Characters of a language: its language file, every other text under data/
(scenes, templates, catalogues), the printable ASCII range (digits and the
letters of number texts) and the characters the C++ code draws itself.
"""

import argparse
import glob
import gzip
import io
import json
import os
import re
import sys

try:
    from fontTools import subset
    from fontTools.ttLib import TTCollection, TTFont
except ImportError:
    # fontTools is Debian's (python3-fonttools): another python3 first on the
    # PATH (a virtualenv) may lack it.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("subset_fonts: fontTools is missing (Debian: python3-fonttools)")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The layout's face slots in their fallback order, as the game tries them.
# Each slot: (regular, bold) paths under the fonts root.
SLOTS = [
    ("dejavu", ("truetype/dejavu/DejaVuSans.ttf", "truetype/dejavu/DejaVuSans-Bold.ttf")),
    ("noto", ("truetype/noto/NotoSans-Regular.ttf", "truetype/noto/NotoSans-Bold.ttf")),
    ("arabic", ("truetype/noto/NotoSansArabic-Regular.ttf", "truetype/noto/NotoSansArabic-Bold.ttf")),
    ("hebrew", ("truetype/noto/NotoSansHebrew-Regular.ttf", "truetype/noto/NotoSansHebrew-Bold.ttf")),
    ("thai", ("truetype/noto/NotoSansThai-Regular.ttf", "truetype/noto/NotoSansThai-Bold.ttf")),
    # The CJK face has no bold: the game draws bold with the same file.
    ("cjk", ("truetype/wqy/wqy-microhei.ttc",)),
]
SLOT_NAMES = [name for name, _ in SLOTS]

def is_control(c):
    """Control characters: never laid out. Spaces are: SDL_ttf advances by
    the font's own space glyph, so a subset keeps them."""
    o = ord(c)
    return o < 0x20 or 0x7F <= o < 0xA0


def script_of(c):
    """The script classes of the layout's ScriptOf: the slot a character prefers."""
    o = ord(c)
    if o < 0x80:
        return "latin" if "a" <= c.lower() <= "z" else "common"
    if o < 0xC0:
        return "common"
    if o <= 0x024F:
        return "common" if o in (0xD7, 0xF7) else "latin"
    if 0x0300 <= o <= 0x036F:
        return "common"
    if 0x0590 <= o <= 0x05FF or 0xFB1D <= o <= 0xFB4F:
        return "hebrew"
    if 0x0600 <= o <= 0x06FF:
        return "common" if 0x0660 <= o <= 0x0669 else "arabic"
    if 0x0750 <= o <= 0x077F or 0x08A0 <= o <= 0x08FF or 0xFB50 <= o <= 0xFDFF or 0xFE70 <= o <= 0xFEFF:
        return "arabic"
    if 0x0E00 <= o <= 0x0E7F:
        return "thai"
    if 0x2000 <= o <= 0x2BFF:
        return "common"
    if (0x1100 <= o <= 0x11FF or 0x2E80 <= o <= 0x9FFF or 0xAC00 <= o <= 0xD7AF or 0xF900 <= o <= 0xFAFF
            or 0xFF00 <= o <= 0xFFEF or 0x20000 <= o <= 0x3FFFF):
        return "cjk"
    return "latin"  # Latin, Greek and Cyrillic all prefer DejaVu


PREFERRED = {"hebrew": "hebrew", "arabic": "arabic", "thai": "thai", "cjk": "cjk"}


def json_strings(obj):
    if isinstance(obj, str):
        yield obj
    elif isinstance(obj, dict):
        for k, v in obj.items():
            yield k
            yield from json_strings(v)
    elif isinstance(obj, list):
        for v in obj:
            yield from json_strings(v)


def language_files(data):
    out = {}
    for path in sorted(glob.glob(os.path.join(data, "localization", "localizedText_*.json"))):
        code = os.path.basename(path)[len("localizedText_"):-len(".json")]
        out[code] = path
    return out


def language_chars(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    chars = set()
    for item in doc.get("items", []):
        chars.update(str(item.get("value", "")))
    return chars


def code_chars(root):
    """Non-ASCII characters in the string literals of the game's C++ code."""
    chars = set()
    dirs = ["platform", "core", "services", "ui", "board", "shop", "guide", "game", "app"]
    lit = re.compile(r'"(?:[^"\\\n]|\\.)*"')
    comment = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
    for d in dirs:
        for path in glob.glob(os.path.join(root, d, "**", "*.*"), recursive=True):
            if not path.endswith((".cpp", ".h")):
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for m in lit.finditer(comment.sub("", text)):
                s = m.group(0)
                for a, b in re.findall(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})", s):
                    chars.add(chr(int(a or b, 16)))
                chars.update(c for c in s if ord(c) > 0x7E)
    return chars


def shared_chars(root, data):
    """Characters every language may show: data texts, ASCII, the code's own."""
    chars = {chr(c) for c in range(0x20, 0x7F)} | {"\u00a0"}
    for path in glob.glob(os.path.join(data, "**", "*.json"), recursive=True):
        if os.sep + "localization" + os.sep in path:
            continue
        with open(path, encoding="utf-8") as f:
            for s in json_strings(json.load(f)):
                chars.update(s)
    for path in glob.glob(os.path.join(data, "*.csv")):
        with open(path, encoding="utf-8") as f:
            chars.update(f.read())
    chars |= code_chars(root)
    return {c for c in chars if not is_control(c)}


def load_cmap(path):
    if path.endswith(".ttc"):
        with TTCollection(path) as coll:
            return set(coll.fonts[0].getBestCmap() or {})
    with TTFont(path, lazy=True) as font:
        return set(font.getBestCmap() or {})


def plan(languages, shared, cmaps):
    """For each language, the characters each slot must hold.

    Mirrors the layout's choice: a letter goes to its script's slot when that
    font has it, else to the first slot that does; spaces, digits and
    punctuation go to the font of their neighbours, so they are kept in every
    slot the language uses that has them.
    """
    need = {}
    for code, chars in languages.items():
        chars = {c for c in chars | shared if not is_control(c)}
        per_slot = {name: set() for name in SLOT_NAMES}
        common = set()
        for c in chars:
            sc = script_of(c)
            if sc == "common":
                common.add(c)
                continue
            pref = PREFERRED.get(sc, "dejavu")
            order = [pref] + [n for n in SLOT_NAMES if n != pref]
            slot = next((n for n in order if ord(c) in cmaps[n]), None)
            if slot:
                per_slot[slot].add(c)
        used = {n for n, s in per_slot.items() if s} | {"dejavu"}
        for c in common:
            holders = [n for n in used if ord(c) in cmaps[n]]
            if not holders:
                first = next((n for n in SLOT_NAMES if ord(c) in cmaps[n]), None)
                holders = [first] if first else []
                used |= set(holders)
            for n in holders:
                per_slot[n].add(c)
        need[code] = {n: s for n, s in per_slot.items() if s}
    return need


def subset_font(src, dst, chars):
    opts = subset.Options()
    opts.layout_features = ["*"]  # every feature HarfBuzz shapes with
    opts.name_IDs = ["*"]
    opts.name_languages = ["*"]
    opts.notdef_outline = True  # the box the layout draws for a missing glyph
    opts.hinting = False
    opts.glyph_names = False
    opts.drop_tables += ["DSIG", "FFTM"]
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=sorted(ord(c) for c in chars))
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    if src.endswith(".ttc"):
        # Only the first face: the one the game opens.
        font = TTCollection(src).fonts[0]
        sub.subset(font)
        coll = TTCollection()
        coll.fonts = [font]
        coll.save(dst)
    else:
        font = subset.load_font(src, opts)
        sub.subset(font)
        subset.save_font(font, dst, opts)


def gzip_size(path):
    with open(path, "rb") as f:
        data = f.read()
    buf = io.BytesIO()
    with gzip.GzipFile(fileobj=buf, mode="wb", compresslevel=9, mtime=0) as g:
        g.write(data)
    return len(buf.getvalue())


def main(argv):
    ap = argparse.ArgumentParser(description="Subset the game's fonts for the web build.")
    ap.add_argument("outdir")
    ap.add_argument("--fonts-root", default="/usr/share/fonts", help="where the full fonts are")
    ap.add_argument("--data", default=os.path.join(ROOT, "data"), help="the game's data folder")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args(argv)

    slot_files = dict(SLOTS)
    for name, files in SLOTS:
        for rel in files:
            if not os.path.isfile(os.path.join(args.fonts_root, rel)):
                sys.exit(f"subset_fonts: missing font {os.path.join(args.fonts_root, rel)} "
                         "(Debian: fonts-dejavu-core fonts-noto-core fonts-wqy-microhei)")
    langs = language_files(args.data)
    if not langs:
        sys.exit(f"subset_fonts: no language files under {args.data}/localization")
    languages = {code: language_chars(path) for code, path in langs.items()}
    shared = shared_chars(ROOT, args.data)
    # Bold and regular hold the same characters; the regular face decides.
    cmaps = {name: load_cmap(os.path.join(args.fonts_root, files[0])) for name, files in SLOTS}
    need = plan(languages, shared, cmaps)

    per_slot = {name: set() for name in SLOT_NAMES}
    for slots in need.values():
        for name, chars in slots.items():
            per_slot[name] |= chars
    os.makedirs(args.outdir, exist_ok=True)
    manifest = {}
    for name, files in SLOTS:
        if not per_slot[name]:
            continue
        for rel in files:
            subset_font(os.path.join(args.fonts_root, rel), os.path.join(args.outdir, rel), per_slot[name])
    for code in sorted(need):
        manifest[code] = [rel for name, files in SLOTS if name in need[code] for rel in files]
    with open(os.path.join(args.outdir, "fonts.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
        f.write("\n")

    if not args.quiet:
        for name, files in SLOTS:
            for rel in files:
                out = os.path.join(args.outdir, rel)
                if os.path.exists(out):
                    full = os.path.getsize(os.path.join(args.fonts_root, rel))
                    print(f"{rel}: {len(per_slot[name])} characters, {full} -> {os.path.getsize(out)} bytes"
                          f" ({gzip_size(out)} gzipped)")
        for code in ("en-GB",):
            if code in manifest:
                total = sum(gzip_size(os.path.join(args.outdir, r)) for r in manifest[code])
                print(f"{code}: {len(manifest[code])} font files, {total} bytes gzipped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
