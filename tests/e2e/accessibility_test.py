#!/usr/bin/python3
"""The program as assistive technology sees it through AT-SPI: the window
"super :)", a slider named "bpm" standing at 700, and two lamps, each with a
name and the colour it shows: the left one black or red, the right one black
or green, never both lit at once, and each changing over time, also while
the window is minimised.

    accessibility_test.py PROGRAM

Run it on a display (with_desktop.sh) and a private session bus
(dbus-run-session); it starts the accessibility bus on that session and
tells it, as a screen reader does, that a tool is listening."""

import ctypes
import re
import subprocess
import sys
import tempfile
import time

import pyatspi

# What each lamp may say: the left one is lit red, the right one green.
LEFT_SAYS = {"black", "red"}
RIGHT_SAYS = {"black", "green"}


def bus(*words):
    return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                           "/org/a11y/bus", *words], capture_output=True, timeout=10)


def until(what, seconds, check):
    """check()'s first true answer within `seconds`, polled; fails the test if none."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        answer = check()
        if answer:
            return answer
        time.sleep(0.1)
    sys.exit(f"FAILED: {what} within {seconds} s")


def find(root, test):
    """The first object under `root`, depth first, for which test() holds."""
    for child in root:
        if child is None:
            continue
        if test(child):
            return child
        found = find(child, test)
        if found:
            return found
    return None


def window_titled(title):
    for application in pyatspi.Registry.getDesktop(0):
        for window in application or []:
            if window is not None and window.name == title:
                return window
    return None


def read_both(left, right):
    """The two lamps' colours at one moment, or None. Every tick changes the
    left lamp, so when it says the same before and after the right one is
    asked, no tick came in between."""
    before, colour, after = left.description, right.description, left.description
    return (before, colour) if before == after else None


def lamp_faults(left, right):
    """What the lamps said, over 3 s, that they may not say."""
    faults = []
    said = set()
    lit = False
    end = time.monotonic() + 3  # the first tick at 1 s, then one every 301 ms
    while time.monotonic() < end:
        reading = read_both(left, right)
        if reading is not None:
            said.add(reading)
            # From the first tick on, one lamp or the other is always lit.
            dark = reading == ("black", "black")
            if dark and lit and "both lamps said black after a tick" not in faults:
                faults.append("both lamps said black after a tick")
            lit = lit or not dark
        time.sleep(0.05)
    print(f"the lamps said (left, right): {sorted(said)}")
    for left_says, right_says in said:
        if left_says not in LEFT_SAYS:
            faults.append(f"the left lamp said {left_says!r}")
        if right_says not in RIGHT_SAYS:
            faults.append(f"the right lamp said {right_says!r}")
        if left_says != "black" and right_says != "black":
            faults.append(f"both lamps said they were lit: {left_says!r}, {right_says!r}")
    for side in (0, 1):
        if len({reading[side] for reading in said}) < 2:
            faults.append(f"the {('left', 'right')[side]} lamp kept one colour")
    return faults


def minimise(title):
    """Asks the window manager to minimise the window titled `title`, as its
    minimise button does, and waits until it has."""
    info = subprocess.run(["xwininfo", "-name", title], capture_output=True, text=True,
                          timeout=10).stdout
    found = re.search(r"Window id: (0x[0-9a-f]+)", info)
    if not found:
        return f"no X window titled {title!r}"
    window = found.group(1)
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultScreen.argtypes = [ctypes.c_void_p]
    xlib.XIconifyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        return "no X display"
    xlib.XIconifyWindow(display, int(window, 16), xlib.XDefaultScreen(display))
    xlib.XCloseDisplay(display)  # flushes the request
    until("the window to be minimised", 5, lambda: "Iconic" in subprocess.run(
        ["xprop", "-id", window, "WM_STATE"], capture_output=True, text=True,
        timeout=10).stdout)
    return None


def changes_while_minimised(left):
    """Out of sight, the timer goes on: the left lamp says both its colours
    within 2 s."""
    said = set()
    end = time.monotonic() + 2
    while time.monotonic() < end and len(said) < 2:
        said.add(left.description)
        time.sleep(0.05)
    return [] if said == LEFT_SAYS else [f"minimised, the left lamp said only {sorted(said)}"]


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
        beat = subprocess.Popen([program], stdout=output, stderr=subprocess.STDOUT)

        window = until('a window "super :)"', 20, lambda: window_titled("super :)"))
        slider = find(window, lambda o: o.getRole() == pyatspi.ROLE_SLIDER)
        if slider is None:
            failures.append("no slider")
        else:
            if slider.name != "bpm":
                failures.append(f"the slider is named {slider.name!r}, not 'bpm'")
            if slider.queryValue().currentValue != 700:
                failures.append(f"the slider stands at {slider.queryValue().currentValue}")

        lamps = {name: find(window, lambda o, n=name: o.name == n) for name in ("Shape1", "Shape2")}
        failures += [f"no lamp named {name}" for name in lamps if lamps[name] is None]
        if None not in lamps.values():
            failures += lamp_faults(lamps["Shape1"], lamps["Shape2"])
            refused = minimise("super :)")
            failures += [refused] if refused else changes_while_minimised(lamps["Shape1"])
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
        for failure in failures:
            print(f"FAILED: {failure}")
        sys.exit(1)
    print("passed")


if __name__ == "__main__":
    main()
