#!/usr/bin/env bash
# The NEON forms of the scans against the portable ones (VOKRA_SIMD=OFF), in
# two Release aarch64 cross builds run under qemu-aarch64, on the generated
# 10 MB inputs: the median parse time of each and their ratio.
#
#   bash bench/neon.sh            VOKRA_NEON_RUNS=5 (samples a measurement)
#
# Emulated times are no speed figure: qemu translates each NEON instruction
# into host code of its own cost, so only the ratio of the two builds on the
# same emulator means anything, and a real ARM core may rank them otherwise.
# The inputs come from the host's vokra_gen (the same bytes on every machine).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/common.sh
. bench/common.sh

runs=${VOKRA_NEON_RUNS:-5}
work=${TMPDIR:-/tmp}/vokra-neon-bench
host=build/bench-host
bench_build=$PWD/$host  # bench_gen takes vokra_gen from here
mkdir -p "$work"

cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DVOKRA_BUILD_BENCH=ON \
    -DVOKRA_BUILD_TESTS=OFF -DVOKRA_BUILD_TOOLS=OFF -DVOKRA_BUILD_JAVA=OFF >/dev/null
cmake --build "$host" -j "$(nproc)" --target vokra_gen >/dev/null
for form in neon portable; do
    simd=ON
    [ "$form" = neon ] || simd=OFF
    cmake -S . -B "build/bench-aarch64-$form" -DCMAKE_BUILD_TYPE=Release -DVOKRA_BUILD_BENCH=ON \
        -DVOKRA_BUILD_TESTS=OFF -DVOKRA_BUILD_TOOLS=OFF -DVOKRA_SIMD=$simd \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" >/dev/null
    cmake --build "build/bench-aarch64-$form" -j "$(nproc)" --target vokra_run >/dev/null
done

# measure FORM FILE FORMAT: the median seconds of one parse.
measure() {
    bench_key "$(qemu-aarch64 "build/bench-aarch64-$1/bench/vokra_run" "$2" --format "$3" \
                 --runs "$runs" --min-time 0.2)" median_s
}

echo "qemu-aarch64 $(qemu-aarch64 --version | sed -n '1s/.*version //p'), $(nproc) CPUs," \
     "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); $(date -u +%F)"
printf '%-10s %-9s %12s %12s %8s\n' input format "neon ms" "portable ms" ratio
for case in "iptv m3u" "plain m3u" "streaming streaming" "cue cue" "gbk auto" "cp1252 auto" \
            "latin1 auto" "utf16 auto" "long-line m3u"; do
    set -- $case
    file=$work/$1.txt
    bench_gen "$1" 10M "$file"
    neon=$(measure neon "$file" "$2")
    portable=$(measure portable "$file" "$2")
    awk -v k="$1" -v f="$2" -v n="$neon" -v p="$portable" \
        'BEGIN { printf "%-10s %-9s %12.1f %12.1f %8.2f\n", k, f, n * 1000, p * 1000, n / p }'
done
