#!/usr/bin/env python3
"""Synthesises the sound effects and the music loop of motos.

Every file is WAV, 22050 Hz, mono, 16-bit, made from oscillators and a
seeded noise source, so a run always writes the same bytes.

    python3 tools/gen_sounds.py [--out DIR]
"""

import argparse
import math
import os
import struct
import sys
import wave

RATE = 22050
TAU = 2 * math.pi


class Noise:
    """xorshift32: the same white noise on every machine."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 2147483648.0 - 1.0


def note_hz(name):
    """'A4' -> 440; sharps as 'C#5'."""
    names = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        semis -= 1
        rest = rest[1:]
    octave = int(rest)
    return 440.0 * 2 ** ((semis + (octave - 4) * 12) / 12.0)


def square(ph, duty=0.5):
    # Zero-mean pulse: narrow duties would otherwise push the mix off centre.
    return 2.0 * ((1.0 if (ph % 1.0) < duty else 0.0) - duty)


def triangle(ph):
    x = ph % 1.0
    return 4 * x - 1 if x < 0.5 else 3 - 4 * x


def saw(ph):
    return 2 * (ph % 1.0) - 1


def env_adsr(t, dur, a=0.005, d=0.05, s=0.7, r=0.04):
    """Envelope of a note held for dur seconds, released after."""
    if t < 0:
        return 0.0
    if t < a:
        return t / a
    if t < a + d:
        return 1 - (1 - s) * (t - a) / d
    if t < dur:
        return s
    if t < dur + r:
        return s * (1 - (t - dur) / r)
    return 0.0


def buf(seconds):
    return [0.0] * int(round(seconds * RATE))


def tone(out, start, dur, f0, f1=None, wave_fn=square, vol=0.5, a=0.003, d=0.04, s=0.7, r=0.04,
         duty=0.5, wrap=False, vibrato=0.0):
    """Adds a note, optionally sliding from f0 to f1 (exponential)."""
    f1 = f1 or f0
    n0 = int(start * RATE)
    total = int((dur + r) * RATE)
    ph = 0.0
    L = len(out)
    for i in range(total):
        t = i / RATE
        k = min(1.0, t / dur) if dur > 0 else 1.0
        f = f0 * (f1 / f0) ** k
        if vibrato:
            f *= 1 + vibrato * math.sin(TAU * 6 * t)
        ph += f / RATE
        if wave_fn is square:
            v = square(ph, duty)
        else:
            v = wave_fn(ph)
        idx = n0 + i
        if idx >= L:
            if not wrap:
                break
            idx %= L
        out[idx] += vol * v * env_adsr(t, dur, a, d, s, r)


def noise_burst(out, start, dur, vol, seed, lp=1.0, decay=None, hp=0.0):
    """Filtered noise; lp/hp are one-pole coefficients (1 = no filtering)."""
    rng = Noise(seed)
    n0 = int(start * RATE)
    y = 0.0
    prev = 0.0
    for i in range(int(dur * RATE)):
        t = i / RATE
        x = rng.next()
        y += lp * (x - y)
        v = y - hp * prev
        prev = y
        e = math.exp(-t / decay) if decay else max(0.0, 1 - t / dur)
        if n0 + i < len(out):
            out[n0 + i] += vol * v * e


def lowpass(samples, a, circular=False):
    """One-pole low-pass; circular runs twice so a loop joins without a click."""
    y = 0.0
    if circular:
        for x in samples:
            y += a * (x - y)
    res = []
    for x in samples:
        y += a * (x - y)
        res.append(y)
    return res


def normalise(samples, peak=0.85):
    m = max(1e-9, max(abs(x) for x in samples))
    g = peak / m
    return [x * g for x in samples]


def fade_edges(samples, ms_in=2, ms_out=10):
    n_in = int(ms_in * RATE / 1000)
    n_out = int(ms_out * RATE / 1000)
    L = len(samples)
    for i in range(min(n_in, L)):
        samples[i] *= i / n_in
    for i in range(min(n_out, L)):
        samples[L - 1 - i] *= i / n_out
    return samples


def loop_crossfade(samples, seconds, overlap):
    """Makes a seamless loop of length seconds out of a longer take."""
    n = int(seconds * RATE)
    x = int(overlap * RATE)
    assert len(samples) >= n + x
    out = samples[:n]
    for i in range(x):
        w = i / x
        # Equal power: the two takes are uncorrelated noise.
        out[i] = samples[i] * math.sqrt(w) + samples[n + i] * math.sqrt(1 - w)
    return out


def wav_bytes(samples):
    import io
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    return out.getvalue()


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(wav_bytes(samples))


# -------------------------------------------------------------- effects

def sfx_merge():
    out = buf(0.5)
    for i, nm in enumerate(("C5", "E5", "G5", "C6")):
        tone(out, i * 0.06, 0.08, note_hz(nm), wave_fn=square, duty=0.25, vol=0.35, r=0.12)
    tone(out, 0.24, 0.12, note_hz("E6"), note_hz("G6"), wave_fn=triangle, vol=0.5, r=0.12)
    return fade_edges(normalise(out))


def sfx_open_box():
    out = buf(0.45)
    noise_burst(out, 0.0, 0.12, 0.8, 11, lp=0.5, decay=0.03)
    tone(out, 0.0, 0.06, 180, 90, wave_fn=triangle, vol=0.8, r=0.03)
    tone(out, 0.08, 0.22, note_hz("G5"), note_hz("C7"), wave_fn=square, duty=0.25, vol=0.25, r=0.08)
    noise_burst(out, 0.08, 0.3, 0.15, 12, lp=0.9, hp=0.9, decay=0.1)
    return fade_edges(normalise(out))


def sfx_coin():
    out = buf(0.35)
    tone(out, 0.0, 0.06, note_hz("B5"), wave_fn=square, vol=0.4, r=0.01)
    tone(out, 0.06, 0.12, note_hz("E6"), wave_fn=square, vol=0.4, s=0.6, r=0.15)
    return fade_edges(normalise(out, 0.75))


def sfx_buy():
    out = buf(0.7)
    tone(out, 0.0, 0.05, note_hz("B5"), wave_fn=square, vol=0.3, r=0.01)
    tone(out, 0.05, 0.08, note_hz("E6"), wave_fn=square, vol=0.3, r=0.05)
    for nm in ("C6", "E6", "G6"):
        tone(out, 0.16, 0.18, note_hz(nm), wave_fn=triangle, vol=0.3, s=0.5, r=0.3)
    noise_burst(out, 0.16, 0.05, 0.3, 21, lp=0.8, hp=0.95, decay=0.02)
    return fade_edges(normalise(out))


def sfx_tap():
    out = buf(0.06)
    tone(out, 0.0, 0.02, 1400, 700, wave_fn=triangle, vol=0.8, r=0.02)
    return fade_edges(normalise(out, 0.6), 1, 5)


def sfx_smash():
    out = buf(0.3)
    noise_burst(out, 0.0, 0.25, 1.0, 31, lp=0.35, decay=0.06)
    tone(out, 0.0, 0.08, 300, 60, wave_fn=triangle, vol=0.9, r=0.05)
    tone(out, 0.02, 0.05, 900, 400, wave_fn=square, duty=0.3, vol=0.15, r=0.02)
    return fade_edges(normalise(out))


def sfx_level_up():
    out = buf(1.3)
    seq = [("C5", 0.0), ("E5", 0.1), ("G5", 0.2), ("C6", 0.3)]
    for nm, t in seq:
        tone(out, t, 0.09, note_hz(nm), wave_fn=square, duty=0.5, vol=0.3, r=0.05)
    for nm in ("C6", "E6", "G6"):
        tone(out, 0.45, 0.45, note_hz(nm), wave_fn=square, duty=0.25, vol=0.18, s=0.6, r=0.35,
             vibrato=0.006)
    tone(out, 0.45, 0.45, note_hz("C4"), wave_fn=triangle, vol=0.5, r=0.35)
    return fade_edges(normalise(out))


def sfx_turbo():
    out = buf(1.1)
    tone(out, 0.0, 0.9, 80, 420, wave_fn=saw, vol=0.35, a=0.02, s=0.9, r=0.2)
    tone(out, 0.0, 0.9, 160, 840, wave_fn=square, duty=0.3, vol=0.12, a=0.02, s=0.9, r=0.2)
    noise_burst(out, 0.0, 1.1, 0.25, 41, lp=0.25, decay=0.6)
    return fade_edges(normalise(out))


def sfx_sprint():
    out = buf(0.55)
    tone(out, 0.0, 0.4, 110, 330, wave_fn=saw, vol=0.4, a=0.01, s=0.9, r=0.12)
    noise_burst(out, 0.0, 0.5, 0.3, 51, lp=0.5, hp=0.5, decay=0.2)
    return fade_edges(normalise(out))


def sfx_error():
    out = buf(0.4)
    tone(out, 0.0, 0.12, 220, wave_fn=square, vol=0.35, r=0.02)
    tone(out, 0.16, 0.16, 165, wave_fn=square, vol=0.35, r=0.05)
    return fade_edges(normalise(lowpass(out, 0.5), 0.7))


def sfx_whoosh():
    out = buf(0.45)
    rng = Noise(61)
    y = 0.0
    for i in range(len(out)):
        t = i / len(out)
        a = 0.05 + 0.5 * math.sin(math.pi * t)  # filter opens then closes
        y += a * (rng.next() - y)
        out[i] = y * math.sin(math.pi * t) ** 2
    return fade_edges(normalise(out, 0.7))


def sfx_roulette_tick():
    out = buf(0.035)
    tone(out, 0.0, 0.008, 2600, 1800, wave_fn=square, vol=0.6, r=0.012)
    noise_burst(out, 0.0, 0.01, 0.4, 71, lp=0.9, decay=0.003)
    return fade_edges(normalise(out, 0.6), 0, 5)


def sfx_reward():
    out = buf(1.2)
    notes = ["G5", "C6", "E6", "G6", "C7"]
    for i, nm in enumerate(notes):
        tone(out, i * 0.07, 0.1, note_hz(nm), wave_fn=square, duty=0.25, vol=0.25, r=0.2)
    for k in range(6):
        tone(out, 0.4 + k * 0.09, 0.04, note_hz(("E7", "G7", "C7")[k % 3]), wave_fn=triangle, vol=0.2,
             r=0.1)
    tone(out, 0.35, 0.5, note_hz("C5"), wave_fn=triangle, vol=0.4, r=0.3)
    return fade_edges(normalise(out))


def sfx_engine():
    """A short rev: firing pulses of a twin whose rate climbs and falls."""
    dur = 1.2
    out = buf(dur)
    rng = Noise(81)
    ph = 0.0
    for i in range(len(out)):
        t = i / RATE
        if t < 0.15:
            f = 28
        elif t < 0.55:
            f = 28 + 62 * ((t - 0.15) / 0.4) ** 0.7
        else:
            f = 34 + 56 * math.exp(-(t - 0.55) / 0.22)
        ph += f / RATE
        x = ph % 1.0
        pulse = math.exp(-x * 9) - 0.111  # one bang per cycle, mean near zero
        body = 0.6 * saw(ph * 2) * 0.3 + pulse
        out[i] = body + 0.08 * rng.next()
        out[i] *= min(1.0, t / 0.02) * min(1.0, (dur - t) / 0.15)
    return fade_edges(normalise(lowpass(out, 0.35)))


def sfx_rain():
    take = buf(2.3)
    rng = Noise(91)
    y = y2 = 0.0
    for i in range(len(take)):
        x = rng.next()
        y += 0.45 * (x - y)
        y2 += 0.08 * (x - y2)
        take[i] = 0.35 * (y - y2 * 0.5)
    drops = Noise(92)
    t = 0.0
    while t < 2.2:
        t += 0.02 + (drops.next() + 1) * 0.03
        f = 1500 + (drops.next() + 1) * 1500
        tone(take, t, 0.004, f, f * 0.6, wave_fn=triangle, vol=0.12 + 0.08 * drops.next(), r=0.015)
    return normalise(loop_crossfade(take, 2.0, 0.3), 0.6)


def sfx_snow():
    take = buf(2.4)
    rng = Noise(101)
    y = 0.0
    for i in range(len(take)):
        t = i / RATE
        gust = 0.55 + 0.45 * math.sin(TAU * t / 2.0) * math.sin(TAU * t / 1.0 + 1.0)
        a = 0.02 + 0.04 * gust
        y += a * (rng.next() - y)
        take[i] = y * gust
    return normalise(loop_crossfade(take, 2.0, 0.4), 0.55)


def buzz(f, depth, seed, vol=0.5):
    """A wing buzz that loops: a saw at the wing rate, wobbling, through a soft filter."""
    seconds = 1.0
    out = buf(seconds)
    rng = Noise(seed)
    ph = 0.0
    for i in range(len(out)):
        t = i / RATE
        # Whole cycles of the wobble in the loop, so it joins without a jump.
        fi = f * (1 + depth * math.sin(TAU * 3 * t) + 0.02 * math.sin(TAU * 7 * t))
        ph += fi / RATE
        out[i] = saw(ph) * 0.8 + 0.15 * rng.next()
    return normalise(lowpass(out, 0.3, circular=True), vol)


def sfx_buzz_abeja():
    return buzz(210, 0.05, 111)


def sfx_buzz_avispa():
    return buzz(300, 0.08, 112, 0.55)


def sfx_buzz_mosquito():
    return buzz(560, 0.04, 113, 0.4)


def sfx_splash():
    """A patch cleared: a wet slap with droplets."""
    out = buf(0.45)
    noise_burst(out, 0, 0.3, 0.7, 121, lp=0.5, decay=0.06)
    drops = Noise(122)
    for k in range(5):
        t = 0.05 + k * 0.05 + 0.02 * drops.next()
        f = 900 + 500 * (drops.next() + 1)
        tone(out, t, 0.02, f, f * 1.6, wave_fn=triangle, vol=0.18, r=0.03)
    return fade_edges(normalise(out))


# ---------------------------------------------------------------- music
# 120 beats a minute, 8 bars of 4/4 = 16 s; I-V-vi-IV then I-V-IV-V, so
# the last bar leads back into the first. Tails that pass the end wrap
# round to the start, which keeps the loop seamless.

BEAT = 0.5
EIGHTH = BEAT / 2

MELODY = [
    [("E5", 2), ("G5", 2), ("C6", 2), ("G5", 1), ("E5", 1)],
    [("D5", 2), ("G5", 2), ("B5", 3), ("A5", 1)],
    [("C6", 2), ("B5", 1), ("A5", 1), ("E5", 2), ("A5", 2)],
    [("F5", 2), ("A5", 2), ("C6", 2), ("A5", 1), ("G5", 1)],
    [("E5", 1), ("F5", 1), ("G5", 2), ("E5", 2), ("C5", 2)],
    [("D5", 1), ("E5", 1), ("F5", 2), ("G5", 2), ("B4", 2)],
    [("A5", 2), ("G5", 1), ("F5", 1), ("E5", 2), ("D5", 2)],
    [("B4", 2), ("D5", 2), ("G5", 3), (None, 1)],
]
CHORDS = [("C3", "G3"), ("G2", "D3"), ("A2", "E3"), ("F2", "C3"),
          ("C3", "G3"), ("G2", "D3"), ("F2", "C3"), ("G2", "D3")]
ARP = [("C5", "E5", "G5"), ("B4", "D5", "G5"), ("C5", "E5", "A5"), ("C5", "F5", "A5"),
       ("C5", "E5", "G5"), ("B4", "D5", "G5"), ("C5", "F5", "A5"), ("B4", "D5", "G5")]


def music():
    bars = len(MELODY)
    length = bars * 4 * BEAT
    out = buf(length)
    # Melody: pulse wave with a little vibrato.
    for b, bar in enumerate(MELODY):
        t = b * 4 * BEAT
        for nm, steps in bar:
            d = steps * EIGHTH
            if nm:
                tone(out, t, d * 0.9, note_hz(nm), wave_fn=square, duty=0.25, vol=0.16, d=0.06, s=0.75,
                     r=0.06, wrap=True, vibrato=0.004)
            t += d
    # Bass: triangle on root, fifth, octave, fifth.
    for b, (root, fifth) in enumerate(CHORDS):
        fr, ff = note_hz(root), note_hz(fifth)
        for k, f in enumerate((fr, ff, fr * 2, ff)):
            tone(out, (b * 4 + k) * BEAT, BEAT * 0.8, f, wave_fn=triangle, vol=0.42, s=0.8, r=0.05,
                 wrap=True)
    # Soft arpeggio on the off-beats.
    for b, notes in enumerate(ARP):
        for k in range(8):
            if k % 2 == 1:
                tone(out, (b * 8 + k) * EIGHTH, EIGHTH * 0.5, note_hz(notes[k // 2 % 3]), wave_fn=square,
                     duty=0.125, vol=0.05, s=0.5, r=0.05, wrap=True)
    # Drums: kick on 1 and 3, snare on 2 and 4, hats on every eighth.
    L = len(out)
    for step in range(bars * 8):
        t = step * EIGHTH
        beat_in_bar = (step // 2) % 4
        if step % 2 == 0 and beat_in_bar in (0, 2):
            tone(out, t, 0.09, 130, 45, wave_fn=triangle, vol=0.55, a=0.001, s=0.8, r=0.04, wrap=True)
        if step % 2 == 0 and beat_in_bar in (1, 3):
            noise_burst_wrapped(out, t, 0.14, 0.22, 500 + step, lp=0.6, decay=0.04)
        noise_burst_wrapped(out, t, 0.04, 0.07 if step % 2 else 0.05, 900 + step, lp=1.0, hp=0.95,
                            decay=0.012)
    # Fill on the last half bar to lead into the loop's start.
    for k in range(4):
        noise_burst_wrapped(out, length - 1.0 + k * 0.125 + 0.5, 0.08, 0.12, 1300 + k, lp=0.6, decay=0.03)
    out = lowpass(out, 0.7, circular=True)
    assert len(out) == L
    return normalise(out, 0.8)


def noise_burst_wrapped(out, start, dur, vol, seed, lp=1.0, decay=None, hp=0.0):
    rng = Noise(seed)
    n0 = int(round(start * RATE))
    y = prev = 0.0
    L = len(out)
    for i in range(int(dur * RATE)):
        t = i / RATE
        x = rng.next()
        y += lp * (x - y)
        v = y - hp * prev
        prev = y
        e = math.exp(-t / decay) if decay else 1.0
        out[(n0 + i) % L] += vol * v * e


# ------------------------------------------------------ the introduction

def intro_tune():
    # The character's tune over the turbo: a revving engine under a bright
    # riff, about the five seconds the character rides before the snow.
    out = buf(5.4)
    tone(out, 0.0, 1.2, 70, 260, wave_fn=saw, vol=0.25, a=0.02, s=0.9, r=0.2)
    tone(out, 1.2, 4.0, 150, 190, wave_fn=saw, vol=0.12, a=0.05, s=0.8, r=0.3, vibrato=0.02)
    riff = ["G4", "B4", "D5", "G5", "F#5", "D5", "E5", "G5", "A5", "G5", "D5", "B4", "C5", "E5", "G5", "C6"]
    for k, nm in enumerate(riff):
        tone(out, 0.6 + k * 0.26, 0.2, note_hz(nm), wave_fn=square, duty=0.25, vol=0.2, r=0.06, vibrato=0.004)
    for k, (root, fifth) in enumerate([("G2", "D3"), ("E2", "B2"), ("C3", "G3"), ("D3", "A3")]):
        for j, f in enumerate((note_hz(root), note_hz(fifth))):
            tone(out, 0.6 + k * 1.04 + j * 0.52, 0.45, f, wave_fn=triangle, vol=0.4, s=0.8, r=0.05)
    for step in range(18):
        noise_burst(out, 0.6 + step * 0.26, 0.05, 0.08, 1700 + step, lp=1.0, hp=0.95, decay=0.012)
    return fade_edges(normalise(out), ms_out=300)


def intro_brr():
    # Shivering in the snow: teeth chattering over a trembling hum.
    out = buf(1.2)
    tone(out, 0.0, 1.0, 260, 200, wave_fn=triangle, vol=0.35, a=0.02, s=0.8, r=0.15, vibrato=0.06)
    for k in range(9):
        noise_burst(out, 0.05 + k * 0.11, 0.03, 0.35, 1900 + k, lp=0.8, hp=0.6, decay=0.008)
    return fade_edges(normalise(out))


def intro_fanfare():
    # The welcome card: a short fanfare.
    out = buf(2.4)
    seq = [("G4", 0.0, 0.14), ("G4", 0.16, 0.14), ("G4", 0.32, 0.14), ("C5", 0.48, 0.5),
           ("A#4", 1.0, 0.2), ("C5", 1.22, 0.2), ("E5", 1.44, 0.7)]
    for nm, t, d in seq:
        tone(out, t, d, note_hz(nm), wave_fn=square, duty=0.5, vol=0.22, r=0.08, vibrato=0.005)
        tone(out, t, d, note_hz(nm) / 2, wave_fn=triangle, vol=0.35, r=0.08)
    for nm in ("C5", "E5", "G5"):
        tone(out, 1.44, 0.7, note_hz(nm), wave_fn=square, duty=0.125, vol=0.08, s=0.6, r=0.3)
    tone(out, 0.48, 0.09, 130, 45, wave_fn=triangle, vol=0.5, a=0.001, r=0.04)
    tone(out, 1.44, 0.09, 130, 45, wave_fn=triangle, vol=0.5, a=0.001, r=0.04)
    return fade_edges(normalise(out))


def intro_ready():
    # The first bikes are coming: a rising chime.
    out = buf(1.1)
    for k, nm in enumerate(("E5", "G#5", "B5", "E6")):
        tone(out, k * 0.09, 0.5 - k * 0.06, note_hz(nm), wave_fn=triangle, vol=0.35, s=0.5, r=0.3)
    noise_burst(out, 0.0, 0.3, 0.06, 2100, lp=1.0, hp=0.95, decay=0.1)
    return fade_edges(normalise(out))


SOUNDS = {
    "merge": sfx_merge, "open_box": sfx_open_box, "coin": sfx_coin, "buy": sfx_buy, "tap": sfx_tap,
    "smash": sfx_smash, "level_up": sfx_level_up, "turbo": sfx_turbo, "sprint": sfx_sprint,
    "rain": sfx_rain, "snow": sfx_snow, "error": sfx_error, "whoosh": sfx_whoosh,
    "roulette_tick": sfx_roulette_tick, "reward": sfx_reward, "engine": sfx_engine, "music": music,
    "buzz_abeja": sfx_buzz_abeja, "buzz_avispa": sfx_buzz_avispa, "buzz_mosquito": sfx_buzz_mosquito,
    "splash": sfx_splash,
    "intro_tune": intro_tune, "intro_brr": intro_brr, "intro_fanfare": intro_fanfare, "intro_ready": intro_ready,
}


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Generate the sounds and music of motos.")
    ap.add_argument("--out", default=os.path.join(here, "..", "data", "sounds"),
                    help="output folder (default: data/sounds next to tools/)")
    ap.add_argument("--check", action="store_true",
                    help="compare the output folder with what would be written, write nothing")
    ap.add_argument("names", nargs="*", help="only these sounds (default: all)")
    args = ap.parse_args(argv)
    names = args.names or sorted(SOUNDS)
    for nm in names:
        if nm not in SOUNDS:
            print("unknown sound: %s (known: %s)" % (nm, ", ".join(sorted(SOUNDS))), file=sys.stderr)
            return 2
    if args.check:
        import gen_check
        return gen_check.compare({nm + ".wav": wav_bytes(SOUNDS[nm]()) for nm in names}, args.out, "gen_sounds.py")
    total = 0
    for nm in names:
        samples = SOUNDS[nm]()
        p = os.path.join(args.out, nm + ".wav")
        write_wav(p, samples)
        total += os.path.getsize(p)
        print("%-14s %6.2f s" % (nm + ".wav", len(samples) / RATE))
    print("total %d bytes in %s" % (total, os.path.normpath(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
