#!/usr/bin/env bash
# Fetches and unpacks Debian's source package of utf8proc into DEST (once: an unpacked tree
# is kept), for the Windows build, which compiles it with the mingw-w64 toolchain. Uses a
# private deb-src list made from the machine's deb lines, with its own state and cache
# folders, so that the machine's apt configuration and lists stay untouched.
set -euo pipefail
dest=$1
[[ -f "$dest/source/utf8proc.c" ]] && exit 0

work="$dest/apt"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/unpack"
list="$work/sources.list"
: > "$list"

# One-line lists: every "deb" line becomes a "deb-src" line.
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$file" ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >> "$list"
done
# deb822 lists: each stanza of Types deb gives one deb-src line per URI and suite.
for file in /etc/apt/sources.list.d/*.sources; do
  [[ -f "$file" ]] || continue
  awk '
    function flush() {
      if (types ~ /(^| )deb( |$)/ && enabled != "no")
        for (u = 1; u <= nu; ++u) for (s = 1; s <= ns; ++s)
          printf "deb-src%s %s %s %s\n", (signed != "" ? " [signed-by=" signed "]" : ""), uri[u], suite[s], components
      types = ""; nu = 0; ns = 0; components = ""; signed = ""; enabled = ""
    }
    /^[[:space:]]*#/ { next }
    /^[[:space:]]*$/ { flush(); next }
    {
      key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
      if (key == "types") types = $0
      else if (key == "uris") nu = split($0, uri, " ")
      else if (key == "suites") ns = split($0, suite, " ")
      else if (key == "components") components = $0
      else if (key == "signed-by") signed = $0
      else if (key == "enabled") enabled = tolower($0)
    }
    END { flush() }' "$file" >> "$list"
done

apt_options=(
  -o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=-"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root"
)
apt-get -q "${apt_options[@]}" update > "$work/update.log"
rm -rf "$work/unpack" && mkdir -p "$work/unpack"
(cd "$work/unpack" && apt-get -q "${apt_options[@]}" source utf8proc > ../source.log)
tree=$(find "$work/unpack" -mindepth 2 -maxdepth 2 -name utf8proc.c -printf '%h\n' | head -n 1)
[[ -n "$tree" ]] || { echo "utf8proc's source was not unpacked; see $work" >&2; exit 1; }
rm -rf "$dest/source"
mv "$tree" "$dest/source"
