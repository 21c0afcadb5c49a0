"""The daily rewards' part of the game scene: the panel with the seven days,
the flying screws it sends to the counter, and the daily button that opens it.
The screws of each day come from data/daily_rewards.json.
tools/gen_game_scene.py imports this."""
import json
import os

from scene_kit import call as _call, el as _el, image as _image, text as _text, button as _button

REWARDS = os.path.join(os.path.dirname(__file__), "..", "data", "daily_rewards.json")
DAYS = 7


def rewards():
    with open(REWARDS) as f:
        screws = json.load(f).get("screws")
    if (not isinstance(screws, list) or len(screws) != DAYS
            or not all(isinstance(n, int) and not isinstance(n, bool) and n > 0 for n in screws)):
        raise SystemExit("%s: \"screws\" must list %d whole numbers above 0" % (REWARDS, DAYS))
    return screws


TILE = [128, 150]


def day_box(day, screws, size=TILE, x=0):
    # The claim box is the whole tile: child 0 is the reward (hidden once
    # claimed), child 1 the claimed mark, then the day's name.
    big = size[0] > TILE[0]
    n = str(day)
    return _el("Box_Day%s_RewardClaim" % n,
               [_image("ui/panel", "#ffb830" if big else "#3f6fb5"),
                _button(_call("Panel_Fidelity", "Fidelity.Claim", day)),
                # Switched on while the day is ready to claim.
                {"type": "Animator", "kind": "pulse", "enabled": False}],
               size=size, pos=[x, 0], children=[
        _el("Image_Day%s_Reward" % n, [], size=size, children=[
            _el("Image_Day%s_Screw" % n, [_image("icons/screw", raycast_target=False)],
                size=[64, 64] if big else [54, 54], pos=[-44, -4] if big else [0, -2]),
            _el("Box_Day%s_RewardNumber" % n, [_text(str(screws), 34 if big else 30, bold=True)],
                size=[110, 40], pos=[34, -4] if big else [0, -48]),
        ]),
        _el("Image_Day%s_Claimed" % n, [_image("ui/panel", "#10182899", raycast_target=False)],
            size=size, active=False, children=[
            _el("Text_Day%s_Claimed" % n, [_text("\u2713", 72, "#7dff7a", bold=True)], size=[100, 90],
                pos=[0, -12]),
        ]),
        _el("Text_Day%s" % n, [_text("Day %s" % n, 22, key="day%s" % n, bold=True)], size=[size[0], 30],
            pos=[0, size[1] / 2 - 22]),
    ])


def days_rows(screws):
    # Three rows, so the wide-screen fit can close them up row by row.
    xs = [-140, 0, 140]

    def row(r, first, y):
        return _el("Row_Days%d" % r, [], size=[420, 150], pos=[0, y],
                   children=[day_box(first + i, screws[first + i - 1], x=xs[i]) for i in range(3)])

    return [row(1, 1, 165), row(2, 4, 0),
            _el("Row_Days3", [], size=[420, 150], pos=[0, -165], children=[day_box(7, screws[6], size=[408, 150])])]


def fidelity_panel():
    screws = rewards()
    return _el("Panel_Fidelity", [{"type": "Animator", "kind": "panel", "flags": {"opened": True}},
                                  {"type": "Fidelity"}],
               size=[540, 960], active=False, children=[
        _el("Image_Dim", [_image("", "#000000b0")], size=[2000, 2000]),
        _el("Image_Panel_Fidelity", [_image("ui/panel", "#2b3a55")], size=[460, 640], pos=[0, 10]),
        _el("Title_Fidelity", [_text("Daily rewards", 40, key="daily_rewards", bold=True)], size=[320, 56], pos=[0, 290]),
        _el("Text_Info_Fidelity", [_text("A new reward for every day you play", 22, "#d8e6ff", key="daily_info")],
            size=[420, 32], pos=[0, 246]),
        _el("Panel_Days", [], size=[440, 500], pos=[0, -20], children=days_rows(screws)),
        _el("Button_Fidelity_Cerrar", [_image("icons/close"), _button(_call("Panel_Fidelity", "Fidelity.Close"))],
            size=[64, 64], pos=[196, 306]),
    ])


def flying_screws():
    # Outside the panel, so the screws still fly while it closes and hides.
    return _el("Fidelity_Screws", [], size=[10, 10], pos=[0, 0], children=[
        _el("Particle_Screws", [{"type": "ParticleSystem", "sprite": "icons/screw", "max_particles": 10,
                                 "size": 0.34, "speed": 3.2, "spread": 360, "lifetime": 1.5,
                                 "play_on_awake": False, "destroy_when_done": False,
                                 "home_delay": 0.3, "home_speed": 10, "target": "@Box_screws"},
                                {"type": "ManagementParticle", "counter": "screws"}],
            size=[10, 10]),
    ])


def ui():
    return [fidelity_panel(), flying_screws()]


def attach():
    return {"Button_Fidelity": [_button(_call("Panel_Fidelity", "Fidelity.Open"))]}
