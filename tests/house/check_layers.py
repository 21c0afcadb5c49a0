#!/usr/bin/env python3
"""The layers read from the ground up: a file includes only its own layer and
the ones below it, in the build's order. The compiler refuses such an include
too (each folder compiles against a fence of the folders below it); this check
also covers headers no source includes yet. Each failure names the file, the
line and the include."""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def read_layers(root=ROOT):
    """The order of the folders, ground up, as the build declares it
    (MOTOS_LAYERS in the top CMakeLists.txt): one place for the fact."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"set\(MOTOS_LAYERS\s+([^)]*)\)", f.read())
    if not m:
        raise SystemExit("CMakeLists.txt declares no MOTOS_LAYERS")
    return {name: rank for rank, name in enumerate(m.group(1).split())}


# The order is linear: each folder stands on every folder below it, so no
# folder reaches sideways and there is no list of allowed crossings. Where a
# lower folder needs a higher one, it declares a typed hook (core/game_hooks.h)
# that game/ fills.
RANK = read_layers()

# Libraries the engine layer keeps to itself.
PLATFORM_ONLY = re.compile(r"#\s*include\s*<(SDL[^>]*|sqlite3\.h|sodium[^>]*|fribidi[^>]*|hb[^>]*)>")
INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
SOURCES = (".h", ".cpp", ".in")


def layer_of(rel):
    top = rel.split("/", 1)[0]
    return top if top in RANK else None


def allowed(src_layer, header):
    dst = layer_of(header)
    if dst is None:
        return True, ""     # generated headers (store_secret.h) and the standard library
    if dst == src_layer or RANK[dst] < RANK[src_layer]:
        return True, ""
    return False, "%s (rank %d) stands below %s (rank %d)" % (src_layer, RANK[src_layer], dst, RANK[dst])


def source_files(root=ROOT, endings=SOURCES):
    """(folder, path relative to root, full path) of every source file in the layer folders."""
    for top in sorted(RANK):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for n in sorted(names):
                if n.endswith(endings):
                    path = os.path.join(dirpath, n)
                    yield top, os.path.relpath(path, root).replace(os.sep, "/"), path


def problems(root=ROOT):
    out = []
    for top, rel, path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            for no, line in enumerate(f, 1):
                m = INCLUDE.match(line.strip())
                if m:
                    ok, why = allowed(top, m.group(1))
                    if not ok:
                        out.append('%s:%d: #include "%s": %s' % (rel, no, m.group(1), why))
                elif top != "platform" and PLATFORM_ONLY.match(line.strip()):
                    out.append("%s:%d: %s: only platform/ talks to SDL, SQLite, libsodium and FriBidi"
                               % (rel, no, line.strip()))
    return out


def self_test():
    # The rule itself, on a few made-up includes.
    cases = [("core", "board/inventory.h", False), ("core", "platform/log.h", True),
             ("platform", "core/letter_money.h", False), ("game", "board/turbo.h", True),
             ("app", "game/anything.h", True), ("board", "game/start_up.h", False),
             ("board", "shop/moto_shop.h", False), ("board", "ui/popup_text.h", True),
             ("services", "board/inventory.h", False), ("shop", "board/turbo.h", True),
             ("ui", "services/localization.h", True), ("services", "ui/popup_text.h", False),
             ("core", "store_secret.h", True), ("guide", "shop/roulette.h", True),
             ("shop", "guide/dialogue.h", False), ("game", "app/simulate.h", False)]
    return ["rule self-test: %s including %s should be %s" % (s, h, "allowed" if want else "refused")
            for s, h, want in cases if allowed(s, h)[0] != want]


def main():
    found = self_test() + problems()
    for p in found:
        print(p, file=sys.stderr)
    if found:
        print("%d include(s) break the layers: %s (see docs/ARCHITECTURE.md)"
              % (len(found), " < ".join(sorted(RANK, key=RANK.get))), file=sys.stderr)
        return 1
    print("includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
