#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the example need, and any
# further ones named as arguments, when missing.
set -euo pipefail
packages=(g++ cmake make pkg-config libgtest-dev libnetcdf-dev libacl1-dev netcdf-bin libc-bin libxml2-utils dpkg-dev
          groff-base "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
