#!/usr/bin/env bash
# Installs the Debian packages Quillmere needs to build, run and test.
# Idempotent: when everything is present it prints nothing and asks for nothing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  sqlite3 libsqlite3-dev libzip-dev libxml2-dev fonts-liberation poppler-utils xvfb xauth
  libreoffice-calc-nogui
  librsvg2-bin dpkg-dev desktop-file-utils appstream file
  clang libclang-rt-14-dev clang-format
  at-spi2-core python3-pyatspi dbus-daemon
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "Quillmere needs these Debian packages: ${missing[*]}" >&2
  echo "Run this script as root, or install sudo." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
