#!/usr/bin/env python3
"""The build graph is the map: read the game's libraries back from CMake's file
API and check that
  - each folder's library links to every folder below it and to none above
    (one straight chain, no loops),
  - each compiles against a fence that shows only itself and the folders
    below it, and a wrong-way include really fails to compile there,
  - docs/ARCHITECTURE.md draws exactly this chain (its layer table and its
    picture).
Usage: check_build_graph.py BUILD_DIR"""
import glob
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import read_layers  # noqa: E402


def reply_dir(build):
    d = os.path.join(build, ".cmake", "api", "v1", "reply")
    if not glob.glob(os.path.join(d, "index-*.json")):
        # CMake answers a query at the run after the one that wrote it: once.
        subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
    return d


def read_targets(build):
    d = reply_dir(build)
    index = json.load(open(sorted(glob.glob(os.path.join(d, "index-*.json")))[-1]))
    model = json.load(open(os.path.join(d, index["reply"]["codemodel-v2"]["jsonFile"])))
    config = model["configurations"][0]
    names = {t["id"]: t["name"] for t in config["targets"]}
    out = {}
    for t in config["targets"]:
        if not t["name"].startswith("motos_"):
            continue
        j = json.load(open(os.path.join(d, t["jsonFile"])))
        deps = {names.get(x["id"], x["id"]) for x in j.get("dependencies", [])}
        includes = [i["path"] for g in j.get("compileGroups", []) for i in g.get("includes", [])]
        out[t["name"][len("motos_"):]] = {"type": j["type"], "deps": deps, "includes": includes}
    return out


def graph_problems(targets, layers):
    out = []
    for k, name in enumerate(layers):
        t = targets.get(name)
        if not t:
            out.append("no library motos_%s for the folder %s/" % (name, name))
            continue
        want = {"motos_" + n for n in layers[:k]}
        got = {d for d in t["deps"] if d.startswith("motos_") and d[6:] in layers}
        if got - want:
            out.append("motos_%s links upward to %s" % (name, ", ".join(sorted(got - want))))
        if want - got:
            out.append("motos_%s does not stand on %s" % (name, ", ".join(sorted(want - got))))
        fences = [p for p in t["includes"] if "/layers/" in p.replace(os.sep, "/")]
        if not fences or os.path.basename(fences[0]) != name:
            out.append("motos_%s does not compile against its own fence first: %s" % (name, fences[:1]))
            continue
        seen = sorted(os.listdir(fences[0]))
        if seen != sorted(layers[:k + 1]):
            out.append("the fence of %s/ shows %s, not %s" % (name, seen, sorted(layers[:k + 1])))
        if t["type"] != "OBJECT_LIBRARY":
            out.append("motos_%s is a %s: its behaviours' registrations need every object linked"
                       % (name, t["type"]))
    return out


def wrong_include_problems(build, layers):
    """Compiles one include each way with the board's own compile command."""
    commands = json.load(open(os.path.join(build, "compile_commands.json")))
    src = os.path.join(ROOT, "board") + os.sep
    cmd = next((c for c in commands if c["file"].startswith(src)), None)
    if cmd is None:
        return ["compile_commands.json has no board/ source"]
    args = cmd.get("arguments") or shlex.split(cmd["command"])
    out = []
    above = layers[layers.index("board") + 1]
    below = layers[layers.index("board") - 1]
    with tempfile.TemporaryDirectory() as tmp:
        for header, should_compile in (("%s/%s_probe.h" % (above, above), False),
                                       ("%s/%s_probe.h" % (below, below), True)):
            # A header of that folder that exists: the first one in it.
            folder = os.path.join(ROOT, header.split("/")[0])
            real = sorted(n for n in os.listdir(folder) if n.endswith(".h"))[0]
            include = "%s/%s" % (header.split("/")[0], real)
            probe = os.path.join(tmp, "probe.cpp")
            with open(probe, "w") as f:
                f.write('#include "%s"\n' % include)
            a = [x for x in args]
            i = a.index(cmd["file"]) if cmd["file"] in a else None
            if i is None:
                return ["cannot find the source in the board's compile command"]
            a[i] = probe
            if "-o" in a:
                j = a.index("-o")
                del a[j:j + 2]
            a = [x for x in a if x != "-c"] + ["-fsyntax-only"]
            r = subprocess.run(a, cwd=cmd["directory"], capture_output=True, text=True)
            if should_compile and r.returncode != 0:
                out.append("board/ cannot include %s:\n%s" % (include, r.stderr))
            if not should_compile:
                if r.returncode == 0:
                    out.append("board/ includes %s and the compiler does not refuse it" % include)
                elif include not in r.stderr:
                    out.append("the refusal of %s does not name it:\n%s" % (include, r.stderr))
    return out


def map_problems(layers):
    text = open(os.path.join(ROOT, "docs", "ARCHITECTURE.md"), encoding="utf-8").read()
    out = []
    rows = re.findall(r"^\|\s*(\d+)\s*\|\s*`([a-z]+)/`\s*\|", text, re.M)
    table = [name for _, name in sorted(rows, key=lambda r: int(r[0]))]
    if table != layers or [int(r) for r, _ in rows] != list(range(len(layers))):
        out.append("ARCHITECTURE.md's layer table reads %s, the build %s" % (rows, layers))
    picture = re.findall(r"^\s*((?:[a-z]+\s*→\s*)+[a-z]+)\s*$", text, re.M)
    chain = " → ".join(reversed(layers))
    if [re.sub(r"\s*→\s*", " → ", p) for p in picture] != [chain]:
        out.append("ARCHITECTURE.md's picture should be the one line '%s', it has %s" % (chain, picture))
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    layers = [n for n, _ in sorted(read_layers().items(), key=lambda kv: kv[1])]
    found = graph_problems(read_targets(build), layers)
    found += wrong_include_problems(build, layers)
    found += map_problems(layers)
    for p in found:
        print(p, file=sys.stderr)
    if found:
        return 1
    print("the libraries link downward, %s, as docs/ARCHITECTURE.md draws them" % " → ".join(reversed(layers)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
