#!/usr/bin/env python3
"""The web build's subset fonts: every character of every language file is
in the fonts that language loads, the shaping tables survive, and a language
loads the big script fonts only when it needs them."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

try:
    from fontTools.ttLib import TTCollection, TTFont
except ImportError:
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import subset_fonts  # noqa: E402

SCRIPT_FONTS = ("NotoSansArabic", "NotoSansHebrew", "NotoSansThai", "wqy-microhei")


def open_font(path):
    return TTCollection(path).fonts[0] if path.endswith(".ttc") else TTFont(path)


class SubsetFontsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.out = cls.tmp.name
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "subset_fonts.py"), cls.out, "--quiet"],
                       check=True)
        with open(os.path.join(cls.out, "fonts.json"), encoding="utf-8") as f:
            cls.manifest = json.load(f)
        cls.fonts = {}
        # What the desktop can draw with the whole fonts: the subsets must keep
        # all of it. (The notification texts' emoji are in no font: the
        # system draws those, not the game.)
        cls.drawable = set()
        for _, files in subset_fonts.SLOTS:
            cls.drawable |= subset_fonts.load_cmap(os.path.join("/usr/share/fonts", files[0]))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def font(self, rel):
        if rel not in self.fonts:
            self.fonts[rel] = open_font(os.path.join(self.out, rel))
        return self.fonts[rel]

    def test_every_character_of_every_language_is_in_its_fonts(self):
        langs = subset_fonts.language_files(os.path.join(ROOT, "data"))
        self.assertEqual(sorted(langs), sorted(self.manifest))
        for code, path in langs.items():
            files = self.manifest[code]
            for rel in files:
                self.assertTrue(os.path.isfile(os.path.join(self.out, rel)), f"{code}: {rel} not written")
            # Bold and regular alike: the game draws both.
            for weight in ("bold", "regular"):
                chosen = [r for r in files if ("Bold" in r) == (weight == "bold") or r.endswith(".ttc")]
                have = set()
                for rel in chosen:
                    have |= set(self.font(rel).getBestCmap())
                chars = subset_fonts.language_chars(path) | {chr(c) for c in range(0x20, 0x7F)}
                missing = sorted(c for c in chars if not subset_fonts.is_control(c)
                                 and ord(c) in self.drawable and ord(c) not in have)
                self.assertEqual(missing, [], f"{code} ({weight}): no font for "
                                 + " ".join(f"U+{ord(c):04X}" for c in missing))

    def test_every_font_keeps_its_space(self):
        # SDL_ttf advances by the space glyph: without it every space is a box.
        for rel in {r for files in self.manifest.values() for r in files}:
            cmap = self.font(rel).getBestCmap()
            self.assertIn(0x20, cmap, f"{rel} lost the space")
            self.assertIn(0xA0, cmap, f"{rel} lost the no-break space")

    def test_shaping_tables_survive(self):
        for rel, features in [("truetype/noto/NotoSansArabic-Regular.ttf", {"init", "medi", "fina"}),
                              ("truetype/noto/NotoSansArabic-Bold.ttf", {"init", "medi", "fina"}),
                              ("truetype/noto/NotoSansThai-Regular.ttf", {"mark"})]:
            font = self.font(rel)
            for table in ("GSUB", "GPOS", "GDEF"):
                self.assertIn(table, font, f"{rel} lost {table}")
            tags = set()
            for table in ("GSUB", "GPOS"):
                tags |= {r.FeatureTag for r in font[table].table.FeatureList.FeatureRecord}
            self.assertTrue(features <= tags, f"{rel}: features {sorted(tags)} lack {sorted(features - tags)}")
        # The joining forms are glyphs no character maps to: they must be kept too.
        arabic = self.font("truetype/noto/NotoSansArabic-Regular.ttf")
        self.assertGreater(len(arabic.getGlyphOrder()), len(set(arabic.getBestCmap().values())) + 20)

    def test_script_fonts_load_only_for_their_languages(self):
        expect = {"ar": "NotoSansArabic", "iw-IL": "NotoSansHebrew", "th": "NotoSansThai",
                  "ja-JP": "wqy-microhei", "zh-CN": "wqy-microhei", "zh-TW": "wqy-microhei",
                  "ko-KR": "wqy-microhei"}
        for code, files in self.manifest.items():
            wanted = expect.get(code)
            for name in SCRIPT_FONTS:
                loaded = any(name in f for f in files)
                self.assertEqual(loaded, name == wanted, f"{code} {'loads' if loaded else 'lacks'} {name}")
            self.assertIn("truetype/dejavu/DejaVuSans.ttf", files)


if __name__ == "__main__":
    unittest.main()
