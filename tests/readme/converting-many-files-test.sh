#!/usr/bin/env bash
# The commands of the README's "Converting many files", taken from README as
# they stand there: the xargs one, the parallel one on this machine, and the
# parallel one over ssh (its ssh a stand-in that runs the remote command here in
# a clean environment, as sshd would). Each runs over an archive of good inputs
# and failing ones (an empty file, a data line cut short, names with a space, a
# subfolder); every good file must convert, the failures be the ones listed, and
# nothing but the outputs and the files the commands name be written. The manual
# page's example of many files, its xargs command laid out for 80 columns, runs
# the same way.
#   converting-many-files-test.sh BUILD README MANUAL-PAGE
set -euo pipefail
build=$(cd "$1" && pwd)
readme=$2
manual=$3
source=$(cd "$(dirname "$0")/../.." && pwd)
. "$source/tests/install/common.sh"
ve_temporary_folder

# The section's code blocks (lines indented by four spaces), one file each.
awk -v dir="$ve_tmp" '
  /^## / { inside = ($0 == "## Converting many files") }
  !inside { next }
  /^    / { if (!open) { n++; open = 1 } print substr($0, 5) >(dir "/block" n); next }
  { open = 0 }' "$readme"
block_with() {
  local file
  for file in "$ve_tmp"/block*; do
    grep -q -e "$1" "$file" || continue
    [ -z "${2:-}" ] || ! grep -q -e "$2" "$file" || continue
    echo "$file"
    return
  done
  ve_fail "README's \"Converting many files\" has no command with $1"
}
xargsBlock=$(block_with 'xargs -0')
# The manual page's examples (between .EX and .EE of EXAMPLES) as the reader sees
# them: \- is a hyphen, \e a backslash.
awk -v dir="$ve_tmp" '
  /^\.SH / { inside = ($0 == ".SH EXAMPLES") }
  inside && /^\.EX$/ { n++; open = 1; next }
  /^\.EE$/ { open = 0 }
  inside && open { print >(dir "/manual" n) }' "$manual"
sed -i -e 's/\\-/-/g' -e 's/\\e/\\/g' "$ve_tmp"/manual*
manualXargs=$(grep -l -e 'xargs -0' "$ve_tmp"/manual*) || ve_fail "the manual page's EXAMPLES have no xargs command"
localBlock=$(block_with 'parallel -0' '--sshlogin')
sshBlock=$(block_with 'parallel -0 --sshlogin')

# Stand-ins for README's paths (/etc/velmoran/velmoran.conf and /data/...): the
# archive, the parameter file and the output folder under one test folder.
data=$ve_tmp/data
names() {
  printf '%s\n' ve-good.txt "ve-good with space.txt" ve-sub/ve-good.txt ve-sub/deeper/ve-good.txt \
    ve-empty.txt ve-cut.txt "ve-sub/ve-cut with space.txt"
}
failing='ve-empty|ve-cut'
setup() {
  rm -rf "$data" "$ve_tmp/reports" "$ve_tmp/converter.log" "$ve_tmp/tmp" "$ve_tmp/home"
  mkdir -p "$data/medatlas/ve-sub/deeper" "$ve_tmp/reports" "$ve_tmp/tmp" "$ve_tmp/home"
  sed -e "s|@WORK@|$ve_tmp|g" -e "s|@CATALOGUES@|$build/cat|g" "$source/example/velmoran.conf.template" \
    >"$ve_tmp/velmoran.conf"
  cp "$source/example/oceansites_parameters.par" "$data/oceansites_parameters.par"
  local example=$source/example/medatlas_timeseries.txt name
  while IFS= read -r name; do
    case $name in
    *empty*) : >"$data/medatlas/$name" ;;
    *cut*) awk '/^ +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ / && !done { $0 = substr($0, 1, 40); done = 1 } 1' \
             "$example" >"$data/medatlas/$name" ;;
    *) cp "$example" "$data/medatlas/$name" ;;
    esac
  done < <(names)
}
# A README block with its paths replaced, parallel told that it will cite.
adapt() {
  sed -e "s|/etc/velmoran/velmoran.conf|$ve_tmp/velmoran.conf|g" -e "s|/data/|$data/|g" \
      -e 's|^\( *\)parallel |\1parallel --will-cite |' "$1"
}
# Runs that were not given the output folder write at the root folder.
cleanup_root() {
  rm -rf /ve-*.nc* /ve-sub
}
trap 'cleanup_root; [ -n "${VE_KEEP:-}" ] || rm -rf "$ve_tmp"' EXIT

# Runs the script and checks the outputs. NAME is the command's name in messages.
run() {
  local name=$1 script=$2
  setup
  # The last command, the README's grep, lists the failures and exits 0.
  # parallel keeps what it learns of the machines in ~/.parallel: a home of the test's own.
  (cd "$ve_tmp" && HOME=$ve_tmp/home PATH=$build:$PATH TMPDIR=$ve_tmp/tmp bash -c "$script" \
     >"$ve_tmp/stdout" 2>"$ve_tmp/stderr") ||
    ve_fail "$name: exit status $?: $(cat "$ve_tmp/stderr")"
  ! ls -d /ve-*.nc* /ve-sub >/dev/null 2>&1 || ve_fail "$name: runs wrote at the root folder: $(ls -d /ve-*)"
  local out=$data/oceansites expected=() listed=() input base
  while IFS= read -r input; do
    base=$out/./${input%.txt}.nc
    expected+=("$base.xml" "$base.err" "$base.status")
    if [[ $input =~ $failing ]]; then
      listed+=("$base.status")
      [ ! -e "$base" ] || ve_fail "$name: $input failed but left $base"
      [ "$(cat "$base.status" 2>/dev/null)" = 255 ] || ve_fail "$name: $input: status file not 255"
    else
      expected+=("$base")
      [ "$(head -c 3 "$base" 2>/dev/null)" = CDF ] ||
        ve_fail "$name: $input did not convert: $(cat "$base.err" "$ve_tmp/stderr" 2>/dev/null)"
      [ "$(cat "$base.status")" = 0 ] || ve_fail "$name: $input: status file not 0"
      grep -q '<status>ok</status>' "$base.xml" || ve_fail "$name: $input: report not ok"
    fi
  done < <(names)
  # The failures the README's grep lists, and nothing else beside the outputs.
  diff <(printf '%s\n' "${listed[@]}" | sed 's|/\./|/|' | sort) <(sort "$ve_tmp/stdout") ||
    ve_fail "$name: the runs listed as failed (> listed, < expected)"
  diff <(printf '%s\n' "${expected[@]}" | sed 's|/\./|/|' | sort) <(find "$out" -type f | sort) ||
    ve_fail "$name: files in the output folder (> written, < expected)"
  diff <(names | sort) <(cd "$data/medatlas" && find . -type f | sed 's|^\./||' | sort) ||
    ve_fail "$name: files in the archive changed"
  [ -z "$(ls -A "$ve_tmp/tmp")" ] || ve_fail "$name: left in TMPDIR: $(ls -A "$ve_tmp/tmp")"
  echo "$name: $(names | grep -cvE "$failing") converted, $(names | grep -cE "$failing") listed as failed"
}

run xargs "$(adapt "$xargsBlock")"
run "manual page's xargs" "$(adapt "$manualXargs")"
# The parallel commands run with the variables the xargs command exports, in the
# archive's folder.
exportLine=$(adapt "$xargsBlock" | grep -m 1 '^export VELMORAN_CONF=') || ve_fail "no export line in the xargs command"
run parallel "$exportLine
cd $data/medatlas
$(adapt "$localBlock")"

# The ssh stand-in: "ssh [options] HOST -- COMMAND" runs COMMAND with sh in a clean
# environment, with the test's PATH (where the program is).
cat >"$ve_tmp/ssh" <<'EOF'
#!/bin/sh
while [ $# -gt 0 ] && [ "$1" != -- ]; do shift; done
shift
exec env -i PATH="$PATH" HOME="$HOME" SHELL=/bin/sh sh -c "$*"
EOF
chmod +x "$ve_tmp/ssh"
run "parallel --sshlogin" "$exportLine
cd $data/medatlas
$(adapt "$sshBlock" | sed "s|parallel --will-cite |parallel --will-cite --ssh $ve_tmp/ssh |")"
