#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Rydeck need, when any is missing.
set -euo pipefail

packages=(
    # build
    cmake g++ make ccache pkg-config
    qtbase5-dev qtdeclarative5-dev libqt5svg5-dev qttools5-dev qttools5-dev-tools
    qtquickcontrols2-5-dev qml-module-qtquick-controls2 qml-module-qtquick-layouts
    qml-module-qtgraphicaleffects qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qttest
    # tests: test network, player emulator, FTP peers, AES oracle, media, screenshots
    iproute2 util-linux python3 python3-pyftpdlib vsftpd openssl curl xvfb x11-apps imagemagick
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    # Packaged servers must not start on the real interfaces; tests start their own on loopback.
    "${sudo_cmd[@]}" env RUNLEVEL=1 apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
