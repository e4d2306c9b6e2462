#!/usr/bin/env bash
# Builds the Debian package with CPack, using Debian's build flags: a release
# build without the tests in build-package/, compiled and linked with the flags
# of dpkg-buildflags with every hardening feature (fortify, stack protector,
# relro, now), then "cpack -G DEB", which strips the program. Prints the
# package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The optimisation level is dpkg-buildflags' (-O2); NDEBUG as in the other builds.
# GoogleTest is kept out: the package builds without it (CMake would warn that a
# build without the tests does not look for it).
cmake -S . -B build-package --no-warn-unused-cli -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >&2
cmake --build build-package -j8 >&2
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >&2)
ls "$PWD"/build-package/*.deb
