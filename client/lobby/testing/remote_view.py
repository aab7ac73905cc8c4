"""The meeting's main view read from the screen, for the lobby's join
benchmark and the local meeting's check: grabs of an Xvfb root window
(1280 x 1024, the runs' screen) through Xlib, and whether a grab shows a
remote camera's pattern in the main view.
"""

import ctypes
import threading
import time
import zlib

import numpy

SCREEN = (1280, 1024)
STEP = 4


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


X11 = ctypes.CDLL("libX11.so.6")
X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XDefaultRootWindow.restype = ctypes.c_ulong
X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X11.XGetImage.restype = ctypes.POINTER(XImage)
X11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                          ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
X11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
X11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def grab(display, root):
    """Every fourth pixel of every fourth row of the SCREEN-sized root
    window as a BGR array, or None."""
    image = X11.XGetImage(display, root, 0, 0, SCREEN[0], SCREEN[1],
                          0xffffffff, 2)
    if not image:
        return None
    data = ctypes.string_at(image.contents.data,
                            image.contents.bytes_per_line *
                            image.contents.height)
    X11.XDestroyImage(image)
    return numpy.frombuffer(data, numpy.uint8).reshape(
        SCREEN[1], SCREEN[0], 4)[::STEP, ::STEP, :3].copy()


def shows_remote_video_now(display):
    """Whether the screen of |display| shows a remote camera now."""
    d = X11.XOpenDisplay(display.encode())
    if not d:
        return False
    try:
        small = grab(d, X11.XDefaultRootWindow(d))
        return small is not None and shows_remote_video(small)
    finally:
        X11.XCloseDisplay(d)


class Grabber:
    """Grabs the root window of |display| in a thread of its own until
    stopped, keeping each grab (see grab) that differs from the one
    before: frames, [(monotonic time, BGR array)]."""

    def __init__(self, display):
        self.display = X11.XOpenDisplay(display.encode())
        self.root = X11.XDefaultRootWindow(self.display)
        self.frames = []
        self.grabs = 0
        self.started = time.monotonic()
        self.stopping = False
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        last = None
        while not self.stopping and len(self.frames) < 3000:
            t = time.monotonic()
            small = grab(self.display, self.root)
            if small is None:
                continue
            self.grabs += 1
            crc = zlib.crc32(small.tobytes())
            if crc != last:
                last = crc
                self.frames.append((t, small))

    def stop(self):
        self.stopping = True
        self.thread.join(10)
        self.ended = time.monotonic()
        X11.XCloseDisplay(self.display)

    def interval_ms(self):
        return (self.ended - self.started) * 1000 / max(1, self.grabs)


def shows_remote_video(small):
    """Whether a block of 256 x 192 screen pixels is (90 %) the camera
    pattern's saturated colours: the meeting's main view showing the
    remote camera. The own camera's preview, the only other picture of the
    pattern, is a smaller thumbnail; the lobby and the room's placeholders
    are greys."""
    a = small.astype(numpy.int16)
    saturated = (a.max(axis=2) - a.min(axis=2)) > 90
    c = numpy.pad(numpy.cumsum(numpy.cumsum(saturated, axis=0), axis=1),
                  ((1, 0), (1, 0)))
    bh, bw = 192 // STEP, 256 // STEP
    sums = c[bh:, bw:] - c[:-bh, bw:] - c[bh:, :-bw] + c[:-bh, :-bw]
    return sums.size > 0 and sums.max() >= 0.9 * bh * bw
