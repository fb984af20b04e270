#!/usr/bin/env bash
# Writes the legacy-encoded fixtures of the "auto" tests from the UTF-8 texts
# below, with iconv. Run from anywhere; the files land beside this script.
set -euo pipefail
cd "$(dirname "$0")"

m3u() {  # m3u TITLE... : an extended M3U text, one entry per title
    local i=0 t
    printf '#EXTM3U\n'
    for t in "$@"; do
        i=$((i + 1))
        printf '#EXTINF:-1,%s\nhttp://example.com/%d\n' "$t" "$i"
    done
}

cue() {  # cue ALBUM TITLE... : a CUE sheet, one track per title
    local i=0 t
    printf 'PERFORMER "x"\nTITLE "%s"\nFILE "a.flac" WAVE\n' "$1"
    shift
    for t in "$@"; do
        i=$((i + 1))
        printf '  TRACK %02d AUDIO\n    TITLE "%s"\n    INDEX 01 %02d:00:00\n' "$i" "$t" "$i"
    done
}

write() {  # write FILE ENCODING : stdin converted
    iconv -f UTF-8 -t "$2" >"$1"
}

m3u "中央电视台综合频道" "广东卫视高清" "湖南卫视" "北京新闻频道" | write gbk.m3u GBK
m3u "最後圓舞曲" "平凡的感覺" "台灣電視台新聞" "歌仔戲經典" | write big5.m3u BIG5
cue "Группа крови" "Звезда по имени Солнце" "Пачка сигарет" "Кукушка" | write cp1251.cue CP1251
cue "Группа крови" "Звезда по имени Солнце" "Пачка сигарет" "Кукушка" | write koi8r.cue KOI8-R
cue "全天候型いらっしゃいませ" "①はじまりの歌" "さくら色の季節" "ハミング" | write cp932.cue CP932
m3u "Wond’ring Aloud" "Café del Mar – Noche" "“Señorita”" | write cp1252.m3u CP1252
m3u "Für Elise" "Les Misérables à l’Opéra" "Smörgåsbord från Göteborg" "Über den Wolken" |
    sed "s/’/'/g" | write latin1.m3u ISO-8859-1
m3u "Σαν τον Καραγκιόζη" "Τα παιδιά του Πειραιά" "Συννεφιασμένη Κυριακή" | write cp1253.m3u CP1253
m3u "아리랑 민요" "봄날은 간다" "강남 스타일" | write euckr.m3u EUC-KR
