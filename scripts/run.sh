#!/usr/bin/env bash
# Installs what the program needs, builds it, starts the local lumivale-server
# (unless one already answers on 127.0.0.1:8787) and runs the HUD against it.
# Extra arguments go to lumivale-desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps.txt
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target lumivale-desktop lumivale-server

if [ -z "${DISPLAY:-}" ]; then
  echo "No X display: run this from a desktop session (DISPLAY is not set)." >&2
  exit 1
fi

server_pid=""
if ! curl -fsS -o /dev/null http://127.0.0.1:8787/health 2>/dev/null; then
  build/bin/lumivale-server &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null' EXIT
  for _ in $(seq 50); do curl -fsS -o /dev/null http://127.0.0.1:8787/health 2>/dev/null && break; sleep 0.1; done
fi

if [ -x packaging/install-desktop-entry.sh ]; then
  packaging/install-desktop-entry.sh "$PWD/build/bin/lumivale-desktop" || echo "Could not register the lumivale:// link handler." >&2
fi

build/bin/lumivale-desktop "$@"
