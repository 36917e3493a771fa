#!/usr/bin/env bash
# Set-up, build, and start the crawler from the program folder (build/program/). Without a
# display, or with --demo, runs the demo instead: Harvalo crawls the sample site in demo/site,
# served from 127.0.0.1, and the demo prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

demo=0
for argument in "$@"; do
  [[ "$argument" == "--demo" ]] && demo=1
done
[[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]] && demo=1

if [[ $demo -eq 1 ]]; then
  exec python3 scripts/demo.py --build build
fi
exec build/program/Harvalo
