#!/usr/bin/env python3
"""The generated data in data/ is what its generators make today: each
generator writes into a fresh folder, and every file must equal the committed
one, and no other file may lie in its folder. A hand edit of either side, or
a file left behind that no generator writes, fails here."""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# generator, its output-folder flag, the committed folder.
GENERATED = [
    (["tools/gen_game_scene.py"], "data/scenes"),
    (["tools/gen_models.py"], "data/templates/Motos"),
    (["tools/gen_art.py"], "data/art"),
    (["tools/gen_sounds.py"], "data/sounds"),
]

# Files beside the generated ones that are written by hand, with the reason.
BY_HAND = {
    "data/scenes/Loading.json": "the loading scene: a bar and a text, no builder",
    "data/art/README.md": "the note on how the art is made",
}


def run(cmd):
    return subprocess.run([sys.executable] + cmd, cwd=ROOT, capture_output=True, text=True)


def regenerate(tool, committed, tmp, root=ROOT):
    out = os.path.join(tmp, os.path.basename(committed))
    r = run(tool + ["--out", out])
    if r.returncode != 0:
        return ["%s --out failed (%d): %s" % (tool[0], r.returncode, r.stderr.strip())]
    problems = []
    for dirpath, _, names in os.walk(out):
        for n in sorted(names):
            made = os.path.join(dirpath, n)
            rel = os.path.relpath(made, out)
            kept = os.path.join(root, committed, rel)
            if not os.path.exists(kept):
                problems.append("%s/%s: %s makes it but it is not committed" % (committed, rel, tool[0]))
            elif not filecmp.cmp(made, kept, shallow=False):
                problems.append("%s/%s: differs from what %s makes" % (committed, rel, tool[0]))
    # A file left in the folder that the generator no longer writes.
    for dirpath, _, names in os.walk(os.path.join(root, committed)):
        for n in sorted(names):
            rel = os.path.relpath(os.path.join(dirpath, n), os.path.join(root, committed))
            if not os.path.exists(os.path.join(out, rel)) and "%s/%s" % (committed, rel) not in BY_HAND:
                problems.append("%s/%s: stale, %s does not make it (remove it or its generator's part)"
                                % (committed, rel, tool[0]))
    return problems


def stale_file_is_seen(tmp):
    # The walk above must see a file no generator writes.
    shutil.copytree(os.path.join(ROOT, "data/scenes"), os.path.join(tmp, "copy", "stale"))
    open(os.path.join(tmp, "copy", "stale", "Old.json"), "w").close()
    os.makedirs(os.path.join(tmp, "out"))
    found = regenerate(["tools/gen_game_scene.py"], "stale", os.path.join(tmp, "out"), os.path.join(tmp, "copy"))
    if not any("stale/Old.json: stale" in p for p in found):
        return ["a stale file beside the generated scenes was not reported: %s" % found]
    return []


def check_mode_sees_a_hand_edit(tmp):
    # The --check mode itself must fail on a drifted scene.
    scenes = os.path.join(tmp, "edited")
    shutil.copytree(os.path.join(ROOT, "data/scenes"), scenes)
    with open(os.path.join(scenes, "GameScene.json"), "a") as f:
        f.write(" ")
    r = run(["tools/gen_game_scene.py", "--check", "--out", scenes])
    if r.returncode == 0 or "GameScene.json" not in r.stderr:
        return ["gen_game_scene.py --check did not report a hand-edited GameScene.json"]
    r = run(["tools/gen_game_scene.py", "--check"])
    if r.returncode != 0:
        return ["gen_game_scene.py --check fails on the committed scene:\n" + r.stderr]
    return []


def main():
    problems = []
    with tempfile.TemporaryDirectory(prefix="motos-generated-") as tmp:
        for tool, committed in GENERATED:
            problems += regenerate(tool, committed, tmp)
        problems += check_mode_sees_a_hand_edit(tmp)
        problems += stale_file_is_seen(tmp)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print("Regenerate with the named tool (e.g. `python3 tools/gen_game_scene.py`) and commit "
              "the source and its output together.", file=sys.stderr)
        return 1
    print("generated data agrees with its generators (%d generators)" % len(GENERATED))
    return 0


if __name__ == "__main__":
    sys.exit(main())
