#!/usr/bin/env bash
# "cmake --install" of the build folder BUILD with a relative prefix, in the
# forms a user may give it, with and without DESTDIR (itself relative or not): the
# files land under the prefix taken from the current folder, and the example
# configuration names their catalogues by that full path, so that the installed
# tree converts the example from any folder.
set -euo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/common.sh"
ve_temporary_folder
data=share/velmoran-medatlas-oceansites
mkdir "$ve_tmp/here" "$ve_tmp/here/sub"
cd "$ve_tmp/here"

# Installs with PREFIX (and DESTDIR as given) into the full path FULL (DESTDIR
# left out), staged under STAGE; the configuration must name FULL's catalogues.
check()
{
  local prefix=$1 full=$2 stage=$3
  cmake --install "$build" --prefix "$prefix" >"$ve_tmp/install.out" 2>&1 ||
    ve_fail "cmake --install --prefix $prefix: $(cat "$ve_tmp/install.out")"
  local conf=$stage$full/$data/example/velmoran.conf
  [ -f "$conf" ] || ve_fail "--prefix $prefix (DESTDIR '${DESTDIR:-}'): no $conf"
  grep -qx "VE_ERROR {$full/$data/cat}" "$conf" ||
    ve_fail "--prefix $prefix (DESTDIR '${DESTDIR:-}'): $(grep VE_ERROR "$conf") instead of {$full/$data/cat}"
  [ -f "$stage$full/$data/cat/VeSysIndex.cat" ] || ve_fail "--prefix $prefix: no catalogues in $stage$full/$data/cat"
  [ -x "$stage$full/bin/MedatlasOceanSiteTimeSeriesConverter" ] || ve_fail "--prefix $prefix: no program"
}

here=$ve_tmp/here
check relpfx "$here/relpfx" ""
check ./dotted/ "$here/dotted" ""
check sub/../up "$here/up" ""
check "$here/sub/../absolute" "$here/absolute" ""
DESTDIR=$ve_tmp/stage check relstaged "$here/relstaged" "$ve_tmp/stage"
DESTDIR=stage check staged "$here/staged" "$here/stage"

# The example configuration as installed, its placeholders filled in, run from
# the root folder by a program that names no path.
mkdir "$ve_tmp/work"
ve_convert_example "$here/relpfx/bin/MedatlasOceanSiteTimeSeriesConverter" "$here/relpfx/$data" "$ve_tmp/work"
echo "installed with relative prefixes and converted the example"
