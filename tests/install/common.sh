# Shared by the install and package tests: failing with a message, a temporary
# folder removed at exit, and the conversion of the example by an installed tree.

ve_fail()
{
  echo "FAIL: $*" >&2
  exit 1
}

ve_temporary_folder()
{
  ve_tmp=$(mktemp -d)
  trap 'rm -rf "$ve_tmp"' EXIT
}

# Converts the installed example with PROGRAM, the catalogues and example of DATA
# (an installed share/<package> folder), in the folder WORK: the installed example
# configuration with VE_ERROR naming DATA's catalogues and its placeholders filled
# in. The run must exit 0 and write one report, status "ok", echoed on standard output.
ve_convert_example()
{
  local program=$1 data=$2 work=$3
  mkdir -p "$work/reports"
  sed -e "s|^VE_ERROR {.*}\$|VE_ERROR {$data/cat}|" \
      -e "s|{/path/to/reports}|{$work/reports}|" \
      -e "s|{/path/to/converter.log}|{$work/converter.log}|" \
      "$data/example/velmoran.conf" >"$work/velmoran.conf"
  local status=0
  (cd / && VELMORAN_CONF=$work/velmoran.conf "$program" "$data/example/oceansites_parameters.par" \
     "$data/example/medatlas_timeseries.txt" "$work/DYFAMED_timeseries.nc" >"$work/stdout" 2>"$work/stderr") ||
    status=$?
  [ "$status" = 0 ] || ve_fail "the installed program exited $status: $(cat "$work/stderr")"
  local reports=("$work"/reports/*.xml)
  [ ${#reports[@]} = 1 ] && [ -f "${reports[0]}" ] || ve_fail "not one run report in $work/reports"
  grep -qx '    <status>ok</status>' "${reports[0]}" || ve_fail "report without status ok: $(cat "${reports[0]}")"
  cmp -s "${reports[0]}" "$work/stdout" || ve_fail "the report on standard output differs from its file"
  [ -s "$work/DYFAMED_timeseries.nc" ] || ve_fail "no netCDF output"
}
