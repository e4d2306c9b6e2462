#!/usr/bin/env bash
# The README's set-up on a fresh minimal Debian system: makes one with mmdebstrap
# (--variant=minbase) for SUITE (bookworm, trixie, ...), clones this checkout (its
# committed state) into it and runs there, as root, the README's two commands
#
#   bash scripts/convert-example.sh
#   bash scripts/test.sh
#
# then builds the Debian package (scripts/package.sh) and runs lintian on it.
# Fails unless both commands exit 0, the example converts to a netCDF file with a
# report of status "ok", CTest reports 0 failed tests, and lintian reports no
# error and no warning but the known one. The system is removed at the end.
#
#   bash scripts/check-fresh-debian.sh SUITE
#
# Needs root with the right to chroot, mount and unshare -m, about 1.6 GB of disk
# in /var/tmp and Debian's packages: mmdebstrap's default mirror, or the one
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
# still mounted under the folder at the end (it would be the host's /proc or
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

step "mmdebstrap --variant=minbase"
mirror=()
[ -z "${VE_DEBIAN_MIRROR:-}" ] || mirror=("$VE_DEBIAN_MIRROR")
mmdebstrap --variant=minbase --quiet "$suite" "$root" "${mirror[@]}" >"$dir/mmdebstrap.log" 2>&1 || {
  show "$dir/mmdebstrap.log"
  fail "mmdebstrap could not make the system: are Debian's packages reachable (VE_DEBIAN_MIRROR)?"
}
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
git clone --quiet --no-hardlinks "$top" "$root/root/velmoran"

# Runs a command as root in the system, with /proc and /dev bound in; its output
# goes to LOG. Returns the command's status.
inside() {
  local log=$1 command=$2
  unshare -m --propagation private sh -c '
    mount --bind /proc "$1/proc" && mount --rbind /dev "$1/dev" || exit 125
    exec chroot "$1" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LANG=C.UTF-8 /bin/bash -c "cd /root/velmoran && $2"' sh "$root" "$command" >"$log" 2>&1
}

step "bash scripts/convert-example.sh"
status=0
inside "$dir/convert.log" "bash scripts/convert-example.sh" || status=$?
[ "$status" = 0 ] || { show "$dir/convert.log"; fail "bash scripts/convert-example.sh exited $status"; }
nc=$root/root/velmoran/work/DYFAMED_timeseries.nc
[ -s "$nc" ] || fail "no converted example $nc"
[ "$(head -c 3 "$nc")" = CDF ] || fail "the converted example is not a classic netCDF file"
grep -q '<status>ok</status>' "$root"/root/velmoran/work/reports/*.xml || fail "no run report of status ok"
grep -E '^(exit status|netCDF file):' "$dir/convert.log"

step "bash scripts/test.sh"
status=0
inside "$dir/test.log" "bash scripts/test.sh" || status=$?
[ "$status" = 0 ] || { show "$dir/test.log" 120; fail "bash scripts/test.sh exited $status"; }
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$dir/test.log") ||
  { show "$dir/test.log"; fail "no CTest summary"; }
[[ $summary =~ ,\ 0\ tests\ failed\ out\ of\ [1-9] ]] || { show "$dir/test.log" 120; fail "$summary"; }
echo "$summary"
sed -n '/^The following tests did not run:/,/^$/p' "$dir/test.log"
grep -E '^Total Test time' "$dir/test.log" || true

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

echo "disk used by the system: $(du -sh --one-file-system "$root" | cut -f 1)"
step "passed"
