#!/usr/bin/env bash
# Benchmark of the parameter-file reading: converts example/'s MEDATLAS file with
# large generated parameter files through the real program and prints, per case,
# the keys or levels, the file size, the seconds and the peak resident memory.
#
#   bash scripts/bench-parameters.sh [CASE ...]
#
# A CASE is flat:N (example/'s parameter file, then N one-line keys), flat:max
# (as many one-line keys as stay under the 16 MB limit of a parameter text) or
# nested:N (example/'s parameter file, then one block nested N levels deep).
# Default: flat:10000 flat:20000 flat:40000 flat:80000 flat:max nested:40000
# nested:160000.
#
# The release build (CMake's Release) in build-bench/, bench.sh's, is built and
# used; VE_BENCH_BUILD names another
# build folder to use as it is (e.g. one of an older commit, for a comparison).
# A case is stopped after VE_BENCH_TIMEOUT seconds (default 900) and shown as
# such. Files go to ./work/bench-parameters (set VE_BENCH_WORK to change it).
# No time is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(flat:10000 flat:20000 flat:40000 flat:80000 flat:max nested:40000 nested:160000)
for c in "${cases[@]}"; do
  if ! [[ $c =~ ^(flat:([0-9]+|max)|nested:[0-9]+)$ ]]; then
    echo "usage: $0 [flat:N | flat:max | nested:N ...]" >&2
    exit 2
  fi
done
limit=${VE_BENCH_TIMEOUT:-900}

bash scripts/install-deps.sh time
if [ -n "${VE_BENCH_BUILD:-}" ]; then
  build=$(cd "$VE_BENCH_BUILD" && pwd)
else
  build=$top/build-bench
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j8 --target MedatlasOceanSiteTimeSeriesConverter ve_catalogues >/dev/null
fi

work=${VE_BENCH_WORK:-$top/work/bench-parameters}
mkdir -p "$work/reports"
work=$(cd "$work" && pwd)
sed -e "s|@WORK@|$work|g" -e "s|@CATALOGUES@|$build/cat|g" example/velmoran.conf.template >"$work/velmoran.conf"
example=example/oceansites_parameters.par
maxBytes=$((16 * 1024 * 1024))

# Writes the parameter file of a case; prints its key or level count.
generate() {
  local kind=${1%%:*} n=${1#*:} file=$2
  case $kind in
  flat)
    awk -v n="$n" -v room=$((maxBytes - $(stat -c %s "$example"))) 'BEGIN {
      for (i = 1; n == "max" || i <= n; i++) {
        line = sprintf("key_%07d {%07d}\n", i, i)
        room -= length(line)
        if (room < 0) break
        printf "%s", line
      }
      print i - 1 >"/dev/stderr"
    }' 2>"$work/count.txt" | cat "$example" - >"$file"
    ;;
  nested)
    awk -v n="$n" 'BEGIN {
      for (i = 0; i < n; i++) printf "n{"
      printf "leaf"
      for (i = 0; i < n; i++) printf "}"
      print ""
    }' | cat "$example" - >"$file"
    echo "$n" >"$work/count.txt"
    ;;
  esac
  cat "$work/count.txt"
}

printf "%-14s %10s %9s %10s %12s\n" case keys/levels "size MB" seconds "peak RSS MB"
for c in "${cases[@]}"; do
  parameters=$work/parameters.par
  output=$work/out.nc
  count=$(generate "$c" "$parameters")
  size=$(stat -c %s "$parameters")
  status=0
  VELMORAN_CONF=$work/velmoran.conf /usr/bin/time -f "%e %M" -o "$work/time.txt" \
    timeout -s KILL "$limit" "$build/MedatlasOceanSiteTimeSeriesConverter" \
    "$parameters" "$top/example/medatlas_timeseries.txt" "$output" >"$work/report.txt" 2>"$work/stderr.txt" || status=$?
  read -r seconds kilobytes < <(tail -n 1 "$work/time.txt")
  if [ $status = 137 ]; then   # stopped: the memory of a killed run is not known
    seconds=">$limit" kilobytes=-
  elif [ $status != 0 ]; then
    seconds="failed($status)"
  fi
  awk -v c="$c" -v n="$count" -v bytes="$size" -v sec="$seconds" -v kb="$kilobytes" 'BEGIN {
    printf "%-14s %10d %9.1f %10s %12s\n", c, n, bytes / 1048576, sec, kb == "-" ? "-" : sprintf("%.1f", kb / 1024)
  }'
  rm -f "$parameters" "$output"
done
