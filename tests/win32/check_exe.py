#!/usr/bin/env python3
"""Checks a built Windows program: a GUI executable of the expected machine,
carrying the MAINICON icon and the window description, and needing no DLL
beyond the system's own.

usage: check_exe.py EXE i386|x86-64 ICON.ico FORM.form OBJDUMP"""

import struct
import subprocess
import sys

MACHINES = {"i386": (0x14C, 0x10B), "x86-64": (0x8664, 0x20B)}
SYSTEM_DLLS = {"comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll"}


def main():
    exe, machine, icon, form, objdump = sys.argv[1:6]
    try:
        data = open(exe, "rb").read()
    except FileNotFoundError:
        sys.exit(f"{exe} is not built: build its preset (mingw32 or mingw64) first")
    failures = []

    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{exe}: not a PE executable")
    found_machine = struct.unpack_from("<H", data, pe + 4)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    subsystem = struct.unpack_from("<H", data, optional + 68)[0]
    if (found_machine, magic) != MACHINES[machine]:
        failures.append(f"machine {found_machine:#x} / optional header {magic:#x}, not {machine}")
    if subsystem != 2:
        failures.append(f"subsystem {subsystem}, not the Windows GUI (2)")

    if "MAINICON".encode("utf-16-le") not in data:
        failures.append("no resource named MAINICON")
    icon_image = open(icon, "rb").read()[22:]  # the one image after the icon directory
    if icon_image not in data:
        failures.append("the icon's image is not in the resources")
    if open(form, "rb").read() not in data:
        failures.append("the window description is not carried inside")

    imports = subprocess.run([objdump, "-p", exe], check=True, capture_output=True, text=True)
    dlls = {line.split(":", 1)[1].strip().lower()
            for line in imports.stdout.splitlines() if "DLL Name:" in line}
    if dlls - SYSTEM_DLLS:
        failures.append(f"needs DLLs that do not come with Windows: {sorted(dlls - SYSTEM_DLLS)}")

    for failure in failures:
        print(f"{exe}: {failure}")
    if failures:
        sys.exit(1)
    print(f"{exe}: {machine} Windows GUI program with MAINICON and the window description; "
          f"DLLs: {', '.join(sorted(dlls))}")


if __name__ == "__main__":
    main()
