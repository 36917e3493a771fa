#!/usr/bin/env bash
# Draws the windows' pictures and copies them into docs/windows/, for when the windows have changed
# and the README's pictures are to follow: the Qt windows (the build target "pictures"), and with
# --windows also the Windows windows under Wine (scripts/test-windows.sh --pictures).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cmake --build build --target pictures
cp build/pictures/*.png docs/windows/
if [[ "${1:-}" == "--windows" ]]; then
  scripts/test-windows.sh --pictures
  cp build-windows/pictures/*.png docs/windows/
fi
echo "docs/windows/ updated"
