#!/usr/bin/env bash
# Installs what is missing, builds the vokra tool and runs it on the bundled
# example playlist. Extra arguments go to vokra.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/example -DCMAKE_BUILD_TYPE=Release -DVOKRA_BUILD_TESTS=OFF >/dev/null
cmake --build build/example --target vokra -j "$(nproc)" >/dev/null
./build/example/tools/vokra "$@"
