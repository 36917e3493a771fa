#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, test and run. Idempotent: when all are
# installed it only asks dpkg and returns.
set -euo pipefail

packages=(
  g++ make cmake pkg-config          # compiler and build
  qt6-base-dev                       # Qt 6 Widgets and Qt Test (windows, events, program start)
  libfontconfig-dev                  # the fonts' names in every language (the windows' font)
  libcurl4-openssl-dev               # HTTP
  libidn2-dev                        # host names written in a page's own letters, to ASCII (IDNA)
  zlib1g-dev libz-mingw-w64-dev      # compressed answers decoded (Linux, and the Windows build)
  nlohmann-json3-dev                 # a page's schema.org data (JSON-LD), on every platform
  libssl-dev                         # SHA-256 (libcrypto) for the downloads kept once
  libgtest-dev libgmock-dev          # tests
  fonts-noto-cjk fonts-ipafont-gothic  # Japanese fonts for the windows (IPA Gothic has the metrics of MS UI Gothic)
  python3                            # the tests' HTTP server on 127.0.0.1
  openssl ca-certificates            # the tests' certificates for HTTPS on 127.0.0.1; the system's trust store
  nginx-light wget                   # the benchmark site's server on 127.0.0.1, and the peer in the race
  g++-mingw-w64-x86-64               # the Windows build
  wine wine64 xvfb xauth x11-utils   # its tests under Wine, on a virtual display (xwininfo for pictures)
  clang libclang-rt-14-dev           # the core under the sanitizers, and its fuzz targets (libFuzzer)
  xdotool                            # keys and clicks for a real program's window on the virtual display
  dbus-daemon dbus-bin               # a private session bus and its monitor: the progress a desktop's dock hears
  ffmpeg                             # streamed videos made for the tests by a real packager, and read back (ffprobe)
  locales                            # de_DE.UTF-8 (a decimal comma) and ja_JP.UTF-8 for the tests
  dpkg-dev file desktop-file-utils   # the Linux package: its library dependencies, CPack's look at its files, its menu entries checked
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The locales the tests run under: a decimal comma (de_DE), and a Japanese desktop (ja_JP), whose
# font names and texts the windows must take as they are.
for name in de_DE ja_JP; do
  if ! locale -a 2>/dev/null | grep -qix "$name\.utf-\?8"; then
    echo "Generating the locale $name.UTF-8"
    $sudo localedef -i "$name" -c -f UTF-8 "$name.UTF-8"
  fi
done
