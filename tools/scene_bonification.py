"""The offline bonus panel of the game scene: what the riders earned while the
game was closed, with the screws and video multipliers. Start-up shows it.
tools/gen_game_scene.py imports this."""

import json
import os

from scene_kit import button, call, el, image, text

_HERE = os.path.dirname(os.path.abspath(__file__))


def _table():
    # The screws multiplier's factor is a button argument: it comes from the
    # same table the panel reads its price from.
    t = {"screws_amount": 5, "screws_factor": 3}
    try:
        with open(os.path.join(_HERE, "..", "data", "bonification.json")) as f:
            t.update({k: v for k, v in json.load(f).items() if k in t})
    except (OSError, ValueError):
        pass
    return t


def _bonus(method, arg=None):
    return call("Panel_Bonification", "Bonification." + method, arg)


def bonification_panel():
    t = _table()
    return el("Panel_Bonification", [
        {"type": "Animator", "kind": "panel", "flags": {"opened": True}},
        {"type": "Bonification", "table": "bonification.json",
         "displayMoney": "@Display_Bonification_Money",
         "buttonScrews": "@Button_Bonification_Screws", "buttonVideo": "@Button_Bonification_Video",
         "imageVideo": "@Image_Bonification_Video", "imageLoadingVideo": "@Image_Bonification_LoadingVideo"},
    ], size=[540, 960], active=False, children=[
        el("Image_Dim", [image("", "#000000b0")], size=[2000, 2000]),
        el("Image_Panel_Bonification", [image("ui/panel", "#2b3a55")], size=[470, 560], pos=[0, 20], children=[
            el("Title_Bonification", [text("Welcome back!", 36, key="welcome_back", bold=True)], size=[330, 56], pos=[-16, 236]),
            el("Button_Bonification_Cerrar", [image("icons/close"), button(_bonus("Close"))], size=[64, 64],
               pos=[200, 236]),
            el("Text_Bonification_Info", [text("While you were away your riders earned", 24, "#d8e6ff", key="offline_info")],
               size=[400, 60], pos=[0, 170]),
            el("Image_Bonification_Money", [image("icons/coin", raycast_target=False)], size=[96, 96],
               pos=[0, 80]),
            el("Display_Bonification_Money", [text("0", 48, "#ffe14d", bold=True)], size=[400, 64], pos=[0, -4]),
            el("Button_Bonification_Screws", [image("ui/button_blue"),
                                              button(_bonus("MultipleMoney", t["screws_factor"]))],
               size=[190, 84], pos=[-104, -104], children=[
                   el("Text_Bonification_Screws_Factor", [text("x%d" % t["screws_factor"], 32, bold=True)],
                      size=[70, 44], pos=[-44, 0]),
                   el("Image_Bonification_Screw", [image("icons/screw", raycast_target=False)], size=[36, 36],
                      pos=[22, 0]),
                   el("Text_Bonification_Screws_Price", [text(str(t["screws_amount"]), 28, bold=True)],
                      size=[50, 40], pos=[62, 0]),
               ]),
            el("Button_Bonification_Video", [image("ui/button_orange"), button(_bonus("MultipleMoney", 2))],
               size=[190, 84], pos=[104, -104], children=[
                   el("UIParticle", [image("icons/sparkle", "#fff3a0", raycast_target=False),
                                     {"type": "Animator", "kind": "spin"}], size=[40, 40], pos=[80, 32]),
                   el("Text_Bonification_Video_Factor", [text("x2", 32, bold=True)], size=[70, 44],
                      pos=[-30, 0]),
                   el("Image_Bonification_Video", [image("icons/video", raycast_target=False)], size=[48, 48],
                      pos=[40, 0]),
                   el("Image_Bonification_LoadingVideo", [image("icons/sparkle", raycast_target=False),
                                                          {"type": "Animator", "kind": "spin"}],
                      size=[44, 44], pos=[40, 0], active=False),
               ]),
            el("Button_Bonification_Collect", [image("ui/button_green"), button(_bonus("Close"))],
               size=[240, 80], pos=[0, -212], children=[
                   el("Text_Bonification_Collect", [text("Collect", 32, key="collect", bold=True)], size=[200, 50]),
               ]),
        ]),
    ])


def ui():
    return [bonification_panel()]


def world():
    return []


def pista2():
    return []


def attach():
    return {}
