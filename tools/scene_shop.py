"""The shop's part of the game scene: the shop panel with its moto and
equipment tabs, the entry prototypes the lists copy, the last-bought button's
behaviour. tools/gen_game_scene.py imports this."""

from scene_kit import el as _el, image as _image, text as _text, hand as _hand, notice as _notice


MODELS = 42
ENTRY_HEIGHT = 150  # reference pixels between two entries of a list


def _button(*calls):
    c = {"type": "Button"}
    if calls:
        c["on_click"] = [{"target": "@" + t, "call": m} for t, m in calls]
    return c


def moto_items():
    return [{"itemName": "Moto%d" % n, "itemImage": "motos/Moto%d" % n,
             "itemImageBlack": "motos/silhouette/Moto%d" % n, "itemBlockImage": "icons/lock"}
            for n in range(1, MODELS + 1)]


def moto_entry():
    # Child 5 is the buy button, whose child 1 is the price: the relabelling
    # after a purchase writes there. No control before it takes taps.
    return _el("Template_ShopButtonMoto", [
        _image("ui/panel", "#3d5078"),
        {"type": "ShopButtonMoto",
         "buttonComponent": "@Button_Buy_Moto", "nameLabel": "@Text_Name_Moto", "iconImage": "@Image_Moto",
         "discountText": "@Text_Discount_Moto", "earningsText": "@Text_Earnings_Moto", "PlusMoto": "@PlusMoto",
         "currencyText": "@Text_Currency_Moto", "videoText": "@Text_Video_Moto",
         "currencyImage": "@Image_Currency_Moto", "blockImage": "@Image_Block_Moto",
         "loadingImage": "@Image_Loading_Moto", "pointerHand": "@Image_PointerHand_Moto",
         "audioClip_BuyWow": "sounds/reward", "audioClip_BuyMoto": "sounds/buy", "screws_font_size": 30},
    ], size=[480, 138], active=False, children=[
        _el("Text_Name_Moto", [_text("Moto1", 24, bold=True, align="left")], size=[170, 30], pos=[-10, 40]),
        _el("Image_Moto", [_image("motos/Moto1", raycast_target=False, preserve_aspect=True)],
            size=[124, 112], pos=[-164, 0]),
        _el("Text_Discount_Moto", [_text("", 20, "#ff9e80", bold=True, align="left")], size=[170, 26],
            pos=[-10, -40]),
        _el("Text_Earnings_Moto", [_text("0 /s", 22, "#ffe14d", align="left")], size=[170, 28], pos=[-10, 2]),
        _el("Image_Block_Moto", [_image("icons/lock", raycast_target=False)], size=[64, 64], pos=[-164, 0],
            active=False),
        _el("Button_Buy_Moto", [_image("ui/button_green"), _button()], size=[156, 72], pos=[146, 0], children=[
            _el("Image_Currency_Moto", [_image("icons/coin", raycast_target=False)], size=[36, 36], pos=[-52, 0]),
            _el("Text_Currency_Moto", [_text("300 ", 26, bold=True)], size=[108, 40], pos=[14, 0]),
            _el("Text_Video_Moto", [_text("Free", 26, key="free", bold=True)], size=[108, 40], pos=[14, 0], active=False),
            _el("Image_Loading_Moto", [_image("icons/sparkle", raycast_target=False),
                                       {"type": "Animator", "kind": "spin"}], size=[40, 40], pos=[14, 0],
                active=False),
        ]),
        _hand("Image_PointerHand_Moto", [196, -46]),
    ])


def equipment_entry():
    # Child 4 is the buy button: wheel icon, price, owned mark, lock.
    return _el("Template_ShopButtonEquipment", [
        _image("ui/panel", "#3d5078"),
        {"type": "ShopButtonEquipment",
         "buttonComponent": "@Button_Buy_Equipment", "nameLabel": "@Text_Name_Equipment",
         "titleLabel": "@Text_Title_Equipment", "iconImage": "@Image_Equipment",
         "descriptionText": "@Text_Description_Equipment", "currencyText": "@Text_Price_Equipment",
         "currencyImage": "@Image_Wheel_Equipment", "ownedImage": "@Image_Owned_Equipment",
         "blockImage": "@Image_Lock_Equipment"},
    ], size=[480, 138], active=False, children=[
        _el("Text_Name_Equipment", [_text("Speed1", 16)], size=[100, 20], active=False),
        _el("Text_Title_Equipment", [_text("Speed 1", 26, bold=True, align="left")], size=[196, 32],
            pos=[-24, 36]),
        _el("Image_Equipment", [_image("icons/speed", raycast_target=False, preserve_aspect=True)],
            size=[84, 84], pos=[-186, 0]),
        _el("Text_Description_Equipment", [_text("", 19, "#d8e6ff", align="left")], size=[196, 56],
            pos=[-24, -18]),
        _el("Button_Buy_Equipment", [_image("ui/button_blue"), _button()], size=[150, 72], pos=[152, 0], children=[
            _el("Image_Wheel_Equipment", [_image("icons/wheel", raycast_target=False)], size=[34, 34],
                pos=[-50, 0]),
            _el("Text_Price_Equipment", [_text("0", 24, bold=True)], size=[104, 40], pos=[14, 0]),
            _el("Image_Owned_Equipment", [_image("icons/star", raycast_target=False)], size=[34, 34],
                pos=[-44, 0], active=False,
                children=[_el("Text_Owned_Equipment", [_text("Owned", 24, key="owned", bold=True)], size=[90, 40],
                              pos=[58, 0])]),
            _el("Image_Lock_Equipment", [_image("icons/lock", raycast_target=False)], size=[44, 44],
                active=False),
        ]),
    ])


def plus_moto():
    # The short effect over an entry after a purchase; its second child takes the picture.
    return _el("PlusMoto", [{"type": "PopupText", "duration": 1.0, "rise": 80}], size=[120, 90], active=False,
               children=[
                   _el("Text_PlusMoto", [_text("+1", 30, "#ffe14d", bold=True)], size=[60, 40], pos=[-34, 0]),
                   _el("Image_PlusMoto", [_image("motos/Moto1", raycast_target=False, preserve_aspect=True)],
                       size=[64, 56], pos=[24, 0]),
               ])


def factor(name, icon, text, x):
    return _el("Box_Shop_" + name, [], size=[150, 40], pos=[x, 0], children=[
        _el("icon", [_image(icon, raycast_target=False)], size=[34, 34], pos=[-40, 0]),
        _el("display_" + name.lower(), [_text(text, 24, "#ffe14d", bold=True)], size=[90, 34], pos=[20, 0]),
    ])


def shop_panel():
    list_fields = {"panel_shop": "@Panel_Shop", "button_height": ENTRY_HEIGHT}
    return _el("Panel_Shop", [
        {"type": "Animator", "kind": "panel", "flags": {"opened": True}},
        {"type": "ShopPanel", "moto_view": "@ScrollView_Shop_Moto", "equipment_view": "@ScrollView_Shop_Equipment",
         "moto_tab": "@Button_Shop_Moto", "equipment_tab": "@Button_Shop_Equipment"},
    ], size=[540, 960], active=False, children=[
        _el("Image_Dim", [_image("", "#000000b0")], size=[2000, 2000]),
        # Between the counters at the top and the banner strip at the bottom.
        _el("Image_Panel_Shop", [_image("ui/panel", "#2b3a55")], size=[516, 790], pos=[0, 10]),
        # The header keeps clear of itself after the wide-screen moves (title and
        # close 10 up, tabs and lists 30 up): 6 units between title and tabs,
        # and the tabs stay under the close button.
        _el("Title_Shop", [_text("Shop", 40, key="shop", bold=True)], size=[300, 56], pos=[0, 364]),
        _el("Button_Shop_Moto", [_image("ui/tab_on"), _button(("Panel_Shop", "ShopPanel.ShowMotos"))],
            size=[220, 60], pos=[-116, 280],
            children=[_el("Text_Shop_Moto", [_text("Motos", 28, key="motos", bold=True)], size=[200, 48])]),
        _el("Button_Shop_Equipment", [_image("ui/tab_off"), _button(("Panel_Shop", "ShopPanel.ShowEquipment"))],
            size=[220, 60], pos=[116, 280],
            children=[_el("Text_Shop_Equipment", [_text("Equipment", 28, key="equipment", bold=True)], size=[200, 48])]),
        _el("ScrollView_Shop_Moto", [{"type": "ScrollView", "content": "@Content_Shop_Moto"}],
            size=[496, 620], pos=[0, -64], children=[
                _el("Content_Shop_Moto", [dict(type="ShopScrollListMoto", itemList=moto_items(),
                                               buttonObject="@Template_ShopButtonMoto", **list_fields)],
                    size=[496, 0], anchor=[0.5, 1]),
            ]),
        _el("ScrollView_Shop_Equipment", [{"type": "ScrollView", "content": "@Content_Shop_Equipment"}],
            size=[496, 580], pos=[0, -85], active=False, children=[
                # Outside the content, so it stays put above the list.
                _el("Box_Shop_Factors", [], size=[480, 44], pos=[0, 312], children=[
                    factor("Speed", "icons/speed", "+0%", -160),
                    factor("Earning", "icons/earning", "+0%", 0),
                    factor("Discount", "icons/discount", "0%", 160),
                ]),
                _el("Content_Shop_Equipment", [dict(type="ShopScrollListEquipment", item_table="equipment.json",
                                                    buttonObject="@Template_ShopButtonEquipment",
                                                    **list_fields)],
                    size=[496, 0], anchor=[0.5, 1]),
            ]),
        # After the lists, so the hand that points at it is drawn over them.
        _el("Button_Shop_Cerrar", [_image("icons/close"), _button(("Panel_Shop", "ShopPanel.Close"))],
            size=[64, 64], pos=[216, 364], children=[_hand("Image_Shop_Cerrar_PointerHand", [-30, -52])]),
        moto_entry(),
        equipment_entry(),
        plus_moto(),
        # Over the bottom of the list, when a purchase is refused.
        _notice("Notice_Shop", [0, -330]),
    ])


def ui():
    return [shop_panel()]


def world():
    return []


def pista2():
    return []


def attach():
    # Elements of the main layout that the shop drives.
    return {
        "Button_Shop": [_button(("Panel_Shop", "ShopPanel.Open"))],
        "Button_LastBuyed": [{"type": "LastBuyed", "enabled": False,
                              "Image_LastBuyed_Moto": "@Image_LastBuyed_Moto", "Text_LastBuyed": "@Text_LastBuyed",
                              "color_can_pay": "#000000", "color_cannot_pay": "#808080",
                              "text_can_pay": "#ffeb04", "text_cannot_pay": "#ff0000"}],
    }
