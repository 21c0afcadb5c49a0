#!/usr/bin/env python3
"""The race part of the game scene: the track "RoadLine2" with its road, the
start line with its ten place arrows and counter, the end line and the parent
of the weather patches. tools/gen_game_scene.py imports world() and ui().

The track is a closed curve through ANCHORS, ridden clockwise from the first
anchor, in the middle of the left side. A rider turns by two rules: on the
straights (path fractions 0-0.13, 0.35-0.63 and 0.84-0.99) it points along its
way; elsewhere it points along the circle about the origin through it. So the
two sides are the straights and the curves run over the top and the bottom of
the board, bowed towards circles about the origin as far as the board, the
unlock bar (above y 2.9) and the buttons (below y -3.3) allow. `python3 scene_race.py`
prints where the fractions fall and how far the headings stray."""
import bisect
import math
import struct

from scene_kit import el


# Clockwise from the start, in the middle of the left side. Mirror-symmetric
# about x = 0; tuned with ride() below (mean heading error about 4 degrees).
# The straights over and under the board keep a rider's half width (0.35)
# clear of the slots' edges (y 1.9 and -2.5), so no rider covers a moto.
ANCHORS = [
    (-2.19, -0.29), (-2.05, 1.2), (-1.85, 1.95), (-1.2, 2.4),
    (0.0, 2.45), (1.2, 2.4), (1.85, 1.95), (2.05, 1.2),
    (2.19, -0.29), (2.05, -1.95), (1.8, -2.55), (1.2, -2.9),
    (0.0, -2.95), (-1.2, -2.9), (-1.8, -2.55), (-2.05, -1.95),
]

STRAIGHTS = [(0.0, 0.13), (0.35, 0.63), (0.84, 0.99)]

ROAD_WIDTH = 1.05
ROAD_STEP = 0.4


class Track:
    """The engine's closed path (Catmull-Rom tangents as cubic Bezier pieces,
    walked by length), so the scene is laid out on the very curve the riders
    follow."""

    SAMPLES = 64

    def __init__(self, anchors):
        self.anchors = anchors
        n = len(anchors)
        self.ctrl = []
        for k in range(n):
            p0, p1, p2, p3 = (anchors[(k + d) % n] for d in (-1, 0, 1, 2))
            self.ctrl.append((p1,
                              (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6),
                              (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6),
                              p2))
        self.cum = [0.0]
        prev = self.ctrl[0][0]
        for k in range(n):
            for j in range(1, self.SAMPLES + 1):
                p = self._seg(k, j / self.SAMPLES)
                self.cum.append(self.cum[-1] + math.dist(prev, p))
                prev = p
        self.length = self.cum[-1]

    def _seg(self, k, u):
        c = self.ctrl[k]
        v = 1 - u
        return tuple(c[0][i] * v * v * v + c[1][i] * 3 * v * v * u + c[2][i] * 3 * v * u * u + c[3][i] * u * u * u
                     for i in range(2))

    def at(self, t):
        if t <= 0 or t >= 1:
            return self.anchors[0]
        target = t * self.length
        i = max(1, bisect.bisect_left(self.cum, target))
        a, b = self.cum[i - 1], self.cum[i]
        f = (target - a) / (b - a) if b > a else 0
        sample = (i - 1) + f
        seg = min(int(sample / self.SAMPLES), len(self.ctrl) - 1)
        u = (sample - seg * self.SAMPLES) / self.SAMPLES
        return self._seg(seg, min(1.0, max(0.0, u)))

    def tangent(self, t):
        """Direction of travel at fraction t, in degrees."""
        d = 0.002
        a, b = self.at((t - d) % 1.0), self.at((t + d) % 1.0)
        return math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))

    def behind(self, distance):
        """The fraction `distance` units before the start."""
        return 1.0 - distance / self.length


TRACK = Track(ANCHORS)


def _f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def _straight(f):
    return any(a <= f <= b for a, b in STRAIGHTS)


def ride(speed, laps=3, dt=1 / 60):
    """Rides the track as a fresh copy does (waypoints every 0.03 of its length,
    32-bit fractions, the two heading rules) and gives the mean lap time in
    seconds and the largest and mean heading errors against the real way of
    travel, in degrees."""
    frac = _f32(0.1)
    pos = TRACK.at(0)
    tgt = TRACK.at(frac)
    rot = 0.0
    t = 0.0
    lap_starts = []
    errors = []
    while len(lap_starts) < laps + 1:
        if pos == tgt:
            frac = 0.0 if frac >= _f32(0.95) else _f32(frac + _f32(0.03))
            tgt = TRACK.at(frac)
            if frac == 0:
                lap_starts.append(t)
        d = math.dist(pos, tgt)
        step = speed * dt
        new = tgt if d <= step else (pos[0] + (tgt[0] - pos[0]) * step / d, pos[1] + (tgt[1] - pos[1]) * step / d)
        way = math.degrees(math.atan2(new[1] - pos[1], new[0] - pos[0]))
        pos = new
        if math.dist(pos, tgt) >= 1e-5:
            if _straight(frac):
                a = math.degrees(math.atan2(tgt[1] - pos[1], tgt[0] - pos[0]))
                delta = lambda x: abs((x - rot + 180) % 360 - 180)
                rot = a if delta(a) <= delta(a + 180) else a + 180
            else:
                rot = math.degrees(math.atan2(pos[1], pos[0])) - 90
            if lap_starts:
                errors.append(abs((rot - way + 180) % 360 - 180))
        t += dt
    lap = (lap_starts[-1] - lap_starts[0]) / laps
    return lap, max(errors), sum(errors) / len(errors)


# ------------------------------------------------------------------ scene --

def sprite(path, size, order, color=None):
    c = {"type": "SpriteRenderer", "sprite": path, "size": list(size), "order": order}
    if color:
        c["color"] = color
    return c


def r2(v):
    return round(v, 3)


def place(f, offset=0.0):
    """The point at fraction f, moved `offset` units to the left of the way."""
    x, y = TRACK.at(f % 1.0)
    a = math.radians(TRACK.tangent(f % 1.0))
    return x - math.sin(a) * offset, y + math.cos(a) * offset


def road():
    pieces = []
    n = int(math.ceil(TRACK.length / ROAD_STEP))
    for k in range(n):
        f = k / n
        x, y = TRACK.at(f)
        # The road sprite runs up its picture, curbs on both sides.
        pieces.append(el("road_%d" % (k + 1), [sprite("track/road_straight", (ROAD_WIDTH, ROAD_STEP * 1.35), -60)],
                         pos=[r2(x), r2(y)], rot=r2(TRACK.tangent(f) - 90)))
    return el("Road", children=pieces)


def road_line():
    return el("RoadLine2", children=[el("Anchor_%d" % (i + 1), pos=[x, y]) for i, (x, y) in enumerate(ANCHORS)])


# The start strip is at the first anchor, where new riders appear; the end
# line lies just behind it, so a new rider starts inside it (that first entry
# pays nothing) and is paid each time it comes round.
END_LINE_BEHIND = 0.26
# Taller than its picture, so a new rider is inside it at once even when it
# starts with a turbo and a sprint.
END_LINE_REACH = 0.5
# The ten places, two abreast behind the end line, the first pair nearest.
GRID_FIRST = 0.62
GRID_STEP = 0.27
GRID_HALF_GAP = 0.22
COUNTER_ABOVE_STRIP = 0.42
STRIP_HEIGHT = 0.26


def start_line():
    sx, sy = TRACK.at(0)
    heading = TRACK.tangent(0)
    # The counter is put at the start line's screen point with its height
    # times 1.32 (origin at the screen's bottom, 10 world units high): place
    # the element so the counter lands just above the strip.
    counter_y = sy + COUNTER_ABOVE_STRIP
    ey = (counter_y + 5) / 1.32 - 5
    arrows = []
    cells = []
    for row in range(5):
        f = TRACK.behind(GRID_FIRST + row * GRID_STEP)
        for side in (GRID_HALF_GAP, -GRID_HALF_GAP):
            cells.append((place(f, side), TRACK.tangent(f)))
    ex = sum(c[0][0] for c in cells) / len(cells)
    for n, ((x, y), a) in enumerate(cells, start=1):
        arrows.append(el("start_line_%d" % n, [sprite("track/arrow_void", (0.3, 0.3), -40)],
                         pos=[r2(x - ex), r2(y - ey)], rot=r2(a), active=n <= 3))
    top = sy + STRIP_HEIGHT / 2
    bottom = min(c[0][1] for c in cells) - 0.2
    strip = el("start_line_strip", [sprite("track/start_line", (ROAD_WIDTH, STRIP_HEIGHT), -45)],
               pos=[r2(sx - ex), r2(sy - ey)], rot=r2(heading - 90))
    return el("start_line", [
        {"type": "StartLine", "arrow_full": "track/arrow_full", "arrow_void": "track/arrow_void",
         "text": "@Text_StartLine_Counter"},
        {"type": "BoxCollider", "size": [1.25, r2(top - bottom)], "offset": [0, r2((top + bottom) / 2 - ey)],
         "is_trigger": True},
        {"type": "Animator", "kind": "pulse", "speed": 1.5, "loop": True},
    ], [strip] + arrows, pos=[r2(ex), r2(ey)])


def end_line():
    f = TRACK.behind(END_LINE_BEHIND)
    x, y = TRACK.at(f)
    return el("end_line", [
        sprite("track/end_line", (ROAD_WIDTH, STRIP_HEIGHT), -45),
        {"type": "BoxCollider", "size": [ROAD_WIDTH, END_LINE_REACH], "is_trigger": True},
        {"type": "AudioSource", "clip": "sounds/coin", "volume": 0.5},
    ], pos=[r2(x), r2(y)], rot=r2(TRACK.tangent(f) - 90))


# Where the weather patches lie: only on the stretches of road the player
# can see and tap, clear of the money counter and progress bar over the top
# curve, the buttons over the bottom one and the start line with its grid.
PATCH_STRETCHES = [(0.035, 0.125, 4), (0.36, 0.64, 13), (0.855, 0.895, 3)]
PATCH_SWAY = 0.15


def meteorology_places():
    """Points on the road for the 20 weather patches, in riding order, every
    other one a little to the side so neighbours do not lie in one line."""
    out = []
    for first, last, count in PATCH_STRETCHES:
        for k in range(count):
            f = first + (last - first) * k / (count - 1)
            side = PATCH_SWAY if len(out) % 2 == 0 else -PATCH_SWAY
            out.append(tuple(r2(v) for v in place(f, side)))
    return out


PATCH_SIZE = 0.62


def meteorology():
    """The 20 weather patches, hidden until the weather shows them; the child
    is the splash played when one is cleared."""
    patches = []
    for k, (x, y) in enumerate(meteorology_places()):
        patches.append(el("meteorology_%d" % k, [
            sprite("meteorology/Rain", (PATCH_SIZE, PATCH_SIZE), -30),
            {"type": "BoxCollider", "size": [PATCH_SIZE, PATCH_SIZE], "is_trigger": True},
            {"type": "ManagementMeteorology"},
        ], [el("meteorology_splash", [
            sprite("meteorology/splash", (PATCH_SIZE * 1.2, PATCH_SIZE * 1.2), -29),
            {"type": "Animator", "kind": "pop", "loop": False, "speed": 1.6},
            {"type": "AudioSource", "clip": "sounds/splash", "volume": 0.8},
        ], active=False)], pos=[x, y], active=False))
    return el("meteorology", children=patches)


def world():
    return [road(), road_line(), end_line(), start_line(), meteorology()]


def ui():
    return [el("Text_StartLine_Counter", [{"type": "Text", "text": "--- 0/3 ---", "font_size": 20,
                                           "color": "#ffffff", "bold": True}], size=[150, 30])]


if __name__ == "__main__":
    print("track length %.2f" % TRACK.length)
    for f in (0.0, 0.13, 0.35, 0.63, 0.84, 0.99):
        x, y = TRACK.at(f)
        print("fraction %.2f at (%.2f, %.2f), heading of the road %.0f" % (f, x, y, TRACK.tangent(f)))
    for s in (1.5, 2.7):
        lap, worst, mean = ride(s)
        print("speed %.1f: lap %.2f s, heading error max %.1f, mean %.1f degrees" % (s, lap, worst, mean))
