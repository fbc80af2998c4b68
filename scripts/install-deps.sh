#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the three programs.
# Safe to run again: apt only installs what is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config ninja-build
    qtbase5-dev qttools5-dev qtwebengine5-dev libqt5webkit5-dev
    qtmultimedia5-dev libqt5x11extras5-dev libx11-dev
    libsqlite3-dev sqlite3 libcurl4-openssl-dev libarchive-dev libacl1-dev liblzma-dev patchelf
    libpsl-dev publicsuffix
    xvfb xauth xdotool python3 openssl gunicorn bubblewrap
    fonts-wqy-microhei qttranslations5-l10n ccache
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
