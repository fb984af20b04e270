#!/usr/bin/env bash
# Installs what building needs and is missing, builds the vokra tool and runs
# it on the bundled example playlist (its standard input, read when no FILE
# is given). Extra arguments go to vokra.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --build-only
cmake -S . -B build/example -DCMAKE_BUILD_TYPE=Release -DVOKRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/example --target vokra -j "$(nproc)" >/dev/null
./build/example/tools/vokra "$@" <examples/sample.m3u
