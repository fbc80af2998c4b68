#!/usr/bin/env bash
# Installs what is missing, builds, and starts the browser (optionally with an address).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
exec ./build/Pelvane1 "$@"
