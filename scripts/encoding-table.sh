#!/usr/bin/env bash
# Prints the table of docs/encoding-detection.md: for every legacy-encoded
# corpus file (tests/data/encodings/corpus.tsv), what the fixed chain and
# "auto" make of it, against the text its known encoding gives (iconv).
#
#   bash scripts/encoding-table.sh [BUILD_DIR]   (default build/plain)
#
# Each file is read as the format its folder names; an M3U file without the
# #EXTM3U header gets one in front (ASCII before the first byte above 0x7F
# changes neither the detection nor the chain). The sample is the first
# item line (location or title) holding a non-ASCII
# character; "right" means every item line and sheet text matches.
set -euo pipefail
cd "$(dirname "$0")/.."
vokra=${1:-build/plain}/tools/vokra
corpus=${VOKRA_CORPUS:-../shared/corpus}
[ -x "$vokra" ] || { echo "no $vokra: build first" >&2; exit 1; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 1; }

# The item lines of a listing, warnings left out.
items() { sed '/^warnings:/,$d' | grep -E '^\[|^    (title|TITLE|PERFORMER):' || true; }
encoding_warning() { grep -E '^  - encoding: ' | sed 's/^  - //' | paste -sd ';' - || true; }

echo "| file | encoding | sample, fixed chain | chain | sample, \"auto\" | \"auto\" | \"auto\" warning |"
echo "| --- | --- | --- | --- | --- | --- | --- |"
grep -v '^#' tests/data/encodings/corpus.tsv | while IFS=$'\t' read -r file enc; do
    format=${file%%/*}  # the folder names the format: m3u, cue, streaming
    input() {
        if [ "$format" = m3u ] && [ "$(head -c 7 "$corpus/$file")" != "#EXTM3U" ]; then printf '#EXTM3U\n'; fi
        cat "$corpus/$file"
    }
    truth=$(input | iconv -f "$enc" -t UTF-8 | "$vokra" --format "$format" --list - | items)
    chain_out=$(input | "$vokra" --format "$format" --list - || true)
    auto_out=$(input | "$vokra" --format "$format" --encoding auto --list - || true)
    chain=$(items <<<"$chain_out")
    auto=$(items <<<"$auto_out")
    # The first line with a byte above 0x7F in the true text.
    n=$(LC_ALL=C grep -n -m1 -P '[\x80-\xFF]' <<<"$truth" | cut -d: -f1)
    sample() { sed -n "${n}p" <<<"$1" | sed -E 's/^\[[0-9]+\] //; s/^    [A-Za-z]+: //; s/\|/\\|/g'; }
    verdict() { [ "$1" = "$truth" ] && echo right || echo WRONG; }
    echo "| \`$file\` | $enc | $(sample "$chain") | $(verdict "$chain") | $(sample "$auto") | $(verdict "$auto") | $(encoding_warning <<<"$auto_out") |"
done
