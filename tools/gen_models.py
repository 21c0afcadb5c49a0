#!/usr/bin/env python3
"""The 42 moto models.

  gen_models.py            writes data/templates/Motos/Moto1..Moto42.json from data/models.csv
  gen_models.py --out DIR  writes the 42 templates into DIR instead
  gen_models.py --check    fails, showing the difference, when the committed
                           templates are not what data/models.csv makes
  gen_models.py design     rewrites data/models.csv from the design rules (data/MODELS.md)
  gen_models.py --help     this text

data/models.csv is the table the game is balanced on; edit it (or the rules
below and run `design`), then write the templates again."""
import csv
import math
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
TABLE = os.path.join(ROOT, "data", "models.csv")
TEMPLATES = os.path.join(ROOT, "data", "templates", "Motos")
CATALOGUE = os.path.join(ROOT, "core", "catalogue.cpp")

MODELS = 42
LETTERS = ["", "K", "M", "B", "T", "Q"]

COLUMNS = ["model", "price", "speed", "lap_s", "payback_s", "progress_value",
           "revenue_amount", "revenue_letter", "revenue_persec_amount", "revenue_persec_letter",
           "merge_free_box", "merge_rewarded_box", "merge_display", "merge_money", "merge_video", "merge_screws"]

# ------------------------------------------------------------------ design --

SPEED_FIRST, SPEED_STEP = 1.68, 0.0336            # world units per second
PAYBACK_FIRST, PAYBACK_LAST = 100.0, 300.0      # seconds of riding that pay a model's price


def moto(n):
    return "Moto%d" % n


def read_catalogue():
    """Prices and the start-up correction rows, as the game has them."""
    src = open(CATALOGUE).read()
    prices = re.findall(r'\{\d+, "([A-Z]*)", "([0-9.]+)", \d+\}', src)
    if len(prices) != MODELS:
        sys.exit("gen_models: %s: expected %d catalogue entries, found %d" % (CATALOGUE, MODELS, len(prices)))
    rows = {}
    pat = (r'\{"(Moto\d+)", "(Moto\d+)", "(Moto\d+)", "(Moto\d+)", \{"(Moto\d+)", "(Moto\d+)"\}, '
           r'\{"(Moto\d+)", "((?:Moto\d+)?)"\}, "(Moto\d+)", "(Moto\d+)"\}')
    for m in re.finditer(pat, src):
        g = m.groups()
        rows[g[0]] = {"free": g[1], "rewarded": g[2], "display": [g[4], g[5]],
                      "money": [x for x in (g[6], g[7]) if x], "video": g[8], "screws": g[9]}
    if len(rows) != 11:
        sys.exit("gen_models: %s: expected the 11 correction rows Moto18..Moto28, found %d" % (CATALOGUE, len(rows)))
    return [(letter, float(value)) for letter, value in prices], rows


def units(letter, value):
    return value * 1000 ** LETTERS.index(letter)


def letter_value(v):
    """Units as a value of one letter group: whole units below 1000, else
    three significant digits of the group."""
    k = 0
    while v >= 1000 and k + 1 < len(LETTERS):
        v /= 1000
        k += 1
    if k == 0:
        return str(max(1, int(round(v)))), ""
    digits = 2 - int(math.floor(math.log10(v)))
    text = ("%." + str(max(0, digits)) + "f") % v
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    if float(text) >= 1000:  # rounding reached the next group
        return letter_value(float(text) * 1000 ** k)
    return text, LETTERS[k]


def lists(n, rows):
    """The models whose shop status the first unlock of model n changes."""
    if moto(n) in rows:
        r = rows[moto(n)]
        return r["free"], r["rewarded"], r["display"], r["money"], r["video"], r["screws"]
    if n == 1:
        return "", "", [], [moto(1)], "", ""

    def m(k):
        return moto(k) if k >= 2 else None

    if n < 18:
        free, rewarded = moto(max(1, n - 10)), moto(max(1, n - 6))
        display, money, video, screws = [m(n), m(n - 3)], [m(n - 5)], m(n - 4), m(n - 2)
    else:
        free, rewarded = moto(n - 13), moto(n - 9)
        display, money, video, screws = [m(n), m(n - 4)], [m(n - 7)], m(n - 6), m(n - 3)
    return free, rewarded, [x for x in display if x], [x for x in money if x], video or "", screws or ""


def design():
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import scene_race
    prices, rows = read_catalogue()
    out = []
    for n in range(1, MODELS + 1):
        letter, value = prices[n - 1]
        speed = round(SPEED_FIRST + SPEED_STEP * (n - 1), 3)
        lap = scene_race.ride(speed)[0]
        payback = PAYBACK_FIRST + (PAYBACK_LAST - PAYBACK_FIRST) * (n - 1) / (MODELS - 1)
        persec_text, persec_letter = letter_value(units(letter, value) / payback)
        persec = units(persec_letter, float(persec_text))
        lap_text, lap_letter = letter_value(persec * lap)
        free, rewarded, display, money, video, screws = lists(n, rows)
        out.append({
            "model": moto(n), "price": ("%g %s" % (value, letter)).strip(), "speed": speed,
            "lap_s": "%.2f" % lap, "payback_s": "%.0f" % (units(letter, value) / persec),
            "progress_value": 2 ** (n - 1),
            "revenue_amount": lap_text, "revenue_letter": lap_letter,
            "revenue_persec_amount": persec_text, "revenue_persec_letter": persec_letter,
            "merge_free_box": free, "merge_rewarded_box": rewarded,
            "merge_display": ",".join(display), "merge_money": ",".join(money),
            "merge_video": video, "merge_screws": screws,
        })
    with open(TABLE, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=COLUMNS, lineterminator="\n")
        w.writeheader()
        w.writerows(out)
    print("wrote", os.path.relpath(TABLE, ROOT))


# --------------------------------------------------------------- templates --

def read_table():
    with open(TABLE, newline="") as f:
        rows = list(csv.DictReader(f))
    problems = []
    names = [moto(n) for n in range(1, MODELS + 1)]
    if [r.get("model") for r in rows] != names:
        problems.append("the models must be Moto1 to Moto42 in order")
    for r in rows:
        where = r.get("model", "?")
        for col in COLUMNS:
            if r.get(col) is None:
                problems.append("%s: no column %s" % (where, col))
        for col in ("merge_free_box", "merge_rewarded_box", "merge_video"):
            if r.get(col) and r[col] not in names:
                problems.append("%s: %s names no single model: %r" % (where, col, r[col]))
        for col in ("merge_display", "merge_money", "merge_screws"):
            for x in filter(None, (r.get(col) or "").split(",")):
                if x not in names:
                    problems.append("%s: %s names an unknown model: %r" % (where, col, x))
        for col in ("revenue_letter", "revenue_persec_letter"):
            if r.get(col) not in LETTERS:
                problems.append("%s: %s is no letter: %r" % (where, col, r.get(col)))
        for col in ("speed", "progress_value", "revenue_amount", "revenue_persec_amount"):
            try:
                if float(r.get(col)) <= 0:
                    problems.append("%s: %s must be above 0" % (where, col))
            except (TypeError, ValueError):
                problems.append("%s: %s is not a number: %r" % (where, col, r.get(col)))
    if problems:
        sys.exit("gen_models: %s:\n  %s" % (TABLE, "\n  ".join(problems)))
    return rows


def number(text):
    v = float(text)
    return int(v) if v == int(v) else v


def template(r):
    name = r["model"]
    return {
        "name": name,
        "components": [
            {"type": "SpriteRenderer", "sprite": "motos/" + name, "size": [0.8, 0.8], "order": 10},
            {"type": "BoxCollider", "size": [0.6, 0.6]},
            {"type": "ManagementMoto", "real_name": name, "progress_value": number(r["progress_value"]),
             "revenue_amount": number(r["revenue_amount"]), "revenue_letter": r["revenue_letter"],
             "revenue_persec_amount": number(r["revenue_persec_amount"]),
             "revenue_persec_letter": r["revenue_persec_letter"],
             "merge_free_box": r["merge_free_box"], "merge_rewarded_box": r["merge_rewarded_box"],
             "merge_display": r["merge_display"], "merge_money": r["merge_money"],
             "merge_video": r["merge_video"], "merge_screws": r["merge_screws"]},
            {"type": "Movement", "enabled": False, "speed": number(r["speed"])},
            # The riding look: a little bounce; off on the board.
            {"type": "Animator", "enabled": False, "kind": "bob", "speed": 3, "loop": True,
             "flags": {"meteorology": False, "root_motion": True}},
            {"type": "AudioSource", "clip": "sounds/sprint", "volume": 0.6},
            # Sprint dust.
            {"type": "ParticleSystem", "sprite": "icons/dot", "max_particles": 8, "lifetime": 0.35, "speed": 1.2,
             "spread": 40, "direction": 180, "size": 0.1, "color": "#e8e0d0", "play_on_awake": False,
             "destroy_when_done": False},
        ],
        "children": [
            # First child: the turbo flame at the back of the bike.
            {"name": "flame", "active": False, "pos": [-0.48, -0.12], "components": [
                {"type": "SpriteRenderer", "sprite": "motos/flame", "size": [0.36, 0.18], "order": 9},
                {"type": "ParticleSystem", "sprite": "icons/dot", "max_particles": 6, "lifetime": 0.3,
                 "speed": 1.5, "spread": 25, "direction": 180, "size": 0.08, "color": "#ffb02e",
                 "play_on_awake": False, "destroy_when_done": False},
            ]},
        ],
    }


def template_files():
    import json
    return {r["model"] + ".json": (json.dumps(template(r), indent=1) + "\n").encode() for r in read_table()}


def write_templates(folder=TEMPLATES):
    import gen_check
    files = template_files()
    gen_check.write(files, folder)
    print("wrote %d templates in %s" % (len(files), os.path.relpath(folder, ROOT)))


def check_templates(folder=TEMPLATES):
    import gen_check
    return gen_check.compare(template_files(), folder, "gen_models.py")


if __name__ == "__main__":
    args = sys.argv[1:]
    if args in (["-h"], ["--help"]):
        print(__doc__)
    elif args == ["design"]:
        design()
    elif not args:
        write_templates()
    elif len(args) == 2 and args[0] == "--out":
        write_templates(args[1])
    elif args == ["--check"]:
        sys.exit(check_templates())
    else:
        sys.exit("gen_models: unknown arguments %s (see --help)" % " ".join(args))
