#!/usr/bin/python3
"""The program as assistive technology sees it through AT-SPI: the window
"super :)", a slider named "bpm" standing at 700, and two lamps, each with a
name and a colour that changes over time.

    accessibility_test.py PROGRAM

Run it on a display (with_desktop.sh) and a private session bus
(dbus-run-session); it starts the accessibility bus on that session and
tells it, as a screen reader does, that a tool is listening."""

import subprocess
import sys
import tempfile
import time

import pyatspi

COLOURS = {"black", "red", "green"}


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
        seen = {name: set() for name in lamps if lamps[name] is not None}
        failures += [f"no lamp named {name}" for name in lamps if lamps[name] is None]
        end = time.monotonic() + 3  # the first tick at 1 s, then one every 301 ms
        while time.monotonic() < end:
            for name in seen:
                seen[name].add(lamps[name].description)
            time.sleep(0.05)
        for name, colours in seen.items():
            print(f"{name} said: {sorted(colours)}")
            if not colours <= COLOURS:
                failures.append(f"{name} said colours other than black, red and green: {colours}")
            if len(colours) < 2:
                failures.append(f"{name} kept one colour: {colours}")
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
