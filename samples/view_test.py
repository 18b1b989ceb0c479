#!/usr/bin/env python3
"""Two things of the renderer as the player sees them in the sample game, in an SDL window on an
X server of the test's own (Xvfb, Mesa's software rasteriser):
  - the reading room at render quality 2, where the tint is one quad laid over the picture: the
    picture is the room put through the tint's formula while "After Effects Enabled" and "FX
    Color Enabled" are both on, and the room as it is with the after effects alone, after the
    tint is switched off and after the after effects are switched off under it;
  - the hall's floor, whose set carries a triangle octree, from a camera the game turns step by
    step toward the wall: at the middles of neighbouring light and dark tiles that the game says
    are in view, the picture holds the tiles' texture (the light tile brighter than the dark one
    by the ratio of their texels, whatever the light), and the octree's culled nodes, which the
    engine writes with --verbose ("Octrees: ..."), grow as the camera turns away.

view_check.lua is copied into a copy of the game as its demo_playthrough.lua; it says where to
look and holds still at each "View: NAME" while the picture is taken. A failure leaves the
pictures in the work folder.

Exit code 0 when everything holds, 1 otherwise, 77 when Xvfb, xwd or xwininfo is missing (ctest
reports the test as skipped).

Usage: view_test.py --quillfen EXE --source DIR --work DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time

from playthrough_test import (FIXED_STEP, TINT, TINT_OPACITY, Failures, XServer, grab_window, mean_colour, outside,
                              picture_area, shrink, tinted, write_png)

TINT_VIEWS = ["low quality", "low quality, after effects without the tint", "low quality, tinted",
              "low quality, the tint switched off", "low quality, the after effects switched off"]
FLOOR_TURNS = [0, 15, 30, 45]

# The hall's tiles (samples/DemoWorld.cpp, TilesTexture): light 0xD9D4CC and dark 0x5A5A64. Lit
# alike, each channel of a light tile is its dark neighbour's times the texels' ratio.
LIGHT_TILE = (0xD9, 0xD4, 0xCC)
DARK_TILE = (0x5A, 0x5A, 0x64)

OCTREES = re.compile(r"\[Render\] Octrees: (\d+) nodes in view \((\d+) triangles\) drawn in (\d+) runs, "
                     r"(\d+) nodes culled \((\d+) triangles\)$")


def share_like(actual, cells):
    """The share of the cells (index, expected colour) whose colour is within 6 levels of the
    expected one, and the 95th percentile of the differences."""
    _, _, a = actual
    near = 0
    worst = []
    for c, expected in cells:
        off = max(abs(a[3 * c + k] - expected[k]) for k in range(3))
        near += 1 if off <= 6 else 0
        worst.append(off)
    worst.sort()
    return near / max(len(cells), 1), (worst[len(worst) * 95 // 100] if worst else 0)


def check_tint(pictures, television, area, failures):
    """Cell by cell (160 x 120, the television's box and the picture's bars left out): the tinted
    picture is the plain one through the tint's formula, the others are the plain one."""
    small = {name: shrink(pictures[name]) for name in TINT_VIEWS}
    width, height, plain = small["low quality"]
    left, top, right, bottom = area
    cells = [c for c in outside(width, height, television)
             if left < (c % width) / width and (c % width + 1) / width < right and
             top < (c // width) / height and (c // width + 1) / height < bottom]
    for name in TINT_VIEWS[1:]:
        expect_tint = name == "low quality, tinted"
        expected = [(c, tinted(plain[3 * c:3 * c + 3]) if expect_tint else plain[3 * c:3 * c + 3]) for c in cells]
        share, worst = share_like(small[name], expected)
        print("picture: \"%s\": %.1f%% of the cells are the room %s (the 95th percentile off by %d levels)"
              % (name, 100 * share, "tinted" if expect_tint else "as it is", worst))
        failures.check(share >= 0.95, "\"%s\" is not the room %s: only %.1f%% of the cells are (%s over %.2f)"
                       % (name, "tinted" if expect_tint else "untinted", 100 * share, TINT, TINT_OPACITY))


def check_floor(pictures, tiles, octrees, area, failures):
    """At every turn the tile pairs in view show the tiles' texture, and the octree culls more of
    the floor as the camera turns away from it."""
    left, top, right, bottom = area
    checked = 0
    for turn in FLOOR_TURNS:
        name = "the hall's floor turned %d degrees" % turn
        picture = pictures[name]
        pairs = tiles.get(name, [])
        failures.check(pairs, "no tiles of the floor in view at \"%s\"" % name)
        for light_at, dark_at in pairs:
            samples = []
            for x, y in (light_at, dark_at):
                x, y = left + x * (right - left), top + y * (bottom - top)
                samples.append(mean_colour(picture, (x - 0.004, y - 0.004, x + 0.004, y + 0.004)))
            light, dark = samples
            ratios = [l / max(d, 1.0) for l, d in zip(light, dark)]
            expected = [l / d for l, d in zip(LIGHT_TILE, DARK_TILE)]
            off = max(abs(r - e) / e for r, e in zip(ratios, expected))
            print("picture: %s: the light tile at %.3f, %.3f is (%.0f, %.0f, %.0f), the dark one (%.0f, %.0f, %.0f): "
                  "ratios %.2f %.2f %.2f, the texels' %.2f %.2f %.2f" % ((name,) + light_at + light + dark +
                                                                          tuple(ratios) + tuple(expected)))
            failures.check(off <= 0.15 and max(dark) > 8,
                           "%s: the tiles at %s and %s do not show the floor's texture (%s and %s)"
                           % (name, light_at, dark_at, light, dark))
            checked += 1
    failures.check(checked >= 6, "only %d tile pairs of the floor were in view" % checked)
    culled = [octrees.get("the hall's floor turned %d degrees" % turn) for turn in FLOOR_TURNS]
    print("octree: nodes culled at each turn: %s" % culled)
    if not failures.check(all(c is not None for c in culled), "no octree figures for some turns: %s" % culled):
        return
    failures.check(all(b >= a for a, b in zip(culled, culled[1:])) and culled[-1] > culled[0],
                   "the floor's octree does not cull more as the camera turns away: %s" % culled)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quillfen", required=True)
    parser.add_argument("--source", required=True, help="the samples folder: demo/, view_check.lua")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    if not all(shutil.which(tool) for tool in ("Xvfb", "xwd", "xwininfo")):
        print("view_test: Xvfb, xwd or xwininfo is missing (scripts/setup installs them): skipped")
        return 77

    shutil.rmtree(args.work, ignore_errors=True)
    game = os.path.join(args.work, "game")
    home = os.path.join(args.work, "home")
    shutil.copytree(os.path.join(args.source, "demo"), game)
    shutil.copy(os.path.join(args.source, "view_check.lua"), os.path.join(game, "demo_playthrough.lua"))
    os.makedirs(home)

    env = dict(os.environ)
    for name in ("XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "DISPLAY",
                 "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"):
        env.pop(name, None)
    server = XServer()
    if server.display is None:
        print("view_test: Xvfb did not start")
        return 1
    # The system libraries of a window keep allocations to the end of the process: leaks are
    # looked for in the headless runs.
    env.update(HOME=home, LC_ALL="C", DISPLAY=server.display, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy",
               ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    command = [args.quillfen, "--data", game, "--fixed-step", FIXED_STEP, "--frames", "6000", "--verbose"]

    failures = Failures()
    pictures = {}
    grabs = []
    tiles = {}
    octrees = {}
    lines = []
    television = None
    size = None
    try:
        process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   errors="replace")
        pending_tiles = []
        last_culled = None
        for raw in process.stdout:
            line = raw.rstrip("\n")
            lines.append(line)
            figures = OCTREES.search(line)
            if figures:
                last_culled = int(figures.group(4))
                continue
            if not line.startswith("[ScriptOutput] "):
                continue
            print(line)
            said = line[len("[ScriptOutput] "):]
            found = re.match(r"View: the picture is (\d+) x (\d+)$", said)
            if found:
                size = (int(found.group(1)), int(found.group(2)))
                continue
            found = re.match(r"Television: ([-0-9.]+), ([-0-9.]+)$", said)
            if found:
                television = (float(found.group(1)), float(found.group(2)))
                continue
            found = re.match(r"View: tiles at ([-0-9.]+), ([-0-9.]+) and ([-0-9.]+), ([-0-9.]+)$", said)
            if found:
                values = [float(found.group(k)) for k in range(1, 5)]
                pending_tiles.append(((values[0], values[1]), (values[2], values[3])))
                continue
            if said.startswith("View: ") and said != "View: done":
                name = said[len("View: "):]
                tiles[name] = pending_tiles
                pending_tiles = []
                octrees[name] = last_culled

                # The view holds still for a second and more of game time: the picture is taken
                # a moment in, once the frame that announced it is on the screen.
                def grab(name=name):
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
        server.stop()

    failures.check(code == 0, "quillfen exited with %d" % code)
    failures.check(any(line.endswith("View: done") for line in lines), "the view script did not finish")
    for line in lines:
        failures.check(not line.startswith("[ScriptError]"), "a script error: " + line)
    for name in TINT_VIEWS + ["the hall's floor turned %d degrees" % turn for turn in FLOOR_TURNS]:
        failures.check(name in pictures, "no picture of \"%s\"" % name)
    for name, picture in pictures.items():
        slug = re.sub(r"[^a-z0-9]+", "_", name.lower()).strip("_")
        write_png(os.path.join(args.work, slug + ".png"), *picture)
    if failures.check(size is not None, "the game never gave the size of its picture") and \
            all(name in pictures for name in TINT_VIEWS):
        width, height, _ = pictures[TINT_VIEWS[0]]
        check_tint(pictures, television, picture_area(width, height, size), failures)
    turns = ["the hall's floor turned %d degrees" % turn for turn in FLOOR_TURNS]
    if size is not None and all(name in pictures for name in turns):
        width, height, _ = pictures[turns[0]]
        check_floor(pictures, tiles, octrees, picture_area(width, height, size), failures)

    for message in failures.messages:
        print("FAIL: " + message)
    return 1 if failures.messages else 0


if __name__ == "__main__":
    sys.exit(main())
