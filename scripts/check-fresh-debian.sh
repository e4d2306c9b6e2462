#!/usr/bin/env bash
# The README's commands on a fresh minimal Debian system: makes one with mmdebstrap
# (--variant=minbase) for SUITE (bookworm, trixie, ...), clones this checkout (its
# committed state) into it and runs there, as root, the README's commands: the
# installation of git and ca-certificates that gets the source onto a fresh
# machine, the two set-up commands
#
#   bash scripts/convert-example.sh
#   bash scripts/test.sh
#
# then VE_SANITIZE=1 bash scripts/test.sh, bash scripts/fuzz.sh 5, the smallest
# benchmark (bash scripts/bench.sh 1 1) and the manual page at 80 columns, then
# builds the Debian package (scripts/package.sh), runs lintian on it, installs it
# with apt-get, converts the example as root with the configuration it ships
# (/etc/velmoran/velmoran.conf) and purges it; then runs the checks of
# tests/install/installed-package-test.sh with apt-get (an administrator's
# configuration, the group's members, the log's rotation, remove, purge, an
# upgrade).
# Fails unless every command exits 0, the example converts to a netCDF file with a
# report of status "ok", CTest reports 0 failed tests in both test builds, the
# fuzz targets find nothing, lintian reports no error and no warning but the
# known one, and the installed package converts the example and passes those
# checks. A system that cannot be made fails the check with its cause: the
# mirror only when apt could not fetch from it. The system is removed at the end.
#
#   bash scripts/check-fresh-debian.sh SUITE
#
# Each step runs in namespaces of its own (mount and PID): its mounts end with it,
# and so does every process it started, daemons included (policy-rc.d keeps the
# packages' services from starting). SIGINT or SIGTERM ends the check within
# seconds with status 130 or 143: the step's processes are killed, then the
# system is removed.
#
# Needs root with the right to chroot, mount and unshare -m --pid, about 2.6 GB of
# disk in /var/tmp and Debian's packages: mmdebstrap's default mirror, or the one
# VE_DEBIAN_MIRROR names. The commands run with a clean environment, without CI:
# the tests that change the machine's kernel settings (fs.protected_*) are
# skipped there, since the system shares the host's kernel, and so is the one that
# needs a user namespace (unshare -r), which the kernel refuses to a chroot.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
suite=${1:-}
if ! [[ $suite =~ ^[a-z]+$ ]]; then
  echo "usage: $0 SUITE (bookworm, trixie, ...)" >&2
  exit 2
fi
[ "$(id -u)" = 0 ] || { echo "$0: must run as root (mmdebstrap, chroot, mount)" >&2; exit 2; }
if ! command -v mmdebstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap >/dev/null
fi

fail() {
  echo "FRESH $suite FAILED: $*" >&2
  exit 1
}
# Shows the end of a step's log.
show() {
  echo "---- last lines of $1" >&2
  tail -n "${2:-60}" "$1" >&2
}

dir=$(mktemp -d /var/tmp/ve-fresh-"$suite"-XXXXXX)
root=$dir/root
# The mounts live in a private mount namespace that ends with each step; what is
# still mounted under the folder at the end (it would be a /proc or the host's
# /dev) is a fault, and the folder is then not removed.
cleanup() {
  if findmnt -rn -o TARGET | grep -q "^$dir/"; then
    echo "FRESH $suite: mounts left under $dir; not removing it" >&2
    return
  fi
  rm -rf --one-file-system "$dir"
}
trap cleanup EXIT
start=$SECONDS
step() {
  echo "== fresh $suite: $* ($((SECONDS - start)) s)"
}

# The step that runs: its unshare process, in the background so that a signal's
# trap runs at once rather than when the step ends.
stepPid=
# Runs a command in a mount and a PID namespace of its own, with that namespace's
# /proc mounted at PROC; its output goes to LOG. Returns the command's status.
# When the command ends, or unshare is killed (--kill-child), every process of
# the namespace is killed with it.
isolated() {
  local log=$1 proc=$2
  shift 2
  unshare --mount --propagation private --pid --fork --kill-child --mount-proc="$proc" "$@" >"$log" 2>&1 &
  stepPid=$!
  local status=0
  wait "$stepPid" || status=$?
  stepPid=
  return $status
}
# The processes whose parent is PID.
children() {
  local stat
  for stat in /proc/[0-9]*/stat; do
    [ "$(sed 's/.*) //' "$stat" 2>/dev/null | cut -d ' ' -f 2)" != "$1" ] || basename "${stat%/stat}"
  done
}
# Ends the check on a signal: kills the first process of the step's PID namespace,
# which takes every other one with it; unshare, waiting for it, then ends too.
interrupted() {
  trap '' INT TERM
  echo "FRESH $suite: interrupted by SIG$1" >&2
  if [ -n "$stepPid" ]; then
    local first
    first=$(children "$stepPid")
    # shellcheck disable=SC2086
    kill -KILL ${first:-$stepPid} 2>/dev/null || true
    wait "$stepPid" 2>/dev/null || true
  fi
  exit "$2"
}
trap 'interrupted INT 130' INT
trap 'interrupted TERM 143' TERM

# Every step needs its namespaces: where they cannot be made (in a chroot whose
# root is not a mount point, unshare cannot make its mounts private), the check
# says so before it fetches anything.
isolated "$dir/unshare.log" /proc true || {
  show "$dir/unshare.log"
  fail "no step can run in mount and PID namespaces of its own here: $(tail -n 1 "$dir/unshare.log")"
}

step "mmdebstrap --variant=minbase"
mirror=()
[ -z "${VE_DEBIAN_MIRROR:-}" ] || mirror=("$VE_DEBIAN_MIRROR")
isolated "$dir/mmdebstrap.log" /proc mmdebstrap --variant=minbase --quiet "$suite" "$root" "${mirror[@]}" || {
  show "$dir/mmdebstrap.log"
  # apt's words when the packages cannot be fetched (mmdebstrap --quiet shows
  # only its apt-get update or download that failed); any other failure is named
  # by the log's last error line.
  if grep -qE 'E: apt-get update .*failed|[Dd]ownload.* failed|Failed to fetch|Temporary failure resolving|Could not resolve|Could not connect|Unable to connect|Connection (failed|timed out)|does not have a Release file|Unable to locate package|[0-9]{3} +Not Found' \
       "$dir/mmdebstrap.log"; then
    fail "mmdebstrap could not make the system: are Debian's packages reachable (VE_DEBIAN_MIRROR)?"
  fi
  fail "mmdebstrap could not make the system: $(grep -E '^(E: |[a-z-]+: )' "$dir/mmdebstrap.log" | tail -n 1 || tail -n 1 "$dir/mmdebstrap.log")"
}
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# No service of a package starts in the system.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
git clone --quiet --no-hardlinks "$top" "$root/root/velmoran"

# Runs a command as root in the system, with its own /proc and the host's /dev;
# its output goes to LOG. Returns the command's status.
inside() {
  local log=$1 command=$2
  isolated "$log" "$root/proc" sh -c '
    mount --rbind /dev "$1/dev" || exit 125
    exec chroot "$1" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LANG=C.UTF-8 /bin/bash -c "cd /root/velmoran && $2"' sh "$root" "$command"
}
# The packages installed in the system, one a line.
installed() {
  chroot "$root" dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort
}
# Prints the packages that WHAT installed: those added since the last call.
new_packages() {
  local added
  added=$(comm -13 "$dir/packages.txt" <(installed))
  echo "packages installed by $1: $(echo "$added" | grep -c .)"
  echo "$added" | paste -s -d ' ' | fold -s -w 100
  installed >"$dir/packages.txt"
}
# Runs one of the README's test commands; fails unless it exits 0 and CTest
# reports 0 failed tests.
ctest_step() {
  local log=$1 command=$2
  step "$command"
  local status=0
  inside "$log" "$command" || status=$?
  [ "$status" = 0 ] || { show "$log" 120; fail "$command exited $status"; }
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log") ||
    { show "$log"; fail "no CTest summary"; }
  [[ $summary =~ ,\ 0\ tests\ failed\ out\ of\ [1-9] ]] || { show "$log" 120; fail "$summary"; }
  echo "$summary"
  sed -n '/^The following tests did not run:/,/^$/p' "$log"
  grep -E '^Total Test time' "$log" || true
}
# Runs a command of the README that prints what it did; fails unless it exits 0.
plain_step() {
  local log=$1 command=$2
  step "$command"
  local status=0
  inside "$log" "$command" || status=$?
  [ "$status" = 0 ] || { show "$log"; fail "$command exited $status"; }
}

# The README's way onto a fresh machine: git and ca-certificates, then a clone
# (here made from this checkout).
plain_step "$dir/git.log" "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y git ca-certificates"
installed >"$dir/packages.txt"

plain_step "$dir/convert.log" "bash scripts/convert-example.sh"
nc=$root/root/velmoran/work/DYFAMED_timeseries.nc
[ -s "$nc" ] || fail "no converted example $nc"
[ "$(head -c 3 "$nc")" = CDF ] || fail "the converted example is not a classic netCDF file"
grep -q '<status>ok</status>' "$root"/root/velmoran/work/reports/*.xml || fail "no run report of status ok"
grep -E '^(exit status|netCDF file):' "$dir/convert.log"

ctest_step "$dir/test.log" "bash scripts/test.sh"
new_packages "the set-up commands"
ctest_step "$dir/sanitize.log" "VE_SANITIZE=1 bash scripts/test.sh"

plain_step "$dir/fuzz.log" "bash scripts/fuzz.sh 5"
grep -E '^(== |Fuzzing)' "$dir/fuzz.log"
grep -qx 'Fuzzing: no finding in [0-9]* targets' "$dir/fuzz.log" || { show "$dir/fuzz.log"; fail "fuzzing"; }

plain_step "$dir/bench.log" "bash scripts/bench.sh 1 1"
grep -E '^(workload|seconds|peak RSS):' "$dir/bench.log" || { show "$dir/bench.log"; fail "no benchmark figures"; }

new_packages "the fuzz and benchmark scripts"

plain_step "$dir/man.log" "MANWIDTH=80 man ./man/MedatlasOceanSiteTimeSeriesConverter.1"
grep -qx 'NAME' "$dir/man.log" || { show "$dir/man.log"; fail "the manual page did not render"; }
sed -n '1p;$p' "$dir/man.log"

step "scripts/package.sh and lintian"
status=0
inside "$dir/package.log" "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lintian >/dev/null &&
  deb=\$(bash scripts/package.sh) && dpkg-deb -I \"\$deb\" && echo '---- lintian' &&
  { lintian --display-info \"\$deb\"; echo \"lintian exit status: \$?\"; }" || status=$?
cat "$dir/package.log"
[ "$status" = 0 ] || fail "packaging failed with status $status"
# lintian exits 1 when it reports an error, 2 when it fails itself.
grep -qE '^lintian exit status: [01]$' "$dir/package.log" || fail "lintian did not run to its end"
# lintian's tags: "E: package: tag details" and the like. spelling-error-in-binary
# names the word "exeption" of the program's own message texts, which stay as they are.
if grep -E '^E: ' "$dir/package.log" >/dev/null; then
  fail "lintian reports errors"
fi
if grep -E '^W: ' "$dir/package.log" | grep -v ' spelling-error-in-binary exeption exception' >&2; then
  fail "lintian reports warnings"
fi

# The README's first conversion with the package: installed with apt-get, the
# example converted as root with the configuration it ships, then purged: the
# configuration, the reports and the log go.
plain_step "$dir/first.log" "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \$PWD/build-package/*.deb >/dev/null &&
  example=/usr/share/velmoran-medatlas-oceansites/example && mkdir /root/first && cd /root/first &&
  VELMORAN_CONF=/etc/velmoran/velmoran.conf MedatlasOceanSiteTimeSeriesConverter \
    \$example/oceansites_parameters.par \$example/medatlas_timeseries.txt DYFAMED_timeseries.nc &&
  grep -q '<status>ok</status>' /var/lib/velmoran/reports/*.xml &&
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velmoran-medatlas-oceansites >/dev/null &&
  ! test -e /etc/velmoran && ! test -e /var/lib/velmoran && ! test -e /var/log/velmoran"
[ "$(head -c 3 "$root/root/first/DYFAMED_timeseries.nc")" = CDF ] || fail "the first conversion wrote no netCDF file"

# The package on a machine with more than one user, through apt-get: installed
# over an administrator's configuration, used by two members of its group,
# its log rotated, removed, purged, and upgraded from a lower version over an
# administrator's configuration; every installation with standard input closed.
plain_step "$dir/users.log" "bash tests/install/installed-package-test.sh \$PWD/build-package/*.deb apt"
tail -n 1 "$dir/users.log"

echo "disk used by the system: $(du -sh --one-file-system "$root" | cut -f 1)"
step "passed"
