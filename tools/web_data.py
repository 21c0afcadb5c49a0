#!/usr/bin/env python3
"""The game's data folder as the web build packs it.

usage: tools/web_data.py DATA_DIR OUT_DIR

The same files as the desktop's data/, less the notes (*.md), with each
sound as Ogg Vorbis in place of WAV when oggenc (Debian: vorbis-tools) is
there: the game plays either (it tries .wav, then .ogg), and the sounds are
most of what a phone would download otherwise (1.7 MB compressed, 0.2 MB
as Ogg). Unchanged files are left alone, so a rebuild copies nothing.
"""
import os
import shutil
import subprocess
import sys


def newer(src, dst):
    return not os.path.exists(dst) or os.path.getmtime(src) > os.path.getmtime(dst)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tools/web_data.py DATA_DIR OUT_DIR")
    src_root, out_root = sys.argv[1], sys.argv[2]
    oggenc = shutil.which("oggenc")
    if not oggenc:
        print("web_data: oggenc is missing (Debian: vorbis-tools): the sounds stay WAV", file=sys.stderr)
    wanted = set()
    for base, dirs, files in os.walk(src_root):
        dirs.sort()
        rel = os.path.relpath(base, src_root)
        for name in sorted(files):
            if name.endswith(".md"):
                continue
            src = os.path.join(base, name)
            dst = os.path.normpath(os.path.join(out_root, rel, name))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            if oggenc and name.endswith(".wav"):
                dst = dst[:-4] + ".ogg"
                if newer(src, dst):
                    # Quality 2: about 64 kbit/s for these mono 22 kHz clips.
                    subprocess.run([oggenc, "-Q", "-q", "2", "-o", dst, src], check=True)
            elif newer(src, dst):
                shutil.copy2(src, dst)
            wanted.add(dst)
    # Files that left data/ leave the package too.
    for base, _, files in os.walk(out_root):
        for name in files:
            p = os.path.normpath(os.path.join(base, name))
            if p not in wanted:
                os.remove(p)


if __name__ == "__main__":
    main()
