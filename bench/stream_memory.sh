#!/usr/bin/env bash
# Peak memory of push parsing: vokra_stream_mem makes each input as it feeds
# it (no file, no copy of the whole text), so the peak resident set is what
# the stream holds. Prints one table row per run.
#
#   bash bench/stream_memory.sh
#
# Rows:
#   feed     the input generated a piece at a time and fed in chunks from
#            memory, the ready items released after each feed ("kept": not
#            released)
#   pipe     the generator writing to a pipe into vokra_parser_stream_file
#            ("/dev/stdin"), which keeps every item
#   whole    the whole text generated in memory and parsed at once
#
# "peak MB" is VmHWM (MB = 10^6 bytes), "start MB" the peak before the first
# byte (the program and the library). A CUE sheet is kept whole by a stream:
# "sheet MB" is the sum of its records and texts (see bench/stream_memory.cpp)
# and "over sheet" the peak less the start, less that sum.
#
# VOKRA_BENCH_BUILD  the Release build tree (default build/bench)
# VOKRA_STREAM_CPUS  the CPUs to pin every process to (default 8-11; "" for none)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

cpus=${VOKRA_STREAM_CPUS-8-11}
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# mode, kind, size, chunk (feed) or format (pipe), and "keep" for a feed
# that releases nothing
cases=(
    "feed iptv 1G 65536"
    "feed iptv 1G 4096"
    "feed iptv 1G 1048576"
    "feed streaming 1G 65536"
    "feed streaming 1G 4096"
    "feed streaming 1G 1048576"
    "feed cue 134M 65536"          # a million tracks, titled: the sheet is kept whole
    "feed cue 134M 65536 keep"
    "feed cue-tracks 40M 65536"    # a million bare TRACK/INDEX pairs
    "pipe iptv 1G m3u"
    "pipe streaming 1G streaming"
    "pipe cue 134M cue"
    "whole cue 134M -"
    "whole cue-tracks 40M -"
)

# The Release tree as bench_ensure_build configures it, built with at most
# VOKRA_BENCH_JOBS jobs (default 6) and only for this program.
bash "$bench_root/scripts/setup.sh" >&2
cmake -S "$bench_root" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release -DVOKRA_BUILD_BENCH=ON \
    -DVOKRA_BUILD_TESTS=OFF -DVOKRA_BUILD_TOOLS=OFF >/dev/null
cmake --build "$bench_build" -j "${VOKRA_BENCH_JOBS:-6}" --target vokra_stream_mem >/dev/null
tool=$bench_build/bench/vokra_stream_mem

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1000 * 1.024 }'; }  # kB (1024 bytes) -> MB

bench_machine
echo "pinned to CPUs: ${cpus:-none}; MB = 10^6 bytes"
echo
echo "| row | input | size MB | chunk | items | status | MB/s | peak MB | start MB | sheet MB | over sheet MB |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for row in "${cases[@]}"; do
    read -r mode kind size arg keep <<<"$row"
    case $mode in
        feed)
            flags=(--chunk "$arg")
            [ "${keep:-}" = keep ] && flags+=(--keep)
            line=$("${pin[@]}" "$tool" feed "$kind" "$size" "${flags[@]}")
            chunk=$arg
            ;;
        pipe)
            line=$("${pin[@]}" "$tool" write "$kind" "$size" 2>/dev/null | "${pin[@]}" "$tool" file /dev/stdin "$arg")
            chunk=65536
            ;;
        whole)
            line=$("${pin[@]}" "$tool" whole "$kind" "$size")
            chunk=-
            ;;
    esac
    rss=$(bench_key "$line" rss_kb)
    start=$(bench_key "$line" start_kb)
    sheet=$(bench_key "$line" sheet_kb)
    over=-
    if [ -n "$sheet" ]; then
        over=$(awk -v r="$rss" -v s="$start" -v t="$sheet" 'BEGIN { printf "%.1f", (r - s - t) / 1000 * 1.024 }')
        sheet=$(mb "$sheet")
    fi
    echo "| $(bench_key "$line" mode) | $kind | $(awk -v b="$(bench_key "$line" bytes)" 'BEGIN { printf "%.0f", b / 1e6 }')" \
        "| $chunk | $(bench_key "$line" items) | $(bench_key "$line" status) | $(bench_key "$line" mb_s)" \
        "| $(mb "$rss") | $(mb "$start") | ${sheet:--} | $over |"
done
