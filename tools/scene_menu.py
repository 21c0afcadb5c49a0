"""The settings menu of the game scene: a profile page with the lifetime
statistics, a guide page with the topics to read again, a settings page with
the sound and music switches; and the two main-screen buttons that switch
sound and music directly. The level box and the gear open the menu.
tools/gen_game_scene.py imports this."""


from scene_kit import key_of, call as _call, el as _el, image as _image, text as _text, button as _button


# Closing saves the game, as every panel does.
CLOSE = [_call("Panel_Menu", "Menu.Close"), _call("pista2", "ManagementApp.SetPlayerPrefData")]

# Profile rows: label, value element, Menu field.
STATS = [
    ("Level", "Text_Menu_Level", "levelReached"),
    ("Motos unlocked", "Text_Menu_UnlockMotos", "unlockMotos"),
    ("Coins earned", "Text_Menu_Coins", "totalCoinsEarned"),
    ("Screws earned", "Text_Menu_Screws", "totalScrewsEarned"),
    ("Wheels earned", "Text_Menu_Wheels", "totalWheelsEarned"),
    ("Merges done", "Text_Menu_Merges", "mergesDone"),
    ("Videos seen", "Text_Menu_Videos", "videosSeen"),
    ("Insects smashed", "Text_Menu_Insects", "smashedInsects"),
    ("Sprints done", "Text_Menu_Sprints", "sprintsDone"),
    ("Play time", "Text_Menu_PlayTime", "playTime"),
]

# Guide topics: name (element and Menu field), step read again, label.
GUIDE = [
    ("Run", "Run5", "Ride laps"), ("Sprint", "Sprint5", "Sprint"), ("Merge", "Merge5", "Merge motos"),
    ("Store", "Store5", "Shop"), ("LastBuyed", "LastBuyed5", "Last bought"), ("Wheels", "Wheels5", "Wheels"),
    ("Screws", "Screws5", "Screws"), ("Insects", "Insects5", "Insects"), ("Turbo", "Turbo5", "Turbo"),
    ("Menu", "Menu5", "Menu"), ("Garbage", "Garbage", "Trash"), ("Meteorology", "Meteorology5", "Weather"),
    ("Mission", "Mission5", "Missions"), ("Roulette", "Roulette5", "Roulette"),
]


# The line after each topic's colon (English; the language files hold the rest).
GUIDE_ABOUT = {
    "Run": "drag a moto to the start line", "Sprint": "tap a riding moto", "Merge": "drop a moto on its twin",
    "Store": "buy new motos", "LastBuyed": "buy the last moto again", "Wheels": "they pay for equipment",
    "Screws": "they pay for turbo and motos", "Insects": "tap them for a reward",
    "Turbo": "all riders twice as fast", "Menu": "statistics, guide, settings",
    "Garbage": "drop a moto in to sell it", "Meteorology": "tap the patches to clear them",
    "Mission": "goals with rewards", "Roulette": "spin it for a prize",
}


def _tab(page, label, x, on):
    return _el("Button_Menu_" + page, [_image("ui/tab_on" if on else "ui/tab_off"),
                                       _button(_call("Panel_Menu", "Menu.ShowPage", page))],
               size=[140, 56], pos=[x, 240],
               children=[_el("Text", [_text(label, 24, key=key_of(label), bold=True)], size=[136, 40])])


def profile_page():
    rows = []
    for i, (label, value, _) in enumerate(STATS):
        rows.append(_el("Row_" + value[len("Text_Menu_"):], [_image("ui/panel", "#1d2b44", raycast_target=False)],
                        size=[440, 42], pos=[0, 175 - 48 * i], children=[
            _el("Text_Label", [_text(label, 22, "#d8e6ff", key=key_of(label), align="left")], size=[240, 36], pos=[-92, 0]),
            _el(value, [_text("0", 24, "#ffe14d", bold=True, align="right")], size=[190, 36], pos=[114, 0]),
        ]))
    return _el("Panel_Menu_Profile", [], size=[480, 700], children=rows)


def _guide_entry(name, step, label, i):
    # Reading a topic again closes the menu and shows its tutorial bubble once more.
    read = [_call("Panel_Menu", "Menu.GuideViewed", step), _call("Panel_Menu", "Menu.Close"),
            _call("Canvas_DIALOGUE", "Dialogue.ReadAgain", name)]
    return _el("Box_Guide_" + name, [_image("ui/panel", "#1d2b44"), _button(*read)],
               # Two lines of the smallest readable text per row: the 14 rows
               # fill the page from under the tabs to its foot.
               size=[440, 38], pos=[0, 190 - 39 * i], children=[
        _el("Text_Label", [_text("- %s: " % label, 18, "#d8e6ff", key=key_of(label), format="guide", align="left")], size=[180, 38], pos=[-122, 0]),
        # What the topic is about, after the colon.
        _el("Text_About", [_text(GUIDE_ABOUT[name], 17, "#ffffff", key="guide_about_" + name.lower(), align="left")],
            size=[212, 38], pos=[74, 0]),
        # The mark is ticked once the topic has been read; it is no switch of its own.
        _el("Toggle_Guide_" + name, [_image("", "#0d1626", raycast_target=False),
                                     {"type": "Toggle", "interactable": False,
                                      "graphic": "@Image_Guide_Check_" + name}],
            size=[26, 26], pos=[196, 0], children=[
            _el("Image_Guide_Check_" + name, [_image("icons/star", raycast_target=False)], size=[24, 24],
                active=False),
        ]),
    ])


def guide_page():
    return _el("Panel_Menu_Guide", [], size=[480, 700], active=False,
               children=[_guide_entry(n, s, lab, i) for i, (n, s, lab) in enumerate(GUIDE)])


def _switch(name, label, y, call):
    # Grey "Off" under a green "On" that shows while the switch is on.
    return _el("Row_" + name, [_image("ui/panel", "#1d2b44", raycast_target=False)], size=[440, 70], pos=[0, y],
               children=[
        _el("Text_Label", [_text(label, 26, "#d8e6ff", key=key_of(label), align="left")], size=[260, 40], pos=[-80, 0]),
        _el("Toggle_Settings_" + name, [_image("ui/button_grey"),
                                        {"type": "Toggle", "is_on": True, "graphic": "@Image_Settings_On_" + name,
                                         "on_change": [_call("Panel_Menu", call)]}],
            size=[120, 54], pos=[140, 0], children=[
            _el("Text_Off", [_text("Off", 24, key="off", bold=True)], size=[110, 40]),
            _el("Image_Settings_On_" + name, [_image("ui/button_green", raycast_target=False)], size=[120, 54],
                children=[_el("Text_On", [_text("On", 24, key="on", bold=True)], size=[110, 40])]),
        ]),
    ])


def settings_page():
    return _el("Panel_Menu_Settings", [], size=[480, 700], active=False, children=[
        _switch("Sounds", "Sound effects", 160, "Menu.ToggleSounds"),
        _switch("Music", "Music", 76, "Menu.ToggleMusic"),
        _el("Button_Menu_MoreGames", [_image("ui/button_blue"), _button(_call("Panel_Menu", "Menu.MoreGames"))],
            size=[250, 70], pos=[0, -40],
            children=[_el("Text", [_text("More games", 26, key="more_games", bold=True)], size=[240, 50])]),
        # Opens the game's page in the store that installed it.
        _el("Button_Menu_Rate", [_image("ui/button_green"), _button(_call("pista2", "ManagementApp.RateUs"))],
            size=[250, 70], pos=[0, -130],
            children=[_el("Text", [_text("Rate the game", 26, key="rate_game", bold=True)], size=[240, 50])]),
        # The saved game as one file, to keep a copy or move it to another device.
        _el("Button_Menu_ExportSave", [_image("ui/button_blue"), _button(_call("Panel_Menu", "Menu.ExportSave"))],
            size=[210, 64], pos=[-112, -220],
            children=[_el("Text", [_text("Export save", 22, key="export_save", bold=True)], size=[200, 46])]),
        _el("Button_Menu_ImportSave", [_image("ui/button_blue"), _button(_call("Panel_Menu", "Menu.ImportSave"))],
            size=[210, 64], pos=[112, -220],
            children=[_el("Text", [_text("Import save", 22, key="import_save", bold=True)], size=[200, 46])]),
        _el("Text_Menu_SaveFile", [_text("", 20, "#ffe14d")], size=[440, 60], pos=[0, -290]),
        import_question(),
    ])


def import_question():
    # Asked before an imported game replaces the current one.
    answer = lambda name, label, key, colour, x, call: _el(
        name, [_image(colour), _button(_call("Panel_Menu", call))], size=[170, 64], pos=[x, -70],
        children=[_el("Text", [_text(label, 24, key=key, bold=True)], size=[160, 46])])
    return _el("Panel_ImportSave", [_image("", "#000000c0")], size=[480, 700], active=False, children=[
        _el("Image_Panel", [_image("ui/panel", "#2b3a55")], size=[440, 300], children=[
            _el("Text_Question", [_text("Replace the game on this device with the one in the file?", 26,
                                        key="import_save_question")], size=[400, 140], pos=[0, 50]),
            answer("Button_ImportSave_Yes", "Replace", "import_save_yes", "ui/button_green", -100, "Menu.ConfirmImport"),
            answer("Button_ImportSave_No", "Keep", "import_save_no", "ui/button_grey", 100, "Menu.CancelImport"),
        ]),
    ])


def menu_panel():
    refs = {field: "@" + value for _, value, field in STATS}
    refs.update({"toggleGuide" + n: "@Toggle_Guide_" + n for n, _, _ in GUIDE})
    refs.update({"toggleSettingsSounds": "@Toggle_Settings_Sounds", "toggleSettingsMusic": "@Toggle_Settings_Music",
                 "box_guide_missions": "@Box_Guide_Mission", "box_guide_roulette": "@Box_Guide_Roulette",
                 "saveFileText": "@Text_Menu_SaveFile", "panel_import": "@Panel_ImportSave"})
    return _el("Panel_Menu", [{"type": "Animator", "kind": "panel", "flags": {"opened": True}},
                              dict({"type": "Menu"}, **refs)],
               size=[540, 960], active=False, children=[
        _el("Image_Dim", [_image("", "#000000b0")], size=[2000, 2000]),
        _el("Image_Panel_Menu", [_image("ui/panel", "#2b3a55")], size=[480, 700],
            children=[profile_page(), guide_page(), settings_page()]),
        _el("Title_Menu", [_text("Menu", 40, key="menu", bold=True)], size=[300, 56], pos=[0, 306]),
        _el("Button_Menu_Cerrar", [_image("icons/close"), _button(*CLOSE)], size=[64, 64], pos=[206, 312]),
        _tab("Profile", "Profile", -150, True),
        _tab("Guide", "Guide", 0, False),
        _tab("Settings", "Settings", 150, False),
    ])


def _sound_button(name, setting, toggle, icon, anchor, pos):
    # Switched on by start-up once the settings are read.
    return _el(name, [_image("ui/panel", "#1d2b44cc"),
                      _button(_call(name, "MusicSound.Toggle", setting), _call("pista2", "ManagementApp.SetPlayerPrefData")),
                      {"type": "MusicSound", "enabled": False, "toggleSettings": "@" + toggle,
                       "imageOn": "@Image_" + name[len("Button_"):] + "_On",
                       "imageOff": "@Image_" + name[len("Button_"):] + "_Off",
                       "buttonTurbo": "@Button_Turbo", "music": "@music"}],
               size=[56, 56], anchor=anchor, pos=pos, children=[
        _el("Image_" + name[len("Button_"):] + "_On", [_image(icon + "_on", raycast_target=False)], size=[44, 44]),
        _el("Image_" + name[len("Button_"):] + "_Off", [_image(icon + "_off", raycast_target=False)], size=[44, 44],
            active=False),
    ])


def ui():
    return [
        _sound_button("Button_Sound", "sounds", "Toggle_Settings_Sounds", "icons/sound", [0, 1], [44, -186]),
        _sound_button("Button_Music", "music", "Toggle_Settings_Music", "icons/music", [1, 1], [-44, -186]),
        menu_panel(),
    ]


def world():
    return []


def pista2():
    return []


def attach():
    opens = _button(_call("Panel_Menu", "Animator.Open"))
    return {"Box_level": [opens], "Button_Menu": [dict(opens)]}
