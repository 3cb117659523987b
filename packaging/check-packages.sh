#!/usr/bin/env bash
# Builds both Debian packages from a built tree, validates the desktop entry
# and the AppStream metadata, and unpacks each package into a throw-away root
# to check what it installs and what it depends on.
# Usage: packaging/check-packages.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/lumivale-packages.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$here/lumivale-desktop.desktop"
appstreamcli validate --no-net "$here/com.lumivale.desktop.metainfo.xml"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }

check_package() {
  local name=$1; shift
  local deb
  deb=$(ls "$work/out/${name}_"*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] || fail "no $name package"
  echo "$name: $(stat -c %s "$deb") bytes ($(basename "$deb"))"
  mkdir -p "$work/root-$name"
  dpkg -x "$deb" "$work/root-$name"
  local path
  for path in "$@"; do
    [ -e "$work/root-$name$path" ] || fail "$name lacks $path"
  done
  dpkg-deb -f "$deb" Depends | tee "$work/$name.depends"
}

check_package lumivale-desktop \
  /usr/bin/lumivale-desktop /usr/bin/lumivale-screencap \
  /usr/share/applications/lumivale-desktop.desktop \
  /usr/share/metainfo/com.lumivale.desktop.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/lumivale-desktop.svg \
  /usr/share/icons/hicolor/48x48/apps/lumivale-desktop.png \
  /usr/share/icons/hicolor/256x256/apps/lumivale-desktop.png
check_package lumivale-server \
  /usr/bin/lumivale-server /usr/lib/systemd/user/lumivale-server.service

root=$work/root-lumivale-desktop
[ ! -e "$work/root-lumivale-desktop/usr/bin/lumivale-server" ] || fail "the server is in the desktop package"
[ ! -e "$work/root-lumivale-server/usr/bin/lumivale-desktop" ] || fail "the HUD is in the server package"
grep -q '^MimeType=x-scheme-handler/lumivale;' "$root/usr/share/applications/lumivale-desktop.desktop" \
  || fail "the entry does not handle lumivale: links"
grep -q '^Exec=lumivale-desktop %u' "$root/usr/share/applications/lumivale-desktop.desktop" \
  || fail "the entry does not start the installed program"
desktop-file-validate "$root/usr/share/applications/lumivale-desktop.desktop"
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/lumivale-desktop.desktop")
[ -e "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon names no installed icon"
grep -q '^ExecStart=/usr/bin/lumivale-server' "$work/root-lumivale-server/usr/lib/systemd/user/lumivale-server.service" \
  || fail "the unit does not start the installed server"

# Shared libraries found by dpkg-shlibdeps, and what Qt loads at run time.
for dep in libqt6core6 libqt6quick6 qml6-module-qtquick-controls libpulse0; do
  grep -q "$dep" "$work/lumivale-desktop.depends" || fail "lumivale-desktop does not depend on $dep"
done
for dep in libqt6core6 libqt6network6 libqt6websockets6 libqt6sql6-sqlite libsodium23; do
  grep -q "$dep" "$work/lumivale-server.depends" || fail "lumivale-server does not depend on $dep"
done
echo "packages OK"
