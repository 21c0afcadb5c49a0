#!/usr/bin/env python3
"""The layers read from the ground up: a file includes only its own layer and
the ones below it, and a subsystem reaches into another only through the
headers listed in CROSSING. Each failure names the file, the line and the
include."""
import fnmatch
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Ground up. Folders on one rank are siblings: the subsystems.
RANK = {"platform": 0, "core": 1,
        "board": 2, "shop": 2, "ui": 2, "services": 2, "guide": 2,
        "game": 3, "app": 4}

# What a subsystem may include from a sibling: the behaviours the others call
# by name. A new crossing is added here with the operations it is for.
CROSSING = {
    "board": [
        "shop/moto_shop.h",            # a first unlock refreshes the moto list
        "services/norvane_ads.h",      # banners and rewarded videos
        "services/localization.h",     # texts
        "services/moto_names.h",       # the models' display names
        "ui/popup_text.h",             # popup amounts and counter effects
        "ui/counter_effects.h",
    ],
    "shop": [
        "board/inventory.h",           # free slots, pending money, the box queue
        "board/board_links.h",         # behaviours reached by their registered names
        "board/management_moto.h",     # model records and the first-unlock rule
        "board/movement.h",            # riding copies (laps while away)
        "board/start_line.h",          # start-line places
        "board/turbo.h",               # turbo time as a prize
        "services/norvane_ads.h",
        "services/localization.h",
        "services/moto_names.h",
        "ui/popup_text.h",
        "ui/counter_effects.h",
    ],
    "ui": [
        "services/norvane_ads.h",      # the banner, "more games"
        "services/localization.h",
    ],
    # The guide reveals and points at every control; the board, the shop and
    # the menu reach the guide through the game manager's hint operations.
    "guide": [
        "board/*.h", "shop/*.h", "ui/*.h",
        "services/norvane_ads.h", "services/localization.h",
    ],
    # Advertising, localization, notifications and loading stand on core alone.
    "services": [],
}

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
    if RANK[dst] > RANK[src_layer]:
        return False, "%s (rank %d) stands below %s (rank %d)" % (src_layer, RANK[src_layer], dst, RANK[dst])
    if any(fnmatch.fnmatchcase(header, p) for p in CROSSING.get(src_layer, [])):
        return True, ""
    return False, "%s reaches %s only through the headers listed for it in CROSSING" % (src_layer, dst)


def problems(root=ROOT):
    out = []
    for top in sorted(RANK):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for n in sorted(names):
                if not n.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, n)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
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
             ("board", "shop/moto_shop.h", True), ("board", "shop/roulette.h", False),
             ("services", "board/inventory.h", False), ("shop", "board/turbo.h", True),
             ("core", "store_secret.h", True), ("guide", "shop/roulette.h", True)]
    return ["rule self-test: %s including %s should be %s" % (s, h, "allowed" if want else "refused")
            for s, h, want in cases if allowed(s, h)[0] != want]


def main():
    found = self_test() + problems()
    for p in found:
        print(p, file=sys.stderr)
    if found:
        print("%d include(s) break the layers: platform < core < board, shop, ui, services, guide < game < app "
              "(see docs/ARCHITECTURE.md)" % len(found), file=sys.stderr)
        return 1
    print("includes follow the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
