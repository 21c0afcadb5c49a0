"""The roulette panel of the game scene: the prize wheel with its needle and
pegs, and the three ways to spin it. The roulette button of the main screen
opens it; the shop opens it in its free-spin state after an interstitial.
tools/gen_game_scene.py imports this."""

import math

from scene_kit import call, el, image, text, button as _button

WHEEL = 360    # reference pixels across the wheel's picture
SEGMENT_R = 100  # centre of each prize shape from the wheel's centre
PEG_R = 150
NEEDLE_Y = 128   # the needle's shape, fixed above the wheel's centre

# Clockwise from the top, the order in which the turning wheel brings them to
# the needle; the picture's sectors lie the same way (sector 0 at the top).
SEGMENTS = ["Moto", "20Screws", "Turbo", "5Screws", "Money"]


def _roulette(method):
    return call("Panel_Roulette", "Roulette." + method)


def _at(radius, k, offset=0.0):
    # Position k of five, clockwise from the top.
    a = math.radians(90 - 72 * k - offset)
    return [round(radius * math.cos(a), 2), round(radius * math.sin(a), 2)]


def _collider(name, pos, size):
    # A contact shape only: axis-aligned, sized so that at most one prize
    # shape touches the needle at a time (each covers about 56 of its 72
    # degrees) and a step of 20 degrees cannot jump over one.
    return el(name, [{"type": "BoxCollider", "size": size, "is_trigger": True}], size=size, pos=pos)


def _label(k, child):
    # The label of sector k, on its middle line, upright when that sector is up.
    return el("Label_Roulette_%d" % k, [], size=[90, 60], pos=_at(92, k), rot=-72 * k, children=[child])


def wheel():
    labels = [
        _label(0, el("ImageMoto", [image("motos/Moto1", raycast_target=False, preserve_aspect=True)],
                     size=[84, 64])),
        _label(1, el("Box_Roulette_20", [], size=[90, 60], children=[
            el("Image_Roulette_20", [image("icons/screw", raycast_target=False)], size=[40, 40], pos=[0, 12]),
            el("Text_Roulette_20", [text("20", 26, "#2b1a4a", bold=True)], size=[80, 30], pos=[0, -20])])),
        _label(2, el("Image_Roulette_Turbo", [image("icons/turbo", raycast_target=False)], size=[56, 56])),
        _label(3, el("Box_Roulette_5", [], size=[90, 60], children=[
            el("Image_Roulette_5", [image("icons/screw", raycast_target=False)], size=[40, 40], pos=[0, 12]),
            el("Text_Roulette_5", [text("5", 26, "#2b1a4a", bold=True)], size=[80, 30], pos=[0, -20])])),
        _label(4, el("Box_Roulette_Money", [], size=[100, 60], children=[
            el("Image_Roulette_Coin", [image("icons/coin", raycast_target=False)], size=[40, 40], pos=[0, 12]),
            el("TextMoney", [text("0", 22, "#2b1a4a", bold=True)], size=[110, 30], pos=[0, -20])])),
    ]
    shapes = [_collider("collider_" + name, _at(SEGMENT_R, k), [86, 32]) for k, name in enumerate(SEGMENTS)]
    pegs = [_collider("collider_pilar_%d" % (k + 1), _at(PEG_R, k, 36), [20, 12]) for k in range(5)]
    return el("Box_Roulette_Wheel", [], size=[WHEEL, WHEEL], pos=[0, 60], children=[
        el("ImageRoulette", [image("icons/roulette5", raycast_target=False)], size=[WHEEL, WHEEL],
           children=labels + shapes + pegs),
        el("Image_Roulette_Pointer", [image("icons/roulette_pointer", raycast_target=False)], size=[70, 70],
           pos=[0, 170]),
        el("collider_aguja", [{"type": "BoxCollider", "size": [8, 76], "is_trigger": True},
                              {"type": "AudioSource", "clip": "sounds/roulette_tick"}],
           size=[8, 76], pos=[0, NEEDLE_Y]),
    ])


def roulette_panel():
    # Children 5 and 6 (video and screws spins) and 7 and 8 (thanks text and
    # free spin) are switched by the shop's free-spin offer: keep them there.
    # On wide screens children from 2 on move up: the title and close button
    # sit in the card (child 1).
    return el("Panel_Roulette", [
        {"type": "Animator", "kind": "panel", "flags": {"opened": True}},
        {"type": "Roulette", "table": "roulette.json",
         "collider_aguja": "@collider_aguja",
         "collider_pilar_1": "@collider_pilar_1", "collider_pilar_2": "@collider_pilar_2",
         "collider_pilar_3": "@collider_pilar_3", "collider_pilar_4": "@collider_pilar_4",
         "collider_pilar_5": "@collider_pilar_5",
         "ImageRoulette": "@ImageRoulette", "ImageMoto": "@ImageMoto",
         "collider_20Screws": "@collider_20Screws", "collider_Turbo": "@collider_Turbo",
         "collider_5Screws": "@collider_5Screws", "collider_Money": "@collider_Money",
         "collider_Moto": "@collider_Moto", "TextMoney": "@TextMoney",
         "ButtonVideo": "@ButtonVideo", "TextPendingVideos": "@TextPendingVideos",
         "ImageVideo": "@ImageVideo", "ImageLoadingVideo": "@ImageLoadingVideo",
         "ButtonScrews": "@ButtonScrews", "TextThanks": "@TextThanks", "ButtonFree": "@ButtonFree",
         "TextInfo": "@Text_Roulette_Info",
         "ButtonClose": "@Button_Roulette_Cerrar",
         "particle_screws": "@Particle_Roulette_Screws", "particle_money": "@Particle_Roulette_Money",
         "button_turbo": "@Button_Turbo"},
    ], size=[540, 960], active=False, children=[
        el("Image_Dim", [image("", "#000000b0")], size=[2000, 2000]),
        el("Image_Panel_Roulette", [image("ui/panel", "#2b3a55")], size=[480, 720], pos=[0, 10], children=[
            el("Title_Roulette", [text("Roulette", 40, key="roulette", bold=True)], size=[300, 56], pos=[0, 318]),
            el("Button_Roulette_Cerrar", [image("icons/close"), _button(_roulette("Close"))], size=[64, 64],
               pos=[206, 318]),
        ]),
        wheel(),
        el("Text_Roulette_Info", [text("Spin the wheel and win a prize!", 24, "#d8e6ff", key="roulette_info")], size=[420, 34],
           pos=[0, -150]),
        el("Image_Roulette_Base", [image("ui/panel", "#1d2b44", raycast_target=False)], size=[440, 110],
           pos=[0, -240]),
        el("ButtonVideo", [image("ui/button_orange"), _button(_roulette("ShowRewardedVideo"))],
           size=[190, 80], pos=[-104, -240], children=[
               el("UIParticle", [image("icons/sparkle", "#fff3a0", raycast_target=False),
                                 {"type": "Animator", "kind": "spin"}], size=[40, 40], pos=[80, 30]),
               el("ImageVideo", [image("icons/video", raycast_target=False)], size=[48, 48], pos=[-46, 0]),
               el("ImageLoadingVideo", [image("icons/sparkle", raycast_target=False),
                                        {"type": "Animator", "kind": "spin"}], size=[44, 44], pos=[-46, 0],
                  active=False),
               el("TextPendingVideos", [text("3", 30, bold=True)], size=[60, 40], pos=[10, 0]),
               el("Text_Roulette_Videos_Left", [text("left", 18, key="left")], size=[72, 24], pos=[58, -2]),
           ]),
        el("ButtonScrews", [image("ui/button_blue"), _button(_roulette("SpinScrews")),
                            {"type": "Animator", "kind": "pulse"}], size=[190, 80], pos=[104, -240], children=[
            el("Image_Roulette_Screw", [image("icons/screw", raycast_target=False)], size=[44, 44], pos=[-46, 0]),
            el("Text_Roulette_Screws", [text("5", 30, bold=True)], size=[80, 40], pos=[14, 0]),
        ]),
        # Under the free spin's button, clear of the info line above the buttons.
        el("TextThanks", [text("Thanks for playing! A free spin for you.", 22, "#ffe14d", key="roulette_thanks", bold=True)],
           size=[440, 36], pos=[0, -318], active=False),
        el("ButtonFree", [image("ui/button_green"), _button(_roulette("SpinFree")),
                          {"type": "Animator", "kind": "pulse"}], size=[230, 80], pos=[0, -240], active=False,
           children=[el("Text_Free", [text("Free spin", 30, key="free_spin", bold=True)], size=[210, 50])]),
    ])


def flying():
    # Outside the panel, so the prize still flies in while it closes.
    return el("Roulette_Effects", [], size=[10, 10], pos=[0, 60], children=[
        el("Particle_Roulette_Screws", [{"type": "ParticleSystem", "sprite": "icons/screw", "max_particles": 20,
                                         "size": 0.34, "speed": 3.2, "spread": 360, "lifetime": 1.5,
                                         "play_on_awake": False, "destroy_when_done": False,
                                         "home_delay": 0.3, "home_speed": 10, "target": "@Box_screws"},
                                        {"type": "ManagementParticle", "counter": "screws"}], size=[10, 10]),
        el("Particle_Roulette_Money", [{"type": "ParticleSystem", "sprite": "icons/coin", "max_particles": 12,
                                        "size": 0.4, "speed": 3.2, "spread": 360, "lifetime": 1.5,
                                        "play_on_awake": False, "destroy_when_done": False,
                                        "home_delay": 0.3, "home_speed": 10, "target": "@Box_money"}],
           size=[10, 10]),
    ])


def ui():
    return [roulette_panel(), flying()]


def world():
    return []


def pista2():
    return []


def attach():
    return {"Button_Roulette": [_button(call("Panel_Roulette", "Animator.Open"))]}
