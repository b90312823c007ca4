#!/usr/bin/env bash
# The Debian package from this build tree: lintian passes it, and it is installed with dpkg
# into a private root that has its own package database (no real root needed, the system is
# never touched), checked there (hardened position-independent programs on the system's
# libraries, the licences, the compressed manual pages, the palette types), mirvo-cli run
# from it, then removed again, leaving nothing behind.
set -euo pipefail
build=$1  # the build tree, with its CPack configuration
bin=$2    # where that tree puts the programs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

# lintian's tags that may remain, with why; any other error or warning fails. The package
# overrides what only Debian's archive would ask for (usr/share/lintian/overrides/mirvo).
allowed=(
  "binary-has-unneeded-section|CPack strips the programs with plain strip, which keeps the compilers' .comment notes: a few bytes, no symbols"
)
command -v lintian >/dev/null || fail "lintian is not installed (cmake/install-deps.sh installs it)"
status=0
lintian "$deb" >"$work/lintian.log" 2>&1 || status=$?
# 0: nothing above information, 1: errors or warnings (each judged below), else it failed.
[[ $status -le 1 ]] || { cat "$work/lintian.log"; fail "lintian failed (status $status)"; }
while IFS= read -r line; do
  [[ $line =~ ^([EWIPX]):\ mirvo(\ [a-z]+)?:\ ([a-z0-9.+-]+) ]] || continue
  level=${BASH_REMATCH[1]} tag=${BASH_REMATCH[3]} reason=
  for row in "${allowed[@]}"; do
    [[ ${row%%|*} == "$tag" ]] && reason=${row#*|}
  done
  if [[ -n $reason ]]; then
    echo "lintian $level $tag, allowed: $reason"
  elif [[ $level == E || $level == W ]]; then
    cat "$work/lintian.log"; fail "lintian: $line"
  else
    echo "lintian $level $tag (informational)"
  fi
done <"$work/lintian.log"
[[ $status -eq 0 ]] || { cat "$work/lintian.log"; fail "lintian found faults it did not name"; }

info=$(dpkg-deb --info "$deb")
grep -q '^ Package: mirvo$' <<<"$info" || fail "package name: $info"
grep -q '^ Version: [0-9.]*-1$' <<<"$info" || fail "version: $info"
for dependency in libc6 libutf8proc2 libqt6widgets6 qt6-qpa-plugins; do
  if [[ $dependency == libqt6widgets6 && ! -e $bin/mirvo ]]; then continue; fi
  grep -q "^ Depends: .*\b$dependency\b" <<<"$info" || fail "no dependency on $dependency: $info"
done
grep -q '^ Recommends: xdg-utils$' <<<"$info" || fail "no Recommends: xdg-utils: $info"
# A summary line, then a description of several lines whose first is not the summary again.
description=$(dpkg-deb -f "$deb" Description)
summary=$(head -n 1 <<<"$description")
[[ $(wc -l <<<"$description") -ge 4 ]] || fail "a description of one line: $description"
[[ $(sed -n 2p <<<"$description") != " $summary" ]] || fail "the summary is repeated: $description"

root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status"
# The private database knows none of the libraries, so their dependencies cannot be met.
dpkg=(dpkg --root="$root" --admindir="$admin" --log=/dev/null --force-not-root
      --force-depends --force-bad-path)
"${dpkg[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }

doc=usr/share/doc/mirvo
for path in usr/bin/mirvo-cli usr/bin/mirvo usr/share/applications/mirvo.desktop \
            usr/share/mime/packages/mirvo.xml usr/share/metainfo/org.example.mirvo.metainfo.xml \
            usr/share/icons/hicolor/48x48/apps/mirvo.png usr/share/icons/hicolor/scalable/apps/mirvo.svg \
            $doc/copyright $doc/changelog.Debian.gz \
            usr/share/man/man1/mirvo-cli.1.gz usr/share/man/man1/mirvo.1.gz; do
  if [[ ( $path == usr/bin/mirvo || $path == */mirvo.1.gz ) && ! -e $bin/mirvo ]]; then continue; fi
  [[ -e $root/$path ]] || fail "not installed: /$path"
done

# The programs: position-independent, relocations read-only before they run, on the
# system's shared libraries.
for program in mirvo-cli mirvo; do
  file=$root/usr/bin/$program
  [[ -e $file ]] || continue
  readelf -h "$file" | grep -q 'Type: *DYN' || fail "$program is not position-independent"
  dynamic=$(readelf -d "$file")
  grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
  readelf -l "$file" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
  grep -q 'NEEDED.*libutf8proc\.so' <<<"$dynamic" || fail "$program carries its own utf8proc"
  readelf -S "$file" | grep -q '\.symtab' && fail "$program is not stripped"
done

# About names the copyright file where the package puts it, when the build is one for /usr.
if [[ -e $root/usr/bin/mirvo ]] && grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt"; then
  grep -qF "/$doc/copyright" "$root/usr/bin/mirvo" || fail "About does not name /$doc/copyright"
fi

# The installed program is the built one, without its symbols; --version names the licence.
text='Hello, <b>world</b> &amp; all'
want=$("$bin/mirvo-cli" --primary 0 --secondary 255 "$text")
got=$("$root/usr/bin/mirvo-cli" --primary 0 --secondary 255 "$text")
[[ -n $got && $got == "$want" ]] || fail "mirvo-cli from the package wrote [$got], expected [$want]"
version=$("$root/usr/bin/mirvo-cli" --version)
grep -q '^mirvo-cli [0-9]' <<<"$version" && grep -q 'MIT' <<<"$version" ||
  fail "mirvo-cli --version: $version"

# The licences: a machine-readable copyright file with Mirvo's licence whole, and the
# libraries the programs link named with where their notices are.
copyright=$root/$doc/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"
grep -q '^Copyright: 2026-2027 the Mirvo authors$' "$copyright" || fail "copyright names no holder"
grep -q '^License: Expat$' "$copyright" || fail "copyright names no licence"
grep -q 'THE SOFTWARE IS PROVIDED "AS IS"' "$copyright" || fail "copyright lacks the licence text"
for library in /usr/share/doc/libutf8proc2/copyright /usr/share/doc/libqt6widgets6/copyright; do
  grep -qF "$library" "$copyright" || fail "copyright does not point to $library"
done
# The changelog and the manual pages are compressed, and read back.
zcat "$root/$doc/changelog.Debian.gz" | head -n 1 | grep -q '^mirvo (.*-1) unstable; urgency=' ||
  fail "changelog.Debian: $(zcat "$root/$doc/changelog.Debian.gz" | head -n 1)"
uncompressed=$(find "$root/usr/share/man" -type f ! -name '*.gz')
[[ -z $uncompressed ]] || fail "uncompressed manual pages: $uncompressed"
for page in "$root"/usr/share/man/man1/*.gz; do
  zcat "$page" | grep -q '^\.TH ' || fail "$page is not a manual page"
done

# The launcher finds the program by its name and opens every palette type that the MIME
# file declares; the desktop's own tools take both files.
entry=$root/usr/share/applications/mirvo.desktop
for line in 'Name=Mirvo' 'GenericName=Gradient Text Colourer' 'Exec=mirvo %f'; do
  grep -qx "$line" "$entry" || fail "desktop entry lacks $line"
done
for word in gradient colour HTML rainbow text; do
  grep -q "^Keywords=.*\b$word;" "$entry" || fail "desktop entry lacks the keyword $word"
done
types=$(sed -n 's/.*mime-type type="\([^"]*\)".*/\1/p' "$root/usr/share/mime/packages/mirvo.xml")
[[ $(wc -l <<<"$types") -eq 5 ]] || fail "expected a type for each of five palette formats: $types"
while IFS= read -r type; do
  grep -q "^MimeType=\(.*;\)\?$type;" "$entry" || fail "desktop entry does not open $type"
done <<<"$types"
if command -v update-mime-database >/dev/null; then
  mkdir -p "$work/mime/packages"
  cp "$root/usr/share/mime/packages/mirvo.xml" "$work/mime/packages/"
  update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "MIME file"; }
  if grep -qi 'error\|invalid\|unknown' "$work/mime.log"; then cat "$work/mime.log"; fail "MIME file"; fi
  grep -qx 'application/x-gimp-palette' "$work/mime/types" || fail "MIME database lacks the GIMP palette"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/mirvo.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.mirvo.metainfo.xml" >/dev/null ||
    fail "metainfo"
  grep -q '<project_license>MIT</project_license>' "$root/usr/share/metainfo/org.example.mirvo.metainfo.xml" ||
    fail "metainfo licence"
fi

"${dpkg[@]}" -r mirvo >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(find "$root/usr" -type f 2>/dev/null || true)
[[ -z $left ]] || fail "left behind after removal: $left"
echo "package $(basename "$deb") passes lintian, installs, runs and removes cleanly"
