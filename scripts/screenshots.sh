#!/usr/bin/env bash
# Draws every screen in each of its states into docs/screenshots/, on the
# private test display (scripts/with-test-env.sh): the application flow by
# its own drawing tool, the session screens by their Qt Quick tests, which
# save what they show when LUMIVALE_SCREENSHOT_DIR is set, and the live HUD as
# the X server shows it by its end-to-end test.
#
# The software scene graph draws them: it is what the HUD uses on these
# machines (a Qt Quick window costs about 40 MB with it against 88 MB with
# OpenGL through Mesa's software renderer), and it draws the same pixels on
# every machine.
# Usage: scripts/screenshots.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/screenshots
cmake --build "$build" -j2
mkdir -p "$out"
export QT_QUICK_BACKEND=software QT_QPA_PLATFORM=xcb
"$root/scripts/with-test-env.sh" "$build/bin/hud_screenshots" "$out"
exec "$root/scripts/with-test-env.sh" env LUMIVALE_SCREENSHOT_DIR="$out" \
  ctest --test-dir "$build" --output-on-failure -R '_qml$|^tst_e2e_livehud$'
