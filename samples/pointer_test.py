#!/usr/bin/env python3
"""The player's pointer in a real window: the sample game in an SDL window on an X server of the
test's own (Xvfb, Mesa), its pointer moved and clicked through X (xdotool), at three screen sizes
and shapes in full screen and in a window resized while the game runs. For each it checks what a
player sees: the game's cursor drawn where the pointer is (within 2 pixels, the picture's edge
when the pointer is over the black bars beside the picture), the rollover naming the thing under
the pointer, a click on the floor walking there, and CursorSetPos moving the user's pointer. First,
with the pointer resting at the middle of the screen before the game starts, the cursor is drawn
under it in the pictures of the game's loading colour, before the first scene.

Each run copies the game with pointer_check.lua as its playthrough, which says where things are
on the screen ("Pointer target: ...") and waits for a P between steps.

Exit code 0 when everything holds, 1 otherwise, 77 when Xvfb, xwd, xwininfo or xdotool is missing.

Usage: pointer_test.py --quillfen EXE --source DIR --work DIR
"""
import argparse
import ctypes
import ctypes.util
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

from playthrough_test import (X_ERROR_HANDLER, X_IS_VIEWABLE, X_Z_PIXMAP, XImage, XServer, XWindowAttributes, read_xwd,
                              write_png)

# Wall-clock limits: generous, so a loaded machine only runs slower.
LINE_TIMEOUT = 240.0
PICTURE_TIMEOUT = 30.0

# Every run: the screen, whether the game goes full screen, and for a window the sizes it is
# given while the game runs (after its first size, 1024 x 768 from the game's preferences).
RUNS = [
    ("1024x768", True, []),
    ("1280x720", True, []),
    ("1920x1080", True, []),
    ("1920x1080", False, [(1280, 720)]),
]

# The cursor's texture (samples/DemoText.cpp, CursorBytes): an arrow whose tip is its top-left
# texel, a black outline around a white (or, over things, yellow) inside; 32 texels drawn as 32
# pixels of the picture.
def cursor_inside(x, y):
    if 0 <= y < 20 and 0 <= x <= y * 14 // 20:
        return True
    return 14 <= y < 27 and (y - 14) // 2 + 4 <= x <= (y - 14) // 2 + 7


def cursor_texels():
    """(x, y, kind) of the arrow's texels: 'edge' (black) or 'fill'."""
    texels = []
    for y in range(32):
        for x in range(32):
            if not cursor_inside(x, y):
                continue
            edge = not (cursor_inside(x - 1, y) and cursor_inside(x + 1, y) and cursor_inside(x, y - 1) and
                        cursor_inside(x, y + 1))
            texels.append((x, y, "edge" if edge else "fill"))
    return texels


CURSOR = cursor_texels()


def fit(area_width, area_height, picture_width, picture_height):
    """The picture's rectangle (left, top, width, height) in the window, as the engine fits it."""
    width, height = area_width, area_height
    if area_width * picture_height > area_height * picture_width:
        width = area_height * picture_width // picture_height
    else:
        height = area_width * picture_height // picture_width
    return (area_width - width) // 2, (area_height - height) // 2, width, height


class Game:
    """The game process, its console lines in a queue, and its window on the X server."""

    def __init__(self, command, env, display, log):
        self.display = display
        self.lines = queue.Queue()
        self.log = log
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, errors="replace")
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        for raw in self.process.stdout:
            line = raw.rstrip("\n")
            self.log.append(line)
            print(line, flush=True)
            self.lines.put(line)
        self.lines.put(None)

    def wait_line(self, pattern):
        """The first console line from now on that matches, or None when the game ends or the
        time runs out."""
        deadline = time.time() + LINE_TIMEOUT
        while time.time() < deadline:
            try:
                line = self.lines.get(timeout=1.0)
            except queue.Empty:
                continue
            if line is None:
                return None
            found = re.search(pattern, line)
            if found:
                return found
        return None

    def x(self, *arguments):
        return subprocess.run(["xdotool"] + [str(a) for a in arguments], capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=self.display)).stdout

    def window(self):
        """The game window's id and its place and size on the screen."""
        tree = subprocess.run(["xwininfo", "-root", "-children", "-display", self.display], capture_output=True,
                              text=True)
        for window in re.findall(r"^\s+(0x[0-9a-f]+) ", tree.stdout, re.MULTILINE):
            info = subprocess.run(["xwininfo", "-id", window, "-display", self.display], capture_output=True,
                                  text=True).stdout
            values = {key: int(value) for key, value in re.findall(
                r"(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", info)}
            if "Map State: IsViewable" in info and values.get("Width", 0) > 1:
                return (window, values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
                        values["Height"])
        return None

    def grab(self, window):
        shot = subprocess.run(["xwd", "-silent", "-id", window, "-display", self.display], capture_output=True)
        return read_xwd(shot.stdout) if shot.returncode == 0 else None

    def stop(self):
        self.x("key", "Escape")
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.reader.join()


def find_cursor(picture, shown, size, near, reach=14):
    """The picture pixel (of the game's own picture, width x height `size`) where the arrow's tip
    is drawn, searched within `reach` pixels of `near`; with the share of its texels that look
    as drawn. The screenshot is read at the middle of each picture pixel."""
    width, height, rgb = picture
    left, top, shown_width, shown_height = shown
    scale_x = shown_width / size[0]
    scale_y = shown_height / size[1]

    def sample(px, py):
        # Only the picture: the cursor is cut off at its edge.
        if not (0 <= px < size[0] and 0 <= py < size[1]):
            return None
        wx = int(left + (px + 0.5) * scale_x)
        wy = int(top + (py + 0.5) * scale_y)
        if not (0 <= wx < width and 0 <= wy < height):
            return None
        at = (wy * width + wx) * 3
        return rgb[at], rgb[at + 1], rgb[at + 2]

    cache = {}
    best = (None, 0.0)
    # Nearest first, so that of equally good places the one nearest the pointer wins.
    candidates = sorted(((cx, cy) for cy in range(near[1] - reach, near[1] + reach + 1)
                         for cx in range(near[0] - reach, near[0] + reach + 1)),
                        key=lambda c: (c[0] - near[0]) ** 2 + (c[1] - near[1]) ** 2)
    for cx, cy in candidates:
        matched = counted = 0
        for tx, ty, kind in CURSOR:
            key = (cx + tx, cy + ty)
            if key not in cache:
                cache[key] = sample(*key)
            colour = cache[key]
            if colour is None:
                continue
            counted += 1
            r, g, b = colour
            if kind == "edge":
                matched += 1 if max(r, g, b) < 110 else 0
            else:
                # White, or the yellow of the cursor over a thing.
                matched += 1 if r > 170 and g > 150 and (b > 170 or b < 120) else 0
        share = matched / counted if counted >= 12 else 0.0
        if share > best[1]:
            best = ((cx, cy), share)
    return best


def check_cursor(game, failures, what, pointer, expected, size, work, name):
    """Moves the pointer to the window point and looks for the cursor at the picture pixel
    `expected` (the pixel under the pointer, or the edge); True when found within 2 window pixels
    of where it belongs."""
    window = game.window()
    if window is None:
        failures.append("%s: no game window" % what)
        return False
    wid, wx, wy, ww, wh = window
    game.x("mousemove", wx + pointer[0], wy + pointer[1])
    shown = fit(ww, wh, size[0], size[1])
    scale = shown[2] / size[0]
    deadline = time.time() + PICTURE_TIMEOUT
    found, share, picture = None, 0.0, None
    while time.time() < deadline:
        time.sleep(0.5)
        picture = game.grab(wid)
        if picture is None or (picture[0], picture[1]) != (ww, wh):
            continue
        found, share = find_cursor(picture, shown, size, expected)
        if found is not None and share > 0.8 and abs(found[0] - expected[0]) * scale <= 2.0 and \
                abs(found[1] - expected[1]) * scale <= 2.0:
            break
    # The tip's pixel in the window, against the pointer.
    drawn = None if found is None else (shown[0] + (found[0] + 0.5) * scale, shown[1] + (found[1] + 0.5) * scale)
    print("pointer: %s: pointer at %s, the cursor's tip drawn at %s (%.0f%% of its texels as drawn), expected "
          "picture pixel %s" % (what, pointer, None if drawn is None else "(%.1f, %.1f)" % drawn, 100 * share,
                                expected), flush=True)
    good = found is not None and share > 0.8 and abs(found[0] - expected[0]) * scale <= 2.0 and \
        abs(found[1] - expected[1]) * scale <= 2.0
    if not good:
        failures.append("%s: the cursor is not drawn at picture pixel %s under the pointer %s (found %s, %.0f%%)"
                        % (what, expected, pointer, found, 100 * share))
        if picture is not None:
            write_png(os.path.join(work, name + ".png"), *picture)
    return good


def picture_pixel(shown, size, point):
    """The picture pixel under a window point (the middle of the window's pixel)."""
    left, top, width, height = shown
    x = min(max(int((point[0] + 0.5 - left) * size[0] / width), 0), size[0] - 1)
    y = min(max(int((point[1] + 0.5 - top) * size[1] / height), 0), size[1] - 1)
    return x, y


def window_point(shown, size, screen):
    """The window pixel over a point given in screen units (0..1 of the picture)."""
    left, top, width, height = shown
    return int(left + screen[0] * width), int(top + screen[1] * height)


def check_layout(game, failures, label, size, targets, work):
    window = game.window()
    if window is None:
        failures.append("%s: no game window" % label)
        return
    wid, wx, wy, ww, wh = window
    shown = fit(ww, wh, size[0], size[1])
    print("pointer: %s: a %dx%d window shows the %dx%d picture at %s" % (label, ww, wh, size[0], size[1], shown),
          flush=True)
    slug = re.sub(r"[^a-z0-9]+", "_", label.lower())
    # Over things: the rollover names them, and the cursor (now the yellow one) is under the pointer.
    for name, line in (("Lamp", r"Rollover: Lamp: A tall floor lamp"), ("Chair", r"Rollover: Chair: ")):
        if name not in targets:
            failures.append("%s: the game says nothing of where the %s is" % (label, name))
            continue
        point = window_point(shown, size, targets[name])
        game.x("mousemove", wx + point[0], wy + point[1])
        if game.wait_line(line) is None:
            failures.append("%s: the pointer over the %s at %s: no rollover line" % (label, name, point))
        check_cursor(game, failures, "%s, over the %s" % (label, name), point, picture_pixel(shown, size, point),
                     size, work, slug + "_" + name.lower())
    # The floor: the cursor is there, and a click walks there.
    floor = window_point(shown, size, targets["floor"])
    if check_cursor(game, failures, "%s, over the floor" % label, floor, picture_pixel(shown, size, floor), size,
                    work, slug + "_floor"):
        game.x("click", "1")
        walked = game.wait_line(r"Walking to (-?[0-9.]+), (-?[0-9.]+)")
        if walked is None:
            failures.append("%s: a click on the floor does not walk" % label)
        elif abs(float(walked.group(1)) + 0.5) > 0.15 or abs(float(walked.group(2)) - 0.2) > 0.15:
            failures.append("%s: a click on the floor at -0.5, 0.2 walks to %s, %s" % (label, walked.group(1),
                                                                                      walked.group(2)))
    # Over the bars (or at the window's very edge): the cursor at the picture's edge.
    middle = shown[1] + shown[3] // 2
    if shown[0] > 4:
        for point, expected, side in (((shown[0] // 2, middle), (0, None), "left"),
                                      ((shown[0] + shown[2] + (ww - shown[0] - shown[2]) // 2, middle),
                                       (size[0] - 1, None), "right")):
            expected = (expected[0], picture_pixel(shown, size, point)[1])
            check_cursor(game, failures, "%s, over the %s bar" % (label, side), point, expected, size, work,
                         slug + "_" + side + "_bar")
    # The game puts the cursor somewhere: the user's pointer goes there too.
    game.x("key", "p")
    if game.wait_line(r"Pointer test: placed") is None:
        failures.append("%s: the game did not place the cursor" % label)
        return
    location = re.search(r"x:(-?\d+) y:(-?\d+)", game.x("getmouselocation"))
    target = window_point(shown, size, (0.25, 0.75))
    pointer = (int(location.group(1)) - wx, int(location.group(2)) - wy) if location else None
    print("pointer: %s: CursorSetPos (0.25, 0.75) moved the pointer to %s, expected %s" % (label, pointer, target),
          flush=True)
    if pointer is None or abs(pointer[0] - target[0]) > 2 or abs(pointer[1] - target[1]) > 2:
        failures.append("%s: CursorSetPos (0.25, 0.75) puts the user's pointer at %s, not %s" % (label, pointer,
                                                                                                 target))


def run(args, screen, full_screen, sizes, failures):
    label = "%s %s" % (screen, "full screen" if full_screen else "window")
    work = os.path.join(args.work, re.sub(r"[^a-z0-9]+", "_", label.lower()))
    shutil.rmtree(work, ignore_errors=True)
    game_folder = os.path.join(work, "game")
    home = os.path.join(work, "home")
    shutil.copytree(os.path.join(args.source, "demo"), game_folder)
    shutil.copy(os.path.join(args.source, "pointer_check.lua"), os.path.join(game_folder, "demo_playthrough.lua"))
    if full_screen:
        open(os.path.join(game_folder, "pointer_full_screen.txt"), "w").close()
    os.makedirs(home)
    server = XServer(screen + "x24")
    if server.display is None:
        failures.append("%s: Xvfb did not start" % label)
        return
    env = dict(os.environ)
    for name in ("XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    env.update(HOME=home, LC_ALL="C", DISPLAY=server.display, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy",
               ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    log = []
    game = Game([args.quillfen, "--data", game_folder, "--fixed-step", "0.05"], env, server.display, log)
    try:
        for step in [None] + sizes:
            if step is not None:
                window = game.window()
                if window is None:
                    failures.append("%s: no game window to resize" % label)
                    break
                # The user drags the window's corner while the game runs.
                game.x("windowsize", window[0], step[0], step[1])
                game.x("key", "p")
                label = "%s %s resized to %dx%d" % (screen, "window", step[0], step[1])
            ready = game.wait_line(r"Pointer test: ready (\d+) (\d+)")
            if ready is None:
                failures.append("%s: the game never said it was ready" % label)
                break
            size = (int(ready.group(1)), int(ready.group(2)))
            targets = {}
            while True:
                found = game.wait_line(r"Pointer target: (\w+) ([-0-9.]+) ([-0-9.]+)")
                if found is None:
                    break
                targets[found.group(1)] = (float(found.group(2)), float(found.group(3)))
                if found.group(1) == "floor":
                    break
            if step is not None and size != step:
                failures.append("%s: the picture is %dx%d after the window was made %dx%d" % (label, size[0],
                                                                                            size[1], step[0],
                                                                                            step[1]))
            if "floor" not in targets:
                failures.append("%s: the game says nothing of where the floor is" % label)
                break
            check_layout(game, failures, label, size, targets, work)
    finally:
        game.stop()
        server.stop()
    for line in log:
        if re.search(r"Error|ScriptError|refused|Failed|cannot|could not", line):
            failures.append("%s: a line reports a failure: %s" % (label, line))


class LoadingWatch:
    """Reads the game window's pixels straight from the X server (Xlib, a few milliseconds a look)
    from the launch until a look sees the scene drawn (many colours): the different pictures
    before that (few colours: black, the game's loading colour, the cursor) are kept."""

    def __init__(self, display):
        self.pictures = []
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
        self.scene = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def look(self):
        """(x, y, width, height, RGB bytes) of the shown top-level window, or None."""
        root = self.x.XDefaultRootWindow(self.display)
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x.XQueryTree(self.display, root, ctypes.byref(ctypes.c_ulong()), ctypes.byref(ctypes.c_ulong()),
                                 ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        for i in range(count.value):
            attributes = XWindowAttributes()
            if self.x.XGetWindowAttributes(self.display, children[i], ctypes.byref(attributes)) and \
                    attributes.map_state == X_IS_VIEWABLE and attributes.width > 1:
                found = (children[i], attributes.x, attributes.y, attributes.width, attributes.height)
        if children:
            self.x.XFree(children)
        if found is None:
            return None
        window, x, y, width, height = found
        image = self.x.XGetImage(self.display, window, 0, 0, width, height, ctypes.c_ulong(-1).value, X_Z_PIXMAP)
        if not image:
            return None
        try:
            picture = image.contents
            # A window resized since its size was asked gives a picture of another size.
            if picture.bits_per_pixel != 32 or (picture.width, picture.height) != (width, height):
                return None
            stride = picture.bytes_per_line
            data = ctypes.string_at(picture.data, stride * picture.height)
        finally:
            self.x.XDestroyImage(image)
        rows = b"".join(data[row * stride:row * stride + 4 * width] for row in range(height))
        rgb = bytearray(3 * width * height)
        rgb[0::3] = rows[2::4]
        rgb[1::3] = rows[1::4]
        rgb[2::3] = rows[0::4]
        return x, y, width, height, bytes(rgb)

    def run(self):
        kept = set()
        while not self.stopped.is_set():
            look = self.look()
            if look is not None:
                if len(set(look[4][0::3 * 97])) > 16:
                    self.scene.set()
                    break
                # The same picture stays up for many looks: each is kept once.
                if hash(look) not in kept:
                    kept.add(hash(look))
                    self.pictures.append(look)
            self.stopped.wait(0.02)

    def stop(self):
        self.stopped.set()
        self.thread.join()
        self.x.XCloseDisplay(self.display)


def check_cursor_while_loading(args, failures):
    """The pointer rests at the middle of the screen when the game starts: from the first frame
    that draws the game's cursor, while the window still shows the game's colour for loading, the
    cursor is under the pointer (not at the picture's corner, where the window system put it
    before any event told it of the pointer)."""
    label = "while loading"
    work = os.path.join(args.work, "while_loading")
    shutil.rmtree(work, ignore_errors=True)
    game_folder = os.path.join(work, "game")
    home = os.path.join(work, "home")
    shutil.copytree(os.path.join(args.source, "demo"), game_folder)
    # Loading that takes a while: a frame after the first works two seconds before it draws, so
    # the picture before it stays up to be looked at.
    with open(os.path.join(game_folder, "demo_playthrough.lua"), "w") as script:
        script.write('ThreadStart(function()\n'
                     '    Yield()\n'
                     '    Yield()\n'
                     '    local start = os.clock()\n'
                     '    while os.clock() - start < 2 do end\n'
                     '    local size = GetDeviceDimensions()\n'
                     '    Print(string.format("Pointer test: ready %d %d", size.x, size.y))\n'
                     'end)\n')
    os.makedirs(home)
    server = XServer("1280x1024x24")
    if server.display is None:
        failures.append("%s: Xvfb did not start" % label)
        return
    env = dict(os.environ)
    for name in ("XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    env.update(HOME=home, LC_ALL="C", DISPLAY=server.display, LIBGL_ALWAYS_SOFTWARE="1", SDL_AUDIODRIVER="dummy",
               ASAN_OPTIONS=env.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    pointer = (640, 512)
    subprocess.run(["xdotool", "mousemove", str(pointer[0]), str(pointer[1])], env=env)
    watch = LoadingWatch(server.display)
    log = []
    game = Game([args.quillfen, "--data", game_folder, "--fixed-step", "0.05"], env, server.display, log)
    try:
        ready = game.wait_line(r"Pointer test: ready (\d+) (\d+)")
        if not watch.scene.wait(PICTURE_TIMEOUT):
            failures.append("%s: the window never showed the scene" % label)
    finally:
        watch.stop()
        game.stop()
        server.stop()
    if ready is None:
        failures.append("%s: the game never said it was ready" % label)
        return
    size = (int(ready.group(1)), int(ready.group(2)))
    # The pictures in the loading colour that show the cursor at all: near the pointer or at
    # the corner of the picture.
    seen = []
    for x, y, width, height, rgb in watch.pictures:
        shown = fit(width, height, size[0], size[1])
        expected = picture_pixel(shown, size, (pointer[0] - x, pointer[1] - y))
        under, share = find_cursor((width, height, rgb), shown, size, expected)
        corner, corner_share = find_cursor((width, height, rgb), shown, size, (0, 0), reach=3)
        if share > 0.8 or corner_share > 0.8:
            seen.append((under if share > 0.8 else corner, expected, shown[2] / size[0], (width, height, rgb)))
    print("pointer: %s: %d pictures before the scene, %d of them with the cursor, at %s (under the pointer: %s)"
          % (label, len(watch.pictures), len(seen), sorted(set(found for found, _, _, _ in seen)),
             seen[0][1] if seen else None), flush=True)
    if not seen:
        failures.append("%s: no picture in the loading colour showed the cursor" % label)
    for found, expected, scale, picture in seen:
        if abs(found[0] - expected[0]) * scale > 2.0 or abs(found[1] - expected[1]) * scale > 2.0:
            failures.append("%s: the cursor is drawn at picture pixel %s, not under the pointer at %s"
                            % (label, found, expected))
            write_png(os.path.join(work, "loading.png"), *picture)
            break
    for line in log:
        if re.search(r"Error|ScriptError|refused|Failed|cannot|could not", line):
            failures.append("%s: a line reports a failure: %s" % (label, line))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quillfen", required=True)
    parser.add_argument("--source", required=True, help="the samples folder: demo/, pointer_check.lua")
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if not all(shutil.which(tool) for tool in ("Xvfb", "xwd", "xwininfo", "xdotool")):
        print("pointer_test: Xvfb, xwd, xwininfo or xdotool is missing (scripts/setup installs them): skipped")
        return 77
    failures = []
    check_cursor_while_loading(args, failures)
    for screen, full_screen, sizes in RUNS:
        run(args, screen, full_screen, sizes, failures)
    for message in failures:
        print("FAIL: " + message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
