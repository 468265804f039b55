#!/usr/bin/env bash
# Checks what `make install` and `make package` produce, from a built tree.
#   check-install.sh prefix BUILD_DIR   install into a temporary prefix; every expected file,
#                                       both validators, and the desktop entry's Exec
#   check-install.sh package BUILD_DIR  build the Debian package once and check its listing and
#                                       control fields
set -euo pipefail

mode="${1:?usage: check-install.sh prefix|package BUILD_DIR}"
build="$(cd "${2:?usage: check-install.sh prefix|package BUILD_DIR}" && pwd)"
app_id=app.velmora.desktop
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
pass() { echo "ok   $*"; }
miss() { echo "FAIL $*"; failures=$((failures + 1)); }

# Path below the root, kind: exec (an executable file), file, or an icon's pixel size "NxN".
expected=(
  "bin/velmora exec"
  "bin/velmora-server exec"
  "share/applications/$app_id.desktop file"
  "share/metainfo/$app_id.metainfo.xml file"
  "share/icons/hicolor/32x32/apps/$app_id.png 32x32"
  "share/icons/hicolor/128x128/apps/$app_id.png 128x128"
  "share/icons/hicolor/256x256/apps/$app_id.png 256x256"
  "share/icons/hicolor/512x512/apps/$app_id.png 512x512"
  "share/icons/hicolor/scalable/apps/$app_id.svg file"
)

check_tree() {
  local root="$1" row path kind size
  for row in "${expected[@]}"; do
    read -r path kind <<<"$row"
    case "$kind" in
      exec) [[ -f "$root/$path" && -x "$root/$path" ]] && pass "$path is executable" || miss "$path is missing or not executable" ;;
      file) [[ -s "$root/$path" ]] && pass "$path" || miss "$path is missing or empty" ;;
      *)
        size="$(file -b "$root/$path" 2>/dev/null | grep -o '[0-9]* x [0-9]*' | tr -d ' ')"
        [[ "$size" == "$kind" ]] && pass "$path is $kind" || miss "$path is ${size:-missing}, not $kind"
        ;;
    esac
  done
}

case "$mode" in
  prefix)
    prefix="$work/prefix with space"
    cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 ||
      { cat "$work/install.log"; miss "cmake --install failed"; exit 1; }
    check_tree "$prefix"

    entry="$prefix/share/applications/$app_id.desktop"
    desktop-file-validate "$entry" >"$work/desktop.log" 2>&1 && [[ ! -s "$work/desktop.log" ]] &&
      pass "desktop-file-validate" || { cat "$work/desktop.log"; miss "desktop-file-validate"; }
    appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml" \
      >"$work/appstream.log" 2>&1 && pass "appstreamcli validate" ||
      { cat "$work/appstream.log"; miss "appstreamcli validate"; }
    # The release in the metainfo is the version being installed.
    version="$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"
    grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$app_id.metainfo.xml" &&
      pass "metainfo names release $version" || miss "metainfo does not name release $version"

    # The menu runs Exec through PATH, as a launcher would: it must reach the installed binary.
    exec_line="$(sed -n 's/^Exec=//p' "$entry")"
    read -r -a exec_argv <<<"$exec_line"
    resolved="$(PATH="$prefix/bin:/usr/bin:/bin" command -v "${exec_argv[0]}" || true)"
    [[ "$resolved" == "$prefix/bin/velmora" ]] && pass "Exec resolves to the installed velmora" ||
      miss "Exec \"$exec_line\" resolves to \"$resolved\", not $prefix/bin/velmora"
    if PATH="$prefix/bin:/usr/bin:/bin" "${exec_argv[@]}" --help >"$work/help.log" 2>&1 &&
      grep -q "^usage: velmora" "$work/help.log"; then
      pass "Exec runs the installed velmora"
    else
      cat "$work/help.log"; miss "Exec does not run the installed velmora"
    fi
    wm_class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
    [[ "$wm_class" == Velmora ]] && pass "StartupWMClass is the window's class" ||
      miss "StartupWMClass is \"$wm_class\", not Velmora"
    ;;
  package)
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log"; miss "cpack failed"; exit 1; }
    deb="$(find "$work/out" -maxdepth 1 -name '*.deb' | head -n1)"
    [[ -n "$deb" ]] && pass "built $(basename "$deb")" || { cat "$work/cpack.log"; miss "no .deb"; exit 1; }
    echo "--- contents of $(basename "$deb")"
    dpkg-deb -c "$deb" | tee "$work/listing"
    echo "---"
    mkdir -p "$work/root"
    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root/usr"
    # Nothing else: no headers or libraries of the build's test tools.
    extra="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' |
      grep -Ev "^\./usr/(bin/velmora(-server)?|share/(applications|metainfo|icons/hicolor)/.*)$" || true)"
    [[ -z "$extra" ]] && pass "no files beyond the app's" || miss "unexpected files: $extra"
    [[ "$(dpkg-deb -f "$deb" Package)" == velmora ]] && pass "Package: velmora" || miss "Package field"
    depends="$(dpkg-deb -f "$deb" Depends)"
    [[ "$depends" == *libwebkit2gtk-4.1* && "$depends" == *libsqlite3* ]] &&
      pass "Depends names the libraries the programs link" || miss "Depends: $depends"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

echo "$failures failed"
[[ $failures -eq 0 ]]
