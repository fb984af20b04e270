#!/usr/bin/env bash
# The Java binding against the native parse: an IPTV list from vokra_gen
# (10 MB unless told), parsed in memory by vokra_run (the native parse alone)
# and by JniBench (Parser.parse into Java objects, end to end). Each of the
# rounds runs both, one after the other, and keeps their medians; the report
# gives the median over the rounds and the ratio, so that a busy machine
# disturbs both sides alike.
#
#   bash bench/java/ratio.sh [SIZE]
#
# VOKRA_BENCH_WORK    where the input is written (default ${TMPDIR:-/tmp}/vokra-bench)
# VOKRA_RATIO_ROUNDS  rounds (default 5)
# VOKRA_JVM_FLAGS     JVM options (default: a fixed, pre-touched 1 GB heap, so
#                     that the first touch of a growing heap is not counted:
#                     an app's heap is warm)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/../common.sh"

size=${1:-10M}
work=${VOKRA_BENCH_WORK:-${TMPDIR:-/tmp}/vokra-bench}/inputs
rounds=${VOKRA_RATIO_ROUNDS:-5}
read -r -a jvm_flags <<<"${VOKRA_JVM_FLAGS--Xms1g -Xmx1g -XX:+AlwaysPreTouch}"
mkdir -p "$work"

bench_ensure_build
cmake --build "$bench_build" -j "$(nproc)" --target vokra_jni vokra_java vokra_java_bench >/dev/null
input=$work/iptv-$size.m3u
bench_gen iptv "$size" "$input"
java_dir=$bench_build/bindings/java

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

natives=() jvms=()
for ((r = 0; r < rounds; ++r)); do
    native=$("$bench_build/bench/vokra_run" "$input" --runs 15)
    jvm=$(java "${jvm_flags[@]}" -Djava.library.path="$java_dir" \
        -cp "$java_dir/vokra.jar:$bench_build/bench/java/vokra_java_bench.jar" JniBench "$input" 15 60)
    natives+=("$(bench_key "$native" median_s)")
    jvms+=("$(bench_key "$jvm" median_s)")
done
n=$(printf '%s\n' "${natives[@]}" | median)
j=$(printf '%s\n' "${jvms[@]}" | median)

bench_machine
echo "jvm: $(java -version 2>&1 | head -n 1), flags: ${jvm_flags[*]:-none}"
echo "input: $input, $(bench_key "$native" bytes) bytes, $(bench_key "$native" items) items"
echo "native parse (vokra_run), per round:  ${natives[*]} s; median $n s"
echo "Parser.parse to Java objects, rounds: ${jvms[*]} s; median $j s"
awk -v n="$n" -v j="$j" 'BEGIN { printf "ratio Java / native: %.2f\n", j / n }'
