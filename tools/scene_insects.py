"""Insects and the rewarded-video offers of the game scene: the path the
insects walk out and back, the insect's offer "Panel_Video" (opened by the turbo
pickup of the reward insect) and the money and screws that fly from the offers
into their counters. The money-box offer panel itself is in scene_board.py.
tools/gen_game_scene.py imports this."""

from scene_kit import button, call, el, hand, image, label, text


# Stops of "RoadLine_Insects": in from off the left edge, zig-zagging over the
# board and both sides of the track, below the money counter and the progress
# bar (a touch there is the controls'), to the turn on the right side, then
# back the same way. About 8.9 units each way: 18 s for an insect at speed 1.
INSECT_STOPS = [(-3.3, -0.6), (-2.0, 0.4), (-1.0, -0.5), (0.0, 0.7), (1.0, -0.4), (1.7, 1.0), (2.1, -0.2)]


def road_line_insects():
    return el("RoadLine_Insects", children=[el("Anchor_Insects_%d" % i, pos=[x, y])
                                            for i, (x, y) in enumerate(INSECT_STOPS)])


def _offer(method):
    return call("Panel_Video", "VideoRewarded." + method)


def video_panel():
    return el("Panel_Video", [
        {"type": "Animator", "kind": "panel", "flags": {"opened": True}},
        {"type": "VideoRewarded", "reward": "money",
         "quantity": "@Text_Video_Quantity", "image": "@Image_Video_Reward",
         "buttonVideo": "@Button_Video", "imageVideo": "@Image_Video_Icon",
         "imageLoadingVideo": "@Image_Video_Loading",
         "particle_money": "@Particle_Video_Money", "particle_screws": "@Particle_Screws",
         "pointer_hand": "@Image_Video_Cerrar_PointerHand"},
    ], size=[540, 960], active=False, children=[
        el("Image_Dim", [image("", "#000000b0")], size=[2000, 2000]),
        el("Image_Panel_Video", [image("ui/panel", "#2b3a55")], size=[440, 480], pos=[0, 10], children=[
            el("Title_Video", [label("video_offer_title", 38, bold=True)], size=[320, 56], pos=[-20, 190]),
            el("Button_Video_Cerrar", [image("icons/close"), button(_offer("Close"))], size=[64, 64],
               pos=[186, 196]),
            el("Image_Video_Glow", [image("icons/bright", "#fff3a0", raycast_target=False),
                                    {"type": "Animator", "kind": "pulse"}], size=[200, 200], pos=[0, 70]),
            el("Image_Video_Reward", [image("icons/coin", raycast_target=False, preserve_aspect=True)],
               size=[120, 120], pos=[0, 70]),
            el("Text_Video_Quantity", [text("0", 46, "#ffe14d", bold=True)], size=[400, 60], pos=[0, -30]),
            el("Text_Video_Info", [label("video_offer_info", 24, "#d8e6ff")], size=[400, 34],
               pos=[0, -84]),
            el("Button_Video", [image("ui/button_orange"), button(_offer("Confirm")),
                                {"type": "Animator", "kind": "pulse"}], size=[240, 84], pos=[0, -170], children=[
                el("Image_Video_Icon", [image("icons/video", raycast_target=False)], size=[52, 52],
                   pos=[-64, 0]),
                el("Image_Video_Loading", [image("icons/sparkle", raycast_target=False),
                                           {"type": "Animator", "kind": "spin"}], size=[48, 48], pos=[-64, 0],
                   active=False),
                el("Text_Video_Watch", [label("video_offer_watch", 32, bold=True)], size=[140, 50], pos=[26, 0]),
            ]),
            # Last, so it is drawn over the close button it points at.
            hand("Image_Video_Cerrar_PointerHand", [176, 140]),
        ]),
    ])


def flying():
    # Outside the panels, so the reward still flies in while they close.
    return el("Video_Effects", [], size=[10, 10], pos=[0, 60], children=[
        el("Particle_Video_Money", [{"type": "ParticleSystem", "sprite": "icons/coin", "max_particles": 12,
                                     "size": 0.4, "speed": 3.2, "spread": 360, "lifetime": 1.5,
                                     "play_on_awake": False, "destroy_when_done": False,
                                     "home_delay": 0.3, "home_speed": 10, "target": "@Box_money"}],
           size=[10, 10]),
        # The counter effect knows flying screws by this name.
        el("Particle_Screws", [{"type": "ParticleSystem", "sprite": "icons/screw", "max_particles": 20,
                                "size": 0.34, "speed": 3.2, "spread": 360, "lifetime": 1.5,
                                "play_on_awake": False, "destroy_when_done": False,
                                "home_delay": 0.3, "home_speed": 10, "target": "@Box_screws"},
                               {"type": "ManagementParticle"}], size=[10, 10]),
    ])


def world():
    return [road_line_insects()]


def ui():
    return [video_panel(), flying()]


def pista2():
    return []


def attach():
    # The swarm's and the weather's watchers close the tutorial dialogues that
    # announced them.
    return {"pista2": [{"type": "ManagementApp", "panel_dialogue_insects": "@Panel_Dialogue_Insects",
                        "panel_dialogue_meteorology": "@Panel_Dialogue_Meteorology"}]}
