"""Peer of a window test: waits for the top-level window of the given name,
asks it to close as a window manager does (a WM_DELETE_WINDOW client
message), then waits until it is gone. Xlib through ctypes; every wait is
bounded. Status 0 when the window came and went."""
import ctypes
import ctypes.util
import sys
import time

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
ULONG = ctypes.c_ulong
VOIDP = ctypes.c_void_p


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ULONG), ("send_event", ctypes.c_int),
                ("display", VOIDP), ("window", ULONG), ("message_type", ULONG),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
ERRORHANDLER = ctypes.CFUNCTYPE(ctypes.c_int, VOIDP, VOIDP)

xlib.XOpenDisplay.restype = VOIDP
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ULONG
xlib.XDefaultRootWindow.argtypes = [VOIDP]
xlib.XQueryTree.argtypes = [VOIDP, ULONG, ctypes.POINTER(ULONG), ctypes.POINTER(ULONG),
                            ctypes.POINTER(ctypes.POINTER(ULONG)), ctypes.POINTER(ctypes.c_uint)]
xlib.XFetchName.argtypes = [VOIDP, ULONG, ctypes.POINTER(ctypes.c_char_p)]
xlib.XFree.argtypes = [VOIDP]
xlib.XInternAtom.restype = ULONG
xlib.XInternAtom.argtypes = [VOIDP, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [VOIDP, ULONG, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
xlib.XSync.argtypes = [VOIDP, ctypes.c_int]
xlib.XSetErrorHandler.argtypes = [ERRORHANDLER]


def named(d, name):
    """The root's children of that name."""
    root, parent = ULONG(), ULONG()
    children = ctypes.POINTER(ULONG)()
    n = ctypes.c_uint()
    found = []
    if not xlib.XQueryTree(d, xlib.XDefaultRootWindow(d), ctypes.byref(root), ctypes.byref(parent),
                           ctypes.byref(children), ctypes.byref(n)):
        return found
    for i in range(n.value):
        text = ctypes.c_char_p()
        if xlib.XFetchName(d, children[i], ctypes.byref(text)) and text.value is not None:
            if text.value.decode("latin-1") == name:
                found.append(children[i])
    if children:
        xlib.XFree(children)
    return found


def wait(d, name, present, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        xlib.XSync(d, 0)
        if bool(named(d, name)) == present:
            return True
        time.sleep(0.05)
    return False


def main():
    name = sys.argv[1]
    # A window that goes while it is looked at is no error.
    ignore = ERRORHANDLER(lambda d, e: 0)
    xlib.XSetErrorHandler(ignore)
    d = xlib.XOpenDisplay(None)
    if not d:
        print("no display")
        return 1
    print("ready", flush=True)
    if not wait(d, name, True, 15):
        print("no window named %r came" % name)
        return 1
    window = named(d, name)[0]
    ev = XEvent()
    ev.xclient.type = CLIENT_MESSAGE
    ev.xclient.window = window
    ev.xclient.message_type = xlib.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.l[0] = xlib.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    xlib.XSendEvent(d, window, 0, 0, ctypes.byref(ev))
    xlib.XSync(d, 0)
    if not wait(d, name, False, 15):
        print("the window %r stayed" % name)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
