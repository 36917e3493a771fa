#!/usr/bin/env bash
# Builds the suite for Windows with Debian's MinGW-w64 cross-compiler: the four programs and the
# store checker on the Win32 API and WinHTTP, statically linked (no DLL beside them), each with the
# suite's icon and manifest, and the core's test binary (GoogleTest built here from Debian's
# sources). Packs the program folder into dist/Harvalo-windows-x64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
here=$PWD
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
gtest="$here/build-windows/googletest"
if [[ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]]; then
  cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
  cmake --build "$gtest/build" -j"$(nproc)" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DHARVALO_WERROR=ON -DHARVALO_CORE_ONLY=OFF \
  -DGTest_DIR="$gtest/install/lib/cmake/GTest" -DCMAKE_FIND_ROOT_PATH="/usr/x86_64-w64-mingw32;$gtest/install" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine >/dev/null
cmake --build build-windows -j"$(nproc)"

# The program folder in a zip (names in UTF-8, as Windows reads them).
rm -rf dist/Harvalo dist/Harvalo-windows-x64.zip  # its own; dist/ also holds the Linux package
mkdir -p dist/Harvalo
for name in Harvalo 環境設定 sinki seiri harvalo-store-check; do cp "build-windows/program/$name.exe" dist/Harvalo/; done
# The licence beside the programs, with Windows line ends for Notepad; and the licences of what is
# compiled into them (nlohmann-json's headers, zlib linked statically), from their Debian packages.
sed 's/$/\r/' LICENSE > dist/Harvalo/LICENSE.txt
{
  printf 'The programs hold code of these libraries, under these licences.\n\n== nlohmann-json (JSON for Modern C++) ==\n\n'
  cat /usr/share/doc/nlohmann-json3-dev/copyright
  printf '\n== zlib ==\n\n'
  cat /usr/share/doc/libz-mingw-w64-dev/copyright
} | sed 's/$/\r/' > dist/Harvalo/THIRD-PARTY.txt
python3 - <<'PY'
import os, zipfile
with zipfile.ZipFile("dist/Harvalo-windows-x64.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for name in sorted(os.listdir("dist/Harvalo")):
        z.write(os.path.join("dist/Harvalo", name), "Harvalo/" + name)
PY
echo "Windows programs built in build-windows/program/, packed into dist/Harvalo-windows-x64.zip"
