#!/usr/bin/env bash
# The Debian package of the build folder BUILD, made by "cpack -G DEB" into a
# folder of its own without building anything: its files, its Depends, and the
# example converted by the program extracted from it. Nothing is installed.
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/common.sh"
ve_temporary_folder
data=usr/share/velmoran-medatlas-oceansites

program=$build/MedatlasOceanSiteTimeSeriesConverter
before=$(stat -c %Y.%i "$program")
(cd "$ve_tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$ve_tmp/package" >"$ve_tmp/cpack.out" 2>&1) ||
  ve_fail "cpack: $(cat "$ve_tmp/cpack.out")"
[ "$(stat -c %Y.%i "$program")" = "$before" ] || ve_fail "cpack rebuilt the program"
packages=("$ve_tmp"/package/*.deb)
[ ${#packages[@]} = 1 ] && [ -f "${packages[0]}" ] || ve_fail "not one package: $(cat "$ve_tmp/cpack.out")"
deb=${packages[0]}

[ "$(dpkg-deb -f "$deb" Package)" = velmoran-medatlas-oceansites ] || ve_fail "package name"
dpkg-deb -f "$deb" Depends | grep -q 'libnetcdf[0-9]' || ve_fail "Depends names no netCDF library: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -c "$deb" | awk '{print $NF}' >"$ve_tmp/contents"
for file in usr/bin/MedatlasOceanSiteTimeSeriesConverter "$data/cat/VeSysIndex.cat" \
            usr/share/man/man1/MedatlasOceanSiteTimeSeriesConverter.1 "$data/example/velmoran.conf"; do
  grep -qx "\./$file" "$ve_tmp/contents" || ve_fail "the package holds no $file"
done
[ "$(grep -c '\.cat$' "$ve_tmp/contents")" = "$(ls "$build"/cat/*.cat | wc -l)" ] || ve_fail "catalogues missing"

dpkg-deb -x "$deb" "$ve_tmp/root"
grep -qx "VE_ERROR {/$data/cat}" "$ve_tmp/root/$data/example/velmoran.conf" ||
  ve_fail "the example configuration does not name /$data/cat"
mkdir "$ve_tmp/work"
ve_convert_example "$ve_tmp/root/usr/bin/MedatlasOceanSiteTimeSeriesConverter" "$ve_tmp/root/$data" "$ve_tmp/work"
echo "packaged $(basename "$deb"); Depends: $(dpkg-deb -f "$deb" Depends)"
