#!/usr/bin/env bash
# Installs the Debian packages the project needs, and only those that are missing.
# Prints nothing when everything is there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  libgtest-dev libgmock-dev
  libre2-dev nlohmann-json3-dev libxml2-dev libzip-dev nettle-dev zip
  qt6-base-dev qt6-svg-dev libgl-dev
  xvfb xauth
  dpkg-dev lintian appstream desktop-file-utils groff-base man-db bash-completion tmux file
  clang libclang-rt-14-dev
  # Real maps of version 46 and the dedicated server that loads them, for the tests on real maps
  unzip openarena-oacmp1 openarena-server ioquake3-server
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}; run this as root (or with sudo)." >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
