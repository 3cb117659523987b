#!/usr/bin/env bash
# Renders the product icon into the hicolor sizes that are committed next to
# it. Run after changing lumivale-desktop.svg (needs rsvg-convert, librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" lumivale-desktop.svg -o "hicolor/${size}x${size}/apps/lumivale-desktop.png"
done
