# The manifests of Windows' package managers for a release in dist/, made by
# scripts/release once the release's files are there:
#
#   ID.yaml, ID.installer.yaml, ID.locale.en-US.yaml   winget's, for both
#                        installers (ID is the package's id, from BEAT_APP_ID)
#   beat.json            Scoop's, for both zips
#
# They only name the release's files, at BASE_URL/FILE, with their SHA256:
# whoever installs by them downloads that and checks it.

# newest_notes NEWS: the newest entry's text, without its heading.
newest_notes() {
  awk '/^Version / { n++ } n == 1 && !/^(Version |~+$|Released: )/' "$1" |
    sed -e '/./,$!d' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}

# write_manifests DIST VERSION BASE_URL APP_ID PUBLISHER NEWS
write_manifests() {
  local dist=$1 version=$2 base=$3 app_id=$4 publisher=$5 news=$6
  # winget's id is Publisher.Package: the last two parts of the reverse-DNS id.
  local id
  id=$(awk -F. '{ print $(NF - 1) "." $NF }' <<<"$app_id")
  local -A sha
  local file
  for file in "beat-$version-windows-x86_64-setup.exe" "beat-$version-windows-i686-setup.exe" \
    "beat-$version-windows-x86_64.zip" "beat-$version-windows-i686.zip"; do
    sha[$file]=$(sha256sum "$dist/$file" | cut -d' ' -f1)
  done
  local header="# Made by scripts/release for beat $version; see docs/releasing.md."
  cat >"$dist/$id.yaml" <<EOT
$header
PackageIdentifier: $id
PackageVersion: "$version"
DefaultLocale: en-US
ManifestType: version
ManifestVersion: 1.6.0
EOT
  # The installer's exit code 3: an older version refused over a newer.
  # The product code of an NSIS installer is its uninstall entry's key.
  cat >"$dist/$id.installer.yaml" <<EOT
$header
PackageIdentifier: $id
PackageVersion: "$version"
InstallerType: nullsoft
Scope: user
InstallModes:
  - interactive
  - silent
  - silentWithProgress
InstallerSwitches:
  Silent: /S
  SilentWithProgress: /S
UpgradeBehavior: install
ExpectedReturnCodes:
  - InstallerReturnCode: 3
    ReturnResponse: downgrade
ProductCode: beat
AppsAndFeaturesEntries:
  - DisplayName: beat
    Publisher: "$publisher"
    DisplayVersion: "$version"
    ProductCode: beat
Installers:
  - Architecture: x64
    InstallerUrl: $base/beat-$version-windows-x86_64-setup.exe
    InstallerSha256: ${sha[beat-$version-windows-x86_64-setup.exe]^^}
  - Architecture: x86
    InstallerUrl: $base/beat-$version-windows-i686-setup.exe
    InstallerSha256: ${sha[beat-$version-windows-i686-setup.exe]^^}
ManifestType: installer
ManifestVersion: 1.6.0
EOT
  cat >"$dist/$id.locale.en-US.yaml" <<EOT
$header
PackageIdentifier: $id
PackageVersion: "$version"
PackageLocale: en-US
Publisher: "$publisher"
PackageName: beat
License: No licence chosen yet (copyright.txt)
ShortDescription: A visual metronome; two lamps that alternate at the pace a slider sets.
Description: |-
  One small fixed-size window with two round lamps and a slider labelled "bpm".
  A timer lights the lamps in turn. Photosensitivity warning: the lamps flash.
ReleaseNotes: |-
$(newest_notes "$news" | sed 's/^/  /; s/^ *$//')
ManifestType: defaultLocale
ManifestVersion: 1.6.0
EOT
  cat >"$dist/beat.json" <<EOT
{
    "version": "$version",
    "description": "A visual metronome: two lamps that alternate at the pace a slider sets.",
    "license": "Unknown",
    "architecture": {
        "64bit": {
            "url": "$base/beat-$version-windows-x86_64.zip",
            "hash": "${sha[beat-$version-windows-x86_64.zip]}"
        },
        "32bit": {
            "url": "$base/beat-$version-windows-i686.zip",
            "hash": "${sha[beat-$version-windows-i686.zip]}"
        }
    },
    "bin": "beat.exe",
    "shortcuts": [["beat.exe", "beat"]]
}
EOT
}
