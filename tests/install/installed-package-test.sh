#!/usr/bin/env bash
# The Debian package DEB on a machine with more than one user, installed, as
# root, on the system this runs on by TOOL (dpkg, or apt-get with its
# dependencies), every installation with standard input closed, as an
# unattended one:
# - over an administrator's own /etc/velmoran/velmoran.conf, which is kept byte
#   for byte, the package's copy beside it as velmoran.conf.dpkg-dist;
# - root's first conversion with the shipped configuration;
# - the system group velmoran, the folders of the reports and the log
#   root:velmoran 2775, the log root:velmoran 0664;
# - two members of the group with umask 022 converting in turn into the same
#   log, and a user outside the group refused at start-up;
# - the log's rotation: logrotate -d finds nothing to report, and after a
#   forced rotation a member's records go to the new log;
# - remove keeping the log, the reports and the folders' overrides, purge
#   removing them and keeping the group;
# - an upgrade from a lower version over an administrator's configuration.
# Changes the system: run it on one of its own (a fresh one, or one whose /etc,
# /usr and /var are overlays).
#   installed-package-test.sh DEB dpkg|apt
set -euo pipefail
deb=$(realpath "$1")
tool=$2
. "$(dirname "$0")/common.sh"
ve_temporary_folder
package=velmoran-medatlas-oceansites
conf=/etc/velmoran/velmoran.conf
logFolder=/var/log/velmoran
log=$logFolder/converter.log
reports=/var/lib/velmoran/reports
example=/usr/share/$package/example
program=/usr/bin/MedatlasOceanSiteTimeSeriesConverter

# Runs dpkg or apt-get with ARGUMENTS as TOOL's own, standard input closed.
ve_package()
{
  local status=0
  if [ "$tool" = dpkg ]; then
    dpkg "$@" <&- >"$ve_tmp/package.out" 2>&1 || status=$?
  else
    DEBIAN_FRONTEND=noninteractive apt-get -y "$@" <&- >"$ve_tmp/package.out" 2>&1 || status=$?
  fi
  [ "$status" = 0 ] || ve_fail "$tool $* exited $status: $(tail -n 20 "$ve_tmp/package.out")"
}
ve_install() { if [ "$tool" = dpkg ]; then ve_package -i "$1"; else ve_package install "$1"; fi; }
# Removes (remove) or purges (purge) the package.
ve_remove()
{
  if [ "$tool" = apt ]; then
    ve_package "$1" $package
  elif [ "$1" = purge ]; then
    ve_package -P $package
  else
    ve_package -r $package
  fi
}
ve_status() { dpkg-query -W -f '${Status} ${Version}' $package 2>/dev/null || true; }
# The owner, group and mode of a file or folder, its kind first.
ve_owner()
{
  if [ -L "$1" ]; then printf "link "; elif [ -d "$1" ]; then printf "folder "; elif [ -f "$1" ]; then printf "file "; fi
  stat -c '%U:%G %a' "$1" 2>&1
}

# The administrator's own configuration, made before the package: the package's
# keys, the administrator's comment and mode.
ve_admin_configuration()
{
  mkdir -p /etc/velmoran
  { echo "# This machine's converter configuration, kept by its administrator."
    dpkg-deb --fsys-tarfile "$1" | tar -xOf - ".$conf"; } >"$ve_tmp/admin.conf"
  install -m 0644 "$ve_tmp/admin.conf" $conf
  stat -c %i $conf >"$ve_tmp/admin.inode"
}
# Installs DEB over the administrator's configuration: it stays as it was, the
# package's copy beside it, and the package is installed and configured.
ve_install_over_admin()
{
  ve_install "$1"
  [ "$(ve_status)" = "install ok installed $(dpkg-deb -f "$1" Version)" ] ||
    ve_fail "installed over $conf, the package is $(ve_status)"
  cmp -s "$ve_tmp/admin.conf" $conf && [ "$(stat -c %i $conf)" = "$(cat "$ve_tmp/admin.inode")" ] ||
    ve_fail "the administrator's $conf was not kept: $(ve_owner $conf) $(cat $conf)"
  dpkg-deb --fsys-tarfile "$1" | tar -xOf - ".$conf" | cmp -s - $conf.dpkg-dist ||
    ve_fail "the package's copy is not beside it as $conf.dpkg-dist: $(ls -la /etc/velmoran)"
  [ "$(ls -A /etc/velmoran | paste -s -d ' ')" = "velmoran.conf velmoran.conf.dpkg-dist" ] ||
    ve_fail "left in /etc/velmoran: $(ls -A /etc/velmoran)"
}

[ -z "$(ve_status)" ] || ve_remove purge

# Installed over an administrator's configuration.
ve_admin_configuration "$deb"
ve_install_over_admin "$deb"

# Root's first conversion, as the README gives it.
mkdir "$ve_tmp/first"
(cd "$ve_tmp/first" && VELMORAN_CONF=$conf $program "$example/oceansites_parameters.par" \
   "$example/medatlas_timeseries.txt" DYFAMED_timeseries.nc >stdout 2>stderr) ||
  ve_fail "root's first conversion with $conf: $(cat "$ve_tmp/first/stderr")"
[ "$(head -c 3 "$ve_tmp/first/DYFAMED_timeseries.nc")" = CDF ] || ve_fail "root's first conversion wrote no netCDF file"

# The group and the folders.
group=$(getent group velmoran) || ve_fail "no group velmoran"
gid=$(cut -d : -f 3 <<<"$group")
[ "$gid" -lt 1000 ] || ve_fail "velmoran is not a system group: $group"
for folder in $logFolder $reports; do
  [ "$(ve_owner $folder)" = "folder root:velmoran 2775" ] || ve_fail "$folder: $(ve_owner $folder)"
  dpkg-statoverride --list $folder >/dev/null || ve_fail "no owner and mode override for $folder"
done
[ "$(ve_owner $log)" = "file root:velmoran 664" ] || ve_fail "$log: $(ve_owner $log)"

# Members of the group and a user outside it, umask 022. A conversion of the
# example writes a report; one of a file whose header lacks a tag fails and
# appends its records to the log.
for user in ve_member1 ve_member2 ve_outsider; do
  id $user >/dev/null 2>&1 || useradd --no-create-home $user
done
usermod -aG velmoran ve_member1
usermod -aG velmoran ve_member2
chmod 711 "$ve_tmp"
mkdir -m 1777 "$ve_tmp/users"
sed '4s/Project=/Projekt=/' "$example/medatlas_timeseries.txt" >"$ve_tmp/users/bad.txt"
chmod 644 "$ve_tmp/users/bad.txt"
# Converts INPUT as USER into the users' folder; prints the exit status.
ve_convert_as()
{
  local user=$1 input=$2 status=0
  setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups env -i PATH=/usr/bin:/bin VELMORAN_CONF=$conf \
    sh -c 'umask 022 && cd "$1" && exec MedatlasOceanSiteTimeSeriesConverter "$2" "$3" "$4.nc" >"$4.xml" 2>"$4.err"' \
    sh "$ve_tmp/users" "$example/oceansites_parameters.par" "$input" "$user.$(basename "$input" .txt)" || status=$?
  echo "$status"
}
failures() { grep -c '^00115813 ' $log || true; }
for user in ve_member1 ve_member2; do
  [ "$(ve_convert_as $user "$example/medatlas_timeseries.txt")" = 0 ] ||
    ve_fail "$user could not convert with $conf: $(cat "$ve_tmp/users/$user.medatlas_timeseries.err")"
  before=$(failures)
  [ "$(ve_convert_as $user "$ve_tmp/users/bad.txt")" = 255 ] || ve_fail "$user's failing conversion did not fail"
  [ "$(failures)" = $((before + 1)) ] || ve_fail "$user's records are not in $log: $(cat $log)"
  [ "$(ve_owner $log)" = "file root:velmoran 664" ] || ve_fail "after $user's runs, $log: $(ve_owner $log)"
done
for report in $reports/*.xml; do
  [ "$(stat -c %G "$report")" = velmoran ] || ve_fail "the report $report is not the group's: $(ve_owner "$report")"
done
[ "$(ls $reports | wc -l)" = 5 ] || ve_fail "not 5 reports in $reports: $(ls $reports)"
[ "$(ve_convert_as ve_outsider "$example/medatlas_timeseries.txt")" = 255 ] &&
  grep -q '^00400301 Log file cannot be opened for appending : /var/log/velmoran/converter.log$' \
    "$ve_tmp/users/ve_outsider.medatlas_timeseries.err" ||
  ve_fail "a user outside the group was not refused at start-up: $(cat "$ve_tmp/users/ve_outsider.medatlas_timeseries.err")"

# The log's rotation: logrotate -d reports no error and skips nothing; after a
# forced rotation, the new log takes a member's records.
rotation=/etc/logrotate.d/velmoran
[ "$(ve_owner $rotation)" = "file root:root 644" ] || ve_fail "$rotation: $(ve_owner $rotation)"
logrotate -d -s "$ve_tmp/logrotate.status" $rotation >"$ve_tmp/logrotate.out" 2>&1 || ve_fail "logrotate -d: $(cat "$ve_tmp/logrotate.out")"
! grep -iE 'error|skipping' "$ve_tmp/logrotate.out" || ve_fail "logrotate -d: $(cat "$ve_tmp/logrotate.out")"
grep -qx "considering log $log" "$ve_tmp/logrotate.out" || ve_fail "logrotate -d: $(cat "$ve_tmp/logrotate.out")"
logrotate -f -s "$ve_tmp/logrotate.status" $rotation >"$ve_tmp/logrotate.out" 2>&1 ||
  ve_fail "logrotate -f: $(cat "$ve_tmp/logrotate.out")"
[ "$(zgrep -c '^00115813 ' $log.1.gz)" = 2 ] || ve_fail "the rotated log is not $log.1.gz: $(ls -la $logFolder)"
[ "$(ve_owner $log)" = "file root:velmoran 664" ] && [ ! -s $log ] ||
  ve_fail "after the rotation, $log: $(ve_owner $log)"
[ "$(ve_convert_as ve_member2 "$ve_tmp/users/bad.txt")" = 255 ] && [ "$(failures)" = 1 ] ||
  ve_fail "a member's records are not in the new log: $(cat "$ve_tmp/users/ve_member2.bad.err")"

# Removed: the program goes; the configuration, the log, the reports and the
# overrides stay.
ve_remove remove
[ ! -e $program ] || ve_fail "the removal kept the program"
cmp -s "$ve_tmp/admin.conf" $conf && [ -s $log ] && [ -f $log.1.gz ] && [ "$(ls $reports | wc -l)" = 6 ] ||
  ve_fail "the removal did not keep the configuration, the log and the reports"
dpkg-statoverride --list $logFolder >/dev/null && dpkg-statoverride --list $reports >/dev/null ||
  ve_fail "the removal did not keep the overrides"
# Purged: the configuration, its copy, the log files, the reports and the
# overrides go; the group stays.
ve_remove purge
for gone in /etc/velmoran $rotation $logFolder /var/lib/velmoran; do
  [ ! -e $gone ] || ve_fail "the purge left $gone: $(ls -la $gone)"
done
! dpkg-statoverride --list $logFolder >/dev/null && ! dpkg-statoverride --list $reports >/dev/null ||
  ve_fail "the purge left the overrides: $(dpkg-statoverride --list)"
getent group velmoran >/dev/null || ve_fail "the purge removed the group"

# An upgrade from a lower version over the administrator's configuration.
dpkg-deb -R "$deb" "$ve_tmp/lower"
version=$(dpkg-deb -f "$deb" Version)
sed -i "s/^Version: .*/Version: $version~lower/" "$ve_tmp/lower/DEBIAN/control"
dpkg-deb -b "$ve_tmp/lower" "$ve_tmp/lower.deb" >/dev/null
ve_admin_configuration "$deb"
ve_install_over_admin "$ve_tmp/lower.deb"
ve_install_over_admin "$deb"
ve_remove purge
[ ! -e /etc/velmoran ] || ve_fail "the purge left /etc/velmoran"
echo "installed by $tool over an administrator's configuration, upgraded, used by two members, rotated, purged"
