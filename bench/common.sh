# shellcheck shell=bash
# Shared by bench/linear.sh and bench/compare (sourced, not run).
#
# VOKRA_BENCH_BUILD  the Release build tree with the benchmarks (default build/bench)

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build=${VOKRA_BENCH_BUILD:-$bench_root/build/bench}

# Configures and builds the Release tree with the benchmark tools in it.
bench_ensure_build() {
    bash "$bench_root/scripts/setup.sh" >&2
    cmake -S "$bench_root" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DVOKRA_BUILD_BENCH=ON \
        -DVOKRA_BUILD_TESTS=OFF -DVOKRA_BUILD_TOOLS=OFF >/dev/null
    cmake --build "$bench_build" -j "$(nproc)" --target vokra_gen vokra_run vokra_bench >/dev/null
}

# bench_gen KIND SIZE FILE: writes the input once and keeps its facts in
# FILE.meta (key=value), so later runs reuse it.
bench_gen() {
    local kind=$1 size=$2 file=$3
    if [ ! -s "$file" ] || [ ! -s "$file.meta" ]; then
        "$bench_build/bench/vokra_gen" "$kind" "$size" "$file" 2>"$file.meta"
    fi
}

# bench_key TEXT KEY: the value of KEY in a line of key=value pairs.
bench_key() {
    local pair
    for pair in $1; do
        if [ "${pair%%=*}" = "$2" ]; then
            echo "${pair#*=}"
            return
        fi
    done
}

# The machine line every report starts with: CPUs, CPU model, the compiler
# and flags of the benchmark build, the date.
bench_machine() {
    local cpu cache=$bench_build/CMakeCache.txt compiler flags
    cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
    flags=$(sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:[A-Z]*=//p' "$cache")
    echo "machine: $(nproc) CPUs, ${cpu:-unknown CPU}; $("${compiler:-c++}" --version | head -n 1);" \
        "Release build, flags ${flags:-?}; $(date -u +%Y-%m-%d)"
}
