# Shared by scripts/test.sh (the short fuzz stage) and scripts/fuzz-long.sh:
# builds the libFuzzer targets with clang 14, lays out a work folder with the
# seed corpus, runs targets and reports. Sourced, not run; expects to be in
# the project's root folder.

fuzz_targets=(parse detect sequence file objects stream catchup)
fuzz_build_dir=${VOKRA_FUZZ_BUILD:-build/fuzz}  # build folder, overridable
fuzz_max_len=16384  # as much as fuzz/harness.cpp's wrap_playlist keeps

# The instrumentation, given the way fuzzing services give it: in CFLAGS and
# CXXFLAGS, which reach the third-party code built inside the build too.
fuzz_flags=${VOKRA_FUZZ_FLAGS:-"-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"}

# fuzz_build: configures and builds only the fuzz targets.
fuzz_build() {
    rm -f "$fuzz_build_dir/CMakeCache.txt"  # CFLAGS/CXXFLAGS are read on a first configure only
    CFLAGS=$fuzz_flags CXXFLAGS=$fuzz_flags \
    cmake -S . -B "$fuzz_build_dir" -DVOKRA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DVOKRA_BUILD_FUZZ=ON -DVOKRA_BUILD_TESTS=OFF -DVOKRA_BUILD_TOOLS=OFF \
        -DVOKRA_INSTALL=OFF >/dev/null
    cmake --build "$fuzz_build_dir" -j "$(nproc)" --target vokra_fuzzers >/dev/null
}

# fuzz_corpus_dir: the corpus of real playlists, as the tests find it.
fuzz_corpus_dir() {
    local dir=${VOKRA_CORPUS:-../shared/corpus}
    [ -d "$dir" ] && echo "$dir"
    return 0
}

# fuzz_seed TARGET DIR: fills DIR with the target's seeds: its saved
# regressions as they are, and the tests' fixtures and the corpus wrapped as
# the target's inputs (by the fuzz build's replay program, the wrapping the
# replay tests use). Copies only: nothing is written into the tree.
fuzz_seed() {
    local target=$1 dir=$2 corpus
    mkdir -p "$dir"
    if [ -d "fuzz/regressions/$target" ]; then
        find "fuzz/regressions/$target" -type f -exec cp {} "$dir/" \;
    fi
    corpus=$(fuzz_corpus_dir)
    find tests/data ${corpus:+"$corpus"} -type f ! -name '*.json' ! -name '*.md' -print0 2>/dev/null |
        sort -z | xargs -0 -r "$fuzz_build_dir/fuzz/vokra_fuzz_seeds" "$target" --wrap "$dir"
}

# fuzz_run TARGET WORK SECONDS [EXTRA FLAGS...]: one target for a bounded
# time, in WORK/TARGET (corpus/, artifacts/, log). Returns libFuzzer's status.
fuzz_run() {
    local target=$1 work=$2 seconds=$3
    shift 3
    local dir="$work/$target"
    mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/tmp"
    fuzz_seed "$target" "$dir/corpus"
    TMPDIR="$dir/tmp" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$fuzz_build_dir/fuzz/vokra_fuzz_$target" \
        -max_total_time="$seconds" -max_len="$fuzz_max_len" -timeout=10 -rss_limit_mb=1536 \
        -dict=fuzz/vokra.dict -artifact_prefix="$dir/artifacts/" -print_final_stats=1 \
        "$@" "$dir/corpus" >"$dir/log" 2>&1
}

# fuzz_measure TARGET WORK: runs the target once over its grown corpus in a
# single process (-runs=0), so that cov and ft are counted the same way after
# a fork-mode run as after a plain one; log in WORK/TARGET/measure.log.
fuzz_measure() {
    local dir="$2/$1"
    TMPDIR="$dir/tmp" "$fuzz_build_dir/fuzz/vokra_fuzz_$1" -runs=0 -max_len="$fuzz_max_len" \
        -rss_limit_mb=1536 "$dir/corpus" >"$dir/measure.log" 2>&1 || true
}

# fuzz_status_line LOG: libFuzzer's last status line ("#N DONE cov: .." in one
# process, "#N: cov: .." in fork mode), or nothing.
fuzz_status_line() {
    grep -aE '^#[0-9]+:?[[:space:]]' "$1" 2>/dev/null | tail -1 || true
}

# fuzz_report WORK: one line per target: executions from the run's last
# status line, cov and ft (from measure.log when there is one), corpus size
# and findings. Returns nonzero when any target left an artifact or stopped
# without a status line.
fuzz_report() {
    local work=$1 target line measured findings failed=0
    for target in "${fuzz_targets[@]}"; do
        [ -f "$work/$target/log" ] || continue
        line=$(fuzz_status_line "$work/$target/log")
        measured=$(fuzz_status_line "$work/$target/measure.log")
        findings=$(find "$work/$target/artifacts" -type f | wc -l)
        if [ -z "$line" ]; then
            echo "$target: no status line; see $work/$target/log"
            failed=1
            continue
        fi
        printf '%-9s execs %-10s %s  corpus %s  findings %s\n' "$target" \
            "$(sed -E 's/^#([0-9]+).*/\1/' <<<"$line")" \
            "$(sed -E 's/.*(cov: [0-9]+ ft: [0-9]+).*/\1/' <<<"${measured:-$line}")" \
            "$(find "$work/$target/corpus" -type f | wc -l)" "$findings"
        if [ "$findings" -ne 0 ]; then
            failed=1
            find "$work/$target/artifacts" -type f | sed 's/^/    /'
        fi
    done
    return "$failed"
}
