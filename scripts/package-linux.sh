#!/usr/bin/env bash
# Builds the Release programs into build-package/ and makes the Debian package
# dist/harvalo_<version>_amd64.deb (install it with: sudo apt install ./dist/harvalo_*.deb).
# Run scripts/install-deps.sh first on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DHARVALO_WERROR=ON -DHARVALO_PACKAGE=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
mkdir -p dist
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
package=harvalo_${version}_amd64.deb
mv "build-package/$package" "dist/$package"
echo "dist/$package ($(( $(stat -c %s "dist/$package") / 1024 )) KiB)"
