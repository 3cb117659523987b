#!/usr/bin/env bash
# Writes one PNG per screen and state into docs/screenshots/: the Qt Quick
# tests of the screens save what they show when LUMIVALE_SCREENSHOT_DIR is
# set. Run after building (build/ by default, or the directory given).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
OUT_DIR=$PWD/docs/screenshots
mkdir -p "$OUT_DIR"
exec scripts/with-test-env.sh env LUMIVALE_SCREENSHOT_DIR="$OUT_DIR" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -R '_qml$'
