"""Shared by the generators: write into a folder, or check a folder against what
would be written (the committed data and its source must never disagree)."""
import difflib
import os
import sys


def compare(files, folder, tool):
    """files: {relative path: bytes}. Returns 0 when every file in `folder` equals
    what the tool builds, else prints each difference and returns 1."""
    bad = 0
    for rel in sorted(files):
        path = os.path.join(folder, rel)
        want = files[rel]
        try:
            with open(path, "rb") as f:
                have = f.read()
        except OSError:
            print("%s: missing (%s would write it)" % (path, tool), file=sys.stderr)
            bad += 1
            continue
        if have == want:
            continue
        bad += 1
        print("%s: differs from what %s builds" % (path, tool), file=sys.stderr)
        try:
            diff = difflib.unified_diff(have.decode().splitlines(), want.decode().splitlines(),
                                        "committed", "generated", lineterm="", n=1)
            for i, line in enumerate(diff):
                if i >= 12:
                    print("  ...", file=sys.stderr)
                    break
                print("  " + line[:160], file=sys.stderr)
        except UnicodeDecodeError:
            print("  (binary: %d bytes committed, %d generated)" % (len(have), len(want)), file=sys.stderr)
    if bad:
        print("%d file(s) disagree: run `python3 tools/%s` and commit the builders and their output together"
              % (bad, tool), file=sys.stderr)
    return 1 if bad else 0


def write(files, folder):
    for rel, data in sorted(files.items()):
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
