#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Skips apt entirely when everything is present; runs `apt-get update` once otherwise.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config ccache
  qt6-base-dev libgl-dev qt6-translations-l10n
  nlohmann-json3-dev libzip-dev libdeflate-dev zlib1g-dev libpcre2-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-docx python3-openpyxl python3-pptx
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui python3-uno python3-odf
  fonts-noto-cjk xvfb xauth zip unzip x11-apps parallel
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
# python3-pptx is not in every Debian release; install what exists.
available=()
for p in "${missing[@]}"; do
  if apt-cache show "$p" >/dev/null 2>&1; then available+=("$p"); fi
done
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${available[@]}"
