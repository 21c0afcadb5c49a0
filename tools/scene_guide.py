"""The tutorial of the game scene: the dialogue layer "Canvas_DIALOGUE" with a
speech bubble per feature, and the guide layer "Panel_Guide" with its pages,
which stop the game while shown. Texts are keys of the language files; the
presenters put the player's language in when they show.
tools/gen_game_scene.py imports this."""

from scene_kit import call as _call, el as _el, image as _image, text as _text, button as _button, label as _label


# The controls the steps bring in, on both presenters.
_CONTROLS = {
    "button_store": "@Button_Shop", "box_wheels": "@Box_wheels", "box_screws": "@Box_screws",
    "box_level": "@Box_level", "button_turbo": "@Button_Turbo", "button_lastbuyed": "@Button_LastBuyed",
    "button_garbage": "@garbage", "button_flag": "@Button_Mission", "button_roulette": "@Button_Roulette",
}

# topic, step its button also marks (or None), icon of the feature
_DIALOGUES = [
    ("Merge", None, "motos/Moto2"),
    ("Run", None, "track/arrow_full"),
    ("Sprint", None, "icons/speed"),
    ("Store", None, "icons/shop"),
    ("LastBuyed", None, "icons/lastbuyed"),
    # The turbo is paid with screws: its dialogue brings the screws counter in too.
    ("Turbo", "Screws", "icons/turbo"),
    ("Insects", None, "insects/Abeja"),
    ("Menu", None, "icons/star"),
    ("Meteorology", None, "icons/rain"),
    ("Missions", None, "icons/flag"),
    ("Roulette", None, "icons/roulette"),
    ("Wheels", None, "icons/wheel"),
]

_INK = "#2b3a55"


def _ok(name, calls, pos, size=(150, 54), label="guide_ok", font=24):
    return _el(name, [_image("ui/button_green"), _button(*calls)], size=list(size), pos=pos,
               children=[_el("Text", [_label(label, font, "#ffffff", bold=True)], size=[size[0] - 10, size[1] - 6])])


def _dialogue(topic, extra_step, icon):
    # Only the button takes touches: the board under the bubble stays playable.
    calls = []
    if extra_step:
        calls.append(_call("Canvas_DIALOGUE", "Dialogue.GuideViewed", extra_step))
    calls.append(_call("Canvas_DIALOGUE", "Dialogue.Close"))
    key = "guide_dialogue_" + topic.lower()
    # Low on the screen, between the start line and the bottom buttons, so
    # neither the drop targets nor the buttons it points at are covered.
    # The bubble is tall enough for five lines at the smallest readable size:
    # long translations wrap in it rather than spill out.
    return _el("Panel_Dialogue_" + topic, [], size=[540, 136], pos=[0, -178], active=False, children=[
        _el("Image_Dialogue_Bubble", [_image("ui/bubble", raycast_target=False)], size=[420, 136], pos=[52, 0]),
        _el("Image_Dialogue_Rider", [_image("ui/guide_rider", raycast_target=False, preserve_aspect=True),
                                     {"type": "Animator", "kind": "bob", "speed": 0.6}],
            size=[112, 112], pos=[-212, 4]),
        _el("Image_Dialogue_Icon", [_image(icon, raycast_target=False, preserve_aspect=True)], size=[40, 40],
            pos=[-172, 44]),
        _el("Text_Dialogue", [_label(key, 18, _INK, bold=True)], size=[272, 124], pos=[-4, 0]),
        _ok("Button_Dialogue_" + topic + "_Ok", calls, [198, 0], size=(110, 50), font=20),
    ])


def dialogue_layer():
    comps = [dict({"type": "Dialogue"}, **_CONTROLS)]
    return _el("Canvas_DIALOGUE", comps, size=[540, 960], active=False,
               children=[_dialogue(*d) for d in _DIALOGUES])


# step, icon, page size
_PAGES = [
    ("Store", "icons/shop"),
    ("Wheels", "icons/wheel"),
    ("Garbage", "garbage/garbage_open"),
]


def _page(step, icon):
    key = "guide_page_" + step.lower()
    return _el("Panel_Guide_" + step, [], size=[460, 560], active=False, children=[
        _el("Image_Guide_Panel", [_image("ui/panel", "#fff8ec")], size=[460, 560]),
        _el("Title_Guide", [_image("ui/panel", "#e8742c", raycast_target=False)], size=[400, 84], pos=[0, 262]),
        _el("Text_Title_Guide", [_label(key + "_title", 36, "#ffffff", bold=True)], size=[360, 54], pos=[0, 268]),
        _el("Image_Guide_Rider", [_image("ui/guide_rider", raycast_target=False, preserve_aspect=True),
                                  {"type": "Animator", "kind": "bob", "speed": 0.6}],
            size=[130, 130], pos=[-120, 130]),
        _el("Image_Guide_Icon", [_image("icons/bright", "#ffe14d88", raycast_target=False),
                                 {"type": "Animator", "kind": "spin", "speed": 0.3}],
            size=[190, 190], pos=[80, 124]),
        _el("Image_Guide_Feature", [_image(icon, raycast_target=False, preserve_aspect=True)], size=[120, 120],
            pos=[80, 124]),
        _el("Text_Guide", [_label(key, 25, _INK, bold=True)], size=[400, 190], pos=[0, -50]),
        _ok("Button_Guide_" + step + "_Ok", [_call("Panel_Guide", "ManagementGuide.GuideViewed", step)], [0, -218],
            size=(250, 76), font=30),
    ])


def guide_layer():
    # The overlay takes every touch: the game stands still under a page.
    comps = [_image("", "#000000b8"), dict({"type": "ManagementGuide"}, **_CONTROLS)]
    return _el("Panel_Guide", comps, size=[2000, 2000], active=False, children=[_page(*p) for p in _PAGES])


def ui():
    return [dialogue_layer(), guide_layer()]


def world():
    return []
