#!/usr/bin/env bash
# Draws each page of the portal, light and dark, 1280 and 390 px wide, into
# docs/screenshots/portal/ with Debian's headless Chromium.
# Usage: scripts/portal-screenshots.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j2 --target lumivale-server
npm ci --prefix "$root/tests/portal" --no-audit --no-fund
exec node "$root/scripts/portal-screenshots.mjs" "$build/bin/lumivale-server" \
  "$root/tests/server/fixtures/scripted-model.json" "$root/docs/screenshots/portal"
