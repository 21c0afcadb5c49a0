"""The board's part of the game scene: the Inventory on "pista2" and the
money-box offer panel. tools/gen_game_scene.py imports this module."""
import glob
import os
import re

from scene_kit import el as _el, text as _text


ROOT = os.path.join(os.path.dirname(__file__), "..")


def registered(component, *names):
    """Whether a behaviour is built (and offers these fields or methods): the
    scene loader rejects unknown ones, so the scene names only what exists."""
    for path in glob.glob(os.path.join(ROOT, "*", "*.cpp")):
        with open(path, encoding="utf-8") as f:
            src = f.read()
        m = re.search(r"MOTOS_REGISTER\(%s\)\s*\{(.*?)\n\}" % re.escape(component), src, re.S)
        if m:
            return all('"%s"' % n in m.group(1) for n in names)
    return False


def pista2():
    return [{
        "type": "Inventory",
        "next_money": 1, "next_money_secs": 0.5, "next_box_secs": 20,
        "lastBuyed": "@Button_LastBuyed",
        "progressbar_box": "@Box_progressbar",
        "progressbar": "@Image_ProgressBar",
        "progress_moto1": "@Image_ProgressBar_Moto1",
        "progress_moto2": "@Image_ProgressBar_Moto",
        "garbage_box": "@garbage",
    }]


def world():
    return []




def _button(target, call):
    return {"type": "Button", "on_click": [{"target": "@" + target, "call": call}]}


def money_box_panel():
    offer = registered("VideoRewarded", "Confirm", "Close")
    close_call = "VideoRewarded.Close" if offer else "Animator.Close"
    comps = [{"type": "Animator", "kind": "panel", "flags": {"opened": True}}]
    if offer:
        comps.append({"type": "VideoRewarded", "reward": "money", "reward_without_video": True,
                      "revenueText": "@Text_Revenue_MoneyBox", "buttonVideo": "@Button_MoneyBox_Video",
                      "imageVideo": "@Image_Video", "particle_money": "@Particle_Video_Money"})
    children = [
        _el("Image_Dim", [{"type": "Image", "color": "#000000aa"}], size=[2000, 2000]),
        _el("Image_Panel", [{"type": "Image", "sprite": "ui/panel", "color": "#2b3a55"}], size=[440, 420], children=[
            _el("Image_MoneyBox", [{"type": "Image", "sprite": "boxes/Box6", "raycast_target": False,
                                    "preserve_aspect": True}], size=[120, 120], pos=[0, 120]),
            _el("Text_Revenue_MoneyBox", [_text("0", 40, "#ffe14d", bold=True)], size=[380, 60], pos=[0, 20]),
            _el("Button_MoneyBox_Cerrar", [{"type": "Image", "sprite": "ui/button_green"},
                                           _button("Panel_MoneyBox", close_call)],
                size=[180, 70], pos=[-100, -130],
                children=[_el("Text", [_text("OK", 28, key="ok", bold=True)], size=[180, 60])]),
        ]),
    ]
    if offer:
        children[1]["children"].append(
            _el("Button_MoneyBox_Video", [{"type": "Image", "sprite": "ui/button_orange"},
                                          _button("Panel_MoneyBox", "VideoRewarded.Confirm")],
                size=[180, 70], pos=[100, -130],
                children=[_el("Image_Video", [{"type": "Image", "sprite": "icons/video", "raycast_target": False}],
                              size=[48, 48], pos=[-50, 0]),
                          _el("Text", [_text("x2", 28, bold=True)], size=[100, 60], pos=[20, 0])]))
    return _el("Panel_MoneyBox", comps, children, size=[540, 960], active=False)


def ui():
    return [money_box_panel()]
