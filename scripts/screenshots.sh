#!/usr/bin/env bash
# Draws every screen in each of its states into docs/screenshots/, on the
# private test display (scripts/with-test-env.sh).
#
# The software scene graph draws them: it is what the HUD uses on these
# machines (a Qt Quick window costs about 40 MB with it against 88 MB with
# OpenGL through Mesa's software renderer), and it draws the same pixels on
# every machine.
# Usage: scripts/screenshots.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j2 --target hud_screenshots
mkdir -p "$root/docs/screenshots"
export QT_QUICK_BACKEND=software QT_QPA_PLATFORM=xcb
"$root/scripts/with-test-env.sh" "$build/bin/hud_screenshots" "$root/docs/screenshots"
