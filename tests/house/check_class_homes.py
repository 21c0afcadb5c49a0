#!/usr/bin/env python3
"""Each class lives in one folder: a member defined out of its class
(`X::f(...) {`, `T X::k = ...`, `MOTOS_REGISTER(X)`) sits in the folder that
declares class X. A member defined elsewhere hides an edge the layer rule
cannot see (a lower folder's class doing a higher folder's work, reached
through the linker). Each failure names the file, the line, the class and
where it is declared. `--self-test` runs the reader on made-up files only."""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_layers import ROOT, RANK, source_files  # noqa: E402  (the folders, one place)

SOURCES = (".h", ".cpp")
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "decltype", "alignof", "static_assert"}


def strip(text):
    """The code without comments, string and character literals; newlines
    kept so line numbers stay right."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


TOKEN = re.compile(r"[A-Za-z_]\w*(?:\s*::\s*~?[A-Za-z_]\w*)*|::|[{}();=:,<>~]|\S")


def scan(code):
    """Yields (kind, name, line) for the classes declared and the members
    defined outside their class, at namespace level."""
    toks = [(m.group(0), code.count("\n", 0, m.start()) + 1) for m in TOKEN.finditer(code)]
    stack = []  # "ns" for namespace and extern blocks, "class", or "body"
    i = 0
    while i < len(toks):
        t, line = toks[i]
        prev = toks[i - 1][0] if i else ""
        if t == "{":
            head = [x for x, _ in toks[max(0, i - 3):i]]
            if "namespace" in head[-2:] or (head[:1] == ["extern"] and head[1:] == ['"', '"']):
                stack.append("ns")
            else:
                stack.append("body")
        elif t == "}":
            if stack:
                stack.pop()
        elif t in ("class", "struct") and all(s != "body" for s in stack) and prev not in ("enum", "friend", "<", ","):
            # class NAME [final] [: bases] {   (a forward declaration ends with ;)
            j = i + 1
            if j < len(toks) and re.match(r"[A-Za-z_]", toks[j][0]):
                name = re.sub(r"\s+", "", toks[j][0])
                k = j + 1
                depth = 0
                while k < len(toks) and (depth or toks[k][0] not in ("{", ";", "(", "=")):
                    depth += {"<": 1, ">": -1}.get(toks[k][0], 0)
                    k += 1
                if k < len(toks) and toks[k][0] == "{":
                    yield "class", name.split("::")[-1], line
                    # The class's own braces: inline members and nested classes are its own.
                    stack.append("body")
                    i = k + 1
                    continue
        elif not any(s == "body" for s in stack):
            if t == "MOTOS_REGISTER" and i + 2 < len(toks) and toks[i + 1][0] == "(":
                yield "member", [toks[i + 2][0]], line
            elif "::" in t and prev not in ("=", "(", ",", "return", "::", "using", "namespace", "<") and \
                    not (prev in ("&", "*") and i > 1 and toks[i - 2][0] in ("=", "(", ",", "return", "{")):
                parts = [p.strip() for p in t.split("::")]
                if len(parts) >= 2 and parts[-2] and parts[-1] not in KEYWORDS:
                    nxt = toks[i + 1][0] if i + 1 < len(toks) else ""
                    if nxt == "(":
                        # X::f( ... ) [const|noexcept|override|-> T] { or :   (a call ends with ;)
                        depth, k = 0, i + 1
                        while k < len(toks):
                            depth += {"(": 1, ")": -1}.get(toks[k][0], 0)
                            k += 1
                            if depth == 0:
                                break
                        while k < len(toks) and toks[k][0] not in ("{", ";", ":", "=", ")", "}"):
                            k += 1
                        if k < len(toks) and toks[k][0] in ("{", ":"):
                            yield "member", parts[:-1], line
                    elif nxt in ("=", "{", ";") and prev not in ("", ";", "}", "{"):
                        # T X::k = ...;  a static data member (a bare `X::k;` is a statement)
                        yield "member", parts[:-1], line
        i += 1


def folder_of(rel):
    top = rel.split("/", 1)[0]
    return top if top in RANK else None


def problems(root=ROOT):
    declared, defined = {}, []
    for top, rel, path in source_files(root, SOURCES):
        with open(path, encoding="utf-8", errors="replace") as f:
            code = strip(f.read())
        for kind, name, line in scan(code):
            if kind == "class":
                declared.setdefault(name, set()).add(top)
            else:
                defined.append((rel, line, name))
    out = []
    for rel, line, qualifiers in defined:
        # The innermost qualifier that is a class of ours (a nested class is its outer class's).
        name = next((q for q in reversed(qualifiers) if q in declared), None)
        homes = declared.get(name)
        if homes and folder_of(rel) not in homes:
            out.append("%s:%d: a member of %s is defined here, in %s/; the class is declared in %s/"
                       % (rel, line, name, folder_of(rel), "/, ".join(sorted(homes))))
    return out


def self_test():
    # The reader itself, on a small made-up tree: a planted definition in the
    # wrong folder must be found; calls, inline members, locals, forward
    # declarations and namespaces must not be taken for definitions.
    files = {
        "core/app.h": "namespace m {\nclass Game;\nclass App : public Base {\n public:\n  void Run();\n"
                      "  int Inline() { return App::Other(); }\n  static int count;\n  struct Part { void Go(); };\n};\n}\n",
        "core/app.cpp": '#include "core/app.h"\nnamespace m {\nint App::count = 0;\nvoid App::Part::Go() {}\n'
                        "MOTOS_REGISTER(App) { t.Field(\"x\", &App::count); }\n}\n",
        "board/use.cpp": "namespace m {\nnamespace {\nint Local() { return App::count; }\n}\n"
                         "void Use() { App::Run(); int k = App::count; }\nint g = App::Inline();\n"
                         "// void App::Run() {}\nconst char* s = \"void App::Run() {\";\n}\n",
        "game/wrong.cpp": "namespace m {\nvoid App::Run() {\n  if (x) App::count = 1;\n}\n"
                          "App::App(int k) : Base(k) {}\nMOTOS_REGISTER(App) {}\n"
                          "const std::vector<int>& App::Part::Go() const {}\n}\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        found = problems(root)
    want = ["game/wrong.cpp:2:", "game/wrong.cpp:5:", "game/wrong.cpp:6:", "game/wrong.cpp:7:"]
    got = [p.split(" ", 1)[0] for p in found]
    if got != want:
        return ["reader self-test: the planted tree should give %s, gave %s" % (want, found or "nothing")]
    return []


def main():
    found = self_test()
    if "--self-test" not in sys.argv:
        found += problems()
    for p in found:
        print(p, file=sys.stderr)
    if found:
        print("%d member definition(s) outside their class's folder (see docs/ARCHITECTURE.md)" % len(found),
              file=sys.stderr)
        return 1
    print("every class's members are defined in the folder that declares it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
