#!/usr/bin/python3
"""Checks that every compile of the program's own sources in a release build
has the hardening in effect: hardening-check and the Windows header show
only that some object of the link was protected, not that every one was.

  check_compile_flags.py BUILD_FOLDER {linux,windows}

Reads the build's compile_commands.json. The program's own sources are every
file the build compiles except the tests' (tests/), generated ones included;
the build must compile app/main.cpp. An option counts as in effect when no
later one on the command line takes it back (the compiler's own rule)."""

import argparse
import json
import pathlib
import shlex
import sys


def arguments_of(entry):
    """The compile's arguments, response files (@FILE) read in."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    expanded = []
    for word in words:
        if word.startswith("@"):
            path = pathlib.Path(entry["directory"]) / word[1:]
            expanded += shlex.split(path.read_text())
        elif word.startswith("-Wp,"):  # options for the preprocessor, as Fedora gives them
            expanded += word.split(",")[1:]
        else:
            expanded.append(word)
    # "-D NAME" as "-DNAME"
    joined = []
    for word in expanded:
        if joined and joined[-1] in ("-D", "-U"):
            joined[-1] += word
        else:
            joined.append(word)
    return joined


def last(arguments, accepts):
    """The last argument that `accepts`, or None."""
    found = [a for a in arguments if accepts(a)]
    return found[-1] if found else None


def stack_protector(arguments):
    chosen = last(arguments, lambda a: a.startswith(("-fstack-protector", "-fno-stack-protector")))
    if chosen in ("-fstack-protector-strong", "-fstack-protector-all"):
        return None
    return f"the stack protector is {chosen or 'not asked for'}, not -fstack-protector-strong"


def fortify(arguments):
    chosen = last(arguments, lambda a: a.startswith(("-D_FORTIFY_SOURCE", "-U_FORTIFY_SOURCE")))
    level = chosen.partition("=")[2] if chosen and chosen.startswith("-D") else ""
    if not level.isdigit() or int(level) < 2:
        return f"fortified functions: {chosen or 'no -D_FORTIFY_SOURCE'}, not -D_FORTIFY_SOURCE=2 or more"
    optimisation = last(arguments, lambda a: a.startswith("-O")) or "-O0"
    if optimisation == "-O0":
        return f"fortified functions: {chosen} is inert at {optimisation}"
    return None


def stack_clash(arguments):
    chosen = last(arguments, lambda a: a in ("-fstack-clash-protection", "-fno-stack-clash-protection"))
    if chosen == "-fstack-clash-protection":
        return None
    return f"stack-clash protection is {chosen or 'not asked for'}"


def control_flow(arguments):
    chosen = last(arguments, lambda a: a.startswith(("-fcf-protection", "-fno-cf-protection")))
    if chosen in ("-fcf-protection", "-fcf-protection=full"):
        return None
    return f"control-flow protection is {chosen or 'not asked for'}, not -fcf-protection"


# What each platform's release builds must have in effect, in every compile.
REQUIRED = {
    "linux": [stack_protector, fortify, stack_clash, control_flow],
    "windows": [stack_protector],
}


def source_folder(build):
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("CMAKE_HOME_DIRECTORY:"):
            return pathlib.Path(line.partition("=")[2])
    sys.exit(f"{build}: no CMAKE_HOME_DIRECTORY in its CMakeCache.txt")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("platform", choices=REQUIRED)
    args = parser.parse_args()
    try:
        entries = json.loads((args.build / "compile_commands.json").read_text())
        source = source_folder(args.build)
    except (OSError, json.JSONDecodeError) as error:
        sys.exit(f"{args.build}: {error} (configure and build it first)")

    failures, checked = [], []
    for entry in entries:
        file = pathlib.Path(entry["directory"]) / entry["file"]
        name = file.relative_to(source) if file.is_relative_to(source) else file
        if name.parts[:1] == ("tests",):
            continue
        checked.append(name)
        for check in REQUIRED[args.platform]:
            failure = check(arguments_of(entry))
            if failure:
                failures.append(f"{name}: {failure}")
    if pathlib.Path("app/main.cpp") not in checked:
        failures.append("app/main.cpp is not compiled: this is not a build of the program")

    for failure in failures:
        print(f"{args.build}: {failure}")
    if failures:
        sys.exit(1)
    print(f"{args.build}: all {len(checked)} compiles of the program's own sources are hardened "
          f"({', '.join(check.__name__.replace('_', ' ') for check in REQUIRED[args.platform])})")


if __name__ == "__main__":
    main()
