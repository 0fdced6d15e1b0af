"""Peer of a key test: waits for the top-level window of the given name,
gives it the input focus with the pointer inside it, then types each chord
given ("Control_L+z": the keys pressed in order, released in reverse) as a
person would, through XTEST; then waits until the window is gone. Xlib and
XTEST through ctypes; every wait is bounded. Status 0 when the window came,
took the keys and went.

  type_keys.py NAME CHORD...
"""
import ctypes
import ctypes.util
import sys
import time

# The window lookup of the closing peer, beside this one.
from close_window import ERRORHANDLER, ULONG, VOIDP, named, wait, xlib

xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
xlib.XStringToKeysym.restype = ULONG
xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [VOIDP, ULONG]
xlib.XGetWindowAttributes.argtypes = [VOIDP, ULONG, VOIDP]
xlib.XSetInputFocus.argtypes = [VOIDP, ULONG, ctypes.c_int, ULONG]
xlib.XRaiseWindow.argtypes = [VOIDP, ULONG]
xlib.XWarpPointer.argtypes = [VOIDP, ULONG, ULONG, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                              ctypes.c_int, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [VOIDP, ctypes.c_uint, ctypes.c_int, ULONG]

REVERT_TO_PARENT = 2


class Attributes(ctypes.Structure):
    # XWindowAttributes up to map_state (the rest is room).
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", VOIDP), ("root", ULONG),
                ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ULONG), ("backing_pixel", ULONG),
                ("save_under", ctypes.c_int), ("colormap", ULONG), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("rest", ctypes.c_long * 16)]


IS_VIEWABLE = 2


def viewable(d, name):
    """The first window of that name once it is on the screen, else 0."""
    for w in named(d, name):
        a = Attributes()
        if xlib.XGetWindowAttributes(d, w, ctypes.byref(a)) and a.map_state == IS_VIEWABLE:
            return w
    return 0


def main():
    name, chords = sys.argv[1], sys.argv[2:]
    # A window that goes while it is looked at is no error.
    ignore = ERRORHANDLER(lambda d, e: 0)
    xlib.XSetErrorHandler(ignore)
    d = xlib.XOpenDisplay(None)
    if not d:
        print("no display")
        return 1
    codes = []
    for chord in chords:
        keys = []
        for k in chord.split("+"):
            code = xlib.XKeysymToKeycode(d, xlib.XStringToKeysym(k.encode()))
            if not code:
                print("no key for %r" % k)
                return 1
            keys.append(code)
        codes.append(keys)
    print("ready", flush=True)
    # A wine prefix made on first use takes half a minute before the window.
    deadline = time.time() + 50
    window = 0
    while not window and time.time() < deadline:
        xlib.XSync(d, 0)
        window = viewable(d, name)
        time.sleep(0.05)
    if not window:
        print("no window named %r came" % name)
        return 1
    xlib.XRaiseWindow(d, window)
    xlib.XWarpPointer(d, 0, window, 0, 0, 0, 0, 10, 10)
    xlib.XSetInputFocus(d, window, REVERT_TO_PARENT, 0)
    xlib.XSync(d, 0)
    for keys in codes:
        for code in keys:
            xtst.XTestFakeKeyEvent(d, code, 1, 0)
        for code in reversed(keys):
            xtst.XTestFakeKeyEvent(d, code, 0, 0)
        xlib.XSync(d, 0)
    if not wait(d, name, False, 15):
        print("the window %r stayed" % name)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
