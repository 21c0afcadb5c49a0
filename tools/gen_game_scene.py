#!/usr/bin/env python3
"""Writes data/scenes/GameScene.json: the layout of the game scene.

The scene is data; this script keeps it readable and consistent. Run it after
changing the layout and commit both.

  gen_game_scene.py              writes data/scenes/GameScene.json
  gen_game_scene.py --out DIR    writes DIR/GameScene.json
  gen_game_scene.py --check      fails, showing the difference, when the
                                 committed scene is not what the builders make"""
import argparse
import importlib
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))

from scene_kit import call, el, hand, image, notice, text, localize_tree, localization_manager  # noqa: E402


SCENES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "scenes")


def button(calls=None):
    c = {"type": "Button"}
    if calls:
        c["on_click"] = calls
    return c


def level_lock(size):
    # Shown on a control whose tutorial step is not reached yet: a padlock in its corner.
    return el("Text_Moto_Level", [], size=size, active=False, children=[
        el("Image_Lock", [image("icons/lock", raycast_target=False, preserve_aspect=True)], size=[30, 30],
           pos=[size[0] / 2 - 10, size[1] / 2 - 10])])


def hud():
    return [
        el("Box_level", [image("ui/panel", "#2b3a55"), button()], size=[120, 64], anchor=[0, 1], pos=[72, -46],
           children=[
               el("icon_level", [image("icons/star", raycast_target=False)], size=[44, 44], pos=[-32, 6]),
               el("display_level", [text("0", 30, bold=True)], size=[60, 40], pos=[22, 8]),
               el("progress_level_back", [image("", "#101828", raycast_target=False)], size=[100, 10], pos=[0, -22]),
               # Child 3: the tutorial's hand.
               hand("UIPointerHand_Level", [0, -50]),
               el("progress_level", [image("", "#ffd23f", fill_method="horizontal", fill_amount=0,
                                           raycast_target=False)], size=[100, 10], pos=[0, -22]),
               level_lock([120, 64]),
           ]),
        el("Box_screws", [image("ui/panel", "#2b3a55"), button()], size=[128, 52], anchor=[0.5, 1], pos=[-28, -44],
           children=[
               el("icon", [image("icons/screw", raycast_target=False)], size=[40, 40], pos=[-40, 0]),
               el("display_screws", [text("0", 28, bold=True)], size=[80, 40], pos=[14, 0]),
               hand("UIPointerHand_Screws", [0, -44]),
           ]),
        el("Box_wheels", [image("ui/panel", "#2b3a55"), button()], size=[128, 52], anchor=[0.5, 1], pos=[108, -44],
           children=[
               el("icon", [image("icons/wheel", raycast_target=False)], size=[40, 40], pos=[-40, 0]),
               el("display_wheels", [text("0", 28, bold=True)], size=[80, 40], pos=[14, 0]),
               hand("UIPointerHand_Wheels", [0, -44]),
               level_lock([128, 52]),
           ]),
        el("Button_Menu", [image("icons/settings"), button()], size=[60, 60], anchor=[1, 1], pos=[-40, -46]),
        el("Box_money", [image("ui/panel", "#1d2b44cc", raycast_target=False)], size=[300, 78],
           children=[
               el("icon", [image("icons/coin", raycast_target=False)], size=[52, 52], pos=[-118, 0]),
               el("display_money", [text("0", 34, "#ffe14d", bold=True)], size=[232, 40], pos=[24, 11]),
               el("display_money_persec", [text("0", 20, "#d8e6ff")], size=[232, 26], pos=[24, -20]),
           ]),
        el("Box_progressbar", [image("ui/bar_bg", raycast_target=False)], size=[380, 26],
           children=[
               el("Image_ProgressBar", [image("ui/bar_fill", fill_method="horizontal", fill_amount=0,
                                              raycast_target=False)], size=[372, 18],
                  children=[el("Text_ProgressBar", [text("0%", 18, bold=True)], size=[200, 24])]),
               el("Image_ProgressBar_Moto1", [image("motos/Moto1", raycast_target=False, preserve_aspect=True)],
                  size=[44, 44], pos=[-208, 0]),
               el("Image_ProgressBar_Moto", [image("motos/Moto2", raycast_target=False, preserve_aspect=True)],
                  size=[44, 44], pos=[208, 0]),
           ]),
    ]


def side_buttons():
    # A row under the top bar, clear of the track: missions and roulette on the
    # left, daily rewards on the right.
    out = []
    places = [("Mission", "icons/flag", [0, 1], [44, -118]), ("Roulette", "icons/roulette", [0, 1], [112, -118]),
              ("Fidelity", "icons/gift", [1, 1], [-44, -118])]
    for name, sprite, anchor, pos in places:
        out.append(el("Bright_" + name, [image("icons/bright", "#fff3a0aa", raycast_target=False),
                                         {"type": "Animator", "kind": "pulse"}],
                      size=[84, 84], anchor=anchor, pos=pos, active=False))
        children = [el("Image_Alert", [image("icons/alert", raycast_target=False)], size=[24, 24],
                       pos=[21, 21], active=False),
                    level_lock([60, 60])]
        # The tutorial's hand: child 0 of the flag, child 1 of the roulette.
        if name == "Mission":
            children.insert(0, hand("UIPointerHand_Mission", [0, -46]))
        elif name == "Roulette":
            children.insert(1, hand("UIPointerHand_Roulette", [0, -46]))
        out.append(el("Button_" + name, [image(sprite), button()], size=[60, 60], anchor=anchor, pos=pos,
                      children=children))
    return out


def bottom_buttons():
    # At x = -0.9, 0 and 0.9 world units on narrow screens: 86 px apart; a
    # label may use all of that for a long translation.
    return [
        el("Button_Turbo", [image("ui/button_orange"), button()], size=[82, 82],
           children=[
               el("Image_Turbo", [image("icons/turbo", raycast_target=False)], size=[46, 46], pos=[0, 10]),
               el("Text_Turbo", [text("Turbo", 17, key="turbo", bold=True)], size=[86, 24], pos=[0, -27]),
               level_lock([82, 82]),
               # Above, pointing down: the banner strip covers what lies below the row.
               hand("UIPointerHand_Turbo", [0, 58], rot=180),
           ]),
        el("Button_LastBuyed", [image("ui/button_green"), button()], size=[84, 82],
           children=[
               el("Image_LastBuyed_Background", [image("ui/panel", "#00000033", raycast_target=False)],
                  size=[74, 48], pos=[0, 10]),
               el("Image_LastBuyed_Moto", [image("motos/Moto1", raycast_target=False, preserve_aspect=True)],
                  size=[46, 38], pos=[-8, 6]),
               el("Image_LastBuyed", [image("icons/coin", raycast_target=False)], size=[20, 20], pos=[26, 14]),
               el("Text_LastBuyed", [text("300 ", 17, bold=True)], size=[82, 24], pos=[0, -27]),
               # Child 4: the tutorial's hand.
               hand("UIPointerHand_LastBuyed", [0, 58], rot=180),
               level_lock([84, 82]),
               el("Text_LastBuyed_Name", [text("", 13, bold=True)], size=[80, 18], pos=[0, 29]),
           ]),
        el("Button_Shop", [image("ui/button_blue"), button()], size=[82, 82],
           children=[
               el("Image_Shop", [image("icons/shop", raycast_target=False)], size=[46, 46], pos=[0, 10]),
               el("Text_Shop", [text("Shop", 17, key="shop", bold=True)], size=[86, 24], pos=[0, -27]),
               level_lock([82, 82]),
               hand("UIPointerHand_Shop", [0, 58], rot=180),
           ]),
    ]


def panel(name, message_key, message, button_key, button_text, calls, extra=(), message_font=30, message_pos=(0, 40)):
    return el(name, [{"type": "Animator", "kind": "panel", "flags": {"opened": True}}], size=[540, 960],
              active=False, children=[
                  el("Image_Dim", [image("", "#000000aa")], size=[2000, 2000]),
                  el("Image_Panel", [image("ui/panel", "#2b3a55")], size=[440, 300], children=[
                      el("Text_Message", [text(message, message_font, key=message_key)], size=[380, 150],
                         pos=list(message_pos)),
                      *extra,
                      el("Button_" + name.split("_", 1)[1] + "_Ok", [image("ui/button_green"), button(calls)],
                         size=[200, 70], pos=[0, -90],
                         children=[el("Text", [text(button_text, 28, key=button_key, bold=True)], size=[200, 60])]),
                  ]),
              ])


def connection_panels():
    return [
        panel("Panel_Connection", "no_connection", "No internet connection", "retry", "Retry",
              [call("pista2", "ManagementApp.CheckInternet")]),
        panel("Panel_ResetGame", "reset_game", "Connection is back. Restart to get your daily gifts.", "restart", "Restart",
              [call("pista2", "ManagementApp.RestartGame", True)]),
        panel("Panel_Screw", "screw_panel", "Everything is fine: you are online.", "ok", "OK",
              [call("Panel_Screw", "Animator.Close"), call("Panel_Connection", "Animator.Close")]),
        # The game fills in why (the folder, the disk) when progress cannot be saved.
        panel("Panel_SaveProblem", "save_problem", "Progress cannot be saved.", "ok", "OK",
              [call("Panel_SaveProblem", "Animator.Close")],
              [el("Text_Reason", [{"type": "Text", "text": "", "font_size": 18, "color": "#d8e0f0"},
                                  {"type": "LocalizedText", "key": "", "format": "overwrite", "number": 0}],
                  size=[400, 60], pos=[0, -20])]),
        # A saved game that could not be read was kept aside: the game fills in the file's name.
        panel("Panel_SaveDamaged", "save_damaged", "Your saved game could not be read. It was kept as:", "ok", "OK",
              [call("Panel_SaveDamaged", "Animator.Close")],
              [el("Text_Reason", [{"type": "Text", "text": "", "font_size": 18, "color": "#d8e0f0"}],
                  size=[400, 46], pos=[0, -32])],
              message_font=26, message_pos=(0, 62)),
    ]


def world():
    return [
        el("Main Camera", [{"type": "Camera", "ortho_size": 5, "min_aspect": 0.5625, "depth": 0,
                            "background": "#4a9b3f"}]),
        el("ScreenFit", [{"type": "ResizeAspect"}]),
        el("Background", [{"type": "SpriteRenderer", "sprite": "track/bg", "size": [5.7, 10.2], "order": -100}]),
        el("pista2", [{
            "type": "ManagementApp",
            "ButtonFlag": "@Button_Mission", "BrightFlag": "@Bright_Mission",
            "ButtonRoulette": "@Button_Roulette", "BrightRoulette": "@Bright_Roulette",
            "ButtonFidelity": "@Button_Fidelity", "BrightFidelity": "@Bright_Fidelity",
            "particle_money_collision": "@Box_money", "particle_level_collision": "@Box_level",
            "panel_dialogue_insects": "@Panel_Dialogue_Insects",
            "panel_dialogue_meteorology": "@Panel_Dialogue_Meteorology",
        },
            # Right after the manager: it wires the seams before the board wakes.
            {"type": "GameDirector"}] + [c for p in PARTS for c in part(p, "pista2")]),
        el("garbage", [{"type": "SpriteRenderer", "sprite": "garbage/garbage_closed", "size": [0.8, 0.8], "order": 5},
                       {"type": "BoxCollider", "size": [0.8, 0.8], "is_trigger": True},
                       {"type": "Garbage", "openSprite": "garbage/garbage_open",
                        "closeSprite": "garbage/garbage_closed"}],
           pos=[2.25, -3.74],
           children=[el("garbage_fx", [{"type": "SpriteRenderer", "sprite": "icons/sparkle", "size": [0.9, 0.9],
                                        "order": 6},
                                       {"type": "Animator", "kind": "boomboom"},
                                       {"type": "AudioSource", "clip": "sounds/whoosh"}], active=False)]),
        el("music", [{"type": "AudioSource", "clip": "sounds/music", "loop": True, "volume": 0.6}]),
    ]


def part(module, fn):
    # Subsystems add their own elements: tools/scene_<name>.py with world() and ui().
    try:
        m = importlib.import_module(module)
    except ModuleNotFoundError:
        return []
    return getattr(m, fn)() if hasattr(m, fn) else []


PARTS = ["scene_board", "scene_race", "scene_shop", "scene_turbo", "scene_fidelity", "scene_wheels", "scene_panels", "scene_menu", "scene_roulette", "scene_missions", "scene_bonification", "scene_notifications", "scene_guide", "scene_insects", "scene_intro"]


def attach(elements):
    # Parts may add components to elements built here: attach() -> {name: [components]};
    # a component of a type the element already has is merged into that one.
    wanted = {}
    for p in PARTS:
        for name, comps in (part(p, "attach") or {}).items():
            wanted.setdefault(name, []).extend(comps)

    def walk(e):
        for c in wanted.get(e["name"], []):
            have = [x for x in e.setdefault("components", []) if x["type"] == c["type"]]
            if have:
                have[0].update(c)
            else:
                e["components"].append(c)
        for ch in e.get("children", []):
            walk(ch)

    for e in elements:
        walk(e)
    return elements


def pinned():
    # The main screen's own controls, in one layer the introduction can hide.
    return el("Canvas_UI_PINNED", [], ui=True, size=[540, 960], children=hud() + side_buttons() + bottom_buttons())


def scene():
    extra_world = [e for p in PARTS for e in part(p, "world")]
    extra_ui = [e for p in PARTS for e in part(p, "ui")]
    canvas = el("Canvas", [{"type": "Canvas"}], ui=True, size=[540, 960],
                children=[pinned()] + extra_ui + [notice("Notice_Main", [0, -250])] +
                connection_panels())
    elements = attach([localization_manager()] + world() + extra_world + [canvas])
    return {"name": "GameScene", "elements": localize_tree(elements)}


def files():
    return {"GameScene.json": (json.dumps(scene(), indent=1) + "\n").encode()}


def main(argv):
    import gen_check
    ap = argparse.ArgumentParser(description="Write the game scene from the tools/scene_*.py builders.")
    ap.add_argument("--out", default=SCENES, help="output folder (default: data/scenes)")
    ap.add_argument("--check", action="store_true", help="compare the output folder instead of writing it")
    args = ap.parse_args(argv)
    if args.check:
        return gen_check.compare(files(), args.out, "gen_game_scene.py")
    gen_check.write(files(), args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
