#!/usr/bin/env python3
"""The game's data folder as the web build packs it.

usage: tools/web_data.py DATA_DIR OUT_DIR

The same files as the desktop's data/, less the notes (*.md), with each
sound re-encoded as IMA ADPCM WAV (4 bits a sample): the sounds are most of
what a phone would download otherwise (1.7 MB compressed as 16-bit PCM,
about 0.45 MB as ADPCM), SDL reads the format itself, and the game loads the
same file names. (Ogg would be smaller still, but the web build's SDL_mixer
is built without an Ogg decoder.) Unchanged files are left alone, so a
rebuild encodes nothing.
"""
import array
import struct
import os
import shutil
import sys


STEPS = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88,
         97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658,
         724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660,
         4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818,
         18500, 20350, 22385, 24623, 27086, 29794, 32767]
INDEX_MOVE = [-1, -1, -1, -1, 2, 4, 6, 8] * 2
BLOCK = 512  # bytes per block of mono sound


def read_pcm16_mono(path):
    """(rate, samples) of a 16-bit PCM mono WAV; None for any other kind."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    pos, fmt, pcm = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            pcm = body
        pos += 8 + size + (size & 1)
    if not fmt or pcm is None or fmt[0] != 1 or fmt[1] != 1 or fmt[5] != 16:
        return None
    samples = array.array("h")
    samples.frombytes(pcm[:len(pcm) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return fmt[2], samples


def write_ima_adpcm(path, rate, samples):
    per_block = (BLOCK - 4) * 2 + 1
    out = bytearray()
    index = 0
    for start in range(0, len(samples), per_block):
        block = list(samples[start:start + per_block])
        block += [block[-1]] * (per_block - len(block))
        pred = block[0]
        out += struct.pack("<hBB", pred, index, 0)
        nibbles = []
        for s in block[1:]:
            diff = s - pred
            nib = 0
            if diff < 0:
                nib, diff = 8, -diff
            step = STEPS[index]
            moved = step >> 3
            if diff >= step:
                nib |= 4
                diff -= step
                moved += step
            step >>= 1
            if diff >= step:
                nib |= 2
                diff -= step
                moved += step
            step >>= 1
            if diff >= step:
                nib |= 1
                moved += step
            pred = max(-32768, min(32767, pred - moved if nib & 8 else pred + moved))
            index = max(0, min(88, index + INDEX_MOVE[nib]))
            nibbles.append(nib)
        out += bytes(nibbles[i] | (nibbles[i + 1] << 4) for i in range(0, len(nibbles), 2))
    fmt = struct.pack("<HHIIHHHH", 0x11, 1, rate, rate * BLOCK // per_block, BLOCK, 4, 2, per_block)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<II", 4, len(samples))
            + b"data" + struct.pack("<I", len(out)) + bytes(out))
    with open(path + ".part", "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    os.replace(path + ".part", path)


def newer(src, dst):
    return not os.path.exists(dst) or os.path.getmtime(src) > os.path.getmtime(dst)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tools/web_data.py DATA_DIR OUT_DIR")
    src_root, out_root = sys.argv[1], sys.argv[2]
    wanted = set()
    for base, dirs, files in os.walk(src_root):
        dirs.sort()
        rel = os.path.relpath(base, src_root)
        for name in sorted(files):
            if name.endswith(".md"):
                continue
            src = os.path.join(base, name)
            dst = os.path.normpath(os.path.join(out_root, rel, name))
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            if name.endswith(".wav") and newer(src, dst):
                pcm = read_pcm16_mono(src)
                if pcm and len(pcm[1]) > 0:
                    write_ima_adpcm(dst, *pcm)
                else:
                    shutil.copy2(src, dst)
            elif newer(src, dst):
                shutil.copy2(src, dst)
            wanted.add(dst)
    # Files that left data/ leave the package too.
    for base, _, files in os.walk(out_root):
        for name in files:
            p = os.path.normpath(os.path.join(base, name))
            if p not in wanted:
                os.remove(p)


if __name__ == "__main__":
    main()
