#!/usr/bin/env python3
"""The demo ride replayed headless with one seed gives one saved game: twice
the same, and the same as the committed digest.

  check_replay.py MOTOS             check (CTest runs this)
  check_replay.py MOTOS --update    write the digest of today's replay

The digest covers `motos save dump` less the wall-clock entries (TotalMinutes,
LastConnectionDate), which follow the day the test runs."""
import hashlib
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEMO = os.path.join(ROOT, "data", "demo", "first_ride.txt")
DIGEST = os.path.join(ROOT, "tests", "house", "first_ride_seed7.sha256")
SEED, MINUTES = "7", "1.5"
WALL_CLOCK = re.compile(r"^(TotalMinutes|LastConnectionDate):")
REFRESH = "python3 tests/house/check_replay.py build/motos --update"


def replay(motos, folder):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    run = subprocess.run([motos, "--headless", "--seed", SEED, "--input", DEMO, "--minutes", MINUTES,
                          "--data-dir", folder], env=env, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("the replay failed (%d):\n%s" % (run.returncode, run.stderr[-2000:]))
    dump = subprocess.run([motos, "save", "dump", "--data-dir", folder], env=env, capture_output=True, text=True)
    if dump.returncode != 0:
        sys.exit("save dump failed (%d): %s" % (dump.returncode, dump.stderr))
    lines = []
    for line in dump.stdout.splitlines():
        key, _, text = line.partition("\t")
        entries = [e for e in text.split("|") if not WALL_CLOCK.match(e)]
        lines.append(key + "\t" + "|".join(entries))
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) not in (1, 2) or (len(argv) == 2 and argv[1] != "--update"):
        print(__doc__, file=sys.stderr)
        return 2
    motos = argv[0]
    with tempfile.TemporaryDirectory(prefix="motos-replay-") as tmp:
        first = replay(motos, os.path.join(tmp, "a"))
        second = replay(motos, os.path.join(tmp, "b"))
    if first != second:
        a, b = first.split("|"), second.split("|")
        diff = [(x, y) for x, y in zip(a, b) if x != y][:10]
        print("two replays with seed %s saved different games; first differences:" % SEED, file=sys.stderr)
        for x, y in diff:
            print("  %s  /  %s" % (x, y), file=sys.stderr)
        return 1
    digest = hashlib.sha256(first.encode()).hexdigest()
    if len(argv) == 2:
        with open(DIGEST, "w") as f:
            f.write(digest + "\n")
        print("wrote %s: %s" % (os.path.relpath(DIGEST, ROOT), digest))
        return 0
    with open(DIGEST) as f:
        want = f.read().strip()
    if digest != want:
        print("the seeded replay of data/demo/first_ride.txt saves a different game than the committed digest\n"
              "  committed %s\n  today     %s\n"
              "If the change of play is intended (a new rule, a changed demo), refresh it with\n  %s\n"
              "and commit the digest with the change. The saved texts of today's replay:\n%s"
              % (want, digest, REFRESH, first[:4000]), file=sys.stderr)
        return 1
    print("seeded replay repeats: %s" % digest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
