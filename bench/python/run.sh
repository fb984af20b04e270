#!/usr/bin/env bash
# Times the Python package: bytes to Python objects on generated inputs
# (IPTV and plain M3U of 10 MB, a 99-track CUE sheet), beside Debian's
# python3-m3u8 reading the #EXTINF titles and durations of the IPTV input,
# and 4 threads on 4 parsers beside one; peak RSS per run. Prints one table.
#
#   bash bench/python/run.sh
#
# VOKRA_BENCH_BUILD   the Release build tree (default build/bench)
# VOKRA_PY_BENCH_DIR  the generated inputs (default $HOME/.cache/vokra-python-bench)
# VOKRA_PY_BENCH_RUNS samples per measurement (default 5)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/../common.sh"

work=$(realpath -m "${VOKRA_PY_BENCH_DIR:-$HOME/.cache/vokra-python-bench}")
python=/usr/bin/python3  # the interpreter of Debian's nanobind and python3-m3u8

bash "$bench_root/scripts/setup.sh" >&2
# The peer, from the machine's own suite, only when that upgrades nothing.
if ! dpkg-query -W -f='${Status}\n' python3-m3u8 2>/dev/null | grep -q '^install ok installed$'; then
    if apt-get install -s --no-install-recommends python3-m3u8 2>&1 | grep -q '^Inst [^ ]* \['; then
        echo "python bench: python3-m3u8 would upgrade installed packages; install it by hand" >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends python3-m3u8 >&2
fi

cmake -S "$bench_root" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DVOKRA_BUILD_BENCH=ON \
    -DVOKRA_BUILD_TESTS=OFF -DVOKRA_BUILD_TOOLS=OFF -DVOKRA_BUILD_PYTHON=ON >/dev/null
cmake --build "$bench_build" -j "$(nproc)" --target vokra_gen vokra_native >/dev/null

mkdir -p "$work"
bench_gen iptv 10M "$work/iptv-10M.m3u"
bench_gen plain 10M "$work/plain-10M.m3u"
bench_gen cue99 0 "$work/cue99.cue"

bench_machine
PYTHONPATH="$bench_build/bindings/python/package" "$python" "$bench_root/bench/python/bench.py" \
    --runs "${VOKRA_PY_BENCH_RUNS:-5}" "$work/iptv-10M.m3u" "$work/plain-10M.m3u" "$work/cue99.cue"
