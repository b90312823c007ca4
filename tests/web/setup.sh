#!/usr/bin/env bash
# Installs the web tests' npm packages (puppeteer-core) into DEST with `npm ci`, at the versions
# of the lock file; again only when the lock file changed.
#   setup.sh SOURCE_DIR DEST
set -euo pipefail
source_dir=$1
dest=$2
mkdir -p "$dest"
if cmp -s "$source_dir/package-lock.json" "$dest/package-lock.json" &&
   [[ -d "$dest/node_modules/puppeteer-core" ]]; then
  exit 0
fi
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$dest/"
cd "$dest"
npm ci --ignore-scripts --no-audit --no-fund
