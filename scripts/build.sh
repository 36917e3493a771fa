#!/usr/bin/env bash
# Configures and builds the suite into build/ (programs in build/program/, tests in build/tests/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHARVALO_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
