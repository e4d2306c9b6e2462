#!/usr/bin/env bash
# Benchmark of the converter: builds the release build (CMake's Release, in
# build-bench/: build/ is the tests' and the example's), generates a MEDATLAS
# time-series workload of SERIES sensor series x STEPS 10-minute time stamps
# (defaults 10 and 52560: a year of a 10-sensor mooring), converts it with
# example/'s parameter file and prints the data lines, the seconds, the lines per
# second and the peak resident memory of the conversion.
#
#   bash scripts/bench.sh [SERIES] [STEPS]
#
# SERIES 1-200, STEPS 1-99999 (the largest record line count of the format).
# The workload, the configuration, the output and the log go to a scratch folder,
# ./work/bench by default (set VE_BENCH_WORK to change it). No time is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
series=${1:-10}
steps=${2:-52560}
if ! [[ $series =~ ^[0-9]+$ && $steps =~ ^[0-9]+$ ]] || ((series < 1 || series > 200 || steps < 1 || steps > 99999)); then
  echo "usage: $0 [SERIES 1-200] [STEPS 1-99999]" >&2
  exit 2
fi

bash scripts/install-deps.sh
if [ ! -x /usr/bin/time ]; then   # GNU time measures the peak resident memory
  [ "$(id -u)" = 0 ] || { echo "missing /usr/bin/time: install the Debian package time" >&2; exit 2; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
fi
build=$top/build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target MedatlasOceanSiteTimeSeriesConverter ve_catalogues ve_bench_workload >/dev/null

work=${VE_BENCH_WORK:-$top/work/bench}
mkdir -p "$work/reports"
work=$(cd "$work" && pwd)
sed -e "s|@WORK@|$work|g" -e "s|@CATALOGUES@|$build/cat|g" example/velmoran.conf.template >"$work/velmoran.conf"
workload=$work/workload_${series}x${steps}.txt
output=$work/workload_${series}x${steps}.nc
rm -f "$work"/workload_*
"$build/tests/ve_bench_workload" "$series" "$steps" "$workload"

status=0
VELMORAN_CONF=$work/velmoran.conf /usr/bin/time -f "%e %M" -o "$work/time.txt" \
  "$build/MedatlasOceanSiteTimeSeriesConverter" example/oceansites_parameters.par "$workload" "$output" \
  >"$work/report.txt" || status=$?
if [ $status != 0 ]; then
  echo "conversion failed with status $status; log: $work/converter.log, report: $work/report.txt" >&2
  exit $status
fi

read -r seconds kilobytes < <(tail -n 1 "$work/time.txt")
bytes=$(stat -c %s "$workload")
lines=$((series * steps))
awk -v s="$series" -v m="$steps" -v lines="$lines" -v sec="$seconds" -v kb="$kilobytes" -v bytes="$bytes" \
  -v file="$workload" 'BEGIN {
  mb = 1024 * 1024
  printf "workload:      %d series x %d steps, %.1f MB (%s)\n", s, m, bytes / mb, file
  printf "lines:         %d\n", lines
  printf "seconds:       %.2f\n", sec
  printf "lines/second:  %s\n", (sec > 0 ? sprintf("%.0f", lines / sec) : "-")
  printf "peak RSS:      %.1f MB (%.2fx the input)\n", kb * 1024 / mb, kb * 1024 / bytes
}'
