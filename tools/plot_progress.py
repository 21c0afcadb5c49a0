#!/usr/bin/python3
"""Draws the balancing simulator's progress.csv (motos simulate) as a PNG.

usage: plot_progress.py PROGRESS_CSV OUT_PNG
       plot_progress.py BANDS_CSV OUT_PNG

Two panels over the game clock in hours, one line per style: the lifetime
money total on a log scale (as a base-10 exponent, so letter money far past
a machine number still plots), and the highest model reached. A sweep's
bands.csv (columns label, minute, total_p10 ...) draws each style's median
with a band from the 10th to the 90th percentile of its seeds.
Needs Debian's python3-matplotlib.
"""
import csv
import sys


def read(path):
    styles = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            s = styles.setdefault(row["style"], {"h": [], "total": [], "model": []})
            s["h"].append(int(row["minute"]) / 60.0)
            s["total"].append(float(row["total_log10"]))
            s["model"].append(int(row["highest_model"]))
    return styles


def read_bands(path):
    labels = {}
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            s = labels.setdefault(row["label"], {k: [] for k in
                                                 ("h", "t10", "t50", "t90", "m10", "m50", "m90")})
            s["h"].append(int(row["minute"]) / 60.0)
            for q in ("10", "50", "90"):
                s["t" + q].append(float(row["total_p" + q]))
                s["m" + q].append(float(row["model_p" + q]))
    return labels


def draw_bands(labels, money, model):
    for name, s in labels.items():
        line = money.plot(s["h"], s["t50"], label=name + " (median)")[0]
        money.fill_between(s["h"], s["t10"], s["t90"], color=line.get_color(), alpha=0.2)
        model.step(s["h"], s["m50"], where="post", color=line.get_color(), label=name + " (median)")
        model.fill_between(s["h"], s["m10"], s["m90"], step="post", color=line.get_color(), alpha=0.2)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        sys.stderr.write("plot_progress.py: matplotlib is missing (apt-get install python3-matplotlib)\n")
        return 1
    try:
        with open(argv[1]) as f:
            bands = f.readline().startswith("label,")
        styles = read_bands(argv[1]) if bands else read(argv[1])
    except (OSError, KeyError, ValueError) as e:
        sys.stderr.write("plot_progress.py: %s is not a progress file: %s\n" % (argv[1], e))
        return 1
    fig, (money, model) = plt.subplots(2, 1, figsize=(8, 7), sharex=True)
    if bands:
        draw_bands(styles, money, model)
    for name, s in ({} if bands else styles).items():
        # Nothing earned yet has no logarithm: those minutes are left out.
        # The exponent itself is plotted: letter money passes a float's range.
        pts = [(h, t) for h, t in zip(s["h"], s["total"]) if t >= 0]
        if pts:
            money.plot([p[0] for p in pts], [p[1] for p in pts], label=name)
        model.step(s["h"], s["model"], where="post", label=name)
    money.set_ylabel("money earned, log10\n(3 = 1 K, 6 = 1 M, 9 = 1 B)")
    money.grid(True, which="major", alpha=0.3)
    money.legend(loc="upper left")
    model.set_ylabel("highest model")
    model.set_xlabel("game clock (hours)")
    model.set_ylim(0, 43)
    model.set_yticks([1, 5, 10, 20, 30, 42])
    model.grid(True, alpha=0.3)
    model.legend(loc="upper left")
    fig.suptitle("motos: simulated progress" +
                 (" (median, band from the 10th to the 90th percentile of the seeds)" if bands else ""),
                 fontsize=10 if bands else 12)
    fig.tight_layout()
    fig.savefig(argv[2], dpi=80)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
