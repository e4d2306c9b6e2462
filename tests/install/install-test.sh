#!/usr/bin/env bash
# "cmake --install" of the build folder BUILD into a DESTDIR staging folder: the
# files it installs, the example configuration naming the prefix's catalogues,
# then the installed tree moved elsewhere converts the example once a
# configuration names the moved catalogues.
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/common.sh"
ve_temporary_folder
prefix=/opt/velmoran
data=share/velmoran-medatlas-oceansites

DESTDIR=$ve_tmp/stage cmake --install "$build" --prefix "$prefix" >"$ve_tmp/install.out" ||
  ve_fail "cmake --install: $(cat "$ve_tmp/install.out")"

expected=(bin/MedatlasOceanSiteTimeSeriesConverter
          share/doc/velmoran-medatlas-oceansites/README.md
          share/doc/velmoran-medatlas-oceansites/changelog.gz
          share/doc/velmoran-medatlas-oceansites/docs/files-opened-by-name.md
          share/doc/velmoran-medatlas-oceansites/docs/medatlas-input.md
          share/doc/velmoran-medatlas-oceansites/copyright
          share/man/man1/MedatlasOceanSiteTimeSeriesConverter.1.gz
          "$data/example/medatlas_timeseries.txt"
          "$data/example/oceansites_parameters.par"
          "$data/example/velmoran.conf")
for catalogue in "$build"/cat/*.cat; do expected+=("$data/cat/${catalogue##*/}"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$ve_tmp/stage$prefix" && find . ! -type d | sed 's|^\./||' | sort) ||
  ve_fail "installed files differ from the expected list (< expected, > installed)"
grep -qx "VE_ERROR {$prefix/$data/cat}" "$ve_tmp/stage$prefix/$data/example/velmoran.conf" ||
  ve_fail "the example configuration does not name $prefix/$data/cat"

mv "$ve_tmp/stage$prefix" "$ve_tmp/moved"
rm -rf "$ve_tmp/stage"
mkdir "$ve_tmp/work"
ve_convert_example "$ve_tmp/moved/bin/MedatlasOceanSiteTimeSeriesConverter" "$ve_tmp/moved/$data" "$ve_tmp/work"
echo "installed, moved and converted the example"
