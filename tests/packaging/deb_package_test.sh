#!/usr/bin/env bash
# The Debian package from this build tree: installed with dpkg into a private root that has
# its own package database (no real root needed, the system is never touched), mirvo-cli run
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

info=$(dpkg-deb --info "$deb")
grep -q '^ Package: mirvo$' <<<"$info" || fail "package name: $info"
grep -q '^ Depends: .*libc6' <<<"$info" || fail "no library dependencies: $info"
grep -q '^ Depends: .*qt6-qpa-plugins' <<<"$info" || fail "no platform plugin: $info"

root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status"
# The private database knows none of the libraries, so their dependencies cannot be met.
dpkg=(dpkg --root="$root" --admindir="$admin" --log=/dev/null --force-not-root
      --force-depends --force-bad-path)
"${dpkg[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }

for path in usr/bin/mirvo-cli usr/bin/mirvo usr/share/applications/mirvo.desktop \
            usr/share/mime/packages/mirvo.xml usr/share/metainfo/org.example.mirvo.metainfo.xml \
            usr/share/icons/hicolor/48x48/apps/mirvo.png usr/share/icons/hicolor/scalable/apps/mirvo.svg; do
  if [[ $path == usr/bin/mirvo && ! -e $bin/mirvo ]]; then continue; fi
  [[ -e $root/$path ]] || fail "not installed: /$path"
done

# The installed program is the built one, without its symbols.
text='Hello, <b>world</b> &amp; all'
want=$("$bin/mirvo-cli" --primary 0 --secondary 255 "$text")
got=$("$root/usr/bin/mirvo-cli" --primary 0 --secondary 255 "$text")
[[ -n $got && $got == "$want" ]] || fail "mirvo-cli from the package wrote [$got], expected [$want]"
if readelf -S "$root/usr/bin/mirvo-cli" | grep -q '\.symtab'; then fail "mirvo-cli is not stripped"; fi

# The launcher finds the program by its name and opens the palette type that the MIME file
# declares.
entry=$root/usr/share/applications/mirvo.desktop
for line in 'Name=Mirvo' 'GenericName=Gradient Text Colourer' 'Exec=mirvo %f'; do
  grep -qx "$line" "$entry" || fail "desktop entry lacks $line"
done
for word in gradient colour HTML rainbow text; do
  grep -q "^Keywords=.*\b$word;" "$entry" || fail "desktop entry lacks the keyword $word"
done
type=$(sed -n 's/.*mime-type type="\([^"]*\)".*/\1/p' "$root/usr/share/mime/packages/mirvo.xml")
grep -qx "MimeType=$type;" "$entry" || fail "desktop entry does not open $type"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/mirvo.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.mirvo.metainfo.xml" >/dev/null ||
    fail "metainfo"
fi

"${dpkg[@]}" -r mirvo >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(find "$root/usr" -type f 2>/dev/null || true)
[[ -z $left ]] || fail "left behind after removal: $left"
echo "package $(basename "$deb") installs, runs and removes cleanly"
