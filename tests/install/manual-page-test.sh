#!/usr/bin/env bash
# The manual page renders without a warning; groff exits 0 even when it warns.
# At 80 columns, as man shows it, its header gives the title and the manual's
# name apart (groff 1.23 on: the title again, shortened), its footer the source,
# the date and the title.
set -euo pipefail
warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }

page=$(MANWIDTH=80 man -l "$1")
header=$(head -n 1 <<<"$page")
footer=$(tail -n 1 <<<"$page")
legible() {
  local what=$1 line=$2 pattern=$3
  [ ${#line} -le 80 ] && [[ $line =~ $pattern ]] || { echo "$what at 80 columns: '$line'" >&2; exit 1; }
}
legible header "$header" '^[^ ]+\(1\) +User Commands( +[^ ]+\(1\))?$'
legible footer "$footer" '^VELMORAN +[0-9]{4}-[0-9]{2}-[0-9]{2} +[^ ]+\(1\)$'
