#!/usr/bin/env python3
"""The scene builders (tools/scene_*.py) and the C++ meet only by names: every
element the code looks up by a written name (`Find("…")`, `FindAmongAll("…")`,
`FindChild("…")`) must be in a generated scene or template, and where the code
takes a component of it at once (`Find("…")->Get<Text>()`), that element must
carry a component of that kind. Each failure names the file, the line, the
name and what the scenes have instead."""
import glob
import json
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CODE = ["core", "services", "ui", "board", "shop", "guide", "game", "app"]
MADE = re.compile(r'(?:make_unique<Element>|Element|NewElement)\("([^"]+)"\)')
LOOKUP = re.compile(r'\b(Find|FindAmongAll|FindChild)\("([^"]+)"\)(?:\s*->\s*Get<(\w+)>\(\))?')
# Kinds that stand for a family: a lookup of the base finds any of these.
FAMILY = {
    "Behaviour": None,  # any behaviour
    "Graphic": {"Image", "Text", "SpriteRenderer"},
}


def elements(root=ROOT):
    """Element name -> set of component types, over every scene and template."""
    found = {}

    def walk(e):
        kinds = found.setdefault(e.get("name", ""), set())
        for c in e.get("components", []):
            kinds.add(c.get("type", ""))
        for ch in e.get("children", []):
            walk(ch)

    files = glob.glob(os.path.join(root, "data", "scenes", "*.json"))
    files += glob.glob(os.path.join(root, "data", "templates", "**", "*.json"), recursive=True)
    for path in sorted(files):
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
        for e in d.get("elements", [d]):
            walk(e)
    return found


def sources(root):
    for top in CODE:
        for path in sorted(glob.glob(os.path.join(root, top, "**", "*.cpp"), recursive=True)):
            with open(path, encoding="utf-8") as f:
                yield os.path.relpath(path, root), f.read().splitlines()


def made_by_code(root=ROOT):
    """Elements the code makes itself under a written name."""
    return {m.group(1) for _, lines in sources(root) for line in lines for m in MADE.finditer(line)}


def lookups(root=ROOT):
    for rel, lines in sources(root):
        for no, line in enumerate(lines, 1):
            for m in LOOKUP.finditer(line):
                if line[:m.start()].endswith("Registry::Get()."):
                    continue  # a behaviour's type, not an element
                yield rel, no, m.group(2), m.group(3)


def problems(root=ROOT):
    have = elements(root)
    made = made_by_code(root)
    out = []
    for rel, no, path, kind in lookups(root):
        # A path "A/B" names a child of a child: each part must exist.
        parts = path.split("/")
        missing = [p for p in parts if p not in have and p not in made]
        name = parts[-1]
        if name in made and name not in have:
            continue
        if missing:
            name = missing[0]
            near = sorted(n for n in have if n.lower() == name.lower() or n.startswith(name[:8]))[:3]
            out.append('%s:%d: "%s" is in no scene or template%s'
                       % (rel, no, name, " (near: %s)" % ", ".join(near) if near else ""))
        elif kind and kind not in have[name] and FAMILY.get(kind, set()) is not None \
                and not (FAMILY.get(kind, set()) & have[name]):
            out.append('%s:%d: "%s" carries %s, not the %s the code takes'
                       % (rel, no, name, ", ".join(sorted(have[name])) or "no component", kind))
    return out


def self_test():
    # A made-up scene and a made-up source: a missing name and a wrong kind are seen.
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "data", "scenes"))
        os.makedirs(os.path.join(tmp, "board"))
        with open(os.path.join(tmp, "data", "scenes", "S.json"), "w") as f:
            json.dump({"name": "S", "elements": [{"name": "A", "components": [{"type": "Text"}],
                                                  "children": [{"name": "B"}]}]}, f)
        with open(os.path.join(tmp, "board", "x.cpp"), "w") as f:
            f.write('E().Find("A")->Get<Text>(); e->FindChild("B"); E().Find("C");\n'
                    'E().FindAmongAll("A")->Get<Image>();\n')
        found = problems(tmp)
    want = ['board/x.cpp:1: "C" is in no scene or template',
            'board/x.cpp:2: "A" carries Text, not the Image the code takes']
    return [] if found == want else ["self-test: expected %s, got %s" % (want, found)]


def main():
    found = self_test() + problems()
    for p in found:
        print(p, file=sys.stderr)
    if found:
        print("%d lookup(s) name what the generated scenes lack: fix the builder (tools/scene_*.py) "
              "or the code, and regenerate" % len(found), file=sys.stderr)
        return 1
    print("every name the code looks up is in the scenes, with the kind it takes (%d lookups)"
          % sum(1 for _ in lookups()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
