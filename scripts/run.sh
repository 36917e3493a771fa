#!/usr/bin/env bash
# Set-up, build, and start the crawler from the program folder (build/program/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
folder="$PWD/build/program"
if [[ -x "$folder/Harvalo" ]]; then
  exec "$folder/Harvalo"
fi
echo "Built into $folder:"
ls "$folder" 2>/dev/null || true
