#!/usr/bin/env python3
"""The game's texts in its 23 languages.

  tools/l10n.py check          keys that scenes, templates or code use and a
                               language file lacks; repeated or unused keys;
                               files that do not parse; placeholders unlike
                               the English ones; plural forms a language
                               needs and lacks; texts off the term list
                               (data/localization/TERMS.md); French spaces
                               and Thai word marks. Exit 1 on a fault.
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


COUNT_CALL = re.compile(r'\bTrCount\(\s*"((?:[^"\\]|\\.)+)"')
# Plural forms each language's texts carry beside the "other" one (the plain
# key), as the game's rule picks them (CLDR, whole numbers).
PLURAL_FORMS = {"ar": ["zero", "one", "two", "few", "many"], "iw-IL": ["one", "two"], "pl-PL": ["one", "few", "many"],
                "ru-RU": ["one", "few", "many"], "ja-JP": [], "ko-KR": [], "zh-CN": [], "zh-TW": [], "th": [], "vi": [],
                "id": []}
SPACED = re.compile(r"[A-Za-z\u00c0-\u052f]")
TERMS_PATH = os.path.join(LANG_DIR, "TERMS.md")
UNCHECKED = re.compile(r"^(moto_name_\d+|intro_welcome_title|notif_.*)$")
PLACEHOLDER = re.compile(r"\{\d+\}")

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


def count_keys():
    out = set()
    for d in CODE_DIRS:
        for p in glob.glob(os.path.join(ROOT, d, "**", "*.cpp"), recursive=True):
            with open(p, encoding="utf-8") as f:
                out.update(COUNT_CALL.findall(f.read()))
    return out


def used_keys():
    keys = dict(scene_keys())
    for k in code_keys():
        keys.setdefault(k, "")
    return keys


def plural_forms(code):
    return PLURAL_FORMS.get(code, ["one"])


def read_terms():
    """(names, {code: [forms per term]}) from TERMS.md's table; the English row holds patterns."""
    names, rows = [], {}
    with open(TERMS_PATH, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 2 or not line.startswith("|") or set(cells[0]) <= set("-"):
                continue
            if cells[0] == "code":
                names = cells[1:]
                continue
            rows[cells[0]] = [[x.strip() for x in c.split(" / ") if x.strip()] for c in cells[1:]]
    return names, rows


def has_form(text, forms):
    t = text.replace("\u200b", "").lower()
    for form in forms:
        f = form.lower()
        if SPACED.match(f):
            if re.search(r"(?<![\w])" + re.escape(f), t):
                return True
        elif f in t:
            return True
    return False


def term_faults(code, items, english, names, rows):
    """Texts off the term list: a thing the English names and the text does not, or one it names wrongly."""
    out = []
    if code == "en-GB" or code not in rows:
        return out
    patterns = rows["en-GB"]
    for k, v in items:
        base = k.split("#")[0]
        if UNCHECKED.match(base) or base not in english:
            continue
        en = english[base]
        for name, pat, forms in zip(names, patterns, rows[code]):
            named = re.search(pat[0], en, re.I) is not None
            if named and not has_form(v, forms):
                out.append("%s: %s: %r has no %s (%s) though the English has: %r" % (code, k, v, name, " / ".join(forms), en))
            elif not named and has_form(v, forms) and name in ("wheels", "roulette"):
                out.append("%s: %s: %r says %s (%s) where the English does not: %r" % (code, k, v, name, " / ".join(forms), en))
    return out


def text_faults(code, items, english, counted):
    out = []
    have = {k for k, _ in items}
    for k, v in items:
        base = k.split("#")[0]
        if base in english and k.split("#")[0] not in counted:
            want = sorted(PLACEHOLDER.findall(english[base]))
            if sorted(PLACEHOLDER.findall(v)) != want:
                out.append("%s: %s: placeholders %s, the English has %s" % (code, k, sorted(PLACEHOLDER.findall(v)), want))
        if code == "fr-FR" and (re.search(r"[ ][!?:;»]|«[ ]|[^\s\u00a0\u202f][!?;»]|[^\s\u00a0\u202f\d]:(?![/)(])", v)
                                or re.search(r"«[^\u00a0\u202f]", v)):
            out.append("%s: %s: %r wants a no-break space (U+00A0) before ! ? : ; » and after «" % (code, k, v))
        if code == "th":
            for run in re.findall(r"[\u0e00-\u0e7f]{16,}", v):
                out.append("%s: %s: %r has no word marks (U+200B) where a line may break" % (code, k, run))
    for base in sorted(counted):
        for form in plural_forms(code):
            if base in have and base + "#" + form not in have:
                out.append("%s: %s lacks its plural form %s#%s" % (code, base, base, form))
    return out


def check():
    used = used_keys()
    faults = 0
    english = dict(read_lang("en-GB")[0])
    counted = count_keys()
    names, rows = read_terms()
    for code in CODES:
        if code not in rows:
            print("%s: no row in %s" % (code, os.path.relpath(TERMS_PATH, ROOT)))
            faults += 1
        items, problems = read_lang(code)
        problems = problems + text_faults(code, items, english, counted) + term_faults(code, items, english, names, rows)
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
    unused = sorted(k for k in set(english) - set(used) if k.split("#")[0] not in used)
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
