#!/usr/bin/python3
"""Checks a built Windows program: a GUI executable of the expected machine,
carrying the MAINICON icon, the window description, an application manifest
(themed common controls, per-monitor DPI awareness, the supported Windows
versions) and a version resource with the project's version, hardened (ASLR,
high-entropy on x86-64, DEP, the stack protector) and needing no DLL beyond
the system's own."""

import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

MACHINES = {"i386": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
            "x86-64": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]}
SYSTEM_DLLS = {"comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll",
               # COM and accessibility, part of every Windows since 2000
               "ole32.dll", "oleacc.dll", "oleaut32.dll",
               # where the stack protector's runtime takes its random guard from
               "advapi32.dll",
               # the system timer's resolution, where high-resolution timers
               # are refused; part of every Windows since 95
               "winmm.dll"}
# What the loader is asked for in the header: {machine: {flag: what it gives}}.
HARDENING_FLAGS = {
    "i386": {"DYNAMIC_BASE": "ASLR", "NX_COMPAT": "DEP"},
    "x86-64": {"DYNAMIC_BASE": "ASLR", "HIGH_ENTROPY_VA": "high-entropy ASLR", "NX_COMPAT": "DEP"},
}
WINDOWS_VERSIONS = {  # the manifest's supportedOS ids
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Vista",
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10 and 11",
}
NAMESPACES = {"asm1": "urn:schemas-microsoft-com:asm.v1",
              "asm3": "urn:schemas-microsoft-com:asm.v3",
              "compat": "urn:schemas-microsoft-com:compatibility.v1",
              "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}


def resources(pe):
    """{(type, name): [data, ...]} of every resource, names as strings."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        type_name = pefile.RESOURCE_TYPE.get(kind.struct.Id, str(kind.name))
        for entry in kind.directory.entries:
            name = str(entry.name) if entry.name else entry.struct.Id
            for language in entry.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                found.setdefault((type_name, name), []).append(data)
    return found


def check_manifest(manifest, failures):
    root = ElementTree.fromstring(manifest)
    controls = [identity.attrib for identity in root.iterfind(
        "asm1:dependency/asm1:dependentAssembly/asm1:assemblyIdentity", NAMESPACES)]
    if not any(c.get("name") == "Microsoft.Windows.Common-Controls" and
               c.get("version") == "6.0.0.0" for c in controls):
        failures.append("the manifest does not ask for the common controls version 6")
    awareness = root.findtext(
        "asm3:application/asm3:windowsSettings/ws2016:dpiAwareness", "", NAMESPACES)
    if awareness.split(",")[0].strip() != "PerMonitorV2":
        failures.append(f"the manifest's DPI awareness is {awareness!r}, not PerMonitorV2 first")
    supported = {os.get("Id") for os in root.iterfind(
        "compat:compatibility/compat:application/compat:supportedOS", NAMESPACES)}
    if supported != set(WINDOWS_VERSIONS):
        missing = [WINDOWS_VERSIONS[i] for i in WINDOWS_VERSIONS if i not in supported]
        failures.append(f"the manifest's supported Windows versions lack {missing}")


def check_version(pe, version, failures):
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    expected = {"ProductName": "beat", "FileVersion": version, "ProductVersion": version}
    for key, value in expected.items():
        if strings.get(key) != value:
            failures.append(f"version resource: {key} is {strings.get(key)!r}, not {value!r}")
    if not strings.get("FileDescription"):
        failures.append("version resource: no FileDescription")
    fixed = getattr(pe, "VS_FIXEDFILEINFO", [None])[0]
    parts = [int(p) for p in version.split(".")] + [0] * (4 - len(version.split(".")))
    quad = ((parts[0] << 16 | parts[1]), (parts[2] << 16 | parts[3]))
    if not fixed or (fixed.FileVersionMS, fixed.FileVersionLS) != quad:
        failures.append(f"version resource: the fixed file version is not {version}")


def coff_symbols(pe):
    """The names in the executable's COFF symbol table (empty when stripped)."""
    header = pe.FILE_HEADER
    data = pe.__data__
    strings = header.PointerToSymbolTable + 18 * header.NumberOfSymbols
    names = set()
    index = 0
    while index < header.NumberOfSymbols:
        entry = data[header.PointerToSymbolTable + 18 * index:][:18]
        if entry[:4] == b"\0\0\0\0":  # a long name, at an offset in the string table
            start = strings + struct.unpack_from("<I", entry, 4)[0]
            name = data[start:data.find(b"\0", start)]
        else:
            name = entry[:8].rstrip(b"\0")
        names.add(name.decode(errors="replace"))
        index += 1 + entry[17]  # and its auxiliary records
    return names


def check_hardening(pe, machine, failures):
    characteristics = pe.OPTIONAL_HEADER.DllCharacteristics
    for flag, gives in HARDENING_FLAGS[machine].items():
        if not characteristics & pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + flag]:
            failures.append(f"no {gives}: the header lacks {flag}")
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if not relocations.Size:
        failures.append("no base relocations, so ASLR cannot move the image")
    symbols = coff_symbols(pe)
    if not symbols:
        failures.append("no symbol table to find the stack protector in")
    elif not any(name.lstrip("_") == "stack_chk_fail" for name in symbols):
        failures.append("no stack protector: __stack_chk_fail is not linked in")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("exe")
    parser.add_argument("machine", choices=MACHINES)
    parser.add_argument("--icon", required=True, help="the .ico the program carries")
    parser.add_argument("--form", required=True, help="the window description it carries")
    parser.add_argument("--version", required=True, help="the project's version")
    args = parser.parse_args()
    try:
        pe = pefile.PE(args.exe)
    except (FileNotFoundError, pefile.PEFormatError) as error:
        sys.exit(f"{args.exe}: {error} (build its preset, mingw32 or mingw64, first)")
    failures = []

    if pe.FILE_HEADER.Machine != MACHINES[args.machine]:
        failures.append(f"machine {pe.FILE_HEADER.Machine:#x}, not {args.machine}")
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        failures.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not the Windows GUI")

    found = resources(pe)
    icon_image = open(args.icon, "rb").read()[22:]  # the one image after the icon directory
    if ("RT_GROUP_ICON", "MAINICON") not in found:
        failures.append("no icon resource named MAINICON")
    if icon_image not in [data for (kind, _), datas in found.items() if kind == "RT_ICON"
                          for data in datas]:
        failures.append("the icon's image is not among the icon resources")
    if open(args.form, "rb").read() not in open(args.exe, "rb").read():
        failures.append("the window description is not carried inside")
    manifests = found.get(("RT_MANIFEST", 1), [])
    if len(manifests) != 1:
        failures.append(f"{len(manifests)} application manifests, not one")
    else:
        check_manifest(manifests[0], failures)
    check_version(pe, args.version, failures)
    check_hardening(pe, args.machine, failures)

    dlls = {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    if dlls - SYSTEM_DLLS:
        failures.append(f"needs DLLs that do not come with Windows: {sorted(dlls - SYSTEM_DLLS)}")

    for failure in failures:
        print(f"{args.exe}: {failure}")
    if failures:
        sys.exit(1)
    print(f"{args.exe}: {args.machine} Windows GUI program {args.version} with MAINICON, the "
          f"window description and its manifest; {', '.join(HARDENING_FLAGS[args.machine])}, "
          f"stack protector; DLLs: {', '.join(sorted(dlls))}")


if __name__ == "__main__":
    main()
