#!/usr/bin/python3
"""What a screen reader hears of the program through AT-SPI: a client that
listens for events from before the program starts, as screen readers do, and
keeps what it read until an event tells it otherwise. It must hear the
slider move when a key moves it, each lamp's colour change by its
description, both colours of each, and at a 1 ms beat no more than a few
changes a second for each lamp; and once the beat slows, the colour each
lamp shows must be the last it heard.

    accessibility_events_test.py PROGRAM

Run it on a display (with_desktop.sh) and a private session bus
(dbus-run-session)."""

import ctypes
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

from accessibility_test import LEFT_SAYS, RIGHT_SAYS, bus, until

# At most this many announcements a second for each lamp (one every 250 ms).
RATE = 4
FAST_SECONDS = 3


class X:
    """Key presses on the display, as a person makes them (XTest)."""

    def __init__(self):
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XStringToKeysym.restype = ctypes.c_ulong
        self.xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xlib.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.xlib.XOpenDisplay(None)
        if not self.display:
            sys.exit("FAILED: no X display")

    def press(self, key):
        code = self.xlib.XKeysymToKeycode(self.display, self.xlib.XStringToKeysym(key.encode()))
        for down in (1, 0):
            self.xtst.XTestFakeKeyEvent(self.display, code, down, 0)
        self.xlib.XFlush(self.display)


class Listener:
    """The events heard, with the time each came."""

    def __init__(self):
        self.slider = []   # (time, value)
        self.lamps = {"Shape1": [], "Shape2": []}  # name: [(time, description)]

    def heard(self, event):
        try:
            name = event.source.name
        except Exception:  # the object went as the event came
            return
        if event.type.startswith("object:property-change:accessible-description"):
            # The new description, as the client has it once told of the
            # change (the toolkit sends the object, not the text, with it).
            if name in self.lamps:
                self.lamps[name].append((time.monotonic(), event.source.description))
        elif event.source.getRole() == pyatspi.ROLE_SLIDER:
            try:
                self.slider.append((time.monotonic(), event.source.queryValue().currentValue))
            except Exception:
                pass


def run_loop_for(seconds):
    """Lets the client's event loop run: events arrive only while it does."""
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()


def run_loop_until(what, seconds, check):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        run_loop_for(0.1)
        if check():
            return
    sys.exit(f"FAILED: {what} within {seconds} s")


def shown_colour(lamp):
    """The lamp's description as the program says it now, not as cached."""
    lamp.clear_cache()
    return lamp.description


def main():
    program = sys.argv[1]
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    output = tempfile.TemporaryFile()
    beat = None
    failures = []
    try:
        until("the accessibility bus to start", 10,
              lambda: bus("org.a11y.Bus.GetAddress").returncode == 0)
        if bus("org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
               "string:IsEnabled", "variant:boolean:true").returncode != 0:
            sys.exit("FAILED: could not say that a tool listens")
        # Listening before the program starts, as a screen reader is.
        listener = Listener()
        pyatspi.Registry.registerEventListener(
            listener.heard, "object:property-change:accessible-description",
            "object:property-change:accessible-value", "object:value-changed")
        run_loop_for(0.5)
        beat = subprocess.Popen([program], stdout=output, stderr=subprocess.STDOUT)

        lamps = {}

        def found():
            for application in pyatspi.Registry.getDesktop(0):
                for window in application or []:
                    if window is not None and window.name == "super :)":
                        for name in ("Shape1", "Shape2"):
                            lamps[name] = pyatspi.findDescendant(window, lambda o, n=name: o.name == n)
                        return None not in lamps.values()
            return False

        run_loop_until('a window "super :)" with its lamps', 20, found)
        run_loop_for(1.5)  # the first tick lights a lamp
        x = X()

        # It hears at all: the slider, moved by a key, says so.
        x.press("End")
        run_loop_until("an event of the slider moved by the End key", 5,
                       lambda: any(value == 1000 for _, value in listener.slider))
        fast_from = time.monotonic() + 0.1  # the next tick takes the 1 ms pace
        run_loop_for(FAST_SECONDS + 0.1)
        fast_until = time.monotonic()

        for name, says in (("Shape1", LEFT_SAYS), ("Shape2", RIGHT_SAYS)):
            heard = [said for when, said in listener.lamps[name]]
            if set(heard) != says:
                failures.append(f"{name}: heard {sorted(set(heard))}, not {sorted(says)}")
            fast = [said for when, said in listener.lamps[name] if fast_from <= when < fast_until]
            allowed = RATE * FAST_SECONDS + 1
            print(f"{name}: {len(fast)} announcements in {FAST_SECONDS} s at a 1 ms beat "
                  f"(at most {allowed}); {len(heard)} in all")
            if len(fast) > allowed:
                failures.append(f"{name}: {len(fast)} announcements in {FAST_SECONDS} s at a "
                                f"1 ms beat, more than {allowed}")
            if not fast:
                failures.append(f"{name}: not heard at a 1 ms beat")

        # Slowed from 1 ms to 1000 ms: in the quiet second after the last fast
        # tick, each lamp's last announcement is the colour it shows. Three
        # times: the last fast tick before a quiet second may or may not
        # have been announced at once.
        for attempt in range(3):
            events = len(listener.slider)
            x.press("Home")
            run_loop_until("an event of the slider moved by the Home key", 5,
                           lambda: any(value == 1 for _, value in listener.slider[events:]))
            # Heard when the key moved the slider: the last fast tick comes after.
            slowed = next(when for when, value in listener.slider[events:] if value == 1)
            run_loop_for(0.6)
            for name, lamp in lamps.items():
                if not any(when >= slowed for when, _ in listener.lamps[name]):
                    failures.append(f"{name}: nothing heard after the beat slowed")
                last = listener.lamps[name][-1][1] if listener.lamps[name] else None
                shows = shown_colour(lamp)
                if last != shows:
                    failures.append(f"{name} shows {shows}, but the last heard was {last}")
            x.press("End")
            run_loop_for(0.4)
    finally:
        for process in (beat, launcher):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(5)
    if failures:
        output.seek(0)
        print(output.read().decode(errors="replace"))
        for failure in sorted(set(failures)):
            print(f"FAILED: {failure}")
        sys.exit(1)
    print("passed")


if __name__ == "__main__":
    main()
