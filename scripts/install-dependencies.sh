#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and running need.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

paquets=(
  build-essential cmake ninja-build ccache pkg-config git lld
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-translations-l10n libgl-dev
  qt6-svg-dev qt6-charts-dev qt6-pdf-dev
  qt6-httpserver-dev qt6-websockets-dev
  qt6-multimedia-dev qt6-positioning-dev qt6-webengine-dev
  gstreamer1.0-plugins-good  # the camera back end reads video devices through it
  qcoro-qt6-dev qtkeychain-qt6-dev
  libsqlite3-dev sqlite3 libsodium-dev libzip-dev libzint-dev libzxing-dev
  libgtest-dev libgmock-dev libbenchmark-dev libxlsxwriter-dev python3-openpyxl
  poppler-utils cups-ipp-utils gnome-keyring dbus dbus-bin libsecret-tools
  faketime  # the suite's runs at other dates (scripts/test.sh INSTANT)
  fonts-dejavu-core fonts-material-design-icons-iconfont fonts-noto-color-emoji fonts-lato fonts-roboto xauth xvfb
  fonts-croscore fonts-crosextra-carlito fonts-roboto-unhinted fonts-roboto-slab fonts-open-sans fonts-noto-core fonts-urw-base35  # PDF editor faces
  clang libfuzzer-14-dev
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0  # the accessibility bus and a screen reader's client, for the bridge tests
  orca openbox  # the desktop's screen reader and a window manager beside the program, in the bridge tests
  gdb  # the stacks of a program that dies under the bridge tests, from its core
)

manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || manquants+=("$p")
done

if [ ${#manquants[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi
