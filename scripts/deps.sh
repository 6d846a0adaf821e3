#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs to build, run and be tested.
# Only asks apt when something is missing, so a second run is quick.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config ccache clang-format
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qt6-charts-dev libgl-dev
  libqt6sql6-psql libpq-dev postgresql postgresql-contrib postgresql-client
  libsodium-dev libzxing-dev libbenchmark-dev
  libfreexl-dev libxlsxwriter-dev libminizip-dev python3-xlwt
  fonts-noto-cjk fonts-arphic-uming fonts-wqy-zenhei qt6-translations-l10n
  xvfb xauth poppler-utils sqlite3
  dpkg-dev lintian file desktop-file-utils appstream
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
