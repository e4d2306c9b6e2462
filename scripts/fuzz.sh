#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and runs each
# for the given number of seconds (default 30): first over its saved regression
# inputs, then fuzzing from its seed corpus. Fails on a crash, a sanitizer report,
# a leak, an input slower than the timeout or a memory blow-up.
#   bash scripts/fuzz.sh [seconds per target]
# The compiler is the release's default clang (Debian's packages clang and
# libclang-rt-dev, the libFuzzer runtime), with llvm's llvm-symbolizer, which
# gives a finding's report its source lines.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
seconds=${1:-30}
bash scripts/install-deps.sh clang libclang-rt-dev llvm

dir=$top/build-fuzz
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DVE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j8 --target ve_fuzz_targets

# Target and its seeds: the example's files and the small fixtures of tests/fuzz/corpus.
targets=(VeDfaMedatlasReaderFuzz VeDfaMedatlasCheckerFuzz VeStcAccessFileParaFuzz)
seeds() {
  case $1 in
    VeDfaMedatlas*) echo example/medatlas_timeseries.txt tests/fuzz/corpus/medatlas/* ;;
    VeStcAccessFilePara*) echo example/oceansites_parameters.par example/velmoran.conf.template tests/fuzz/corpus/parameters/* ;;
  esac
}
# The longest input: the example with room to grow. Finite inputs only; an endless
# MEDATLAS line is a matter for the reader's own tests.
max_len() {
  case $1 in
    VeDfaMedatlas*) echo 16384 ;;
    *) echo 8192 ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
options=(-timeout=5 -rss_limit_mb=2048 -print_final_stats=1)
failed=()
for target in "${targets[@]}"; do
  program=$dir/tests/fuzz/$target
  work=$dir/fuzz/$target
  rm -rf "$work/tmp" "$work"/*.log && mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
  # shellcheck disable=SC2046
  cp $(seeds "$target") "$work/corpus/"
  export TMPDIR=$work/tmp
  regressions=(tests/fuzz/regressions/"$target"/*)
  status=0
  if [ -e "${regressions[0]}" ]; then
    echo "== $target: ${#regressions[@]} regression input(s)"
    "$program" "${options[@]}" "${regressions[@]}" >"$work/replay.log" 2>&1 || status=$?
  fi
  if [ "$status" = 0 ]; then
    echo "== $target: fuzzing for ${seconds}s"
    "$program" "${options[@]}" -max_len="$(max_len "$target")" -max_total_time="$seconds" \
      -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
  fi
  if [ "$status" != 0 ]; then
    failed+=("$target")
    echo "== $target FAILED (status $status); logs in $work, new failing inputs in $work/artifacts/"
    tail -n 60 "$work/replay.log" "$work/fuzz.log" 2>/dev/null || true
  else
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$work/fuzz.log" || true
  fi
done
unset TMPDIR
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "Fuzzing: no finding in ${#targets[@]} targets"
