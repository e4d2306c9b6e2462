#!/usr/bin/env bash
# The manual page renders without a warning; groff exits 0 even when it warns.
set -euo pipefail
warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }
