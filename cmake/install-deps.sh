#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and nothing when all are
# present. Uses apt-get as root, sudo otherwise.
set -euo pipefail

packages=(
  make cmake ninja-build g++ clang libclang-rt-14-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libutf8proc-dev dpkg-dev
  qt6-base-dev fonts-dejavu-core fonts-liberation
  g++-mingw-w64-i686-posix
  wine wine32:i386
  xvfb xauth xdotool xclip imagemagick
  strace
  groff-base man-db zsh
  dpkg-dev appstream desktop-file-utils shared-mime-info lintian hyperfine
  at-spi2-core python3-pyatspi dbus-daemon qt6ct
  emscripten chromium
)
# Node.js and npm for emcc, the JavaScript module and the browser tests: Debian's, unless a
# Node.js with its own npm is installed already.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
for p in "${missing[@]}"; do
  if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
done
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q "${missing[@]}"
