#!/usr/bin/python3
"""Records what a screen reader is told by one program over the accessibility bus.

    tools/atspi-watch.py [program-name] > heard.log &
    kill -USR1 <pid>     # writes where the focus is now, with a label read from
                         # the file named by $ATSPI_WATCH_MARK (if set)

Each line is one event: the focus moving (with the focused object's name, role,
states and place on the screen, and whether that place lies inside its window),
an alert shown or announced, a window activated. On SIGUSR1 it writes the object
that has the focus at that moment. Needs python3-pyatspi and a running AT-SPI bus
(at-spi-bus-launcher) in the same session as the program.
"""

import os
import signal
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "muralis"
START = time.monotonic()
last_focused = None


def say(text):
    print(f"{time.monotonic() - START:8.2f}  {text}", flush=True)


def in_program(accessible):
    try:
        return accessible.getApplication().name == PROGRAM
    except Exception:
        return False


def window_of(accessible):
    """The top-level window holding `accessible`: the ancestor just below the application."""
    node = accessible
    for _ in range(128):
        parent = node.parent if node is not None else None
        if parent is None:
            return None
        if parent.getRoleName() == "application":
            return node
        node = parent
    return None


def extents(accessible):
    try:
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)
    except Exception:
        return None


def inside(inner, outer):
    if not inner or not outer:
        return False
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def describe(accessible):
    try:
        states = accessible.getState()
        wanted = ("focused", "showing", "visible", "selected", "checked", "expanded", "active")
        held = [name for name in wanted if states.contains(getattr(pyatspi, "STATE_" + name.upper()))]
        box = extents(accessible)
        window = window_of(accessible)
        where = extents(window) if window else None
        text = f"{accessible.getRoleName()} \"{accessible.name}\""
        if accessible.description:
            text += f" ({accessible.description})"
        try:
            value = accessible.queryValue().currentValue
            text += f" value={value:g}"
        except Exception:
            pass
        text += f" states={','.join(held)} extents={box}"
        if window is not None:
            text += f" window=\"{window.name}\" {where} inside={inside(box, where)}"
        return text
    except Exception as error:
        return f"(gone: {error})"


def on_focus(event):
    global last_focused
    if event.detail1 != 1 or not in_program(event.source):
        return
    last_focused = event.source
    say("focus    " + describe(event.source))


def on_showing(event):
    if event.detail1 != 1 or not in_program(event.source):
        return
    role = event.source.getRoleName()
    if role in ("alert", "notification") or "alert" in role:
        say(f"alert    \"{event.source.name}\" [{getattr(event.source, 'path', '?')}]")


def on_announcement(event):
    if in_program(event.source):
        say(f"announce \"{event.any_data}\"")


def on_activate(event):
    if in_program(event.source):
        say(f"window   activated \"{event.source.name}\"")


def on_name(event):
    # Listened to so that the program sends name changes and the cached names stay
    # current, as they do for a screen reader.
    if os.environ.get("ATSPI_WATCH_NAMES") and in_program(event.source):
        say(f"name     {event.any_data!r} [{getattr(event.source, 'path', '?')}] reads \"{event.source.name}\"")


def on_mark(*_):
    label = ""
    mark = os.environ.get("ATSPI_WATCH_MARK")
    if mark and os.path.exists(mark):
        with open(mark, encoding="utf-8") as handle:
            label = handle.read().strip()
    say(f"---- {label}")
    say("now      " + (describe(last_focused) if last_focused is not None else "nothing has the focus"))
    return True


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, on_mark)
pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
pyatspi.Registry.registerEventListener(on_announcement, "object:announcement")
pyatspi.Registry.registerEventListener(on_activate, "window:activate")
pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
say(f"watching {PROGRAM}")
pyatspi.Registry.start()
