#!/bin/sh
# Installs the Debian packages Orlenta builds and tests with, but only those that are missing,
# so a second run costs nothing and prints nothing.
# Usage: tools/install-deps.sh [extra-package...]
set -eu

PACKAGES="cmake g++ make pkg-config
qt6-base-dev libqscintilla2-qt6-dev qt6-multimedia-dev
gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
libcurl4-openssl-dev zlib1g-dev libgtest-dev python3-mutagen flac vorbis-tools opus-tools
clang libclang-rt-14-dev
libqt6svg6 librsvg2-bin desktop-file-utils appstream dpkg-dev file
python3-pyftpdlib openssl"

missing=""
for p in $PACKAGES "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $p" ;;
    esac
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
