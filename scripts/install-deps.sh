#!/usr/bin/env bash
# Installs everything the build and the test suites need. Safe to run again:
# apt is only consulted when a package is missing, and npm ci only when the
# lock file changed since the last install.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"

APT_PACKAGES=(
  # toolchain
  build-essential cmake pkg-config clang libclang-rt-14-dev clang-format
  # host
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  # idle detection: the X screensaver extension's header (the library itself is loaded at run time)
  libxss-dev
  libbrotli-dev nlohmann-json3-dev libssl-dev brotli liburiparser-dev xdg-utils
  # service
  libboost-dev libboost-program-options-dev libsqlite3-dev libsodium-dev
  libhowardhinnant-date-dev curl ca-certificates
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils webkit2gtk-driver dbus-x11 wrk
  # the desktop end-to-end tests' X tray and run.sh's screenshot
  trayer imagemagick
  # a window manager for the full-screen checks of the desktop end-to-end tests
  openbox
  chromium
  # colour emoji for the activity icons in screenshots and on machines without a desktop
  fonts-noto-color-emoji
  # make install / make package: the validators of the desktop entry and metainfo, and what
  # CPack's DEB generator calls (dpkg-shlibdeps, fakeroot, file)
  desktop-file-utils appstream dpkg-dev fakeroot file
  # icon production
  librsvg2-bin icoutils icnsutils
  # node
  nodejs npm
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    # nodejs/npm may come from outside Debian's packages; a working binary is enough.
    if [[ "$pkg" == nodejs || "$pkg" == npm ]] && command -v "${pkg/nodejs/node}" >/dev/null; then
      continue
    fi
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci wipes node_modules, so skip it when the installed tree matches the lock.
cd "$root/web"
stamp=node_modules/.install-stamp
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
