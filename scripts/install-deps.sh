#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the browser need, if any are missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    libicu-dev nlohmann-json3-dev libglib2.0-dev
    libwebkitgtk-6.0-dev libgtkmm-4.0-dev libsoup-3.0-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth dbus-x11 python3
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
