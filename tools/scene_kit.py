"""Small builders of scene descriptions shared by the scene generators."""


def el(name, comps=None, children=None, **kw):
    """An element: name, components, children and any element keys (pos, size, ...)."""
    d = {"name": name}
    d.update(kw)
    if comps:
        d["components"] = comps
    if children:
        d["children"] = children
    return d


def image(sprite="", color=None, **kw):
    c = {"type": "Image"}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    c.update(kw)
    return c


def text(t, size=28, color="#ffffff", **kw):
    c = {"type": "Text", "text": t, "font_size": size, "color": color}
    c.update(kw)
    return c


def call(target, method, arg=None):
    """A button's call: {"target": "@Element", "call": "Component.Method"}."""
    c = {"target": "@" + target, "call": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(*calls, **kw):
    """A button making the given calls when pressed; kw adds fields (interactable...)."""
    c = {"type": "Button"}
    if calls:
        c["on_click"] = list(calls)
    c.update(kw)
    return c


def notice(name, pos, width=460):
    """A short message to the player (why a tap did nothing); hidden until said."""
    return el(name, [image("ui/panel", "#1d2b44ee", raycast_target=False), {"type": "Notice"},
                     {"type": "Animator", "kind": "pulse", "speed": 0.6}],
              size=[width, 80], pos=pos, active=False,
              children=[el("Text_" + name, [text("", 21, "#ffffff", bold=True)], size=[width - 32, 70])])


def hand(name, pos):
    """A screen pointer hand: shown by switching its image and animation on."""
    return el(name, [image("icons/PointerHand", raycast_target=False, enabled=False),
                     {"type": "Animator", "kind": "bob", "enabled": False}], size=[64, 64], pos=pos)
