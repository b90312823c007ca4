#!/usr/bin/env bash
# Writes the Debian package's changelog.Debian.gz from CHANGELOG.md: every section headed
# "## VERSION - YYYY-MM-DD" becomes one entry of VERSION-REVISION, newest first as in the
# file, its "- " items wrapped into the entry's "  * " items. Sections without a version
# (Unreleased) are left out: no package of them has been made yet.
#
#   debian-changelog.sh CHANGELOG.md REVISION "Name <address>" OUTPUT.gz
set -euo pipefail
changelog=$1 revision=$2 maintainer=$3 output=$4

text=$(awk -v revision="$revision" -v maintainer="$maintainer" '
  function flush_item(   words, n, i, line) {
    if (item == "") return
    n = split(item, words, " ")
    line = "  *"
    for (i = 1; i <= n; ++i) {
      if (length(line) + 1 + length(words[i]) > 78 && line != "  *") {
        print line
        line = "   "
      }
      line = line " " words[i]
    }
    print line
    item = ""
  }
  function flush_entry() {
    flush_item()
    if (version == "") return
    if (!items) { print "  * No changes of note." }
    print ""
    cmd = "date -u -R -d " date
    cmd | getline stamp
    close(cmd)
    print " -- " maintainer "  " stamp
    print ""
    version = ""
  }
  /^## / {
    flush_entry()
    if (match($0, /^## [0-9][0-9.]* - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/)) {
      version = $2; date = $4; items = 0
      print "mirvo (" version "-" revision ") unstable; urgency=medium"
      print ""
    }
    next
  }
  version == "" { next }
  /^- / { flush_item(); item = substr($0, 3); items = 1; next }
  /^  [^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
  /^$/ { flush_item(); next }
  END { flush_entry() }
' "$changelog")
[[ -n $text ]] || { echo "debian-changelog.sh: no versioned section in $changelog" >&2; exit 1; }
# The blank line after the last entry goes with the command substitution.
printf '%s\n' "$text" | gzip -9n > "$output"
