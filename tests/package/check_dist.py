#!/usr/bin/python3
"""Checks a release as scripts/release leaves it in dist/: exactly the
package, the two Windows zips, the two Windows installers, the source
archive, SHA256SUMS and the manifests of winget and Scoop, named with the
project's version; SHA256SUMS lists the downloads and `sha256sum -c` passes,
as a user checks a download; each zip holds beat.exe, README.txt and
copyright.txt (the package's copyright file, with Windows line ends), and its
beat.exe passes the Windows executable's checks for its machine; each
installer is a Windows program for its machine; every file the manifests
name is the release's, for its machine, with its hash, at one base URL, and
their version is the project's; the newest entry of NEWS is the project's
version, and its date is the one the package's AppStream release and Debian
changelog carry.

  check_dist.py DIST"""

import argparse
import datetime
import email.utils
import gzip
import hashlib
import json
import pathlib
import re
import subprocess
import sys
import tarfile
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

import pefile
import yaml

SOURCE = pathlib.Path(__file__).resolve().parents[2]
CHECK_EXE = SOURCE / "tests/win32/check_exe.py"
# The Windows builds: {name in the zip's name: machine for check_exe.py}
WINDOWS_BUILDS = {"x86_64": "x86-64", "i686": "i386"}
# {name in the file names: (winget's architecture, Scoop's, the PE machine)}
MANIFEST_MACHINES = {"x86_64": ("x64", "64bit", 0x8664), "i686": ("x86", "32bit", 0x14C)}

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


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def check_installer(path, machine, failures):
    try:
        found = pefile.PE(str(path), fast_load=True).FILE_HEADER.Machine
    except pefile.PEFormatError as error:
        failures.append(f"{path.name} is not a Windows program: {error}")
        return
    if found != machine:
        failures.append(f"{path.name} is for machine {found:#x}, not {machine:#x}")


def winget_id(dist):
    """winget's id of the package, as the release named its manifests (from BEAT_APP_ID)."""
    found = [p.name[:-len(".installer.yaml")] for p in dist.glob("*.installer.yaml")]
    return found[0] if len(found) == 1 else "ID"


def check_manifests(dist, version, failures):
    """Every file named is the release's, for its machine, with its hash."""
    urls = []

    def named(url, name, digest, what):
        urls.append(url)
        file = pathlib.PurePosixPath(url).name
        if file != name:
            failures.append(f"{what} names {file}, not {name}")
        elif digest.lower() != sha256(dist / file):
            failures.append(f"{what}: the hash of {file} is not {digest}")

    package_id = winget_id(dist)
    manifests = {kind: yaml.safe_load((dist / f"{package_id}{kind}.yaml").read_text())
                 for kind in ("", ".installer", ".locale.en-US")}
    for kind, manifest in manifests.items():
        if (manifest.get("PackageVersion") != version
                or manifest.get("PackageIdentifier") != package_id):
            failures.append(f"{package_id}{kind}.yaml is for {manifest.get('PackageIdentifier')} "
                            f"{manifest.get('PackageVersion')!r}, not {package_id} {version}")
    installer = manifests[".installer"]
    entries = installer.get("AppsAndFeaturesEntries", [{}])
    if [entry.get("DisplayVersion") for entry in entries] != [version]:
        failures.append(f"winget's DisplayVersion is not {version}: {entries}")
    installers = {entry.get("Architecture"): entry for entry in installer.get("Installers", [])}
    for name, (winget, scoop, _) in MANIFEST_MACHINES.items():
        entry = installers.pop(winget, None)
        if entry is None:
            failures.append(f"winget's manifest has no {winget} installer")
            continue
        named(entry.get("InstallerUrl", ""), f"beat-{version}-windows-{name}-setup.exe",
              entry.get("InstallerSha256", ""), f"winget's {winget} installer")
    if installers:
        failures.append(f"winget's manifest has installers for {sorted(installers)} too")

    scoop = json.loads((dist / "beat.json").read_text())
    if scoop.get("version") != version:
        failures.append(f"Scoop's manifest is for version {scoop.get('version')!r}, not {version}")
    architectures = dict(scoop.get("architecture", {}))
    for name, (_, bits, _) in MANIFEST_MACHINES.items():
        entry = architectures.pop(bits, {})
        named(entry.get("url", ""), f"beat-{version}-windows-{name}.zip", entry.get("hash", ""),
              f"Scoop's {bits} zip")
    if architectures:
        failures.append(f"Scoop's manifest has zips for {sorted(architectures)} too")
    if scoop.get("bin") != "beat.exe" or scoop.get("shortcuts") != [["beat.exe", "beat"]]:
        failures.append("Scoop's manifest does not put beat.exe on the path and in the Start menu")
    if len({url.rsplit("/", 1)[0] for url in urls}) != 1:
        failures.append(f"the manifests' files are not all at one place: {urls}")


def newest_news():
    """The newest entry of NEWS: (version, date)."""
    found = re.search(r"^Version (\S+)\n~+\nReleased: (\d{4}-\d\d-\d\d)$",
                      (SOURCE / "NEWS").read_text(), re.MULTILINE)
    if not found:
        sys.exit("NEWS begins with no entry: Version V, ~~~, Released: YYYY-MM-DD")
    return found.group(1), datetime.date.fromisoformat(found.group(2))


def check_release_notes(package, version, failures):
    news_version, news_date = newest_news()
    if news_version != version:
        failures.append(f"NEWS's newest entry is version {news_version}, not the project's {version}")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["dpkg-deb", "-x", str(package), folder], check=True)
        root = pathlib.Path(folder)
        doc = root / "usr/share/doc/beat"
        if gzip.decompress((doc / "NEWS.gz").read_bytes()) != (SOURCE / "NEWS").read_bytes():
            failures.append(f"{package.name}: its NEWS.gz is not NEWS")
        changelog = gzip.decompress((doc / "changelog.gz").read_bytes()).decode()
        heading = re.match(r"beat \((\S+)\)", changelog)
        signed = re.search(r"^ -- .+?  (.+)$", changelog, re.MULTILINE)
        if not heading or not signed:
            failures.append(f"{package.name}: its changelog has no entry")
        else:
            if heading.group(1) != version:
                failures.append(f"the Debian changelog's newest entry is {heading.group(1)}, not {version}")
            changelog_date = email.utils.parsedate_to_datetime(signed.group(1)).date()
            if changelog_date != news_date:
                failures.append(f"the Debian changelog's newest entry is of {changelog_date}, "
                                f"NEWS's of {news_date}")
        metainfo = next((root / "usr/share/metainfo").glob("*.metainfo.xml"))
        release = ElementTree.parse(metainfo).find("releases/release")
        if release is None:
            failures.append(f"{package.name}: its AppStream metadata has no release")
        else:
            if release.get("version") != version:
                failures.append(f"the AppStream release is {release.get('version')}, not {version}")
            if release.get("date", "")[:10] != news_date.isoformat():
                failures.append(f"the AppStream release is of {release.get('date')}, "
                                f"NEWS's newest entry of {news_date}")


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
    installers = {f"beat-{version}-windows-{name}-setup.exe": pe_machine
                  for name, (_, _, pe_machine) in MANIFEST_MACHINES.items()}
    source = f"beat-{version}.tar.gz"
    names = [package, *zips, *installers, source]
    package_id = winget_id(dist)
    manifests = [f"{package_id}.yaml", f"{package_id}.installer.yaml",
                 f"{package_id}.locale.en-US.yaml", "beat.json"]
    expected = sorted(names + ["SHA256SUMS"] + manifests)

    found = sorted(p.name for p in dist.iterdir()) if dist.is_dir() else []
    if found != expected:
        sys.exit(f"{dist}: holds {found}, not {expected}")
    failures = []
    check_sums(dist, names, failures)
    for name, machine in zips.items():
        check_zip(dist / name, machine, version, failures)
    for name, machine in installers.items():
        check_installer(dist / name, machine, failures)
    check_manifests(dist, version, failures)
    check_release_notes(dist / package, version, failures)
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
          "verifies them; each zip's beat.exe, README.txt and copyright.txt as they should be; "
          "each installer for its machine; the manifests name these files, with their hashes; "
          "NEWS, the AppStream release and the Debian changelog agree on the version and date")


if __name__ == "__main__":
    main()
