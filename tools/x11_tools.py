#!/usr/bin/python3
"""Small X11 helpers for vemto's desktop tests, over python3-xlib.

  x11_tools.py screenshot OUT.png TITLE     save the window called TITLE as a PNG
  x11_tools.py drop TITLE FILE...           drag FILE... onto the window called TITLE
                                            with the XDND protocol, as a file manager does
  x11_tools.py type TITLE X Y TEXT          click at X,Y in the window, clear the field
                                            there and type TEXT (digits and letters)
  x11_tools.py click TITLE X Y              click at X,Y in the window (a check box)
  x11_tools.py resize TITLE WIDTH HEIGHT    resize the window, as a user widening it

Each waits up to 10 s for the window to appear. `drop` exits 0 when the window
accepted and finished the drop, 1 when it refused it, 2 on a time-out.
"""
import struct
import sys
import time
import zlib
from urllib.parse import quote

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

XDND_VERSION = 5


def find_window(disp, title, timeout=10.0):
    """The first window, depth first, whose name is `title`."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        stack = [disp.screen().root]
        while stack:
            window = stack.pop()
            try:
                name = window.get_full_property(disp.intern_atom("_NET_WM_NAME"), disp.intern_atom("UTF8_STRING"))
                text = name.value.decode("utf-8") if name else window.get_wm_name()
                if text == title and window.get_attributes().map_state == X.IsViewable:
                    return window
                stack.extend(window.query_tree().children)
            except Exception:  # windows come and go while we look
                continue
        time.sleep(0.1)
    return None


def require_window(disp, title):
    """The window called `title`, or None after saying that there is none."""
    window = find_window(disp, title)
    if window is None:
        print(f"no window called {title!r}", file=sys.stderr)
    return window


def write_png(path, width, height, rgb_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rgb_rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def screenshot(out, title):
    disp = display.Display()
    window = require_window(disp, title)
    if window is None:
        return 2
    time.sleep(0.5)  # let it paint
    geometry = window.get_geometry()
    image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    stride = len(data) // geometry.height
    rows = []
    for y in range(geometry.height):
        line = data[y * stride:(y + 1) * stride]
        # 32-bit BGRX pixels
        rows.append(bytes(b for x in range(geometry.width) for b in (line[4 * x + 2], line[4 * x + 1], line[4 * x])))
    write_png(out, geometry.width, geometry.height, rows)
    return 0


def drop(title, files):
    disp = display.Display()
    target = require_window(disp, title)
    if target is None:
        return 2
    atom = disp.intern_atom
    root = disp.screen().root
    source = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    payload = "".join("file://" + quote(f) + "\r\n" for f in files).encode("utf-8")
    source.set_selection_owner(selection, X.CurrentTime)
    disp.sync()

    def send(kind, data):
        event = protocol.event.ClientMessage(window=target, client_type=atom(kind), data=(32, data))
        target.send_event(event, event_mask=0)
        disp.flush()

    geometry = target.get_geometry()
    origin = target.translate_coords(root, 0, 0)
    x = -origin.x + geometry.width // 2
    y = -origin.y + geometry.height // 2
    send("XdndEnter", [source.id, XDND_VERSION << 24, uri_list, 0, 0])
    send("XdndPosition", [source.id, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])

    accepted = None
    finished = False
    deadline = time.time() + 10
    while time.time() < deadline and not finished:
        if not disp.pending_events():
            time.sleep(0.01)
            continue
        event = disp.next_event()
        if event.type == X.SelectionRequest:
            # Hand over the file list when the target asks for it.
            prop = event.property if event.property != X.NONE else event.target
            event.requestor.change_property(prop, event.target, 8, payload)
            notify = protocol.event.SelectionNotify(time=event.time, requestor=event.requestor,
                                                    selection=event.selection, target=event.target, property=prop)
            event.requestor.send_event(notify)
            disp.flush()
        elif event.type == X.ClientMessage and event.client_type == atom("XdndStatus"):
            if accepted is None:
                accepted = bool(event.data[1][1] & 1)
                if accepted:
                    send("XdndDrop", [source.id, 0, X.CurrentTime, 0, 0])
                else:
                    send("XdndLeave", [source.id, 0, 0, 0, 0])
                    return 1
        elif event.type == X.ClientMessage and event.client_type == atom("XdndFinished"):
            finished = True
    if not finished:
        print("the drop was not finished in time", file=sys.stderr)
        return 2
    return 0


def click_at(disp, window, x, y):
    at = window.translate_coords(disp.screen().root, 0, 0)
    xtest.fake_input(disp, X.MotionNotify, x=-at.x + x, y=-at.y + y)
    xtest.fake_input(disp, X.ButtonPress, 1)
    xtest.fake_input(disp, X.ButtonRelease, 1)
    disp.sync()
    time.sleep(0.2)


def click(title, x, y):
    disp = display.Display()
    window = require_window(disp, title)
    if window is None:
        return 2
    click_at(disp, window, x, y)
    return 0


def resize(title, width, height):
    disp = display.Display()
    window = require_window(disp, title)
    if window is None:
        return 2
    window.configure(width=width, height=height)
    disp.sync()
    time.sleep(0.5)
    return 0


def type_text(title, x, y, text):
    disp = display.Display()
    window = require_window(disp, title)
    if window is None:
        return 2
    click_at(disp, window, x, y)

    def press(keysym_name):
        code = disp.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        xtest.fake_input(disp, X.KeyPress, code)
        xtest.fake_input(disp, X.KeyRelease, code)
        disp.sync()

    press("End")
    for _ in range(16):
        press("BackSpace")
    for char in text:
        press(char)
    time.sleep(0.2)
    return 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "screenshot":
        return screenshot(argv[2], argv[3])
    if len(argv) == 6 and argv[1] == "type":
        return type_text(argv[2], int(argv[3]), int(argv[4]), argv[5])
    if len(argv) == 5 and argv[1] == "click":
        return click(argv[2], int(argv[3]), int(argv[4]))
    if len(argv) == 5 and argv[1] == "resize":
        return resize(argv[2], int(argv[3]), int(argv[4]))
    if len(argv) >= 4 and argv[1] == "drop":
        return drop(argv[2], argv[3:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
