#!/usr/bin/python3
"""A window of its own on $DISPLAY showing a picture, for the outside
checks that need a picture on screen (a shared window, a marker on a
shared desktop).

Usage: picture_window.py PPM TITLE X Y

PPM is a binary portable pixmap (P6, 8 bits a channel), as ImageMagick's
convert writes it. The window is named TITLE (WM_NAME, _NET_WM_NAME),
placed at X,Y as the user's choice, and names its process (_NET_WM_PID)
and an icon (_NET_WM_ICON) as toolkits do. It prints the window's id in
hex on a line of its own once the window is created and its map asked
for; it then draws the picture whenever the server asks until it is
ended or its standard input closes. A line "map" on its standard input
asks for the map again (a window manager still starting may drop the
first request).

Only libX11, through ctypes: nothing of it waits on a font, a
configuration file or a delegate.
"""

import ctypes
import ctypes.util
import os
import select
import sys

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

EXPOSURE_MASK = 1 << 15
STRUCTURE_NOTIFY_MASK = 1 << 17
EXPOSE = 12
Z_PIXMAP = 2
PROP_MODE_REPLACE = 0
XA_CARDINAL = 6
US_POSITION = 1 << 0
P_SIZE = 1 << 3


class SizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("min_width", ctypes.c_int),
                ("min_height", ctypes.c_int), ("max_width", ctypes.c_int),
                ("max_height", ctypes.c_int), ("width_inc", ctypes.c_int),
                ("height_inc", ctypes.c_int), ("min_aspect_x", ctypes.c_int),
                ("min_aspect_y", ctypes.c_int), ("max_aspect_x", ctypes.c_int),
                ("max_aspect_y", ctypes.c_int), ("base_width", ctypes.c_int),
                ("base_height", ctypes.c_int), ("win_gravity", ctypes.c_int)]


class ClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]


def read_ppm(path):
    """(width, height, RGB bytes) of a P6 pixmap of 8 bits a channel."""
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("%s: not an 8-bit P6 pixmap" % path)
    width, height = int(fields[1]), int(fields[2])
    rgb = data[pos + 1:pos + 1 + width * height * 3]
    if len(rgb) != width * height * 3:
        raise ValueError("%s: short pixel data" % path)
    return width, height, rgb


def bgrx(rgb):
    """The server's 32-bit little-endian pixels (B, G, R, unused)."""
    out = bytearray(len(rgb) // 3 * 4)
    out[0::4] = rgb[2::3]
    out[1::4] = rgb[1::3]
    out[2::4] = rgb[0::3]
    return bytes(out)


def main():
    path, title, x, y = sys.argv[1], sys.argv[2], int(sys.argv[3]), \
        int(sys.argv[4])
    width, height, rgb = read_ppm(path)
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x11.XRootWindow.restype = Window
    x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDefaultVisual.restype = ctypes.c_void_p
    x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDefaultGC.restype = ctypes.c_void_p
    x11.XDefaultGC.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCreateSimpleWindow.restype = Window
    x11.XCreateSimpleWindow.argtypes = [
        ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XInternAtom.restype = Atom
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p,
                                ctypes.c_int]
    x11.XChangeProperty.argtypes = [
        ctypes.c_void_p, Window, Atom, Atom, ctypes.c_int, ctypes.c_int,
        ctypes.c_void_p, ctypes.c_int]
    x11.XStoreName.argtypes = [ctypes.c_void_p, Window, ctypes.c_char_p]
    x11.XSetClassHint.argtypes = [ctypes.c_void_p, Window,
                                  ctypes.POINTER(ClassHint)]
    x11.XSetWMNormalHints.argtypes = [ctypes.c_void_p, Window,
                                      ctypes.POINTER(SizeHints)]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, Window]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XCreateImage.restype = ctypes.c_void_p
    x11.XCreateImage.argtypes = [
        ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
        ctypes.c_int, ctypes.c_char_p, ctypes.c_uint, ctypes.c_uint,
        ctypes.c_int, ctypes.c_int]
    x11.XPutImage.argtypes = [
        ctypes.c_void_p, Window, ctypes.c_void_p, ctypes.c_void_p,
        ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int,
        ctypes.c_uint, ctypes.c_uint]

    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("picture_window: cannot open the display")
    screen = x11.XDefaultScreen(dpy)
    if x11.XDefaultDepth(dpy, screen) != 24:
        sys.exit("picture_window: the display's depth is not 24")
    root = x11.XRootWindow(dpy, screen)
    win = x11.XCreateSimpleWindow(dpy, root, x, y, width, height, 0, 0, 0)
    x11.XStoreName(dpy, win, title.encode())
    utf8 = x11.XInternAtom(dpy, b"UTF8_STRING", 0)
    name = title.encode()
    x11.XChangeProperty(dpy, win, x11.XInternAtom(dpy, b"_NET_WM_NAME", 0),
                        utf8, 8, PROP_MODE_REPLACE, name, len(name))
    hint = ClassHint(b"picture_window", b"PictureWindow")
    x11.XSetClassHint(dpy, win, ctypes.byref(hint))
    sizes = SizeHints(flags=US_POSITION | P_SIZE, x=x, y=y, width=width,
                      height=height)
    x11.XSetWMNormalHints(dpy, win, ctypes.byref(sizes))
    pid = (ctypes.c_long * 1)(os.getpid())
    x11.XChangeProperty(dpy, win, x11.XInternAtom(dpy, b"_NET_WM_PID", 0),
                        XA_CARDINAL, 32, PROP_MODE_REPLACE, pid, 1)
    # A 16 x 16 icon of plain blue: format-32 properties are longs in
    # the client's memory.
    icon = (ctypes.c_long * (2 + 16 * 16))(16, 16, *([0xff2060c0] * 256))
    x11.XChangeProperty(dpy, win, x11.XInternAtom(dpy, b"_NET_WM_ICON", 0),
                        XA_CARDINAL, 32, PROP_MODE_REPLACE, icon, len(icon))
    pixels = ctypes.create_string_buffer(bgrx(rgb), width * height * 4)
    image = x11.XCreateImage(dpy, x11.XDefaultVisual(dpy, screen), 24,
                             Z_PIXMAP, 0, ctypes.cast(pixels, ctypes.c_char_p),
                             width, height, 32, width * 4)
    gc = x11.XDefaultGC(dpy, screen)
    x11.XSelectInput(dpy, win, EXPOSURE_MASK | STRUCTURE_NOTIFY_MASK)
    x11.XMapWindow(dpy, win)
    x11.XFlush(dpy)
    print("0x%x" % win, flush=True)

    event = ctypes.create_string_buffer(256)
    fd = x11.XConnectionNumber(dpy)
    while True:
        while x11.XPending(dpy):
            x11.XNextEvent(dpy, event)
            if ctypes.c_int.from_buffer(event).value == EXPOSE:
                x11.XPutImage(dpy, win, gc, image, 0, 0, 0, 0, width, height)
        x11.XFlush(dpy)
        ready, _, _ = select.select([fd, sys.stdin], [], [])
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            if line.strip() == "map":
                x11.XMapWindow(dpy, win)


if __name__ == "__main__":
    main()
