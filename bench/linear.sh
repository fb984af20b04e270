#!/usr/bin/env bash
# Linear-time check: runs each hostile input through vokra_run at its full size
# and at a quarter of it, next to an ordinary IPTV playlist of the same size,
# and prints seconds per MB (10^6 bytes, median of the runs) and peak memory.
#
#   bash bench/linear.sh
#
# "growth" is s/MB at full size over s/MB at a quarter: about 1 for linear
# work, about 4 for quadratic. "x ordinary" is s/MB over the ordinary
# playlist's s/MB. Peak RSS is VmHWM of the vokra_run process, which holds the
# file in memory while it parses.
#
# VOKRA_BENCH_WORK   where inputs are written (default ${TMPDIR:-/tmp}/vokra-bench)
# VOKRA_LINEAR_RUNS  parses per measurement (default 3)
# VOKRA_LINEAR_ONLY  a kind name: run only the rows of that kind
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

work=${VOKRA_BENCH_WORK:-${TMPDIR:-/tmp}/vokra-bench}/inputs
runs=${VOKRA_LINEAR_RUNS:-3}
only=${VOKRA_LINEAR_ONLY:-}

# kind, size, format handed to vokra_run
cases=(
    "long-line 200M m3u"      # one line of 200 MB
    "cue-tracks 40M cue"      # a million CUE tracks
    "warn-lines 16M m3u"      # a million lines that each draw a warning
    "attr-tokens 4100k m3u"   # an #EXTINF line of a million attribute tokens
    "quotes 16M m3u"          # megabytes of double quotes
    "nul 100M auto"           # only NUL bytes: decoded, sniffed, refused
    "nul 100M cue"            # only NUL bytes, through a line parser
    "utf16 100M auto"         # UTF-16LE with byte-order mark
)

bytes_of() {  # 200M -> 200000000
    local s=$1
    case $s in
        *k) echo $((${s%k} * 1000)) ;;
        *M) echo $((${s%M} * 1000000)) ;;
        *G) echo $((${s%G} * 1000000000)) ;;
        *) echo "$s" ;;
    esac
}

# measure FILE FORMAT: one vokra_run line
measure() {
    "$bench_build/bench/vokra_run" "$1" --format "$2" --runs "$runs" --min-time 0
}

s_per_mb() { awk -v s="$(bench_key "$1" median_s)" -v b="$(bench_key "$1" bytes)" 'BEGIN { printf "%.6f", s / (b / 1e6) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1000 * 1.024 }'; }  # VmHWM kB (1024 bytes) -> MB

bench_ensure_build
mkdir -p "$work"

bench_machine
echo "runs per measurement: $runs (median); MB = 10^6 bytes"
echo
echo "| input | size MB | units | format | status | items | warnings | s/MB | s/MB at 1/4 | growth | ordinary s/MB | x ordinary | peak RSS MB | RSS / input | ordinary RSS MB |"
echo "|---|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for row in "${cases[@]}"; do
    read -r kind size format <<<"$row"
    if [ -n "$only" ] && [ "$only" != "$kind" ]; then continue; fi
    full=$(bytes_of "$size")
    quarter=$((full / 4))
    bench_gen "$kind" "$full" "$work/$kind-$full.in"
    bench_gen "$kind" "$quarter" "$work/$kind-$quarter.in"
    bench_gen iptv "$full" "$work/iptv-$full.in"

    big=$(measure "$work/$kind-$full.in" "$format")
    small=$(measure "$work/$kind-$quarter.in" "$format")
    ordinary=$(measure "$work/iptv-$full.in" m3u)

    meta=$(cat "$work/$kind-$full.in.meta")
    units=$(bench_key "$meta" units)
    [ "$units" = 0 ] && units=$(bench_key "$meta" items)
    in_bytes=$(bench_key "$big" bytes)
    rss=$(bench_key "$big" rss_kb)
    echo "| $kind | $(awk -v b="$in_bytes" 'BEGIN { printf "%.1f", b / 1e6 }') | $units | $format" \
        "| $(bench_key "$big" status) | $(bench_key "$big" items) | $(bench_key "$big" warnings)" \
        "| $(s_per_mb "$big") | $(s_per_mb "$small") | $(ratio "$(s_per_mb "$big")" "$(s_per_mb "$small")")" \
        "| $(s_per_mb "$ordinary") | $(ratio "$(s_per_mb "$big")" "$(s_per_mb "$ordinary")")" \
        "| $(mb "$rss") | $(ratio "$(awk -v k="$rss" 'BEGIN { print k * 1024 }')" "$in_bytes")" \
        "| $(mb "$(bench_key "$ordinary" rss_kb)") |"
done
