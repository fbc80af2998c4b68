#!/usr/bin/env bash
# Configures and builds everything into build/ (the build tree is also an installation tree).
# SANITIZE=1 builds into build-sanitize/ with the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
options=(-DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")
if command -v ccache >/dev/null; then
    options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$PWD"
fi
dir=build
if [ "${SANITIZE:-0}" = 1 ]; then
    dir=build-sanitize
    options+=(-DLUMETTA_SANITIZE=ON)
fi
cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
