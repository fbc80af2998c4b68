#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# SANITIZE=1 runs them on a build with the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
if [ "${SANITIZE:-0}" = 1 ]; then
    cd build-sanitize
    # Qt and the engines are not built with the sanitizers: their allocations are not ours to report.
    export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
else
    cd build
fi
ctest --output-on-failure --timeout 600 "$@"
