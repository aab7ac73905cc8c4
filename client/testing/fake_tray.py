#!/usr/bin/python3
"""A system tray on $DISPLAY, as a desktop's panel holds one: it owns the
tray's selection (_NET_SYSTEM_TRAY_S0), says so to the programs
(MANAGER), and docks the icon a program asks it to dock into its own
window, ICON x ICON pixels at X,Y. Prints "tray" once it holds the
selection and "docked 0xID" for each icon; runs until its standard input
closes.

  fake_tray.py X Y

Through Xlib (ctypes), as the checks have no other X library."""

import ctypes
import ctypes.util
import os
import select
import sys

ICON = 24
CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY = 1 << 17
REQUEST_DOCK = 0


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class WindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong),
                ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong),
                ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]


# The window's attribute that keeps a window manager from moving it.
OVERRIDE_REDIRECT = 1 << 9


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage),
                ("pad", ctypes.c_long * 24)]


def xlib():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    d, w, a = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong
    sigs = {
        "XOpenDisplay": (d, [ctypes.c_char_p]),
        "XDefaultRootWindow": (w, [d]),
        "XCreateSimpleWindow": (w, [d, w, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_ulong,
                                    ctypes.c_ulong]),
        "XInternAtom": (a, [d, ctypes.c_char_p, ctypes.c_int]),
        "XSetSelectionOwner": (ctypes.c_int, [d, a, w, ctypes.c_ulong]),
        "XGetSelectionOwner": (w, [d, a]),
        "XSendEvent": (ctypes.c_int, [d, w, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(Event)]),
        "XMapWindow": (ctypes.c_int, [d, w]),
        "XChangeWindowAttributes": (ctypes.c_int, [
            d, w, ctypes.c_ulong, ctypes.POINTER(WindowAttributes)]),
        "XReparentWindow": (ctypes.c_int, [d, w, w, ctypes.c_int,
                                           ctypes.c_int]),
        "XResizeWindow": (ctypes.c_int, [d, w, ctypes.c_uint,
                                         ctypes.c_uint]),
        "XNextEvent": (ctypes.c_int, [d, ctypes.POINTER(Event)]),
        "XPending": (ctypes.c_int, [d]),
        "XConnectionNumber": (ctypes.c_int, [d]),
        "XFlush": (ctypes.c_int, [d]),
        "XSync": (ctypes.c_int, [d, ctypes.c_int]),
    }
    for name, (res, args) in sigs.items():
        f = getattr(x, name)
        f.restype, f.argtypes = res, args
    return x


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    at_x, at_y = int(sys.argv[1]), int(sys.argv[2])
    x = xlib()
    display = x.XOpenDisplay(None)
    if not display:
        print("no display", flush=True)
        return 1
    root = x.XDefaultRootWindow(display)
    tray = x.XCreateSimpleWindow(display, root, at_x, at_y, ICON, ICON, 0, 0,
                                 0xdddddd)
    # A panel's own place: no window manager moves or frames it.
    attributes = WindowAttributes(override_redirect=1)
    x.XChangeWindowAttributes(display, tray, OVERRIDE_REDIRECT,
                              ctypes.byref(attributes))
    x.XMapWindow(display, tray)
    selection = x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)
    opcode = x.XInternAtom(display, b"_NET_SYSTEM_TRAY_OPCODE", 0)
    x.XSetSelectionOwner(display, selection, tray, 0)
    x.XSync(display, 0)
    if x.XGetSelectionOwner(display, selection) != tray:
        print("not owner", flush=True)
        return 1
    manager = Event()
    manager.client.type = CLIENT_MESSAGE
    manager.client.window = root
    manager.client.message_type = x.XInternAtom(display, b"MANAGER", 0)
    manager.client.format = 32
    manager.client.l[0] = 0
    manager.client.l[1] = selection
    manager.client.l[2] = tray
    x.XSendEvent(display, root, 0, STRUCTURE_NOTIFY, ctypes.byref(manager))
    x.XFlush(display)
    print("tray", flush=True)
    fd = x.XConnectionNumber(display)
    event = Event()
    while True:
        ready, _, _ = select.select([fd, sys.stdin], [], [], 1.0)
        if sys.stdin in ready and not os.read(sys.stdin.fileno(), 4096):
            return 0
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(event))
            c = event.client
            if event.type == CLIENT_MESSAGE and c.message_type == opcode \
                    and c.l[1] == REQUEST_DOCK:
                icon = c.l[2] & 0xffffffff
                x.XReparentWindow(display, icon, tray, 0, 0)
                x.XResizeWindow(display, icon, ICON, ICON)
                x.XMapWindow(display, icon)
                x.XFlush(display)
                print("docked 0x%x" % icon, flush=True)


if __name__ == "__main__":
    sys.exit(main())
