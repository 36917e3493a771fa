#!/usr/bin/env bash
# Builds the GUI-free core (data files and engines) for Windows with the MinGW-w64
# cross-compiler, and links the store checker against it, to keep the core portable.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHARVALO_CORE_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Release -DHARVALO_WERROR=ON >/dev/null
cmake --build build-windows -j"$(nproc)"
test -f build-windows/program/harvalo-store-check.exe
echo "Windows core built in build-windows/"
