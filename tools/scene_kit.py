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
