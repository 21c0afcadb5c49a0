#!/usr/bin/env python3
"""The game's texts in its 23 languages.

  tools/l10n.py check          keys that scenes, templates or code use and a
                               language file lacks; repeated or unused keys;
                               files that do not parse. Exit 1 on a fault.
  tools/l10n.py todo OUT.json  a table of every missing key, with its English
                               (from the English file, else the builder's
                               text), for translators to fill in.
  tools/l10n.py merge TABLE.json
                               writes a table {"key": {"en-GB": "...",
                               "de-DE": "...", ...}, ...} into the language
                               files: new keys at the end, changed ones in
                               place. A table may hold only some languages.

Keys are collected from data/scenes/*.json and data/templates/ (LocalizedText
"key"), and from the C++ sources: a literal passed to Tr(...),
GetLocalizedValue(...) or the ad screens' LocalText("key", ...), or listed in an initializer of a name ending in
"LocalizedKeys".
"""
import glob
import json
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
LANG_DIR = os.path.join(ROOT, "data", "localization")
CODES = ["ar", "ca", "de-DE", "el-GR", "en-GB", "es-ES", "fr-FR", "id", "it-IT", "iw-IL", "ja-JP", "ko-KR",
         "nl-NL", "no-NO", "pl-PL", "pt-PT", "ru-RU", "sv-SE", "th", "tr-TR", "vi", "zh-CN", "zh-TW"]
CODE_DIRS = ["app", "board", "core", "game", "guide", "platform", "services", "shop", "ui"]


def lang_path(code):
    return os.path.join(LANG_DIR, "localizedText_%s.json" % code)


def read_lang(code):
    """(items as [(key, value)], problems)."""
    problems = []
    try:
        with open(lang_path(code), encoding="utf-8") as f:
            doc = json.load(f)
    except FileNotFoundError:
        return [], ["missing file"]
    except (ValueError, UnicodeDecodeError) as e:
        return [], ["does not parse: %s" % e]
    if not isinstance(doc, dict) or not isinstance(doc.get("items"), list):
        return [], ['no "items" list']
    items, seen = [], set()
    for i, it in enumerate(doc["items"]):
        if not (isinstance(it, dict) and isinstance(it.get("key"), str) and isinstance(it.get("value"), str)):
            problems.append("item %d has no text key and value" % i)
            continue
        if it["key"] in seen:
            problems.append("key %r repeated" % it["key"])
        seen.add(it["key"])
        items.append((it["key"], it["value"]))
    return items, problems


def write_lang(code, items):
    with open(lang_path(code), "w", encoding="utf-8") as f:
        f.write('{\n  "items": [\n')
        # Line-break hints of Thai (zero-width spaces) stay visible as escapes.
        f.write(",\n".join("    " + json.dumps({"key": k, "value": v}, ensure_ascii=False).replace("\u200b", "\\u200b")
                            for k, v in items))
        f.write("\n  ]\n}\n")


def scene_keys():
    """{key: English shown by the builders} from scenes and templates."""
    out = {}

    def walk(e):
        comps = e.get("components", [])
        texts = [c.get("text", "") for c in comps if c.get("type") == "Text"]
        for c in comps:
            if c.get("type") == "LocalizedText" and c.get("key"):
                out.setdefault(c["key"], texts[0] if texts else "")
        for ch in e.get("children", []):
            walk(ch)

    files = glob.glob(os.path.join(ROOT, "data", "scenes", "*.json")) + \
        glob.glob(os.path.join(ROOT, "data", "templates", "**", "*.json"), recursive=True)
    for p in sorted(files):
        with open(p, encoding="utf-8") as f:
            doc = json.load(f)
        for e in doc.get("elements", [doc]):
            walk(e)
    return out


CALL = re.compile(r'\b(?:Tr|GetLocalizedValue)\(\s*"((?:[^"\\]|\\.)+)"\s*\)|\b(?:LocalText|TrCount)\(\s*"((?:[^"\\]|\\.)+)"')
LIST = re.compile(r'\w*LocalizedKeys\b[^;{]*=\s*\{(.*?)\};', re.S)
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')


def code_keys():
    out = set()
    for d in CODE_DIRS:
        for p in glob.glob(os.path.join(ROOT, d, "**", "*.[ch]*"), recursive=True):
            if not p.endswith((".cpp", ".h")):
                continue
            with open(p, encoding="utf-8") as f:
                src = f.read()
            out.update(a or b for a, b in CALL.findall(src))
            for body in LIST.findall(src):
                out.update(LITERAL.findall(body))
    return out


def used_keys():
    keys = dict(scene_keys())
    for k in code_keys():
        keys.setdefault(k, "")
    return keys


def check():
    used = used_keys()
    faults = 0
    english = dict(read_lang("en-GB")[0])
    for code in CODES:
        items, problems = read_lang(code)
        have = {k for k, _ in items}
        missing = sorted(set(used) - have)
        empty = sorted(k for k, v in items if not v.strip())
        for p in problems:
            print("%s: %s" % (code, p))
        if missing:
            print("%s: %d missing: %s" % (code, len(missing), " ".join(missing)))
        if empty:
            print("%s: empty values: %s" % (code, " ".join(empty)))
        faults += len(problems) + len(missing) + len(empty)
    unused = sorted(set(english) - set(used))
    if unused:
        print("en-GB: not used by any scene, template or code (kept): %s" % " ".join(unused))
    print("%d keys used, %d languages, %s" % (len(used), len(CODES), "faults: %d" % faults if faults else "complete"))
    return 1 if faults else 0


def todo(out_path):
    used = used_keys()
    english = dict(read_lang("en-GB")[0])
    table = {}
    for code in CODES:
        have = {k for k, _ in read_lang(code)[0]}
        for k in sorted(set(used) - have):
            table.setdefault(k, {"en-GB": english.get(k, used[k])})
            if code != "en-GB":
                table[k].setdefault(code, "")
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(table, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print("%d keys to translate written to %s" % (len(table), out_path))
    return 0


def merge(table_path):
    with open(table_path, encoding="utf-8") as f:
        table = json.load(f)
    if not isinstance(table, dict):
        print("%s: expected {key: {code: text}}" % table_path)
        return 2
    unknown = sorted({c for v in table.values() for c in v} - set(CODES))
    if unknown:
        print("%s: unknown language codes: %s (the codes are %s)" % (table_path, " ".join(unknown), " ".join(CODES)))
        return 2
    for code in CODES:
        items, problems = read_lang(code)
        if problems and not items:
            print("%s: %s; not touched" % (code, problems[0]))
            continue
        index = {k: i for i, (k, _) in enumerate(items)}
        changed = 0
        for key, texts in table.items():
            value = texts.get(code)
            if not isinstance(value, str) or not value:
                continue
            if key in index:
                if items[index[key]][1] != value:
                    items[index[key]] = (key, value)
                    changed += 1
            else:
                index[key] = len(items)
                items.append((key, value))
                changed += 1
        if changed:
            write_lang(code, items)
            print("%s: %d texts written" % (code, changed))
    return 0


def main(argv):
    if len(argv) >= 2 and argv[1] == "check":
        return check()
    if len(argv) == 3 and argv[1] == "todo":
        return todo(argv[2])
    if len(argv) == 3 and argv[1] == "merge":
        return merge(argv[2])
    print(__doc__)
    return 0 if len(argv) >= 2 and argv[1] in ("-h", "--help") else 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
