#!/usr/bin/env bash
# The Debian package of the build folder BUILD, made by "cpack -G DEB" into a
# folder of its own without building anything: its files, its Depends, and the
# example converted by the program extracted from it; its conffile, and the
# package installed, converting with that configuration, removed and purged by
# dpkg in a root of the test's own. Nothing is installed on the machine.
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
            usr/share/man/man1/MedatlasOceanSiteTimeSeriesConverter.1.gz "$data/example/velmoran.conf"; do
  grep -qx "\./$file" "$ve_tmp/contents" || ve_fail "the package holds no $file"
done
[ "$(grep -c '\.cat$' "$ve_tmp/contents")" = "$(ls "$build"/cat/*.cat | wc -l)" ] || ve_fail "catalogues missing"

dpkg-deb -x "$deb" "$ve_tmp/root"
doc=$ve_tmp/root/usr/share/doc/velmoran-medatlas-oceansites
# A file compressed with "gzip -9n": maximum compression flag, neither a name nor
# a time stamp in its header.
ve_gzip_n()
{
  [ "$(od -An -tx1 -N10 "$1" | tr -d ' \n')" = 1f8b0800000000000203 ] ||
    ve_fail "not compressed with gzip -9n: $1 ($(od -An -tx1 -N10 "$1"))"
}
man=$ve_tmp/root/usr/share/man/man1/MedatlasOceanSiteTimeSeriesConverter.1.gz
ve_gzip_n "$man"
zcat "$man" | cmp -s - "$(dirname "$0")/../../man/MedatlasOceanSiteTimeSeriesConverter.1" ||
  ve_fail "the packaged manual page differs from man/"
ve_gzip_n "$doc/changelog.gz"
zcat "$doc/changelog.gz" >"$ve_tmp/changelog"
[ "$(dpkg-parsechangelog -l "$ve_tmp/changelog" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
  ve_fail "the changelog's last entry is not the package's version: $(cat "$ve_tmp/changelog")"
[ "$(dpkg-parsechangelog -l "$ve_tmp/changelog" -S Source)" = velmoran-medatlas-oceansites ] ||
  ve_fail "the changelog names another package: $(head -n 1 "$ve_tmp/changelog")"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  ve_fail "the copyright file is not in the machine-readable format"
grep -qx 'License: none' "$doc/copyright" || ve_fail "the copyright file gives a licence"
description=$(dpkg-deb -f "$deb" Description)
summary=$(head -n 1 <<<"$description")
[ "$(grep -cxF -e "$summary" -e " $summary" <<<"$description")" = 1 ] ||
  ve_fail "the summary line appears more than once: $description"
program=$ve_tmp/root/usr/bin/MedatlasOceanSiteTimeSeriesConverter
sections=$(readelf -SW "$program")
! grep -qE ' \.(symtab|debug_[a-z]+|comment|note) ' <<<"$sections" ||
  ve_fail "the packaged program keeps symbols, debugging information, .comment or .note: $sections"
grep -qx "VE_ERROR {/$data/cat}" "$ve_tmp/root/$data/example/velmoran.conf" ||
  ve_fail "the example configuration does not name /$data/cat"
mkdir "$ve_tmp/work"
ve_convert_example "$ve_tmp/root/usr/bin/MedatlasOceanSiteTimeSeriesConverter" "$ve_tmp/root/$data" "$ve_tmp/work"

# The configuration ready for use: a conffile naming the installed catalogues,
# its report folder and its log's folder, which the package holds.
conf=etc/velmoran/velmoran.conf
dpkg-deb -e "$deb" "$ve_tmp/control"
[ "$(cat "$ve_tmp/control/conffiles")" = "/$conf
/etc/logrotate.d/velmoran" ] ||
  ve_fail "the package's conffiles are not /$conf and /etc/logrotate.d/velmoran: $(cat "$ve_tmp/control/conffiles" 2>&1)"
dpkg-deb -f "$deb" Depends | grep -qE '(^|, )passwd(,|$)' || ve_fail "Depends names no passwd: $(dpkg-deb -f "$deb" Depends)"
! dpkg-deb -f "$deb" Depends | grep -q logrotate || ve_fail "Depends names logrotate: $(dpkg-deb -f "$deb" Depends)"
! grep -qx '\./var/log/velmoran/.*[^/]' "$ve_tmp/contents" || ve_fail "the package ships a log: $(grep var/log "$ve_tmp/contents")"
for line in "VE_ERROR {/$data/cat}" "VE_REPORT {/var/lib/velmoran/reports}" "LOG {/var/log/velmoran/converter.log}"; do
  grep -qxF "$line" "$ve_tmp/root/$conf" || ve_fail "/$conf has no line $line: $(cat "$ve_tmp/root/$conf")"
done
for folder in var/lib/velmoran/reports var/log/velmoran; do
  grep -qx "\./$folder/" "$ve_tmp/contents" || ve_fail "the package holds no folder /$folder"
done

# The package installed with dpkg into a root of its own: a mount namespace
# where /etc, /usr and /var are overlays of the machine's, whose changes go to
# the test's folder. Its dependencies are the machine's.
layers=$ve_tmp/layers
mkdir -p "$layers"/{etc,usr,var,work-etc,work-usr,work-var}
status=0
unshare --mount true 2>"$ve_tmp/unshare.err" || status=125
[ "$status" != 0 ] || unshare --mount --propagation private sh -c '
  layers=$1
  for folder in etc usr var; do
    mount -t overlay "ve_$folder" -o "lowerdir=/$folder,upperdir=$layers/$folder,workdir=$layers/work-$folder" \
      "/$folder" || exit 125
  done
  exec bash "$2" "$3" dpkg' sh "$layers" "$(dirname "$0")/installed-package-test.sh" "$deb" || status=$?
if [ "$status" = 125 ]; then
  echo "installation skipped: no mount namespace with overlay mounts here: $(cat "$ve_tmp/unshare.err")"
else
  [ "$status" = 0 ] || ve_fail "the installed package's checks exited $status"
fi
echo "packaged $(basename "$deb"); Depends: $(dpkg-deb -f "$deb" Depends)"
