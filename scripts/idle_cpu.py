#!/usr/bin/env python3
"""Measures how much of a core the engine uses while the bundled demo waits for the player, in a
real window: at the title screen (a button wait) and at the first click wait (the animated click
cursor and an animated sprite). Each figure is the engine's CPU time over 10 seconds of waiting.

    xvfb-run -a -s '-screen 0 1024x768x24' python3 scripts/idle_cpu.py [build/velmora] [SECONDS]

The click on the title screen's start button is sent through the X test extension (libXtst).
Ends with one line per goal: "goal <name>: <measured> (goal <target>) met" or "NOT MET"."""
import ctypes
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BINARY = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "velmora")
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
SCREEN_W, SCREEN_H = 640, 480          # the demo's screen
START_BUTTON = (240 + 80, 300 + 20)    # the middle of the start button's sprite (160 x 40 at 240,300)


def cpu_seconds(pid):
    """User and system time of the process, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(pid, seconds):
    """The share of one core used over the given real time, in per cent."""
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0)


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def click_in_picture(x, y):
    """Clicks at a pixel of the engine's picture: the engine's window is the one shown top-level
    window; its picture fills the bottom SCREEN_H rows, under the menu bar."""
    xlib = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                ctypes.POINTER(ctypes.c_uint)]
    xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("idle_cpu: no X display (run under xvfb-run)")
    root = xlib.XDefaultRootWindow(display)
    root_ret, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    xlib.XQueryTree(display, root, ctypes.byref(root_ret), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
    window = None
    for i in range(count.value):
        a = XWindowAttributes()
        xlib.XGetWindowAttributes(display, children[i], ctypes.byref(a))
        if a.map_state == 2 and a.width == SCREEN_W and a.height >= SCREEN_H:  # IsViewable
            window = a
    if window is None:
        sys.exit("idle_cpu: the engine's window is not shown")
    px, py = window.x + x, window.y + window.height - SCREEN_H + y
    xtst.XTestFakeMotionEvent(display, -1, px, py, 0)
    xlib.XFlush(display)
    time.sleep(0.2)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xlib.XFlush(display)
    time.sleep(0.1)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    xlib.XFlush(display)


def main():
    if not os.environ.get("DISPLAY"):
        sys.exit("idle_cpu: no display; run it as: xvfb-run -a -s '-screen 0 1024x768x24' python3 " + sys.argv[0])
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, XDG_DATA_HOME=data)
        engine = subprocess.Popen([BINARY], env=env)
        try:
            time.sleep(4)  # start-up and the title screen's transition
            title = measure(engine.pid, SECONDS)
            click_in_picture(*START_BUTTON)
            time.sleep(5)  # the transitions and the first sentence, drawn character by character
            click = measure(engine.pid, SECONDS)
        finally:
            engine.terminate()
            engine.wait()
    goals = [("idle at the title screen", title, 1.0), ("idle at a click wait with the animated cursor", click, 1.5)]
    for name, value, goal in goals:
        print(f"goal {name}: {value:.2f} % of a core (goal < {goal} %) {'met' if value < goal else 'NOT MET'}")


if __name__ == "__main__":
    main()
