#!/usr/bin/env python3
"""The sample game played through by its automated playthrough, as a test of the whole engine.

A copy of samples/demo gets demo_playthrough.lua, which makes the game play itself through the
engine's own input queue under --fixed-step; this runs the real executable on it and checks
what a player gets:
  - the console: the game's lines in the order the playthrough must produce them, none that
    reports a failure, the save file where the console says it went, and a clean exit;
  - with --window (an SDL window on an X server of its own, Xvfb, drawn by Mesa's software
    rasteriser): the playthrough's clicks go through the player's pointer, moved and clicked
    through X (xdotool) where the playthrough asks ("Pointer: ..."); a picture of every "Key
    frame:" the playthrough announces, checked for what the game shows there (the television's
    film; the window's sky drifted between its two pictures by the share of the pane its drift
    gives; while the character remarks on the film, the picture after the remark put through the
    reading room's tint, and no tint after it; the hall's haze at points whose distance the
    playthrough gives, against the hall with its fog off for a moment) and against the reference
    pictures in samples/reference/ (a failed comparison leaves the picture and the difference in
    the work folder); the window from the
    launch on, looked at twenty times a second: up with a picture other than black
    (the game's colour while it loads) before the first scene line, and never black again after
    its first picture; and the sound: the engine's own capture of its mix
    (--capture-audio), in step with the frames whatever the machine's load, is silent before the
    first room, has the room's loop under everything after it, and a sound louder than the loop
    where the chime rings, a step falls or a line is spoken, at the second the capture marks
    for the console's line, no line's loudest 50 ms above twice the lines' median and the mix
    never at full scale; SDL's disk audio driver, which plays the same mix as the wall clock
    allows, must have received some of it.

Exit code 0 when everything holds, 1 otherwise, 77 when --window is asked for but no X server,
screenshot or pointer tool is installed (ctest reports the test as skipped).

Usage: playthrough_test.py --quillfen EXE --source DIR --work DIR [--window] [--update-references]
"""
import argparse
import array
import ctypes
import ctypes.util
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import threading
import time
import zlib

FIXED_STEP = "0.05"
# A safety net: the playthrough quits by itself long before this.
FRAME_LIMIT = "6000"

# The lines the game must print, in this order (other lines may come between them): the
# Dialog 2.0 game until the load, then the switch to the classic dialogs, the chair's dialog.
EXPECTED = [
    r"Welcome to the Quillfen demo \(Dialog 2\.0\)",
    r"Entered the reading room at 0\.5, -1\.0; the lamp is lit: false",
    r"Playthrough: floor of the reading room ends at 2\.5, 0\.0, 0\.0",
    r"Key frame: the reading room",
    r"Key frame: the sky in the window",
    r"Key frame: the sky a little later",
    r"Playthrough: click the floor",
    r"Walking to -0\.5, 0\.2",
    r"Rollover: Lamp: A tall floor lamp",
    r"Walking to the lamp",
    r"Talking to the lamp \(Dialog 2\.0\)",
    r"Subtitle: Hero: Hello, lamp\. Are you awake\?",
    r"Subtitle: Lamp: Bzzz\. I am always awake\. I just sit here in the dark\.",
    r"Key frame: the lamp's greeting",
    r"Subtitle: Hero: All day long, in the dark\?",
    r"Choices: 1\. Shall I switch you on\? / 2\. Sorry, I will let you rest\.",
    r"Key frame: the lamp's choices",
    r"Chose 1: Shall I switch you on\?",
    r"Subtitle: Hero: Shall I switch you on\?",
    r"Subtitle: Lamp: Yes, please! Ah, light at last\.",
    r"The lamp is lit",
    r"The lamp's conversation is over",
    r"Key frame: the lamp is lit",
    r"Walking to the television",
    r"Subtitle: Hero: The television plays the same old film\.",
    r"Key frame: the old film",
    r"Key frame: after the old film",
    r"Walking to the chair",
    r"Walking to the door",
    r"Opening the hall",
    r"Entered the hall at 0\.9, 0\.0; the lamp is lit: true",
    r"Key frame: the hall",
    r"Key frame: the hall without its haze",
    r"Saved the game to (?P<save>.*/Quillfen Games/game/demo - 01\.save)$",
    r"Walking to the door",
    r"Entered the reading room at -1\.4, 0\.0; the lamp is lit: true",
    r"Loading .*/Quillfen Games/game/demo - 01\.save$",
    r"Loaded the save: back in the hall",
    r"Entered the hall at 0\.9, 0\.0; the lamp is lit: true",
    r"Key frame: after loading",
    r"Switching to the classic dialogs: the engine starts again",
    r"Now with the classic dialogs; loading .*/Quillfen Games/game/demo_switch\.save$",
    r"Loaded the save: back in the hall",
    r"Entered the hall at 0\.9, 0\.0; the lamp is lit: true",
    r"Walking to the crate",
    r"Subtitle: Hero: A crate of old books\. Nothing I need today\.",
    r"Walking to the door",
    r"Entered the reading room at -1\.4, 0\.0; the lamp is lit: true",
    r"Walking to the chair",
    r"Talking to the chair \(classic dialog\)",
    r"Subtitle: Hero: What a comfortable old chair\.",
    r"Subtitle: Chair: Creak\. Sit down, stranger, and tell me a story\.",
    r"Choices: 1\. I came in from the hall\. / 2\. Maybe another time\.",
    r"Key frame: the chair's choices",
    r"Chose 1: I came in from the hall\.",
    r"Subtitle: Hero: I came in from the hall\.",
    r"Subtitle: Chair: The hall\? Nobody ever sits in the hall\.",
    r"The chair's conversation is over",
    r"Goodbye",
]

FAILURE = re.compile(r"Error|ScriptError|refused|Failed|cannot|could not")

# The disk audio driver writes the mixer's output as it is: 16-bit stereo at this rate.
AUDIO_RATE = 44100
AUDIO_FRAME_BYTES = 4


class Failures:
    def __init__(self):
        self.messages = []

    def check(self, condition, message):
        if not condition:
            self.messages.append(message)
        return condition


# --- The X server and its pictures ----------------------------------------------------------

class XServer:
    """An Xvfb display of its own, started on a free display number."""

    def __init__(self, screen="1280x1024x24"):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        self.display = ":" + number.decode().strip() if number.strip() else None

    def stop(self):
        self.process.terminate()
        self.process.wait()


def read_xwd(data):
    """Width, height and RGB bytes of an xwd picture of a true-colour window."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, colours = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise ValueError("xwd picture of %d bits a pixel" % bits_per_pixel)
    start = header_size + colours * 12
    order = "little" if byte_order == 0 else "big"
    rgb = bytearray(width * height * 3)
    at = 0
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        for x in range(width):
            value = int.from_bytes(row[x * 4:x * 4 + 4], order)
            rgb[at] = (value >> 16) & 255
            rgb[at + 1] = (value >> 8) & 255
            rgb[at + 2] = value & 255
            at += 3
    return width, height, bytes(rgb)


def grab_window(display):
    """The game window's picture, or None when there is no window yet."""
    tree = subprocess.run(["xwininfo", "-root", "-children", "-display", display], capture_output=True, text=True)
    ids = re.findall(r"^\s+(0x[0-9a-f]+) ", tree.stdout, re.MULTILINE)
    if not ids:
        return None
    shot = subprocess.run(["xwd", "-silent", "-id", ids[0], "-display", display], capture_output=True)
    if shot.returncode != 0:
        return None
    return read_xwd(shot.stdout)


def write_png(path, width, height, rgb):
    raw = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def read_png(path):
    """Width, height and RGB bytes of a PNG this script wrote (8-bit RGB, no filters)."""
    with open(path, "rb") as source:
        data = source.read()
    at = 8
    width = height = 0
    compressed = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    raw = zlib.decompress(compressed)
    stride = width * 3 + 1
    return width, height, b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(height))


def shrink(picture, width=160, height=120):
    """The picture averaged down to width x height, for comparisons that forgive a pixel."""
    source_width, source_height, rgb = picture
    out = bytearray(width * height * 3)
    for y in range(height):
        y0, y1 = y * source_height // height, max((y + 1) * source_height // height, y * source_height // height + 1)
        for x in range(width):
            x0, x1 = x * source_width // width, max((x + 1) * source_width // width, x * source_width // width + 1)
            total = [0, 0, 0]
            for sy in range(y0, y1):
                row = sy * source_width * 3
                for sx in range(x0, x1):
                    at = row + sx * 3
                    total[0] += rgb[at]
                    total[1] += rgb[at + 1]
                    total[2] += rgb[at + 2]
            count = (y1 - y0) * (x1 - x0)
            at = (y * width + x) * 3
            out[at:at + 3] = bytes(t // count for t in total)
    return width, height, bytes(out)


def mean_colour(picture, box=(0.0, 0.0, 1.0, 1.0)):
    """The mean (r, g, b) of a part of the picture given as fractions (left, top, right, bottom)."""
    width, height, rgb = picture
    left, top, right, bottom = (int(box[0] * width), int(box[1] * height), int(box[2] * width),
                                int(box[3] * height))
    total = [0, 0, 0]
    count = 0
    for y in range(top, bottom):
        for x in range(left, right):
            at = (y * width + x) * 3
            total[0] += rgb[at]
            total[1] += rgb[at + 1]
            total[2] += rgb[at + 2]
            count += 1
    return tuple(t / max(count, 1) for t in total)


# Half the width and height of the box, in fractions of the picture, that holds the television
# wherever the playthrough's key frames see it from.
TELEVISION_BOX = (0.11, 0.09)


def outside(width, height, box, sky=None):
    """The cells of a width x height picture outside the box (centre x, y in fractions) and the
    sky's rectangle (left, top, right, bottom in fractions), either of them None."""
    cells = []
    for y in range(height):
        for x in range(width):
            cx, cy = (x + 0.5) / width, (y + 0.5) / height
            if box is not None and abs(cx - box[0]) <= TELEVISION_BOX[0] and abs(cy - box[1]) <= TELEVISION_BOX[1]:
                continue
            if sky is not None and sky[0] - 0.01 <= cx <= sky[2] + 0.01 and sky[1] - 0.01 <= cy <= sky[3] + 0.01:
                continue
            cells.append(y * width + x)
    return cells


def compare(actual, reference, television=None, sky=None):
    """The share of 160 x 120 cells that differ from the reference by more than 24 levels. The
    television's film runs on the machine's clock, so the frame it shows at a key frame is the
    machine's: the box around the television (centre in fractions) is left out; so is the
    window's sky (its rectangle in fractions of the picture), whose clouds drift on."""
    width, height, a = actual
    _, _, b = reference
    if len(a) != len(b):
        return 1.0
    cells = outside(width, height, television, sky)
    off = sum(1 for c in cells if max(abs(a[3 * c + k] - b[3 * c + k]) for k in range(3)) > 24)
    return off / len(cells)


KEY_FRAMES = ["the reading room", "the sky in the window", "the sky a little later", "the lamp's greeting", "the lamp's choices", "the lamp is lit", "the old film",
              "after the old film", "the hall", "the hall without its haze", "after loading", "the chair's choices"]

# The reading room's sepia tint while the character remarks on the television's film: its "FX
# Color Tint" and "FX Color Opacity" (samples/DemoWorld.cpp). Each channel c (0..255) becomes
# c + (tint - c) * opacity.
TINT = (0.62, 0.48, 0.30)
TINT_OPACITY = 0.45

# The hall's haze: "Fog Color", "Fog Near Plane" and "Fog Far Plane". A surface d units from the
# eye shows c + (fog - c) * t, t = (d - near) / (far - near) held to 0..1.
FOG = (0.72, 0.76, 0.82)
FOG_NEAR, FOG_FAR = 3.0, 14.0


def picture_area(width, height, size):
    """The part of a width x height window that the game's picture of the given size (w, h)
    fills, as fractions (left, top, right, bottom): it keeps its shape, with bars beside it."""
    shown_width, shown_height = width, height
    if width * size[1] > height * size[0]:
        shown_width = height * size[0] // size[1]
    else:
        shown_height = width * size[1] // size[0]
    left = (width - shown_width) // 2 / width
    top = (height - shown_height) // 2 / height
    return left, top, 1.0 - left, 1.0 - top


def tinted(colour):
    return tuple(c + (255.0 * t - c) * TINT_OPACITY for c, t in zip(colour, TINT))


def check_tint(during, after, television, sky, area, failures):
    """During the line the game's picture (area: its part of the window, without the bars) is the
    one after it put through the tint's formula, cell by cell (160 x 120), but for the
    television's film, the window's drifting sky, the subtitle's panel at the bottom and the few
    cells where the character's idle pose moves an edge; after the line the tint is gone: the
    picture holds colours the tint cannot make."""
    width, height, a = during
    _, _, b = after
    left, top, right, bottom = area
    bottom = top + (bottom - top) * 0.8
    cells = [c for c in outside(width, height, television, sky)
             if left < (c % width) / width and (c % width + 1) / width < right and
             top < (c // width) / height and (c // width + 1) / height < bottom]
    worst = []
    near = 0
    for c in cells:
        expected = tinted(b[3 * c:3 * c + 3])
        off = max(abs(a[3 * c + k] - expected[k]) for k in range(3))
        near += 1 if off <= 6 else 0
        worst.append(off)
    worst.sort()
    share = near / max(len(cells), 1)
    print("picture: during the old film %.1f%% of the cells are the tint of the picture after it (the 95th "
          "percentile off by %.1f levels)" % (100 * share, worst[len(worst) * 95 // 100] if worst else 0))
    failures.check(share >= 0.95, "during the old film only %.1f%% of the picture is the picture after it tinted "
                   "(%s over %.2f)" % (100 * share, TINT, TINT_OPACITY))
    # Every tinted channel lies between the tint's share of its colour and that plus the rest of
    # the range: red never below 71, blue never above 175. The untinted room has darker reds (its
    # shadows) and brighter blues (its lit walls).
    low = 255.0 * TINT[0] * TINT_OPACITY
    high = 255.0 * (1.0 - TINT_OPACITY) + 255.0 * TINT[2] * TINT_OPACITY
    beyond = sum(1 for c in cells if b[3 * c] < low - 8 or b[3 * c + 2] > high + 8) / max(len(cells), 1)
    tinted_beyond = sum(1 for c in cells if a[3 * c] < low - 8 or a[3 * c + 2] > high + 8) / max(len(cells), 1)
    print("picture: %.1f%% of the cells after the old film and %.1f%% during it lie beyond what the tint makes"
          % (100 * beyond, 100 * tinted_beyond))
    failures.check(tinted_beyond <= 0.01, "during the old film %.1f%% of the picture lies beyond the tint's colours"
                   % (100 * tinted_beyond))
    failures.check(beyond >= 0.1, "after the old film the picture still looks tinted (only %.1f%% of it lies "
                   "beyond the tint's colours)" % (100 * beyond))


def check_haze(hazed, clear, points, area, failures):
    """points: (name, x, y, distance) of surfaces of the hall, x and y in the game's picture, which
    fills area of the window. At each, the hall's picture is its picture without the haze put
    through the fog's formula for the point's distance."""
    left, top, right, bottom = area
    shown = []
    for name, x, y, distance in points:
        x, y = left + x * (right - left), top + y * (bottom - top)
        if left + 0.01 < x < right - 0.01 and top + 0.01 < y < bottom - 0.01:
            shown.append((name, x, y, distance))
    if not failures.check(len(shown) >= 3, "the playthrough gave %d points of the hall in the picture for its haze"
                          % len(shown)):
        return
    moved = 0.0
    for name, x, y, distance in shown:
        box = (x - 0.008, y - 0.008, x + 0.008, y + 0.008)
        seen = mean_colour(hazed, box)
        under = mean_colour(clear, box)
        t = min(max((distance - FOG_NEAR) / (FOG_FAR - FOG_NEAR), 0.0), 1.0)
        expected = tuple(c + (255.0 * f - c) * t for c, f in zip(under, FOG))
        off = max(abs(s - e) for s, e in zip(seen, expected))
        moved = max(moved, max(abs(s - u) for s, u in zip(seen, under)))
        print("picture: the haze on %s, %.2f units away: (%.0f, %.0f, %.0f) over (%.0f, %.0f, %.0f), expected "
              "(%.0f, %.0f, %.0f)" % ((name, distance) + seen + under + expected))
        failures.check(off <= 5.0, "the haze on %s, %.2f units away, is (%.0f, %.0f, %.0f) where its formula gives "
                       "(%.0f, %.0f, %.0f)" % ((name, distance) + seen + expected))
    failures.check(moved > 20.0, "the haze hardly changes the hall (%.0f levels at most)" % moved)


def in_picture(rectangle, area):
    """A rectangle (left, top, right, bottom) in fractions of the game's picture, in fractions of
    the window (area: the picture's part of it)."""
    if rectangle is None or area is None:
        return None
    left, top, right, bottom = area
    return (left + rectangle[0] * (right - left), top + rectangle[1] * (bottom - top),
            left + rectangle[2] * (right - left), top + rectangle[3] * (bottom - top))


def sky_profile(picture, rectangle, columns):
    """The brightness of the given columns of the window's sky (rectangle in fractions of the
    window), over its middle rows."""
    width, height, rgb = picture
    top = int((rectangle[1] + (rectangle[3] - rectangle[1]) * 0.3) * height)
    bottom = int((rectangle[3] - (rectangle[3] - rectangle[1]) * 0.3) * height)
    profile = []
    for x in columns:
        total = 0
        for y in range(top, bottom):
            at = (y * width + x) * 3
            total += rgb[at] + rgb[at + 1] + rgb[at + 2]
        profile.append(total / max(3 * (bottom - top), 1))
    return profile


def check_sky(first, later, rectangle, moved, failures):
    """The window's clouds drift by the share of the sky's width the drift gives between its two
    pictures (the sky's texture runs once across the pane): the later sky is the first one moved
    left by that share of the pane's width, within three columns (the pane's frame and edges
    left out)."""
    if not failures.check(rectangle is not None and moved[0] is not None and moved[1] is not None,
                          "the playthrough gave no place or drift of the window's sky"):
        return
    width = first[0]
    pane = (rectangle[2] - rectangle[0]) * width
    columns = range(int(rectangle[0] * width + 0.08 * pane), int(rectangle[2] * width - 0.08 * pane))
    a = sky_profile(first, rectangle, columns)
    b = sky_profile(later, rectangle, columns)
    if not failures.check(len(a) > 40, "the window's sky is %d columns wide" % len(a)):
        return
    failures.check(max(a) - min(a) > 20, "the window's sky shows no clouds (its columns %.0f to %.0f)"
                   % (min(a), max(a)))
    expected = ((moved[1] - moved[0]) % 1.0) * pane

    def mismatch(shift):
        pairs = [(b[x], a[x + shift]) for x in range(len(a) - shift)]
        return sum(abs(p - q) for p, q in pairs) / len(pairs)

    best = min(range(int(len(a) * 0.6)), key=mismatch)
    print("picture: the clouds drifted %d of the pane's %.0f columns (%.1f expected), %.1f levels off there, %.1f "
          "where they were" % (best, pane, expected, mismatch(best), mismatch(0)))
    failures.check(abs(best - expected) <= 3.0, "the clouds drifted %d columns where the drift of %.4f gives %.1f"
                   % (best, moved[1] - moved[0], expected))
    failures.check(mismatch(best) < 6.0 and mismatch(0) > 2.0 * mismatch(best),
                   "the later sky is not the first one moved by its drift (%.1f levels off, %.1f unmoved)"
                   % (mismatch(best), mismatch(0)))


def check_pictures(pictures, televisions, skies, hazes, size, work, references, update, failures):
    """What each key frame must show, and how far it may stray from its reference. televisions:
    where the television is (centre in fractions) in the key frames that see it; skies: where the
    window's sky is (left, top, right, bottom in fractions of the game's picture) and how far its
    clouds have drifted, in the key frames that see it."""
    area = None
    if size is not None and pictures:
        width, height, _ = next(iter(pictures.values()))
        area = picture_area(width, height, size)
    window = {name: in_picture(rectangle, area) for name, (rectangle, _) in skies.items()}
    small = {}
    for name, picture in pictures.items():
        slug = re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")
        small[name] = shrink(picture)
        write_png(os.path.join(work, slug + ".png"), *picture)
        reference = os.path.join(references, slug + ".png")
        if update:
            os.makedirs(references, exist_ok=True)
            write_png(reference, *small[name])
            continue
        if not failures.check(os.path.exists(reference), "no reference picture %s (make it with --update-references)"
                              % reference):
            continue
        share = compare(small[name], read_png(reference), televisions.get(name), window.get(name))
        print("picture: \"%s\" differs from its reference in %.1f%% of its cells" % (name, 100 * share))
        if not failures.check(share <= 0.05, "key frame \"%s\": %.1f%% of the picture differs from %s; see %s"
                              % (name, 100 * share, reference, os.path.join(work, slug + "_diff.png"))):
            _, _, a = small[name]
            _, _, b = read_png(reference)
            diff = bytes(min(255, 4 * abs(x - y)) for x, y in zip(a, b))
            write_png(os.path.join(work, slug + "_diff.png"), 160, 120, diff)

    for name in KEY_FRAMES:
        failures.check(name in pictures, "no picture of the key frame \"%s\"" % name)
    if any(name not in pictures for name in KEY_FRAMES):
        return
    # A room is drawn: the picture is far from black.
    for name, picture in small.items():
        failures.check(sum(mean_colour(picture)) / 3 > 40, "key frame \"%s\" is (nearly) black" % name)
    # The lamp's bulb lights the room: the left wall beside it is brighter once it is on.
    before = sum(mean_colour(small["the lamp's choices"], (0.0, 0.2, 0.3, 0.8)))
    after = sum(mean_colour(small["the lamp is lit"], (0.0, 0.2, 0.3, 0.8)))
    failures.check(after > before * 1.1, "the lit lamp does not brighten the wall beside it (%.0f, then %.0f)"
                   % (before, after))
    # The television plays its film on its screen: every frame of the film is far brighter than
    # the dark screen beneath it.
    for name in ("the reading room", "the lamp's greeting", "the lamp's choices", "the lamp is lit",
                 "after the old film", "the chair's choices"):
        if not failures.check(name in televisions, "no place of the television at the key frame \"%s\"" % name):
            continue
        x, y = televisions[name]
        shown = mean_colour(pictures[name], (x - 0.01, y - 0.01, x + 0.01, y + 0.01))
        failures.check(max(shown) > 100, "the television shows no film at the key frame \"%s\" (%s)" % (name, shown))
    # The hall's walls are blue-grey, the reading room's cream.
    hall = mean_colour(small["the hall"], (0.0, 0.1, 1.0, 0.6))
    room = mean_colour(small["the reading room"], (0.0, 0.1, 1.0, 0.6))
    failures.check(hall[2] > hall[0] and room[0] > room[2],
                   "the hall (%s) and the reading room (%s) do not show their walls' colours" % (hall, room))
    # After the load the game is back in the hall.
    loaded = mean_colour(small["after loading"], (0.0, 0.1, 1.0, 0.6))
    failures.check(loaded[2] > loaded[0], "after loading, the picture is not the hall (%s)" % (loaded,))
    # The lamp's greeting is spoken line by line: while the lamp speaks, its line alone is the
    # subtitle, white on its panel at the bottom (the reference holds its words); when the answers
    # wait, or the conversation is over, no subtitle is left. The remark on the old film is
    # still spoken when its picture is taken (its white tinted with the room), and gone after.
    for name, shown in (("the lamp's greeting", True), ("the lamp's choices", False), ("the lamp is lit", False),
                        ("the old film", True), ("after the old film", False)):
        width, height, rgb = pictures[name]
        light = tinted((200, 200, 200)) if name == "the old film" else (200, 200, 200)
        white = 0
        for y in range(height * 4 // 5, height):
            for x in range(width // 8, width * 7 // 8):
                at = (y * width + x) * 3
                white += 1 if all(rgb[at + k] > light[k] for k in range(3)) else 0
        failures.check((white > 500) == shown, "the subtitle at the bottom of \"%s\" is %s (%d white pixels)"
                       % (name, "missing" if shown else "still there", white))
    # The answers of both dialog systems are written in the font, light blue on their panel,
    # below the middle.
    for name in ("the lamp's choices", "the chair's choices"):
        width, height, rgb = pictures[name]
        letters = 0
        for y in range(height // 2, height * 7 // 8):
            for x in range(width // 4, width * 3 // 4):
                r, g, b = rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]
                letters += 1 if min(r, g, b) > 150 and b > r + 40 else 0
        failures.check(letters > 500, "no light blue answers below the middle of \"%s\" (%d pixels)"
                       % (name, letters))
    if not failures.check(size is not None, "the playthrough never gave the size of the game's picture"):
        return
    # The clouds drift; the sky's pictures see the window from one place.
    first, later = "the sky in the window", "the sky a little later"
    failures.check(skies.get(first, (None,))[0] == skies.get(later, (None,))[0],
                   "the window moved between the sky's two pictures")
    check_sky(pictures[first], pictures[later], window.get(first),
              (skies.get(first, (None, None))[1], skies.get(later, (None, None))[1]), failures)
    width, height, _ = pictures["the old film"]
    area = picture_area(width, height, size)
    check_tint(small["the old film"], small["after the old film"], televisions.get("the old film"),
               window.get("after the old film"), area, failures)
    # Both pictures of the hall see it from the same place, or the points would not match.
    if not failures.check(hazes.get("the hall") == hazes.get("the hall without its haze"),
                          "the hall's points moved between its pictures with and without the haze"):
        return
    width, height, _ = pictures["the hall"]
    check_haze(pictures["the hall"], pictures["the hall without its haze"], hazes.get("the hall", []),
               picture_area(width, height, size), failures)


# --- Sound ----------------------------------------------------------------------------------

def loudness(samples, start, seconds):
    """The loudest 50 ms (root mean square of the left channel) in the span from start (s)."""
    window = AUDIO_RATE // 20
    first = int(start * AUDIO_RATE)
    last = min(int((start + seconds) * AUDIO_RATE), len(samples) // 2)
    best = 0.0
    for at in range(first, max(last - window, first) + 1, window // 2):
        part = samples[2 * at:2 * (at + window):2]
        if part:
            best = max(best, math.sqrt(sum(s * s for s in part) / len(part)))
    return best


def loop_heard(samples, start, end):
    """The share of the span's 250 ms windows louder than 100, and the tenth-quietest level."""
    window = AUDIO_RATE // 4
    levels = []
    for at in range(int(start * AUDIO_RATE), int(end * AUDIO_RATE) - window, window):
        part = samples[2 * at:2 * (at + window):2]
        if part:
            levels.append(math.sqrt(sum(s * s for s in part) / len(part)))
    if not levels:
        return 0.0, 0.0
    levels.sort()
    return sum(1 for level in levels if level > 100.0) / len(levels), levels[len(levels) // 10]


def check_sound(data, marks, failures):
    """marks: (line, seconds into the sound when the console printed it)."""
    samples = array.array("h")
    samples.frombytes(data[:len(data) // AUDIO_FRAME_BYTES * AUDIO_FRAME_BYTES])
    length = len(samples) / 2 / AUDIO_RATE
    entered = [t for line, t in marks if line.startswith("Entered the reading room")]
    if not failures.check(entered and length > entered[0] + 5, "the sound file holds %.1f s, too little" % length):
        return
    start = entered[0]
    goodbye = [t for line, t in marks if line == "Goodbye"]
    end = min(goodbye[0] if goodbye else length, length)
    # Nothing plays before the game opens its first room.
    failures.check(loudness(samples, 0.0, max(start - 0.3, 0.0)) < 20.0, "sound before the first room opened")
    # A room's loop plays under everything while the character is in it (from entering it to
    # leaving it for the other room, a load or a new start of the engine), but for the key
    # frames: game time stands nearly still there, and with it every sound.
    holds = []
    for j, (held, start) in enumerate(marks):
        if held.startswith("Key frame: "):
            resume = marks[j + 1][1] if j + 1 < len(marks) else end
            holds.append((start - 0.1, resume + 0.5))
    floor = None
    for i, (line, t) in enumerate(marks):
        if not line.startswith("Entered "):
            continue
        # Leaving the room, loading and the engine's new start stop every sound.
        leave = next((u for later, u in marks[i + 1:]
                      if later.startswith(("Opening ", "Loading ", "Switching to", "Goodbye"))), end)
        spans = [(t + 0.5, min(leave, end) - 0.2)]
        for first, last in holds:
            spans = [piece for a, b in spans for piece in ((a, min(b, first)), (max(a, last), b)) if piece[1] > piece[0]]
        for first, last in spans:
            if last - first < 0.5:
                continue
            # A loaded machine can starve the audio device for a moment (a gap of silence in the
            # written stream): the loop must be heard in nine in ten of its quarter seconds.
            heard, quiet = loop_heard(samples, first, last)
            failures.check(heard >= 0.9, "the loop of the room is not heard from %.1f s to %.1f s (heard in %.0f%%)"
                           % (first, last, 100.0 * heard))
            floor = quiet if floor is None else min(floor, quiet)
    floor = floor or 0.0
    # Each chime, step and voice rises above the loop after the console announces it: in the frame
    # that announces it or the next, whose length in wall time is the machine's, so the sound
    # is looked for until the next line that could start another (or hold everything still).
    loop = max(floor, 100.0)
    starts = ("Entered ", "The lamp is lit", "Saved the game", "Walking to", "Subtitle: ", "Key frame: ",
              "Switching to", "Loading ", "Goodbye")
    events = []
    for i, (line, t) in enumerate(marks):
        if line.startswith("Entered the reading room at 0.5") or line == "The lamp is lit" or \
                line.startswith("Saved the game"):
            what = "the chime (%s)" % line
        elif line.startswith("Walking to -0.5"):
            what = "a footstep"
        elif line.startswith("Subtitle: "):
            what = "the voice of \"%s\"" % line[len("Subtitle: "):]
        else:
            continue
        following = next((u for later, u in marks[i + 1:] if later.startswith(starts)), end)
        events.append((what, t, min(t + 3.0, following + 0.1) - t))
    check_reverb(samples, marks, loop, failures)
    check_voice_loudness(samples, marks, end, failures)
    print("sound: %.1f s written, the loops' level at %.0f (the tenth-quietest quarter second)" % (length, floor))
    for line, t in marks:
        print("sound: %6.1f s: %s" % (t, line))
    for what, t, span in events:
        peak = loudness(samples, t, span)
        print("sound: %s at %.1f s peaks at %.0f" % (what, t, peak))
        failures.check(peak > 2.0 * loop, "%s is not heard over the loop (%.0f against %.0f) %.1f s into the sound"
                       % (what, peak, loop, t))


def check_voice_loudness(samples, marks, end, failures):
    """Each line is heard at the loudness it was recorded: the sample's voices give every syllable
    the same loudness, so no line's loudest 50 ms stands far above the other lines' (a syllable
    decoded wrong played several times louder), and the mix never reaches full scale."""
    starts = ("Entered ", "The lamp is lit", "Saved the game", "Walking to", "Subtitle: ", "Key frame: ",
              "Switching to", "Loading ", "Goodbye")
    peaks = []
    for i, (line, t) in enumerate(marks):
        if line.startswith("Subtitle: "):
            following = next((u for later, u in marks[i + 1:] if later.startswith(starts)), end)
            peaks.append((loudness(samples, t, following + 0.1 - t), line[len("Subtitle: "):], t))
    if not failures.check(len(peaks) >= 3, "only %d spoken lines in the sound" % len(peaks)):
        return
    typical = sorted(peak for peak, _, _ in peaks)[len(peaks) // 2]
    print("sound: the lines' loudest 50 ms range from %.0f to %.0f, their median %.0f"
          % (min(peaks)[0], max(peaks)[0], typical))
    for peak, said, t in peaks:
        failures.check(peak <= 2.0 * typical, "the voice of \"%s\" at %.1f s peaks at %.0f, %.1f times the lines' "
                       "median (%.0f)" % (said, t, peak, peak / typical, typical))
    loudest = max(max(samples), -min(samples))
    failures.check(loudest < 32767, "the mix reaches full scale (%d)" % loudest)


def check_reverb(samples, marks, loop, failures):
    """The hall's reverb (a long hallway's) rings on after the line spoken there: after its last
    syllable, before the playthrough's next step, the sound stays above the hall's loop."""
    window = 0.05
    for i, (line, t) in enumerate(marks):
        if line != "Subtitle: Hero: A crate of old books. Nothing I need today.":
            continue
        following = next((u for later, u in marks[i + 1:] if later.startswith("Playthrough: ")), None)
        if not failures.check(following is not None, "no step of the playthrough after the line in the hall"):
            return
        # The end of the line: the last 50 ms far above the loop (a syllable; the reverb's tail
        # stays below that).
        last = None
        at = t
        while at < following + 0.1:
            if loudness(samples, at, window) > 4.0 * loop:
                last = at
            at += window / 2
        if not failures.check(last is not None, "the line in the hall is not heard"):
            return
        # The windows after it hold nothing of the syllable itself: dry, only the loop is heard
        # there; the hall's reverb keeps the line well above it.
        tail = loudness(samples, last + window, 0.1)
        print("sound: the line in the hall ends at %.1f s; then the sound is at %.0f (loop %.0f)"
              % (last + window, tail, loop))
        failures.check(tail > 1.6 * loop, "the hall's reverb does not ring on after the line spoken there (%.0f, "
                       "the loop %.0f) %.1f s into the sound" % (tail, loop, last + window))
        return
    failures.check(False, "no line spoken in the hall")


class SoundTap:
    """Follows the disk audio driver's file as it grows. Each start of the engine opens the file
    anew, which empties it (F2 starts the engine again): the tap keeps what it read before and goes
    on from the file's start, so the sound reads as one stream."""

    def __init__(self, path):
        self.path = path
        self.data = bytearray()
        self.offset = 0
        self.stopped = threading.Event()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def poll(self):
        try:
            with open(self.path, "rb") as source:
                size = os.fstat(source.fileno()).st_size
                with self.lock:
                    if size < self.offset:
                        self.offset = 0
                    source.seek(self.offset)
                    chunk = source.read(size - self.offset)
                    self.data += chunk
                    self.offset += len(chunk)
        except FileNotFoundError:
            pass

    def run(self):
        while not self.stopped.wait(0.01):
            self.poll()

    def seconds(self):
        """Seconds of sound read so far: where the stream is now."""
        self.poll()
        with self.lock:
            return len(self.data) / AUDIO_FRAME_BYTES / AUDIO_RATE

    def stop(self):
        self.stopped.set()
        self.thread.join()
        self.poll()
        return bytes(self.data)


def read_marks(path):
    """(line, seconds into the capture) of the console's script lines, from the capture's marks."""
    marks = []
    if not os.path.exists(path):
        return marks
    with open(path, errors="replace") as source:
        for raw in source:
            seconds, _, line = raw.rstrip("\n").partition("\t")
            if line.startswith("[ScriptOutput] "):
                marks.append((line[len("[ScriptOutput] "):], float(seconds)))
    return marks


def check_device(data, failures):
    """The sound device (SDL's disk driver) plays the same mix as far as the wall clock lets it:
    on a loaded machine with gaps, so only that it received the game's sound is asked."""
    samples = array.array("h")
    samples.frombytes(data[:len(data) // AUDIO_FRAME_BYTES * AUDIO_FRAME_BYTES])
    length = len(samples) / 2 / AUDIO_RATE
    share, _ = loop_heard(samples, 0.0, length)
    print("sound: the device received %.1f s, sound in %.1f s of it" % (length, share * length))
    failures.check(share * length >= 2.0, "the sound device received %.1f s of sound in %.1f s" % (share * length,
                                                                                                   length))


# --- The window from the start ------------------------------------------------------------------

class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


# An X error (a window gone between two requests) is a look that found nothing, not the end of the
# test, which Xlib's own handler would make it.
X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
X_IS_VIEWABLE = 2
X_Z_PIXMAP = 2


class WindowWatch:
    """Looks at the game window as often as it can from the launch to the end of the run and
    keeps what each look saw: no window, a black picture, one flat colour (the game's loading
    picture, black bars beside it) or a drawn picture. A look reads the window's pixels straight
    from the X server (Xlib through ctypes, a few milliseconds), so its time is close to when the
    picture was there, however loaded the machine is."""

    def __init__(self, display, started):
        self.started = started
        # (began, ended, what) in seconds from the launch.
        self.looks = []
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XSetErrorHandler(X_ERROR_HANDLER)
        self.display = self.x.XOpenDisplay(display.encode())
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def window(self):
        """The shown top-level window and its size, or None."""
        root = self.x.XDefaultRootWindow(self.display)
        parent = ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x.XQueryTree(self.display, root, ctypes.byref(ctypes.c_ulong()), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        for i in range(count.value):
            attributes = XWindowAttributes()
            if self.x.XGetWindowAttributes(self.display, children[i], ctypes.byref(attributes)) and \
                    attributes.map_state == X_IS_VIEWABLE and attributes.width > 1:
                found = (children[i], attributes.width, attributes.height)
        if children:
            self.x.XFree(children)
        return found

    def look(self):
        window = self.window()
        if window is None:
            return None
        # The middle of the window, which the picture always covers: a quarter of the pixels to
        # move, so the X server answers sooner while the game keeps it busy.
        image = self.x.XGetImage(self.display, window[0], window[1] // 4, window[2] // 4, window[1] // 2,
                                 window[2] // 2, ctypes.c_ulong(-1).value, X_Z_PIXMAP)
        if not image:
            return None
        try:
            picture = image.contents
            if picture.bits_per_pixel != 32:
                return None
            data = ctypes.string_at(picture.data, picture.bytes_per_line * picture.height)
            return classify_pixels(data, picture.width, picture.height, picture.bytes_per_line)
        finally:
            self.x.XDestroyImage(image)

    def run(self):
        while not self.stopped.is_set():
            began = time.time() - self.started
            what = self.look()
            self.looks.append((began, time.time() - self.started, what))
            # Often enough to see a black frame that stays up, seldom enough to leave the
            # machine to the game.
            self.stopped.wait(0.05)

    def stop(self):
        self.stopped.set()
        self.thread.join()
        self.x.XCloseDisplay(self.display)


def classify_pixels(data, width, height, bytes_per_line):
    """What a picture of 32-bit pixels shows: "black" (nothing above 16 of 255 in any channel),
    "flat" (one colour besides black) or "drawn". Every 7th pixel of every 4th row is looked
    at."""
    pixels = array.array("I")
    pixels.frombytes(data[:bytes_per_line * height])
    stride = bytes_per_line // 4
    seen = set()
    for y in range(0, height, 4):
        seen.update(pixels[y * stride:y * stride + width:7])
    bright = [value for value in set(value & 0xFFFFFF for value in seen)
              if max(value >> 16, (value >> 8) & 255, value & 255) > 16]
    if not bright:
        return "black"
    return "flat" if len(bright) == 1 else "drawn"


def check_window_watch(looks, scene, failures):
    """The window from the launch on: up, with a picture other than black, before the game prints
    its first scene line (the game's own colour while it loads, which also counts when a look
    under load sees it only just after that line); the scene drawn soon after that line; and
    from the first picture on, never black again."""
    appeared = next((began for began, _, what in looks if what is not None), None)
    first = next((ended for _, ended, what in looks if what in ("flat", "drawn")), None)
    drawn = next((ended for _, ended, what in looks if what == "drawn"), None)
    durations = sorted(ended - began for began, ended, what in looks if what is not None)
    print("picture: the window appeared at %s s, showed a picture other than black at %s s, the first scene line "
          "came at %s s, the scene was drawn at %s s; %d looks of %.2f s (the median)" % (
              tuple("%.2f" % t if t is not None else "-" for t in (appeared, first, scene, drawn)) +
              (len(durations), durations[len(durations) // 2] if durations else 0.0)))
    changes = []
    for began, _, what in looks:
        if not changes or changes[-1][1] != what:
            changes.append((began, what))
    print("picture: the window from the launch on: " + ", ".join("%.2f s %s" % (t, what or "none")
                                                                 for t, what in changes[:60]))
    failures.check(appeared is not None and scene is not None and appeared <= scene,
                   "the window is not up before the first scene line")
    # Under load the look that saw the first picture can end after the line was read, so the
    # game's own loading colour seen before the room counts as well.
    first_look = next(((began, what) for began, _, what in looks if what in ("flat", "drawn")), None)
    failures.check(first is not None and scene is not None and
                   (first <= scene or first_look[0] <= scene or first_look[1] == "flat"),
                   "the window shows no picture other than black before the first scene line")
    failures.check(drawn is not None, "the window never showed the scene")
    if first is None:
        return
    black = [(began, ended) for began, ended, what in looks if what == "black" and began >= first]
    failures.check(not black, "the window went black after its first picture: %s" % ", ".join(
        "%.2f-%.2f s" % look for look in black[:10]))


class Pointer:
    """The player's pointer, moved and clicked through X where the playthrough asks."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)
        self.display = display

    def window(self):
        tree = subprocess.run(["xwininfo", "-root", "-children", "-display", self.display], capture_output=True,
                              text=True)
        for window in re.findall(r"^\s+(0x[0-9a-f]+) ", tree.stdout, re.MULTILINE):
            info = subprocess.run(["xwininfo", "-id", window, "-display", self.display], capture_output=True,
                                  text=True).stdout
            values = dict(re.findall(r"(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", info))
            if "Map State: IsViewable" in info and int(values.get("Width", 0)) > 1:
                return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                                      "Height"))
        return None

    def act(self, request):
        move = re.match(r"move to ([-0-9.]+), ([-0-9.]+) of (\d+) x (\d+)", request)
        if move:
            window = self.window()
            if window is None:
                return
            x, y, width, height = window
            picture = (int(move.group(3)), int(move.group(4)))
            shown_width, shown_height = width, height
            if width * picture[1] > height * picture[0]:
                shown_width = height * picture[0] // picture[1]
            else:
                shown_height = width * picture[1] // picture[0]
            left = (width - shown_width) // 2
            top = (height - shown_height) // 2
            target = (x + left + int(float(move.group(1)) * shown_width),
                      y + top + int(float(move.group(2)) * shown_height))
            subprocess.run(["xdotool", "mousemove"] + [str(v) for v in target], env=self.env)
        elif request == "click":
            subprocess.run(["xdotool", "click", "1"], env=self.env)


# --- The run --------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quillfen", required=True)
    parser.add_argument("--source", required=True, help="the samples folder: demo/, the playthrough, reference/")
    parser.add_argument("--work", required=True)
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--update-references", action="store_true")
    args = parser.parse_args()

    if args.window and not all(shutil.which(tool) for tool in ("Xvfb", "xwd", "xwininfo", "xdotool")):
        print("playthrough_test: Xvfb, xwd, xwininfo or xdotool is missing (scripts/setup installs them): skipped")
        return 77

    shutil.rmtree(args.work, ignore_errors=True)
    game = os.path.join(args.work, "game")
    home = os.path.join(args.work, "home")
    shutil.copytree(os.path.join(args.source, "demo"), game)
    shutil.copy(os.path.join(args.source, "demo_playthrough.lua"), game)
    if args.window:
        open(os.path.join(game, "playthrough_pointer.txt"), "w").close()
    os.makedirs(home)

    env = dict(os.environ)
    for name in ("XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DISPLAY",
                 "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"):
        env.pop(name, None)
    env.update(HOME=home, LC_ALL="C")
    command = [args.quillfen, "--data", game, "--fixed-step", FIXED_STEP, "--frames", FRAME_LIMIT]
    server = None
    tap = None
    sound = os.path.join(args.work, "sound.raw")
    capture = os.path.join(args.work, "capture.wav")
    if args.window:
        command += ["--capture-audio", capture]
        server = XServer()
        if server.display is None:
            print("playthrough_test: Xvfb did not start")
            return 1
        # The system libraries of a window (X, D-Bus, Mesa) keep allocations to the end of the
        # process: leaks are looked for in the headless runs.
        env.update(DISPLAY=server.display, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=sound,
                   ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    else:
        command.append("--headless")

    failures = Failures()
    lines = []
    heard = b""
    pictures = {}
    grabs = []
    watch = None
    scene = None
    try:
        if args.window:
            tap = SoundTap(sound)
        started = time.time()
        if args.window:
            watch = WindowWatch(server.display, started)
        process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   errors="replace")
        pointer = Pointer(server.display) if args.window else None
        for raw in process.stdout:
            line = raw.rstrip("\n")
            lines.append(line)
            print(line)
            said = line[len("[ScriptOutput] "):] if line.startswith("[ScriptOutput] ") else None
            if said is None or not args.window:
                continue
            if said.startswith("Entered ") and scene is None:
                scene = time.time() - started
            if said.startswith("Pointer: "):
                pointer.act(said[len("Pointer: "):])
            if said.startswith("Key frame: "):
                # The key frame holds still for a second and more of game time: the picture is
                # taken a moment in, once the frame that announced it is on the screen.
                def grab(name=said[len("Key frame: "):]):
                    time.sleep(0.2)
                    picture = grab_window(server.display)
                    if picture is not None:
                        pictures[name] = picture
                thread = threading.Thread(target=grab)
                thread.start()
                grabs.append(thread)
        code = process.wait(timeout=600)
        for thread in grabs:
            thread.join()
    finally:
        if watch is not None:
            watch.stop()
        heard = tap.stop() if tap is not None else b""
        if heard:
            # The whole stream, every start of the engine in turn, for whoever looks into a failure.
            with open(os.path.join(args.work, "sound_stream.raw"), "wb") as out:
                out.write(heard)
        if server is not None:
            server.stop()

    failures.check(code == 0, "quillfen exited with %d" % code)
    said = [line[len("[ScriptOutput] "):] for line in lines if line.startswith("[ScriptOutput] ")]
    at = 0
    save = None
    for pattern in EXPECTED:
        found = None
        while at < len(said) and found is None:
            found = re.search(pattern, said[at])
            at += 1
        if not failures.check(found is not None, "the console lacks, in its place: " + pattern):
            break
        save = found.group("save") if "save" in found.groupdict() else save
    failures.check(save is None or os.path.isfile(save), "no save file at %s, where the console says it went" % save)
    for line in lines:
        failures.check(not FAILURE.search(line), "a line reports a failure: " + line)

    if args.window:
        televisions = {}
        skies = {}
        hazes = {}
        place = None
        window = None
        drift = None
        points = []
        for line in said:
            found = re.match(r"Television: ([-0-9.]+), ([-0-9.]+)$", line)
            pane = re.match(r"Window: ([-0-9.]+), ([-0-9.]+), ([-0-9.]+), ([-0-9.]+)$", line)
            moved = re.match(r"Sky: moved ([-0-9.]+)$", line)
            haze = re.match(r"Haze: (.*) at ([-0-9.]+), ([-0-9.]+), ([0-9.]+) units away$", line)
            if found:
                place = (float(found.group(1)), float(found.group(2)))
            elif pane:
                window = tuple(float(pane.group(k)) for k in range(1, 5))
            elif moved:
                drift = float(moved.group(1))
            elif haze:
                points.append((haze.group(1), float(haze.group(2)), float(haze.group(3)), float(haze.group(4))))
            elif line.startswith("Key frame: "):
                if place is not None:
                    televisions[line[len("Key frame: "):]] = place
                if window is not None:
                    skies[line[len("Key frame: "):]] = (window, drift)
                if points:
                    hazes[line[len("Key frame: "):]] = points
                place = None
                window = None
                drift = None
                points = []
        # The game's picture keeps the size it asks the pointer to be moved in.
        size = next(((int(m.group(1)), int(m.group(2))) for m in
                     (re.match(r"Pointer: move to .* of (\d+) x (\d+)$", line) for line in said) if m), None)
        check_pictures(pictures, televisions, skies, hazes, size, args.work, os.path.join(args.source, "reference"),
                       args.update_references, failures)
        check_window_watch(watch.looks, scene, failures)
        for line in said:
            failures.check(not line.startswith("Playthrough: the"), "the pointer: " + line)
        marks = read_marks(capture + ".lines")
        mixed = b""
        if os.path.exists(capture):
            with open(capture, "rb") as source:
                mixed = source.read()[44:]
        if failures.check(len(mixed) > 0, "nothing was captured in " + capture):
            check_sound(mixed, marks, failures)
        check_device(heard, failures)

    for message in failures.messages:
        print("FAIL: " + message)
    return 1 if failures.messages else 0


if __name__ == "__main__":
    sys.exit(main())
