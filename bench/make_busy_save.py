#!/usr/bin/env python3
"""Turns a fresh save dump (motos save dump) into the busy board of the
benchmarks: 15 slots open and full, 10 start-line places open, 10 motos
riding, a balance of 500 Q, every tutorial step reached.

    bench/make_busy_save.py FRESH_DUMP > bench/fixtures/busy_board.txt
"""
import sys

MODELS = [20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27]


def fields(text):
    out = []
    for part in text.split("|"):
        k, _, v = part.partition(":")
        out.append([k, v])
    return out


def main():
    rows = {}
    order = []
    for line in open(sys.argv[1], encoding="utf-8"):
        key, _, text = line.rstrip("\n").partition("\t")
        rows[key] = fields(text)
        order.append(key)
    top = max(MODELS)
    for f in rows["moto"]:
        k, v = f
        if k.endswith("Status") and k.startswith("Moto"):
            n = int(k[4:-6])
            f[1] = "2" if n <= top else ("1" if n == top + 1 else "0")
    riding = 0
    for f in rows["slot"]:
        k, v = f
        if k.startswith("Line") and k.endswith("Status"):
            f[1] = "1"
        if not k.startswith("Slot"):
            continue
        rest = k[4:]
        n = int("".join(c for c in rest if c.isdigit()))
        field = rest[len(str(n)):]
        if field == "Status":
            f[1] = "1"
        elif field == "Moto":
            f[1] = "Moto%d" % MODELS[n - 1]
        elif field == "MotoRunning":
            f[1] = "1" if n <= 10 else "0"
        elif field == "MotoPercentage" and n <= 10:
            f[1] = "%.2f" % (0.05 + 0.09 * (n - 1))
    for f in rows["money"]:
        if f[0] in ("MoneySaveQ", "MoneySaveTotalQ"):
            f[1] = "500"
        elif f[0] in ("MoneySaveK", "MoneySaveTotalK"):
            f[1] = "0"
    for f in rows["others"]:
        if f[0].startswith("Guide"):
            f[1] = "1"
        elif f[0] == "UnlockMotos":
            f[1] = str(top)
        elif f[0] == "Level":
            f[1] = "12"
    for key in order:
        print(key + "\t" + "|".join(k + ":" + v for k, v in rows[key]))


if __name__ == "__main__":
    main()
