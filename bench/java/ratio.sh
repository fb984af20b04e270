#!/usr/bin/env bash
# The Java binding against the native parse: an IPTV list from vokra_gen
# (10 MB unless told), parsed in memory by vokra_run (native alone) and by
# JniBench (Parser.parse into Java objects, end to end), medians of several
# runs each; prints both and their ratio.
#
#   bash bench/java/ratio.sh [SIZE]
#
# VOKRA_BENCH_WORK  where the input is written (default ${TMPDIR:-/tmp}/vokra-bench)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/../common.sh"

size=${1:-10M}
work=${VOKRA_BENCH_WORK:-${TMPDIR:-/tmp}/vokra-bench}/inputs
mkdir -p "$work"

bench_ensure_build
cmake --build "$bench_build" -j "$(nproc)" --target vokra_jni vokra_java vokra_java_bench >/dev/null
input=$work/iptv-$size.m3u
bench_gen iptv "$size" "$input"

native=$("$bench_build/bench/vokra_run" "$input" --runs 15)
java_dir=$bench_build/bindings/java
jvm=$(java -Djava.library.path="$java_dir" \
    -cp "$java_dir/vokra.jar:$bench_build/bench/java/vokra_java_bench.jar" JniBench "$input" 15 10)

n=$(bench_key "$native" median_s)
j=$(bench_key "$jvm" median_s)
bench_machine
echo "jvm: $(java -version 2>&1 | head -n 1)"
echo "input: $input, $(bench_key "$native" bytes) bytes, $(bench_key "$native" items) items"
echo "native parse (vokra_run):          median ${n} s"
echo "Parser.parse into Java objects:    median ${j} s"
awk -v n="$n" -v j="$j" 'BEGIN { printf "ratio Java / native: %.2f\n", j / n }'
