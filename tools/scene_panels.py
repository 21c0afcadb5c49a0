"""The celebration panels of the game scene: the new-level panel, which hands
out a level's rewards and sends the screws flying into their counter, and the
new-moto panel, shown at the first merge into a model. Also the counters'
reaction to arriving particles. tools/gen_game_scene.py imports this."""


from scene_kit import call as _call, el as _el, image as _image, text as _text, button as _button, hand as _hand


def _reward(name, sprite, pos):
    # A reward picture with what it is over it (its text set from a key by the
    # panel) and its "+" amount under it.
    return _el(name, [_image("ui/panel", "#1d2b44", raycast_target=False)], size=[120, 140], pos=pos, children=[
        _el("Text_Label", [_text("", 17, "#d8e6ff", bold=True)], size=[116, 24], pos=[0, 52]),
        _el("Image_Icon", [_image(sprite, raycast_target=False, preserve_aspect=True)], size=[60, 60], pos=[0, 8]),
        _el("Text_Amount", [_text("+0", 30, "#ffe14d", bold=True)], size=[100, 40], pos=[0, -44]),
    ])


def _continue(name, calls, pos):
    return _el(name, [_image("ui/button_green"), _button(*calls)], size=[230, 76], pos=pos,
               children=[_el("Text", [_text("Continue", 30, key="continue", bold=True)], size=[220, 60])])


def _flash(name, pos, size, clip):
    return _el(name, [_image("icons/bright", "#fff3a0cc", raycast_target=False), {"type": "Animator", "kind": "spin"},
                      {"type": "AudioSource", "clip": clip}], size=size, pos=pos)


def new_level_panel():
    return _el("Panel_NewLevel", [
        {"type": "Animator", "kind": "panel", "flags": {"opened": True}},
        {"type": "NewLevel", "image_line": "@Image_Line_NewLevel", "image_screw": "@Image_Screw_NewLevel",
         "image_slot": "@Image_Slot_NewLevel", "celebration_flash": "@Image_Flash_NewLevel",
         "pointer_hand": "@Image_NewLevel_Cerrar_PointerHand"},
    ], size=[540, 960], active=False, children=[
        # It closes by itself; while it shows, its dim takes the touches like every panel's.
        _el("Image_Dim", [_image("", "#00000080")], size=[2000, 2000]),
        _el("Image_Panel_NewLevel", [_image("ui/panel", "#2b3a55", raycast_target=False)], size=[440, 560],
            pos=[0, 0]),
        _el("Title_NewLevel", [_image("ui/panel", "#e8742c", raycast_target=False)], size=[400, 90], pos=[0, 250]),
        _el("Text_Title_NewLevel", [_text("New level!", 40, key="new_level", bold=True)], size=[360, 56], pos=[0, 256]),
        _flash("Image_Flash_NewLevel", [0, 112], [230, 230], "sounds/level_up"),
        _el("Image_Star_NewLevel", [_image("icons/star", raycast_target=False)], size=[150, 150], pos=[0, 112],
            children=[_el("Text_Number_NewLevel", [_text("1", 48, "#2b3a55", bold=True)], size=[120, 60],
                          pos=[0, -4])]),
        _el("Text_Rewards_NewLevel", [_text("Your rewards", 24, "#d8e6ff", key="your_rewards")], size=[300, 34], pos=[0, 4]),
        _reward("Image_Line_NewLevel", "track/arrow_full", [-135, -86]),
        _reward("Image_Screw_NewLevel", "icons/screw", [0, -86]),
        _reward("Image_Slot_NewLevel", "slots/Slot_GrisOscuro", [135, -86]),
        # The flying screws' template: a copy flies into the screws counter when the panel closes.
        _el("Particle_Screws", [
            {"type": "ParticleSystem", "sprite": "icons/screw", "max_particles": 3, "speed": 2.2, "spread": 120,
             "direction": 90, "size": 0.4, "lifetime": 1.0, "home_delay": 0.3, "home_speed": 9,
             "play_on_awake": False, "destroy_when_done": False, "target": "@Box_screws"},
            {"type": "ManagementParticle", "amount": 3, "less_amount": 1, "counter": "screws"},
        ], size=[10, 10], pos=[0, -70]),
        _continue("Button_NewLevel_Cerrar", [_call("Panel_NewLevel", "NewLevel.Close")], [0, -220]),
        _hand("Image_NewLevel_Cerrar_PointerHand", [90, -250]),
    ])


def new_moto_panel():
    fireworks = []
    for i, (pos, clip) in enumerate([([-175, 60], "sounds/reward"), ([175, 60], "sounds/whoosh"),
                                     ([-150, -150], "sounds/coin")], start=1):
        fireworks.append(_el("Fireworks%d_NewMoto" % i, [
            _image("icons/sparkle", "#ffe14d", raycast_target=False), {"type": "Animator", "kind": "boomboom"},
            {"type": "AudioSource", "clip": clip}], size=[90, 90], pos=pos))
    return _el("Panel_NewMoto", [
        {"type": "Animator", "kind": "panel", "flags": {"opened": True}},
        {"type": "NewMoto", "celebration_flash": "@Image_Flash_NewMoto", "fireworks1": "@Fireworks1_NewMoto",
         "fireworks2": "@Fireworks2_NewMoto", "fireworks3": "@Fireworks3_NewMoto",
         "pointer_hand": "@Image_NewMoto_Cerrar_PointerHand"},
    ], size=[540, 960], active=False, children=[
        _el("Image_Dim", [_image("", "#000000b0")], size=[2000, 2000]),
        _el("Image_Panel_NewMoto", [_image("ui/panel", "#2b3a55")], size=[460, 600], pos=[0, 0]),
        _el("Title_NewMoto", [_image("ui/panel", "#e8742c", raycast_target=False)], size=[400, 90], pos=[0, 270]),
        _el("Text_Title_NewMoto", [_text("New moto!", 40, key="new_moto", bold=True)], size=[360, 56], pos=[0, 276]),
        # The two merged motos and what they made.
        _el("Image_OldMoto1", [_image("motos/Moto1", raycast_target=False, preserve_aspect=True)], size=[110, 90],
            pos=[-120, 160]),
        _el("Text_Plus_NewMoto", [_text("+", 46, bold=True)], size=[60, 60], pos=[0, 160]),
        _el("Image_OldMoto2", [_image("motos/Moto1", raycast_target=False, preserve_aspect=True)], size=[110, 90],
            pos=[120, 160]),
        _el("Text_Arrow_NewMoto", [_text("\u25bc", 36, "#ffe14d")], size=[60, 50], pos=[0, 90]),
        _flash("Image_Flash_NewMoto", [0, -40], [300, 300], "sounds/level_up"),
        _el("Image_NewMoto", [_image("motos/Moto2", raycast_target=False, preserve_aspect=True)], size=[220, 180],
            pos=[0, -40]),
        _el("Text_Name_NewMoto", [_text("", 32, "#ffe14d", bold=True)], size=[400, 44], pos=[0, -150]),
        *fireworks,
        _continue("Button_NewMoto_Cerrar", [_call("Panel_NewMoto", "NewMoto.Close")], [0, -230]),
        _hand("Image_NewMoto_Cerrar_PointerHand", [90, -260]),
    ])


def ui():
    return [new_level_panel(), new_moto_panel()]


def world():
    return []


def pista2():
    return []


def attach():
    # The counters' reaction lives on the coins' collision target.
    return {"Box_money": [{"type": "AddingEffect"}]}
