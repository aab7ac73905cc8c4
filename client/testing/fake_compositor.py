#!/usr/bin/python3
"""Holds the compositing manager's selection (_NET_WM_CM_S0) of $DISPLAY,
as a compositing manager does, until its standard input closes: what the
client sees when a manager starts. Prints "owner" once it holds it.

Through Xlib (ctypes), as the checks have no other X library."""

import ctypes
import ctypes.util
import sys


def main():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
        [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.c_ulong, ctypes.c_ulong]
    x.XGetSelectionOwner.restype = ctypes.c_ulong
    x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x.XOpenDisplay(None)
    if not display:
        print("no display", flush=True)
        return 1
    window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display),
                                   0, 0, 1, 1, 0, 0, 0)
    selection = x.XInternAtom(display, b"_NET_WM_CM_S0", 0)
    x.XSetSelectionOwner(display, selection, window, 0)
    x.XSync(display, 0)
    if x.XGetSelectionOwner(display, selection) != window:
        print("not owner", flush=True)
        return 1
    print("owner", flush=True)
    sys.stdin.read()
    return 0


if __name__ == "__main__":
    sys.exit(main())
