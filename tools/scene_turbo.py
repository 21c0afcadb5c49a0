"""The turbo's part of the game scene: the turbo panel where screws buy turbo
time, and the behaviour, bindings and music on the turbo button that opens it
and shows the countdown. tools/gen_game_scene.py imports this."""


from scene_kit import call as _call, el as _el, image as _image, text as _text, button as _button, hand as _hand


# Closing the panel: the dialogue layer comes back, the panel shrinks away and
# the game is saved.
CLOSE = [_call("Button_Turbo", "Turbo.Close"), _call("Panel_Turbo", "Animator.Close"),
         _call("pista2", "ManagementApp.SetPlayerPrefData")]


def turbo_panel():
    return _el("Panel_Turbo", [{"type": "Animator", "kind": "panel", "flags": {"opened": True}}],
               size=[540, 960], active=False, children=[
        _el("Image_Dim", [_image("", "#000000b0")], size=[2000, 2000]),
        _el("Image_Panel_Turbo", [_image("ui/panel", "#2b3a55")], size=[440, 580], pos=[0, 10]),
        _el("Title_Turbo", [_text("Turbo", 40, key="turbo", bold=True)], size=[300, 56], pos=[0, 250]),
        _el("Image_Icon_Turbo", [_image("icons/turbo", raycast_target=False)], size=[110, 110], pos=[0, 160]),
        # Two lines fit between the icon and the time for long translations.
        _el("Text_Info_Turbo", [_text("All riders go twice as fast", 24, "#d8e6ff", key="turbo_info")], size=[400, 52],
            pos=[0, 76]),
        # The time chosen between the remove and add steps.
        _el("Box_Time_Turbo", [_image("ui/panel", "#1d2b44")], size=[170, 84], pos=[0, 4], children=[
            _el("Text_Time_Turbo", [_text("0:00", 48, "#ffe14d", bold=True)], size=[160, 64]),
        ]),
        _el("Button_Turbo_Remove", [_image("ui/button_blue"), _button(_call("Button_Turbo", "Turbo.RemoveTime"))],
            size=[84, 84], pos=[-140, 4],
            children=[_el("Text_Turbo_Remove", [_text("\u2212", 52, bold=True)], size=[80, 70], pos=[0, 4])]),
        _el("Button_Turbo_Add", [_image("ui/button_green"), _button(_call("Button_Turbo", "Turbo.AddTime")),
                                 {"type": "Animator", "kind": "pulse", "enabled": False}],
            size=[84, 84], pos=[140, 4],
            children=[_el("Text_Turbo_Add", [_text("+", 52, bold=True)], size=[80, 70], pos=[0, 4])]),
        # What the choice costs.
        _el("Box_Screws_Turbo", [], size=[200, 50], pos=[0, -80], children=[
            _el("Image_Screws_Turbo", [_image("icons/screw", raycast_target=False)], size=[44, 44], pos=[-34, 0]),
            _el("Text_Screws_Turbo", [_text("0", 36, bold=True, align="left")], size=[100, 48], pos=[40, 0]),
        ]),
        _el("Text_Rate_Turbo", [_text("3 screws for each 2:30, up to 60:00", 20, "#aebbd6", key="turbo_rate")], size=[400, 30],
            pos=[0, -128]),
        _el("Button_Turbo_Confirm", [_image("ui/button_orange"),
                                     _button(_call("Button_Turbo", "Turbo.ApplyTurboTime", 0), *CLOSE)],
            size=[250, 80], pos=[0, -200],
            children=[_el("Text_Turbo_Confirm", [_text("Start turbo", 30, key="start_turbo", bold=True)], size=[240, 60])]),
        _el("Button_Turbo_Cerrar", [_image("icons/close"), _button(*CLOSE)], size=[64, 64], pos=[186, 256]),
        # Last, so the hands are drawn over the buttons they point at.
        _hand("Image_Turbo_Add_PointerHand", [170, -40]),
        _hand("Image_Turbo_Confirm_PointerHand", [110, -236]),
    ])


def ui():
    return [turbo_panel()]


def world():
    return []


def pista2():
    return []


def attach():
    # The turbo button opens the panel and carries the turbo, its countdown
    # text and the turbo music.
    return {
        "Button_Turbo": [
            _button(_call("Panel_Turbo", "Animator.Open"), _call("Button_Turbo", "Turbo.Refresh")),
            {"type": "Turbo", "panel_turbo": "@Panel_Turbo", "music": "@music",
             "displayTimePanel": "@Text_Time_Turbo", "displayTimeButton": "@Text_Turbo",
             "buttonAddScrews": "@Button_Turbo_Add", "buttonRemoveScrews": "@Button_Turbo_Remove",
             "buttonConfirm": "@Button_Turbo_Confirm", "displayScrewAmount": "@Text_Screws_Turbo",
             "pointerHandAdd": "@Image_Turbo_Add_PointerHand",
             "pointerHandConfirm": "@Image_Turbo_Confirm_PointerHand"},
            {"type": "AudioSource", "clip": "sounds/turbo", "loop": True, "volume": 0.7},
        ],
    }
