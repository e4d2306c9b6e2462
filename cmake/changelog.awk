# CHANGELOG.md in Debian's changelog format: "## VERSION - DATE" opens an entry,
# "- text" an item of it, an indented line goes on with the item. Set package
# and maintainer with -v.
function end_entry() {
  if (version != "") printf "\n -- %s  %s\n", maintainer, date
}
/^## [^ ]+ - [0-9-]+$/ {
  end_entry()
  if (version != "") print ""
  version = $2
  command = "date -u -R -d " $4
  if ((command | getline date) <= 0) exit 1
  close(command)
  printf "%s (%s) unstable; urgency=medium\n\n", package, version
  next
}
version != "" && /^- / { print "  * " substr($0, 3); next }
version != "" && /^  +[^ ]/ { sub(/^ +/, ""); print "    " $0; next }
END { end_entry() }
