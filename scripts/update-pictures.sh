#!/usr/bin/env bash
# Draws the windows' pictures (the build target "pictures") and copies them into docs/windows/,
# for when the windows have changed and the README's pictures are to follow.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cmake --build build --target pictures
cp build/pictures/*.png docs/windows/
echo "docs/windows/ updated from build/pictures/"
