#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the example need, and any
# further ones named as arguments, when missing; says nothing when none is.
# The list is the one a minimal Debian 12 or 13 system (mmdebstrap --variant=minbase)
# lacks, as scripts/check-fresh-debian.sh finds it: file for CPack's dpkg-shlibdeps,
# parallel for the README's command of "Converting many files", man-db for the
# README's man command; exfatprogs, exfat-fuse, ntfs-3g, bindfs and fuse3 for the
# tests on file systems that keep no owners or modes, strace for the tests that
# watch or fail a run's system calls, logrotate for the package test's rotation of
# the package's log, tzdata (and tzdata-legacy from Debian 13 on) for the time
# zones that count leap seconds. Recommended packages are not installed:
# what one of them brought and a command needs is named here.
set -euo pipefail
packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libnetcdf-dev libacl1-dev netcdf-bin libc-bin
          libxml2-utils dpkg-dev file groff-base man-db parallel logrotate exfatprogs exfat-fuse ntfs-3g bindfs fuse3 strace
          tzdata "$@")
zones=/usr/share/zoneinfo

# The tests of dates in the time zones that count leap seconds (right/) need
# those zones with a leap second table that has not expired: their data end
# where it does. A newer tzdata renews it.
right_zones_hold() {
  [ -e $zones/right/UTC ] || return 1
  [ -e $zones/leap-seconds.list ] || return 0
  local expires
  expires=$(awk '$1 == "#@" { print $2 }' $zones/leap-seconds.list)
  [ -z "$expires" ] || [ $((expires - 2208988800)) -gt "$(date +%s)" ]
}

apt_install() {
  echo "Installing: $*"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "$@"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! right_zones_hold && [[ " ${missing[*]} " != *" tzdata "* ]]; then
  missing+=(tzdata)
  # Its version follows tzdata's.
  dpkg-query -W -f='${Status}' tzdata-legacy 2>/dev/null | grep -q "install ok installed" && missing+=(tzdata-legacy)
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt_install "${missing[@]}"
fi
# From Debian 13 on, the right/ zones are in a package of their own.
if [ ! -e $zones/right/UTC ]; then
  apt_install tzdata-legacy
fi
