"""The reminder notifications: the manager rides on "pista2" and schedules the
four reminders when the scene starts. tools/gen_game_scene.py imports this."""


def pista2():
    return [{"type": "NotificationManager"}]
