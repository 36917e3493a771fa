#!/usr/bin/env bash
# The Windows build tested here, under Wine: the core's tests (the same binary of tests as on
# Linux, cross-compiled), then the Windows programs end to end on a virtual X display beside the
# Linux ones (tests/windows/windows_e2e.py). With --pictures, pictures of the Windows windows go to
# build-windows/pictures/.
set -euo pipefail
cd "$(dirname "$0")/.."
pictures=()
[[ "${1:-}" == "--pictures" ]] && pictures=(--pictures "$PWD/build-windows/pictures")
scripts/build-windows.sh
scripts/build.sh
cmake --build build --target harvalo_window_pictures >/dev/null

# A Wine of the build's own, never the user's; "MS UI Gothic" drawn with its Japanese look-alike.
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEARCH=win64
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy || true
export NO_PROXY='*' no_proxy='*'
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /d IPAPGothic /f >/dev/null 2>&1
  wineserver -w
fi

(cd build-windows && ctest -L core --output-on-failure)
xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/windows/windows_e2e.py "${pictures[@]}"
