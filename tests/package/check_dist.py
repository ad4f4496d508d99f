#!/usr/bin/python3
"""Checks a release as scripts/release leaves it in dist/: exactly the
package, the two Windows zips, the source archive and SHA256SUMS, named with
the project's version; SHA256SUMS lists the other four and `sha256sum -c`
passes, as a user checks a download; each zip holds beat.exe, README.txt and
copyright.txt (the package's copyright file, with Windows line ends), and its
beat.exe passes the Windows executable's checks for its machine.

  check_dist.py DIST"""

import argparse
import pathlib
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CHECK_EXE = SOURCE / "tests/win32/check_exe.py"
# The Windows builds: {name in the zip's name: machine for check_exe.py}
WINDOWS_BUILDS = {"x86_64": "x86-64", "i686": "i386"}
ZIP_MEMBERS = {"beat.exe", "README.txt", "copyright.txt"}


def project_version():
    found = re.search(r"^project\(beat VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text(),
                      re.MULTILINE)
    if not found:
        sys.exit("no version in the project() line of CMakeLists.txt")
    return found.group(1)


def check_sums(dist, names, failures):
    listed = {line.split(maxsplit=1)[1] for line in
              (dist / "SHA256SUMS").read_text().splitlines() if line.strip()}
    if listed != set(names):
        failures.append(f"SHA256SUMS lists {sorted(listed)}, not {sorted(names)}")
    checked = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=dist, text=True,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    if checked.returncode:
        failures.append(f"sha256sum -c SHA256SUMS fails:\n{checked.stdout}")


def check_zip(path, machine, version, failures):
    with zipfile.ZipFile(path) as archive:
        files = [info for info in archive.infolist() if not info.is_dir()]
        members = {pathlib.PurePosixPath(info.filename).name: info for info in files}
        if len(members) != len(files) or set(members) != ZIP_MEMBERS:
            failures.append(f"{path.name} holds {sorted(archive.namelist())}, "
                            f"not {sorted(ZIP_MEMBERS)}")
            return
        copyright_text = (SOURCE / "packaging/copyright").read_bytes().replace(b"\n", b"\r\n")
        if archive.read(members["copyright.txt"]) != copyright_text:
            failures.append(f"{path.name}: copyright.txt is not packaging/copyright "
                            "with Windows line ends")
        exe_bytes = archive.read(members["beat.exe"])
    with tempfile.TemporaryDirectory() as folder:
        exe = pathlib.Path(folder) / "beat.exe"
        exe.write_bytes(exe_bytes)
        checked = subprocess.run(
            ["/usr/bin/python3", str(CHECK_EXE), str(exe), machine,
             "--icon", str(SOURCE / "app/icons/MAINICON.ico"),
             "--form", str(SOURCE / "app/Unit1.form"), "--version", version],
            text=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    if checked.returncode:
        failures.append(f"{path.name}: its beat.exe fails the executable's checks:\n"
                        + checked.stdout.replace(str(exe), "beat.exe"))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("dist", type=pathlib.Path)
    dist = parser.parse_args().dist
    version = project_version()
    architecture = subprocess.run(["dpkg", "--print-architecture"], text=True, check=True,
                                  stdout=subprocess.PIPE).stdout.strip()
    package = f"beat_{version}_{architecture}.deb"
    zips = {f"beat-{version}-windows-{name}.zip": machine
            for name, machine in WINDOWS_BUILDS.items()}
    source = f"beat-{version}.tar.gz"
    names = [package, *zips, source]

    found = sorted(p.name for p in dist.iterdir()) if dist.is_dir() else []
    if found != sorted(names + ["SHA256SUMS"]):
        sys.exit(f"{dist}: holds {found}, not {sorted(names + ['SHA256SUMS'])}")
    failures = []
    check_sums(dist, names, failures)
    for name, machine in zips.items():
        check_zip(dist / name, machine, version, failures)
    package_version = subprocess.run(["dpkg-deb", "-f", str(dist / package), "Version"],
                                     text=True, stdout=subprocess.PIPE, check=False).stdout.strip()
    if package_version != version:
        failures.append(f"{package} says it is version {package_version!r}, not {version}")
    with tarfile.open(dist / source) as archive:
        if f"beat-{version}/CMakeLists.txt" not in archive.getnames():
            failures.append(f"{source} holds no beat-{version}/CMakeLists.txt")

    for failure in failures:
        print(f"{dist}: {failure}")
    if failures:
        sys.exit(1)
    print(f"{dist}: the release of beat {version}: {', '.join(names)} and SHA256SUMS, which "
          "verifies them; each zip's beat.exe, README.txt and copyright.txt as they should be")


if __name__ == "__main__":
    main()
