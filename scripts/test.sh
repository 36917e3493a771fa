#!/usr/bin/env bash
# Set-up, build and every test: the one command for a fresh Debian machine (and for CI). The Linux
# suite; the Linux package, made and checked; then the core under the sanitizers with its fuzz
# targets; then the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# Programs that tests start must never reach a proxy or any address but 127.0.0.1.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy ftp_proxy FTP_PROXY || true
export NO_PROXY='*' no_proxy='*'
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 600)
package=$(scripts/package-linux.sh | tail -n 1 | cut -d' ' -f1)
python3 tests/linux_package_test.py "$package"
scripts/check-sanitized.sh 20
scripts/test-windows.sh
