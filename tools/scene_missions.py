"""The missions panel of the game scene: the missions tab with four claimable
missions, the exchange tab with six one-time places bought with screws, the
screws flying to the counter, and the flag button that opens the panel.
The exchange prices come from data/missions.json.
tools/gen_game_scene.py imports this."""
import json
import os

from scene_kit import key_of, call as _call, el as _el, image as _image, text as _text

PRICES = os.path.join(os.path.dirname(__file__), "..", "data", "missions.json")
PANEL = "Panel_Mission"

# Claim name, field suffix, icon, label, reward.
MISSIONS = [("unlock", "Unlock", "icons/star", "Get a new moto", 5),
            ("merge", "Merge", "icons/sparkle", "Merge motos", 3),
            ("smash", "Smash", "insects/Abeja", "Smash insects", 3),
            ("watch", "Watch", "icons/video", "Watch videos", 3)]

# Exchange name, field suffix, icon, label.
EXCHANGES = [("line1", "Line1", "track/arrow_full", "One more start line"),
             ("line2", "Line2", "track/arrow_full", "One more start line"),
             ("slot1", "Slot1", "slots/Slot_GrisOscuro", "One more slot"),
             ("slot2", "Slot2", "slots/Slot_GrisOscuro", "One more slot"),
             ("slot3", "Slot3", "slots/Slot_GrisOscuro", "One more slot"),
             ("ads", "Ads", "icons/ads_off", "No more ads")]

FRAME = [440, 560]


def prices():
    with open(PRICES) as f:
        p = json.load(f).get("prices")
    names = [x[0] for x in EXCHANGES]
    if (not isinstance(p, dict) or sorted(p) != sorted(names)
            or not all(isinstance(p[n], int) and not isinstance(p[n], bool) and p[n] >= 0 for n in names)):
        raise SystemExit("%s: \"prices\" must give a whole number of at least 0 for each of %s"
                         % (PRICES, ", ".join(names)))
    return p


def _button(*calls, interactable=True):
    c = {"type": "Button"}
    if not interactable:
        c["interactable"] = False
    if calls:
        c["on_click"] = list(calls)
    return c


def mission_row(i, m):
    name, suffix, icon, label, reward = m
    return _el("Row_Mission_" + suffix, [_image("ui/panel", "#3f6fb5")], size=[430, 120], pos=[0, 195 - 130 * i],
               children=[
        _el("Icon_Mission_" + suffix, [_image(icon, raycast_target=False, preserve_aspect=True)], size=[60, 60],
            pos=[-172, 10]),
        _el("Label_Mission_" + suffix, [_text(label, 24, key=key_of(label), bold=True)], size=[250, 32], pos=[-20, 30]),
        _el("Image_Mission_ProgressBack_" + suffix, [_image("ui/bar_bg", raycast_target=False)], size=[250, 24],
            pos=[-20, -10]),
        _el("Image_Mission_Progress" + suffix, [_image("ui/bar_fill", fill_method="horizontal", fill_amount=0,
                                                       raycast_target=False)], size=[244, 18], pos=[-20, -10]),
        _el("Text_Mission_" + suffix, [_text("0 / 0", 20, bold=True)], size=[200, 26], pos=[-20, -40]),
        # Disabled until the mission is reached.
        _el("Button_Mission_" + suffix, [_image("ui/button_green"),
                                         _button(_call(PANEL, "Mission.GetReward", name), interactable=False)],
            size=[96, 70], pos=[160, 0], children=[
            _el("Icon_Mission_Reward_" + suffix, [_image("icons/screw", raycast_target=False)], size=[34, 34],
                pos=[-20, 0]),
            _el("Text_Mission_Reward_" + suffix, [_text("+%d" % reward, 24, bold=True)], size=[50, 32],
                pos=[20, 0]),
        ]),
    ])


def exchange_row(i, x, price):
    name, suffix, icon, label = x
    return _el("Row_Exchange_" + suffix, [_image("ui/panel", "#3f6fb5")], size=[430, 80], pos=[0, 225 - 90 * i],
               children=[
        _el("Icon_Exchange_" + suffix, [_image(icon, raycast_target=False, preserve_aspect=True)], size=[52, 52],
            pos=[-180, 0]),
        _el("Label_Exchange_" + suffix, [_text(label, 21, key=key_of(label), bold=True)], size=[230, 32], pos=[-30, 0]),
        # Disabled until the screws check finds enough screws.
        _el("Button_Exchange_" + suffix, [_image("ui/button_orange"),
                                          _button(_call(PANEL, "Mission.BuyWithScrews", name), interactable=False)],
            size=[120, 62], pos=[145, 0], children=[
            _el("Image_Exchange_%sI" % suffix, [_image("icons/screw", raycast_target=False)], size=[32, 32],
                pos=[-30, 0]),
            _el("Text_Exchange_" + suffix, [_text(str(price), 26, bold=True)], size=[60, 34], pos=[18, 0]),
            _el("Image_Exchange_%sV" % suffix, [_text("\u2713", 44, "#7dff7a", bold=True)], size=[60, 50],
                active=False),
        ]),
    ])


def refs():
    # particle_screws: the panel takes the one under "Mission_Screws"; the
    # counter effect knows flying screws by their ManagementParticle's counter.
    r = {}
    for _, s, _, _, _ in MISSIONS:
        r["ImageProgress" + s] = "@Image_Mission_Progress" + s
        r["Button" + s] = "@Button_Mission_" + s
        r["Text" + s] = "@Text_Mission_" + s
    for _, s, _, _ in EXCHANGES:
        r["Button" + s] = "@Button_Exchange_" + s
        r["Image%sV" % s] = "@Image_Exchange_%sV" % s
        r["Image%sI" % s] = "@Image_Exchange_%sI" % s
        r["Text" + s] = "@Text_Exchange_" + s
    return r


def tab(name, label, x, on):
    return _el(name, [_image("ui/tab_on" if on else "ui/tab_off"),
                      _button(_call(PANEL, "Mission.ShowTab", label.lower()))],
               size=[200, 56], pos=[x, 262], children=[_el("Text_" + name, [_text(label, 26, key=key_of(label), bold=True)],
                                                           size=[190, 40])])


def mission_panel():
    p = prices()
    comp = {"type": "Mission"}
    comp.update(refs())
    return _el(PANEL, [{"type": "Animator", "kind": "panel", "flags": {"opened": True}}, comp],
               size=[540, 960], active=False, children=[
        _el("Image_Dim", [_image("", "#000000b0")], size=[2000, 2000]),
        _el("Image_Panel_Mission", [_image("ui/panel", "#2b3a55")], size=[470, 740], pos=[0, -10]),
        _el("Title_Mission", [_text("Missions", 40, key="missions", bold=True)], size=[320, 56], pos=[0, 320]),
        _el("Button_Mission_Cerrar", [_image("icons/close"), _button(_call(PANEL, "Mission.Close"))],
            size=[64, 64], pos=[200, 336]),
        tab("Button_Mission_Missions", "Missions", -105, True),
        tab("Button_Mission_Exchange", "Exchange", 105, False),
        _el("Frame_Mission", [], size=FRAME, pos=[0, -40], children=[
            _el("Panel_Mission_Missions", [], size=FRAME,
                children=[mission_row(i, m) for i, m in enumerate(MISSIONS)]),
            _el("Panel_Mission_Exchange", [], size=FRAME, active=False,
                children=[exchange_row(i, x, p[x[0]]) for i, x in enumerate(EXCHANGES)]),
        ]),
    ])


def flying_screws():
    # Outside the panel, so the screws still fly while it closes and hides.
    return _el("Mission_Screws", [], size=[10, 10], pos=[0, 0], children=[
        _el("Particle_Screws", [{"type": "ParticleSystem", "sprite": "icons/screw", "max_particles": 5,
                                         "size": 0.34, "speed": 3.2, "spread": 360, "lifetime": 1.5,
                                         "play_on_awake": False, "destroy_when_done": False,
                                         "home_delay": 0.3, "home_speed": 10, "target": "@Box_screws"},
                                        {"type": "ManagementParticle", "counter": "screws"}],
            size=[10, 10]),
    ])


def ui():
    return [mission_panel(), flying_screws()]


def attach():
    return {"Button_Mission": [_button(_call(PANEL, "Mission.Open"))]}
