#!/usr/bin/env python3
"""The scene builders (tools/scene_*.py) and the C++ meet only by names: every
element the code looks up by a written name (`Find("…")`, `FindAmongAll("…")`,
`FindChild("…")`) must be in a generated scene or template, and where the code
takes a component of it at once (`Find("…")->Get<Text>()`), that element must
carry a component of that kind; a path ("A/B") must lie that way in some
scene. A child the code takes by its place (`Child(…)`) must be listed in
CHILDREN below with where it lies and what it is, and every scene element it
can be must have it so. Each failure names the file, the line, the name and
what the scenes have instead."""
import glob
import json
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CODE = ["core", "services", "ui", "board", "shop", "guide", "game", "app"]
MADE = re.compile(r'(?:make_unique<Element>|Element|NewElement)\("([^"]+)"\)')
LOOKUP = re.compile(r'\b(Find|FindAmongAll|FindChild)\("([^"]+)"\)(?:\s*->\s*Get<(\w+)>\(\))?')
CHILD_CALL = re.compile(r'(?:->|\.)Child\(')

# Children the code takes by their place rather than by name: the file, the
# call as written, the parent's name (a pattern), the place ("every" for a
# pick among all the children), the child's name (a pattern) and the kinds it
# must carry. Name a child in its builder and look it up by name where that
# is cheap; what stays here is checked against every scene element it can be.
CHILDREN = [
    # A day's box shows its reward, or the claimed mark once taken.
    ("shop/fidelity.cpp", "box->Child(0)", r"Box_Day\d_RewardClaim", 0, r"Image_Day\d_Reward", set()),
    ("shop/fidelity.cpp", "box->Child(1)", r"Box_Day\d_RewardClaim", 1, r"Image_Day\d_Claimed", {"Image"}),
    # A shower shows the weather patches one after another from a random one.
    ("board/timed_events.cpp", "parent->Child((first + shown) % count)", r"meteorology", "every",
     r"meteorology_\d+", {"SpriteRenderer", "ManagementMeteorology"}),
]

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


def trees(root=ROOT):
    """Every element of every scene and template, as written."""
    files = glob.glob(os.path.join(root, "data", "scenes", "*.json"))
    files += glob.glob(os.path.join(root, "data", "templates", "**", "*.json"), recursive=True)
    out = []

    def walk(e):
        out.append(e)
        for ch in e.get("children", []):
            walk(ch)

    for path in sorted(files):
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
        for e in d.get("elements", [d]):
            walk(e)
    return out


def kinds_of(e):
    return {c.get("type", "") for c in e.get("components", [])}


def find_child(e, parts):
    """The element's lookup of a path, as the engine's FindChild does it."""
    head, rest = parts[0], parts[1:]
    for ch in e.get("children", []):
        if ch.get("name") == head:
            if not rest:
                return ch
            found = find_child(ch, rest)
            if found:
                return found
    if rest:
        return None
    for ch in e.get("children", []):
        found = find_child(ch, parts)
        if found:
            return found
    return None


def path_lies(nodes, parts):
    """Some element of the path's first name holds the rest of it, as the lookup finds it."""
    return any(e.get("name") == parts[0] and find_child(e, parts[1:]) for e in nodes)


def child_problems(root, children):
    nodes = trees(root)
    out = []
    used = set()
    for rel, lines in sources(root):
        for no, line in enumerate(lines, 1):
            for m in CHILD_CALL.finditer(line):
                listed = [c for c in children if c[0] == rel and c[1] in line]
                if not listed:
                    out.append("%s:%d: a child taken by its place (%s) that no scene check covers: look it up by "
                               "name, or list it in CHILDREN with what it must be" % (rel, no, line.strip()))
                used.update(c[:2] for c in listed)
    for rel, call, parent, place, name, kinds in children:
        if (rel, call) not in used:
            out.append('%s: CHILDREN lists "%s", which the code no longer has' % (rel, call))
            continue
        parents = [e for e in nodes if re.fullmatch(parent, e.get("name", ""))]
        if not parents:
            out.append('%s: "%s" takes a child of "%s", which is in no scene or template' % (rel, call, parent))
        for e in parents:
            kids = e.get("children", [])
            picked = kids if place == "every" else kids[place:place + 1]
            if not picked:
                out.append('%s: "%s": "%s" has %d children, none at place %s'
                           % (rel, call, e.get("name"), len(kids), place))
            for ch in picked:
                if not re.fullmatch(name, ch.get("name", "")) or not kinds <= kinds_of(ch):
                    out.append('%s: "%s": the child of "%s" there is "%s" with %s, not %s with %s'
                               % (rel, call, e.get("name"), ch.get("name"), ", ".join(sorted(kinds_of(ch))) or "nothing",
                                  name, ", ".join(sorted(kinds)) or "anything"))
    return out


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


def problems(root=ROOT, children=CHILDREN):
    have = elements(root)
    made = made_by_code(root)
    nodes = trees(root)
    out = child_problems(root, children)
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
        elif len(parts) > 1 and not any(p in made for p in parts) and not path_lies(nodes, parts):
            out.append('%s:%d: "%s" lies no such way in any scene or template' % (rel, no, path))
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
                                                  "children": [{"name": "B"}]},
                                                 {"name": "D", "children": [{"name": "C0"}]}]}, f)
        with open(os.path.join(tmp, "board", "x.cpp"), "w") as f:
            f.write('E().Find("A")->Get<Text>(); e->FindChild("B"); E().Find("C");\n'
                    'E().FindAmongAll("A")->Get<Image>();\n'
                    'a->Child(0); d->Child(1); e->FindChild("A/B"); e->FindChild("D/B");\n'
                    'x.Child(2);\n')
        listed = [("board/x.cpp", "a->Child(0)", "A", 0, "B", {"Image"}),
                  ("board/x.cpp", "d->Child(1)", "D", 1, "C0", set()),
                  ("board/x.cpp", "gone->Child(0)", "A", 0, "B", set())]
        found = problems(tmp, listed)
    want = ['board/x.cpp:4: a child taken by its place (x.Child(2);) that no scene check covers: look it up by '
            'name, or list it in CHILDREN with what it must be',
            'board/x.cpp: "a->Child(0)": the child of "A" there is "B" with nothing, not B with Image',
            'board/x.cpp: "d->Child(1)": "D" has 1 children, none at place 1',
            'board/x.cpp: CHILDREN lists "gone->Child(0)", which the code no longer has',
            'board/x.cpp:1: "C" is in no scene or template (near: C0)',
            'board/x.cpp:2: "A" carries Text, not the Image the code takes',
            'board/x.cpp:3: "D/B" lies no such way in any scene or template']
    return [] if found == want else ["self-test: expected %s, got %s" % (want, found)]


def main():
    found = self_test() + problems()
    for p in found:
        print(p, file=sys.stderr)
    if found:
        print("%d lookup(s) name what the generated scenes lack: fix the builder (tools/scene_*.py) "
              "or the code, and regenerate" % len(found), file=sys.stderr)
        return 1
    print("every name the code looks up is in the scenes, with the kind it takes (%d lookups); "
          "%d children taken by their place are where the code takes them" % (sum(1 for _ in lookups()), len(CHILDREN)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
