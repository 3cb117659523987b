#!/usr/bin/env bash
# Installs what the build and the tests need, builds with warnings as errors,
# and runs every test inside a private environment (two-monitor X server,
# PulseAudio, D-Bus with a keyring, PostgreSQL). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh scripts/deps.txt scripts/test-deps.txt
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVALE_WERROR=ON
cmake --build build -j"$(nproc)"
scripts/with-test-env.sh ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
