#!/usr/bin/env bash
# Installs what the build and the tests need, checks the formatting, builds
# with warnings as errors, lints every QML module, and runs every test inside
# a private environment (two-monitor X server, PulseAudio, D-Bus with a
# keyring, PostgreSQL), then runs each fuzz target for 30 s from its seed
# corpus. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/install-deps.sh scripts/deps.txt scripts/test-deps.txt
scripts/check-format.sh
# Compiler results are shared between clones of the tree: paths are hashed
# relative to the checkout, so a fresh clone rebuilds only what changed.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVALE_WERROR=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build build -j"$jobs"
# qt_add_qml_module gives each module a lint target that knows the build's
# import paths and type information; all_qmllint runs every module's, and
# qmllint fails on any warning.
cmake --build build --target all_qmllint
scripts/with-test-env.sh ctest --test-dir build --output-on-failure -j"$jobs" "$@"
scripts/fuzz.sh 30

