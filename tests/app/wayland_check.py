"""The window program on Wayland, read and driven over AT-SPI (atspi_check.py's
helpers), and what it asked of the compositor (its WAYLAND_DEBUG log).

usage: wayland_check.py window SHOT-FILE
           # "檔案加密" pressed on a fresh home: the key setup's three boxes
           # and the encryption's own, each with its whole title in its own
           # title row beside one close button; the first one's screenshot
       wayland_check.py progress
           # a desktop run's progress box, the same, and its 取消 pressed
       wayland_check.py log LOG DESKTOP-ENTRY TITLE=COUNT...
           # every window's app id is the desktop entry's name; the boxes
           # (each TITLE, COUNT times at least) are fixed in size and carry
           # no title bar of Qt's, which would offer minimise and maximise
Prints what it found; exits 1 with the reason when something is wrong.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

from atspi_check import APPLICATION, CAPTION, application, fail, first, press, walk

CLOSE = "關閉"


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return box.x, box.y, box.width, box.height


def check_title_row(box, title):
    """The box's own title row: its title whole, one close button beside it,
    and no other button of a title bar. The title is a label, which Qt never
    shortens: shown whole, it is as wide as its text, and the row holds it
    and the close button side by side inside the box."""
    closes = [n for n in walk(box) if n.getRoleName() == "push button" and n.name == CLOSE]
    if len(closes) != 1:
        fail("the box %s has %d close buttons, not one: %r"
             % (title, len(closes), [(n.getRoleName(), n.name) for n in walk(box)]))
    row = closes[0].parent
    titles = [n for n in walk(row) if n.getRoleName() == "label" and n.name == title]
    others = [n.name for n in walk(row) if n.getRoleName() == "push button" and n.name != CLOSE]
    if len(titles) != 1 or others:
        fail("the title row of %s holds %r" % (title, [(n.getRoleName(), n.name) for n in walk(row)]))
    _, _, box_width, _ = extents(box)
    label_x, label_y, label_width, _ = extents(titles[0])
    close_x, close_y, close_width, _ = extents(closes[0])
    if label_width <= 0 or label_x + label_width > close_x or close_x + close_width > box_width or label_x < 0:
        fail("the title %s (%d+%d) and the close button (%d+%d) do not fit side by side in the box's %d"
             % (title, label_x, label_width, close_x, close_width, box_width))
    if abs(label_y - close_y) > 8 or label_y > 16:
        fail("the title row of %s is not across the top: title at %d, close at %d" % (title, label_y, close_y))
    print("%s: the title whole (%d pixels) beside one close button, in the box's %d"
          % (title, label_width, box_width))


def screenshot(target):
    """weston's own screenshot of the output, kept as target."""
    folder = tempfile.mkdtemp()
    try:
        subprocess.run(["weston-screenshooter"], cwd=folder, timeout=30, check=True)
        shots = [name for name in os.listdir(folder) if name.endswith(".png")]
        if shots:
            shutil.move(os.path.join(folder, shots[0]), target)
            print("screenshot: " + target)
    except (OSError, subprocess.SubprocessError) as error:
        print("no screenshot: %s" % error)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def box_text(box):
    return " ".join(n.name.strip() for n in walk(box) if n.getRoleName() == "label" and n.name != APPLICATION)


def shown_texts(app):
    """The texts of the boxes up now; a box closing while it is read counts
    as gone."""
    try:
        return [box_text(n) for n in alerts(app)]
    except GLib.GError:
        return []


def alerts(app):
    return [n for n in walk(app) if n.getRoleName() == "alert"]


def check_window(shot):
    app = application()
    frame = first(app, "frame", CAPTION)
    print("frame: %s, natively on Wayland" % frame.name)
    press(first(frame, "push button", "檔案加密"))
    texts = []
    deadline = time.monotonic() + 120
    while len(texts) < 4:
        if time.monotonic() > deadline:
            fail("only %d of the 4 boxes of 檔案加密 appeared: %r" % (len(texts), texts))
        shown = alerts(app)
        if not shown:
            time.sleep(0.2)
            continue
        box = shown[0]
        if box.name != APPLICATION:
            fail("a box is called %r, not %s" % (box.name, APPLICATION))
        check_title_row(box, APPLICATION)
        texts.append(box_text(box))
        print("box: %s" % texts[-1])
        if len(texts) == 1:
            screenshot(shot)
        press(first(box, "push button", "OK"))
        gone = time.monotonic() + 30
        while texts[-1] in shown_texts(app):
            if time.monotonic() > gone:
                fail("the box %r did not close on OK" % texts[-1])
            time.sleep(0.2)
    if "container" not in texts[0] or "檔案加密作業完成" not in texts[3]:
        fail("檔案加密 said %r, not the key setup and then its own message" % texts)


def check_progress():
    app = application()
    bar = first(app, "progress bar", "進度")
    box = bar
    while box is not None and box.getRoleName() != "dialog":
        box = box.parent
    if box is None:
        fail("the progress bar stands in no dialog")
    check_title_row(box, "檔案加密中…")
    press(first(box, "push button", "取消"))


TOPLEVEL = re.compile(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\)")
REQUEST = re.compile(r"-> xdg_toplevel@(\d+)\.(set_title|set_app_id|set_min_size|set_max_size|destroy)\((.*)\)$")
GEOMETRY = re.compile(r"-> xdg_surface@(\d+)\.set_window_geometry\((-?\d+), (-?\d+), (\d+), (\d+)\)$")


def toplevels(log):
    """Each toplevel the program made, with what it last asked for it."""
    found, live, surfaces = [], {}, {}
    with open(log, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            line = line.rstrip("\n")
            made = TOPLEVEL.search(line)
            if made:
                window = {"surface": made.group(1)}
                live[made.group(2)] = window
                surfaces[made.group(1)] = window
                found.append(window)
                continue
            asked = REQUEST.search(line)
            if asked and asked.group(1) in live:
                window = live[asked.group(1)]
                if asked.group(2) == "destroy":
                    del live[asked.group(1)]
                elif asked.group(2) in ("set_title", "set_app_id"):
                    window[asked.group(2)] = asked.group(3).strip('"')
                else:
                    window[asked.group(2)] = tuple(int(v) for v in asked.group(3).split(", "))
                continue
            geometry = GEOMETRY.search(line)
            if geometry and geometry.group(1) in surfaces:
                surfaces[geometry.group(1)]["geometry"] = tuple(int(v) for v in geometry.groups()[1:])
    return found


def check_log(log, entry, expected):
    app_id = os.path.basename(entry)[: -len(".desktop")]
    windows = toplevels(log)
    if not windows:
        fail("the program made no Wayland window (%s)" % log)
    for window in windows:
        if window.get("set_app_id") != app_id:
            fail("the window %r has the app id %r, not %r of %s"
                 % (window.get("set_title"), window.get("set_app_id"), app_id, os.path.basename(entry)))
    for title, count in expected:
        boxes = [w for w in windows if w.get("set_title") == title]
        if len(boxes) < count:
            fail("%d windows called %s, not %d" % (len(boxes), title, count))
        for box in boxes:
            size = box.get("set_min_size")
            if size is None or size != box.get("set_max_size") or size == (0, 0):
                fail("the box %s is not of a fixed size: %r" % (title, box))
            # A title bar of Qt's own widens the window past its contents.
            if box.get("geometry") != (0, 0) + size:
                fail("the box %s has a frame of Qt's around its %r: %r" % (title, size, box.get("geometry")))
        print("%d x %s: app id %s, fixed in size, no frame of Qt's" % (len(boxes), title, app_id))


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "window":
        check_window(sys.argv[2])
    elif mode == "progress":
        check_progress()
    elif mode == "log":
        pairs = [argument.rsplit("=", 1) for argument in sys.argv[4:]]
        check_log(sys.argv[2], sys.argv[3], [(title, int(count)) for title, count in pairs])
    else:
        fail("unknown mode " + mode)
