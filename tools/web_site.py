#!/usr/bin/env python3
"""Assembles the web build's static site from the linked game.

usage: tools/web_site.py GAME_DIR SITE_DIR

GAME_DIR holds motos.js, motos.wasm, motos.worker.js and motos.data (the
web build's output); SITE_DIR is written anew: the page, the game, the fonts
cut to the game's texts (tools/subset_fonts.py, with fonts/fonts.json naming
each language's files), the manifest, icons rendered from the game's art,
and a service worker that caches it all. Prints the site's size.
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WEB = os.path.join(ROOT, "web", "site")
THEME = "#1d2b3a"
GAME_FILES = ["motos.js", "motos.wasm", "motos.worker.js", "motos.data"]
ICON_ART = os.path.join(ROOT, "data", "art", "motos", "Moto7.svg")


def fail(msg):
    sys.exit("web_site: " + msg)


def icon_svg(size, maskable):
    """The icon: a moto of the game on the theme colour, inside the safe zone when maskable."""
    with open(ICON_ART, encoding="utf-8") as f:
        art = f.read()
    inner = art[art.index(">", art.index("<svg")) + 1:art.rindex("</svg>")]
    view = "0 0 128 128"
    start = art.index("<svg")
    head = art[start:art.index(">", start)]
    if 'viewBox="' in head:
        view = head.split('viewBox="', 1)[1].split('"', 1)[0]
    pad = 0.2 if maskable else 0.1
    x = size * pad
    w = size * (1 - 2 * pad)
    radius = 0 if maskable else size * 0.18
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">'
            '<rect width="100%%" height="100%%" rx="%g" fill="%s"/>'
            '<svg x="%g" y="%g" width="%g" height="%g" viewBox="%s">%s</svg></svg>'
            % (size, size, radius, THEME, x, x, w, w, view, inner))


def render_icons(site):
    out = os.path.join(site, "icons")
    os.makedirs(out, exist_ok=True)
    rsvg = shutil.which("rsvg-convert")
    if not rsvg:
        fail("rsvg-convert is missing (Debian: librsvg2-bin; ./run web build installs it)")
    icons = []
    for size, maskable in ((192, False), (512, False), (512, True)):
        name = "icon-%d%s.png" % (size, "-maskable" if maskable else "")
        subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", os.path.join(out, name)],
                       input=icon_svg(size, maskable).encode(), check=True)
        icons.append({"src": "icons/" + name, "sizes": "%dx%d" % (size, size), "type": "image/png",
                      "purpose": "maskable" if maskable else "any"})
    return icons


def subset_fonts(site):
    out = os.path.join(site, "fonts")
    script = os.path.join(ROOT, "tools", "subset_fonts.py")
    if not os.path.exists(script):
        fail("tools/subset_fonts.py is missing")
    # SDL_ttf lays a space out as the font's own glyph: a subset without it
    # draws each space as a missing-glyph box. The subsetter's rule drops
    # spaces as never drawn; here they are kept.
    keep_spaces = (
        "import sys; sys.path.insert(0, %r); import subset_fonts as s\n"
        "if hasattr(s, 'never_drawn'):\n"
        "    drop = s.never_drawn\n"
        "    s.never_drawn = lambda c: c not in ' \\u00a0' and drop(c)\n"
        "sys.exit(s.main(sys.argv[1:]))\n" % os.path.dirname(script))
    # Debian's interpreter: fontTools is Debian's.
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    subprocess.run([python, "-c", keep_spaces, out, "--quiet"], check=True, stdout=subprocess.DEVNULL)
    if not os.path.exists(os.path.join(out, "fonts.json")):
        fail("tools/subset_fonts.py wrote no fonts.json")


def files_under(site):
    for base, _, names in os.walk(site):
        for n in sorted(names):
            p = os.path.join(base, n)
            yield os.path.relpath(p, site).replace(os.sep, "/"), p


def gz_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def main():
    if len(sys.argv) != 3:
        fail("usage: tools/web_site.py GAME_DIR SITE_DIR")
    game, site = sys.argv[1], sys.argv[2]
    for n in GAME_FILES:
        if not os.path.exists(os.path.join(game, n)):
            fail("%s has no %s: build the web game first" % (game, n))
    if os.path.isdir(site):
        shutil.rmtree(site)
    os.makedirs(site)
    for n in GAME_FILES:
        shutil.copy2(os.path.join(game, n), os.path.join(site, n))
    shutil.copy2(os.path.join(WEB, "page.js"), os.path.join(site, "page.js"))
    with open(os.path.join(WEB, "index.html"), encoding="utf-8") as f:
        page = f.read().replace("@THEME@", THEME)
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    # The demo inputs, for ?headless=1&input=demo/....
    shutil.copytree(os.path.join(ROOT, "data", "demo"), os.path.join(site, "demo"))
    subset_fonts(site)
    icons = render_icons(site)
    manifest = {
        "name": "motos", "short_name": "motos", "description": "An idle merge game about motorbikes.",
        "start_url": "./", "scope": "./", "display": "fullscreen", "orientation": "portrait",
        "background_color": THEME, "theme_color": THEME, "icons": icons,
    }
    with open(os.path.join(site, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1)

    # What a first visit in English downloads: everything but the fonts of
    # other languages. The service worker caches the page at install and the
    # rest as the page fetches it (CORE, for the measure and the version).
    with open(os.path.join(site, "fonts", "fonts.json"), encoding="utf-8") as f:
        by_lang = json.load(f)
    first = set(by_lang.get("en-GB", []))
    core, digest = ["./"], hashlib.sha256()
    for rel, path in files_under(site):
        with open(path, "rb") as f:
            digest.update(rel.encode() + b"\0" + hashlib.sha256(f.read()).digest())
        if rel.startswith("fonts/") and rel != "fonts/fonts.json" and rel[len("fonts/"):] not in first:
            continue
        if rel.startswith("demo/"):
            continue
        core.append(rel)
    with open(os.path.join(WEB, "sw.js"), encoding="utf-8") as f:
        shell = ["./", "index.html", "page.js", "manifest.webmanifest"] + [r for r in core if r.startswith("icons/")]
        sw = f.read().replace("@VERSION@", digest.hexdigest()[:16]).replace("@CORE@", json.dumps(shell)) \
            .replace("@FIRST_VISIT@", json.dumps(core))
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
        f.write(sw)

    total = sum(os.path.getsize(p) for _, p in files_under(site))
    first_visit = [r for r in core if r != "./"]
    first_gz = sum(gz_size(os.path.join(site, r)) for r in first_visit)
    print("web_site: %s: %.1f MB in all; a first visit in English downloads %.2f MB compressed"
          % (site, total / 1e6, first_gz / 1e6))


if __name__ == "__main__":
    main()
