#!/usr/bin/env bash
# Regenerates decode.bin and encode.bin from the code-page functions of Windows (here: Wine).
set -euo pipefail
cd "$(dirname "$0")"
x86_64-w64-mingw32-g++ -O1 -static -o /tmp/harvalo-make-cp932-table.exe make_table.cpp
WINEDEBUG=-all wine /tmp/harvalo-make-cp932-table.exe
