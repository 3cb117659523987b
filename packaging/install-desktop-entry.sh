#!/usr/bin/env bash
# Registers lumivale-desktop for the current user as the handler of
# "lumivale:" links, so the portal's sign-in hands its token back to the HUD.
# Usage: packaging/install-desktop-entry.sh [path/to/lumivale-desktop]
# (default: build/bin/lumivale-desktop next to this checkout).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/bin/lumivale-desktop}")
[ -x "$program" ] || { echo "No lumivale-desktop at $program: build it first." >&2; exit 1; }

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
# The entry names this build's program by its full path. xdg-open's own
# launcher does not undo Exec quoting, so only plain paths are written.
case "$program" in
  *[!A-Za-z0-9/._+-]*) echo "Cannot register a program path with blanks or special characters: $program" >&2; exit 1 ;;
esac
sed "s|^Exec=.*|Exec=$program %u|" "$here/lumivale-desktop.desktop" > "$applications/lumivale-desktop.desktop"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$applications" >/dev/null 2>&1 || true
fi
xdg-mime default lumivale-desktop.desktop x-scheme-handler/lumivale
echo "lumivale: links now open $program"
