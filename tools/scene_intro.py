"""The first start's show: the layer "Canvas_Animated" with the panel
"Panel_Animated", which takes every touch while the board plays by itself, and
the character's stage "Animated_Init" inside it:

    Animated_Init
      0 Animated_Init_Closing      the closing scene, shown as the board is cleared
          0 Animated_Init_Welcome  welcome card, with its fanfare and "Next"
          1 Animated_Init_Ready    "your first bikes" card, with its chime and "Let's ride!"
      1 Animated_Init_Rider        the character riding in, its animation and tune
          0 Animated_Init_Brr      its shiver in the snow, with its sound

Texts are keys of the language files. tools/gen_game_scene.py imports this."""

from scene_kit import button, call, el, image, label, text


_INK = "#1d1d2b"


def _sound(clip, on_awake=False, loop=False):
    return {"type": "AudioSource", "clip": "sounds/" + clip, "play_on_awake": on_awake, "loop": loop}


def _card(name, sound, children, active):
    # A card that opens with a little overshoot and plays its sound as it shows.
    return el(name, [{"type": "Animator", "kind": "panel", "flags": {"opened": True}}, _sound(sound, True)],
              size=[540, 960], active=active, children=[
                  el("Image_Dim", [image("", "#000000a0", raycast_target=False)], size=[2000, 2000])] + children)


def _card_button(name, key, pos):
    # The cards stay until the player has read them and taps on.
    return el(name, [image("ui/button_green"), button(call("pista2", "AnimatedInit.CloseCard")),
                     {"type": "Animator", "kind": "boomboom", "speed": 0.5}],
              size=[240, 70], pos=pos,
              children=[el("Text", [label(key, 28, "#ffffff", bold=True)], size=[224, 56])])


def _welcome():
    # The upper half: the character, still on screen, presents it from below.
    return _card("Animated_Init_Welcome", "intro_fanfare", [
        el("Image_Burst", [image("ui/intro_burst", raycast_target=False), {"type": "Animator", "kind": "spin",
                                                                            "speed": 0.25}],
           size=[400, 400], pos=[0, 260]),
        el("Image_Logo", [image("ui/logo", raycast_target=False, preserve_aspect=True)], size=[300, 188],
           pos=[0, 260]),
        el("Text_Welcome_Title", [label("intro_welcome_title", 46, "#ffe14d", bold=True)], size=[500, 64],
           pos=[0, 110]),
        el("Text_Welcome_Line", [label("intro_welcome_line", 26, "#ffffff")], size=[460, 90], pos=[0, 40]),
        # Below the character and its bubble, which are still on screen.
        _card_button("Button_Intro_Next", "intro_next", [0, -300]),
    ], True)


def _ready():
    return _card("Animated_Init_Ready", "intro_ready", [
        el("Image_Ready_Panel", [image("ui/panel", "#fff8ec", raycast_target=False)], size=[460, 420], pos=[0, 0],
           children=[
               el("Image_Ready_Rider", [image("ui/guide_rider", raycast_target=False, preserve_aspect=True),
                                        {"type": "Animator", "kind": "bob", "speed": 0.8}],
                  size=[150, 150], pos=[0, 150]),
               el("Text_Ready_Title", [label("intro_ready_title", 40, "#e8742c", bold=True)], size=[420, 56],
                  pos=[0, 40]),
               el("Text_Ready_Line", [label("intro_ready_line", 24, _INK)], size=[400, 100], pos=[0, -40]),
               el("Image_Ready_Box1", [image("boxes/Box5", raycast_target=False, preserve_aspect=True),
                                       {"type": "Animator", "kind": "boomboom"}], size=[80, 80], pos=[-60, -145]),
               el("Image_Ready_Box2", [image("boxes/Box5", raycast_target=False, preserve_aspect=True),
                                       {"type": "Animator", "kind": "boomboom", "speed": 0.9}], size=[80, 80],
                  pos=[60, -145]),
           ]),
        _card_button("Button_Intro_Start", "intro_start", [0, -275]),
    ], False)


def _rider():
    # Over the left side of the track, clear of the board's middle column.
    return el("Animated_Init_Rider", [image("ui/intro_rider", raycast_target=False, preserve_aspect=True),
                                      {"type": "Animator", "kind": "bob", "speed": 2.2},
                                      _sound("intro_tune")],
              size=[230, 216], pos=[-140, -120], children=[
                  el("Animated_Init_Brr", [image("ui/bubble", raycast_target=False), _sound("intro_brr")],
                     size=[210, 96], pos=[170, 50], active=False, children=[
                         el("Image_Brr_Flake", [image("icons/snowflake", raycast_target=False),
                                                {"type": "Animator", "kind": "spin", "speed": 0.6}],
                            size=[44, 44], pos=[-58, 2]),
                         el("Text_Brr", [label("intro_brr", 32, _INK, bold=True)], size=[130, 60], pos=[26, 2]),
                     ]),
              ])


def animated_layer():
    stage = el("Animated_Init", [], size=[540, 960], active=False, children=[
        el("Animated_Init_Closing", [], size=[540, 960], active=False, children=[_welcome(), _ready()]),
        _rider(),
    ])
    # The board plays by itself under a clear panel that takes every touch.
    panel = el("Panel_Animated", [image("", "#00000000")], size=[2000, 2000], active=False, children=[stage])
    return el("Canvas_Animated", [], size=[540, 960], active=False, children=[panel])


def ui():
    return [animated_layer()]


def world():
    return []
