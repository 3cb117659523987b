#!/usr/bin/env bash
# Installs what the build and the tests need, checks the formatting, builds
# with warnings as errors, lints every QML module, and runs every test inside
# a private environment (two-monitor X server, PulseAudio, D-Bus with a
# keyring, PostgreSQL), runs each fuzz target for 30 s from its seed corpus,
# then runs the whole suite once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/install-deps.sh scripts/deps.txt scripts/test-deps.txt
# The portal's browser test: playwright-core and axe-core as package-lock.json pins them.
npm ci --prefix tests/portal --no-audit --no-fund
scripts/check-format.sh
# Compiler results are shared between clones of the tree: paths are hashed
# relative to the checkout, so a fresh clone rebuilds only what changed.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVALE_WERROR=ON "$launcher"
cmake --build build -j"$jobs"
# qt_add_qml_module gives each module a lint target that knows the build's
# import paths and type information; all_qmllint runs every module's, and
# qmllint fails on any warning.
cmake --build build --target all_qmllint
scripts/with-test-env.sh ctest --test-dir build --output-on-failure -j"$jobs" "$@"
scripts/fuzz.sh 30

# Memory errors, leaks in our own code and undefined behaviour stop the run at
# the first report (the preset sets the sanitizers' options). Qt Quick draws
# with the software scene graph there, as the program itself does: Mesa's GL
# driver is unloaded at exit, and LeakSanitizer can neither name nor suppress
# what it leaves behind.
cmake --preset asan "$launcher"
cmake --build --preset asan -j"$jobs"
scripts/with-test-env.sh ctest --preset asan -j"$jobs" "$@"
