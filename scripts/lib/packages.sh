# Installs the Debian packages given that are not installed yet; does nothing
# (and needs no network) when all are there.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # sudo clears the environment, so the setting goes on the command itself.
  local as_root=(env DEBIAN_FRONTEND=noninteractive)
  [ "$(id -u)" -eq 0 ] || as_root=(sudo "${as_root[@]}")
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and running the program needs (the build makes the AppStream
# metadata from NEWS).
ensure_run_packages() {
  ensure_packages cmake make g++ qt6-base-dev qt6-wayland libgl-dev libx11-dev fonts-dejavu-core \
    appstream
}

# What making a release needs: the Linux program and its package (its
# AppStream releases made from NEWS), and the Windows program with its
# installers.
ensure_release_packages() {
  ensure_packages cmake make g++ qt6-base-dev libgl-dev libx11-dev dpkg-dev git appstream \
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis
}

# What building and testing on Linux and for Windows needs.
ensure_test_packages() {
  ensure_packages cmake make g++ libgtest-dev clang libclang-rt-14-dev qt6-base-dev qt6-wayland \
    libgl-dev fonts-dejavu-core python3 \
    xvfb openbox x11-utils libx11-dev libxtst-dev libxcomposite-dev \
    weston xwayland libweston-10-dev libwayland-dev libwayland-bin pkgconf \
    at-spi2-core python3-pyatspi dbus-bin dbus-daemon libglib2.0-bin \
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nsis wine64 python3-pefile python3-yaml \
    dpkg-dev lintian desktop-file-utils appstream \
    git devscripts diffoscope-minimal locales mmdebstrap
}
