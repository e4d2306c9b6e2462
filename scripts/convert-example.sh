#!/usr/bin/env bash
# Builds the converter and its catalogues (not the tests) and converts the bundled
# example: writes a configuration into the work folder (default ./work; set VE_WORK
# to change it), runs the program on example/'s MEDATLAS file with example/'s
# parameter file, and prints where the netCDF file, the run report and the log are.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j8 --target MedatlasOceanSiteTimeSeriesConverter ve_catalogues >/dev/null

work=${VE_WORK:-$top/work}
mkdir -p "$work/reports"
work=$(cd "$work" && pwd)
sed -e "s|@WORK@|$work|g" -e "s|@CATALOGUES@|$top/build/cat|g" example/velmoran.conf.template >"$work/velmoran.conf"
output=$work/DYFAMED_timeseries.nc
status=0
VELMORAN_CONF=$work/velmoran.conf build/MedatlasOceanSiteTimeSeriesConverter \
  example/oceansites_parameters.par example/medatlas_timeseries.txt "$output" || status=$?

echo
echo "exit status: $status"
echo "netCDF file: $output"
echo "run report:  $(ls -t "$work"/reports/*.xml 2>/dev/null | head -n 1)"
echo "log file:    $work/converter.log"
exit $status
