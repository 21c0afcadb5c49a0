"""Small builders of scene descriptions shared by the scene generators."""

import json
import os
import re


def el(name, comps=None, children=None, **kw):
    """An element: name, components, children and any element keys (pos, size, ...).
    A text component gets its LocalizedText beside it (see text())."""
    d = {"name": name}
    d.update(kw)
    if comps:
        d["components"] = localized(comps)
    if children:
        d["children"] = children
    return d


def image(sprite="", color=None, **kw):
    c = {"type": "Image"}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    c.update(kw)
    return c


def text(t, size=28, color="#ffffff", key=None, format="", number=None, **kw):
    """A text. With a key (from data/localization/localizedText_en-GB.json) the
    element shows that key's translation, `t` being the English shown in the
    builders only; format "guide", "number" (with number) or "overwrite" as
    LocalizedText has them. Without a key the text is written by code (or is a
    sign such as "+"), and its LocalizedText only shapes it right to left."""
    c = {"type": "Text", "text": t, "font_size": size, "color": color}
    c.update(kw)
    if key is not None:
        c["_l10n"] = {"key": key, "format": format, "number": number}
    return c


def key_of(english):
    """The text key of an English label: "Motos unlocked" -> "motos_unlocked"."""
    return "_".join(re.findall(r"[a-z0-9]+", english.lower()))


def localized(comps):
    """Components with a LocalizedText next to each Text that has none."""
    out = list(comps)
    has = any(c.get("type") == "LocalizedText" for c in out)
    for c in comps:
        if c.get("type") != "Text":
            continue
        l10n = c.pop("_l10n", None)
        if has:
            continue
        lt = {"type": "LocalizedText"}
        if l10n:
            lt["key"] = l10n["key"]
            if l10n["format"]:
                lt["format"] = l10n["format"]
            if l10n["number"] is not None:
                lt["number"] = l10n["number"]
        else:
            lt["format"] = "overwrite"
        out.append(lt)
        has = True
    return out


def localize_tree(elements):
    """The whole tree's texts with their LocalizedText (for elements built by hand)."""
    for e in elements:
        if e.get("components"):
            e["components"] = localized(e["components"])
        localize_tree(e.get("children", []))
    return elements


def localization_manager():
    """The element of the one localization manager; first in a scene, so its
    table is read before any text starts."""
    return el("LocalizationManager", [{"type": "LocalizationManager"}])


_LANG_DIR = os.path.join(os.path.dirname(__file__), "..", "data", "localization")


def _english():
    path = os.path.join(_LANG_DIR, "localizedText_en-GB.json")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        return {i["key"]: i["value"] for i in json.load(f)["items"]}


ENGLISH = _english()


def label(key, size, color="#ffffff", **kw):
    """A keyed text showing the key's English in the builders; the player's
    language takes over in the game."""
    return text(ENGLISH.get(key, key), size, color, key=key, **kw)


def call(target, method, arg=None):
    """A button's call: {"target": "@Element", "call": "Component.Method"}."""
    c = {"target": "@" + target, "call": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(*calls, **kw):
    """A button making the given calls when pressed; kw adds fields (interactable...)."""
    c = {"type": "Button"}
    if calls:
        c["on_click"] = list(calls)
    c.update(kw)
    return c


def notice(name, pos, width=460):
    """A short message to the player (why a tap did nothing); hidden until said."""
    return el(name, [image("ui/panel", "#1d2b44ee", raycast_target=False), {"type": "Notice"},
                     {"type": "Animator", "kind": "pulse", "speed": 0.6}],
              size=[width, 80], pos=pos, active=False,
              children=[el("Text_" + name, [text("", 21, "#ffffff", bold=True)], size=[width - 32, 70])])


def hand(name, pos, rot=0):
    """A screen pointer hand: shown by switching its image and animation on.
    Its fingertip is the top middle of the picture: placed so that the tip
    stays inside what it points at while it bobs (6 up and down); turned
    (rot 180) it points down from above."""
    extra = {"rot": rot} if rot else {}
    return el(name, [image("icons/PointerHand", raycast_target=False, enabled=False),
                     {"type": "Animator", "kind": "bob", "enabled": False}], size=[64, 64], pos=pos, **extra)
