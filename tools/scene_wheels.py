"""The wheels panel of the game scene: buying wheels with money, and the
loading cover that blocks the screen while the money is taken. The wheels
counter box of the top bar opens it. tools/gen_game_scene.py imports this."""

from scene_kit import call, el, image, key_of, text


def _button(*calls):
    c = {"type": "Button"}
    if calls:
        c["on_click"] = list(calls)
    return c


def _wheel(method):
    return call("Panel_Wheel", "Wheel." + method)


def _caption(name, label, size=28):
    return el(name, [text(label, size, key=key_of(label), bold=True)], size=[140, 50])


def wheels_panel():
    # On wide screens the panel moves its children from index 2 on up by
    # 10 x (index + 1), and the title and close button by 10: keep the rows at
    # indexes 2 to 5, and the title and close button inside the card (index 1).
    return el("Panel_Wheel", [
        {"type": "Animator", "kind": "panel", "flags": {"opened": True}},
        {"type": "Wheel", "table": "wheels.json",
         "buttonMin": "@Button_Wheel_Min", "buttonMax": "@Button_Wheel_Max",
         "displayMoney": "@Text_Wheel_Cost", "inputField": "@InputField_Wheels",
         "buttonConfirm": "@Button_Wheel_Confirm", "buttonClose": "@Button_Wheel_Cerrar",
         "loading_cover": "@Panel_Loading"},
    ], size=[540, 960], active=False, children=[
        el("Image_Dim", [image("", "#000000b0")], size=[2000, 2000]),
        el("Image_Panel_Wheel", [image("ui/panel", "#2b3a55")], size=[470, 540], pos=[0, 30], children=[
            el("Title_Wheel", [text("Wheels", 40, key="wheels", bold=True)], size=[300, 56], pos=[0, 226]),
            el("Button_Wheel_Cerrar", [image("icons/close"), _button(_wheel("Close"))], size=[64, 64],
               pos=[200, 226]),
        ]),
        el("Box_Wheel_Info", [], size=[440, 110], pos=[0, 150], children=[
            el("Image_Wheel_Icon", [image("icons/wheel", raycast_target=False)], size=[84, 84], pos=[-160, 0]),
            el("Text_Wheel_Info", [text("Wheels buy equipment. One wheel costs 10 K.", 24, "#d8e6ff", key="wheels_info",
                                        align="left")], size=[300, 90], pos=[46, 0]),
        ]),
        el("Box_Wheel_Amount", [], size=[440, 80], pos=[0, 40], children=[
            el("Button_Wheel_Min", [image("ui/button_blue"), _button(_wheel("SetMinWheelsAmount"))],
               size=[100, 70], pos=[-165, 0], children=[_caption("Text_Wheel_Min", "Min")]),
            el("InputField_Wheels", [image("ui/panel", "#101828"),
                                     {"type": "InputField", "text": "0", "content_type": "integer",
                                      "character_limit": 10, "text_display": "@Text_Wheel_Amount",
                                      # Checked on every change, then priced at once.
                                      "on_value_change": [_wheel("OnValueChange"), _wheel("SetWheelsAmount")],
                                      "on_end_edit": [_wheel("SetWheelsAmount")]}],
               size=[210, 70], children=[
                   el("Text_Wheel_Amount", [text("0", 34, bold=True)], size=[190, 56]),
               ]),
            el("Button_Wheel_Max", [image("ui/button_blue"), _button(_wheel("SetMaxWheelsAmount"))],
               size=[100, 70], pos=[165, 0], children=[_caption("Text_Wheel_Max", "Max")]),
        ]),
        el("Box_Wheel_Cost", [image("ui/panel", "#1d2b44", raycast_target=False)], size=[300, 70], pos=[0, -60],
           children=[
               el("Image_Wheel_Coin", [image("icons/coin", raycast_target=False)], size=[48, 48], pos=[-110, 0]),
               el("Text_Wheel_Cost", [text("0", 34, "#ffe14d", bold=True)], size=[210, 50], pos=[24, 0]),
           ]),
        el("Button_Wheel_Confirm", [image("ui/button_green"), dict(_button(_wheel("Confirm")), interactable=False)],
           size=[220, 76], pos=[0, -160], children=[
               el("Image_Wheel_Confirm", [image("icons/wheel", raycast_target=False)], size=[40, 40],
                  pos=[-60, 0]),
               el("Text_Wheel_Confirm", [text("Buy", 30, key="buy", bold=True)], size=[120, 50], pos=[20, 0]),
           ]),
        # Last, so while a purchase runs it covers the panel's own buttons too.
        loading_cover(),
    ])


def loading_cover():
    # Always there; only its image is switched on, and while on it takes every tap.
    return el("Panel_Loading", [image("", "#00000080", enabled=False)], size=[2000, 2000])


def ui():
    return [wheels_panel()]


def world():
    return []


def pista2():
    return []


def attach():
    # The counter box opens the panel, which starts empty each time.
    return {"Box_wheels": [_button(call("Panel_Wheel", "Animator.Open"), call("Panel_Wheel", "Wheel.Refresh"))]}
