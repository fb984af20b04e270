/*
 * vokra_engine: a small playlist-parsing library.
 *
 * Reads M3U and extended M3U playlists, "name,URL" streaming lists and CUE
 * sheets, refuses HLS media manifests, and converts every input to UTF-8 first.
 *
 * Two faces share one behaviour. The process-wide functions (vokra_parse,
 * vokra_item_count, ...) read and write one result kept for the whole
 * process: every parse discards the previous result, every query reads the
 * current one, and the host serialises all calls to them. Parser objects
 * (vokra_parser_new, vokra_parser_parse, ..., at the end of this header)
 * each hold a result of their own and may be used from different threads at
 * once. A returned text must not be used after the next clear of the result
 * it came from (a clear, or any parse except a file parse that fails before
 * its file is read). Nothing handed to the host is ever freed by the host.
 * The library prints nothing and reads no settings.
 *
 * Usable from C (C99 and later) and C++. All results are int32_t, int64_t
 * or const char *; lengths are size_t.
 */
#ifndef VOKRA_ENGINE_H
#define VOKRA_ENGINE_H

#include <stddef.h>
#include <stdint.h>

/* ------------------------------------------------------------------------ */
/* Version                                                                  */
/* ------------------------------------------------------------------------ */

#define VOKRA_VERSION_MAJOR 1
#define VOKRA_VERSION_MINOR 4
#define VOKRA_VERSION_PATCH 0
/** The version as one number: major * 10000 + minor * 100 + patch. */
#define VOKRA_VERSION \
    (VOKRA_VERSION_MAJOR * 10000 + VOKRA_VERSION_MINOR * 100 + VOKRA_VERSION_PATCH)
#define VOKRA_VERSION_STRING "1.4.0"

/* ------------------------------------------------------------------------ */
/* Export macro                                                             */
/* ------------------------------------------------------------------------ */

#if defined(_WIN32)
#  if defined(VOKRA_BUILDING)
#    define VOKRA_API __declspec(dllexport)
#  else
#    define VOKRA_API
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define VOKRA_API __attribute__((visibility("default")))
#else
#  define VOKRA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================== */
/* Status codes                                                             */
/* Returned by the four parse entry points. Codes are not contiguous.       */
/* ======================================================================== */

#define VOKRA_OK 0          /**< parsed (warnings may still have been recorded) */
#define VOKRA_ERR_DECODE 1  /**< the input cannot be converted to UTF-8 */
#define VOKRA_ERR_FORMAT 3  /**< refused: HLS manifest, unknown format, M3U without header */
#define VOKRA_ERR_ARG 4     /**< null text with a nonzero length, or a null path */
#define VOKRA_ERR_IO 5      /**< a playlist file cannot be opened, read, sought or measured */
#define VOKRA_ERR_NOMEM 6   /**< a memory allocation failed */
/* 2 is never returned. */

/* ======================================================================== */
/* Format codes                                                             */
/* The format argument of vokra_parse and vokra_parse_enc, the answer of    */
/* vokra_detect and vokra_detected_format. Names are those of               */
/* vokra_format_name.                                                       */
/* ======================================================================== */

#define VOKRA_FORMAT_AUTO (-1)           /**< input only: detect the format ("auto") */
#define VOKRA_FORMAT_M3U 0               /**< M3U and extended M3U ("m3u") */
#define VOKRA_FORMAT_M3U8_HLS 1          /**< HLS media manifest, always refused ("m3u8-hls") */
#define VOKRA_FORMAT_STREAMING_LIST 2    /**< one "name,URL" entry per line ("streaming-list") */
#define VOKRA_FORMAT_CUE 3               /**< CUE sheet ("cue") */
#define VOKRA_FORMAT_UNKNOWN 4           /**< detection found nothing ("unknown") */

/* ======================================================================== */
/* Parsing and clearing                                                     */
/*                                                                          */
/* Every parse that gets as far as the input's bytes first clears the       */
/* result, so texts returned before it must no longer be used. After any    */
/* status the result stays readable: the items appended before a failure,   */
/* the warnings, the detected format and the last error. The input is only  */
/* read during the call; the library keeps no pointer to it.                */
/*                                                                          */
/* Messages left in vokra_last_error:                                       */
/*   VOKRA_ERR_ARG     "null text", "null path"                             */
/*   VOKRA_ERR_DECODE  "utf16le fail", "utf16be fail", "utf32le fail",      */
/*                     "utf32be fail", "iconv NAME fail"                    */
/*   VOKRA_ERR_FORMAT  "HLS manifest detected; not parsed as playlist       */
/*                     items", "unknown playlist format", "Not a valid M3U  */
/*                     file. Missing header."                               */
/*   VOKRA_ERR_IO      "io: " and the C library's error text; "seek";       */
/*                     "tell"                                               */
/*   VOKRA_ERR_NOMEM   none: the text is "" after a clear, else unchanged   */
/* ======================================================================== */

/**
 * Parses `length` bytes at `text` as `format`.
 *
 * `text` need not be NUL-terminated; NUL bytes inside it are data. `format`
 * is a format code: VOKRA_FORMAT_AUTO detects it (as vokra_detect does),
 * VOKRA_FORMAT_M3U8_HLS is always refused, and so is VOKRA_FORMAT_M3U when
 * the first 65536 bytes carry an HLS marker (the detected format is then
 * VOKRA_FORMAT_M3U8_HLS); any code outside -1..3 is refused as unknown and
 * stays the detected format. The input is converted to UTF-8 first: a UTF-8,
 * UTF-16 or UTF-32 byte-order mark is honoured, and text that is not valid
 * UTF-8 goes through the fallback chain GBK, CP1252, ISO-8859-1, then the
 * bytes as they are, with one "encoding: " warning.
 *
 * Clears the previous result first. A null `text` with length 0 parses the
 * empty text; with a nonzero length it gives VOKRA_ERR_ARG ("null text").
 *
 * Returns VOKRA_OK, VOKRA_ERR_ARG, VOKRA_ERR_DECODE (only for UTF-16 or UTF-32
 * input whose conversion fails), VOKRA_ERR_FORMAT or VOKRA_ERR_NOMEM.
 */
VOKRA_API int32_t vokra_parse(const char *text, size_t length, int32_t format);

/**
 * As vokra_parse, with the name of the input's encoding (null or "" for
 * none). Recognised names, in any letter case: utf-8, utf8, utf-16le,
 * utf16le, utf-16be, utf16be, gbk, cp936, gb2312, gb18030 (all converted as
 * GBK), big5, cp1252, windows-1252, latin1, iso-8859-1. These, and the
 * names of the other encodings the "auto" detection answers (windows-1251,
 * koi8-r, iso-8859-5, cp932, euc-jp, euc-kr, cp949, ...; docs/decoding.md
 * lists them), are read by the library's own decoders exactly as glibc's
 * converter reads them. Any other name is handed to the platform's
 * converter unchanged. A UTF-16 or UTF-32
 * byte-order mark overrides the name; a UTF-8 one is dropped before
 * converting. Naming UTF-8 behaves exactly as naming nothing. A named
 * conversion that fails gives VOKRA_ERR_DECODE ("iconv NAME fail", NAME being
 * the converter's name, GBK for gb2312) and is not followed by the fallback
 * chain.
 *
 * Returns the statuses of vokra_parse.
 */
VOKRA_API int32_t vokra_parse_enc(const char *text, size_t length, int32_t format,
                                  const char *encoding);

/**
 * Reads the file at `path` whole and parses it with format detection
 * (VOKRA_FORMAT_AUTO): the file form of vokra_parse.
 *
 * Before the file's bytes reach the parser, these failures leave the
 * previous result in place (only the last error changes):
 *   - a null path: VOKRA_ERR_ARG ("null path");
 *   - a file that cannot be opened or read: VOKRA_ERR_IO ("io: " followed by
 *     the C library's error text); one that cannot be sought to its end or
 *     measured: VOKRA_ERR_IO ("seek" or "tell");
 *   - no memory for the file's bytes: VOKRA_ERR_NOMEM, last error unchanged.
 * An empty file is parsed as empty text (detection finds nothing, so
 * VOKRA_ERR_FORMAT). Otherwise returns what vokra_parse returns.
 */
VOKRA_API int32_t vokra_parse_file(const char *path);

/**
 * As vokra_parse_file, with an encoding name (null for none) as for
 * vokra_parse_enc. Returns the statuses of vokra_parse_file.
 */
VOKRA_API int32_t vokra_parse_file_enc(const char *path, const char *encoding);

/**
 * Discards the result and frees every text of it: afterwards every count is
 * 0, vokra_last_error is "", vokra_detected_format is 0 (VOKRA_FORMAT_M3U)
 * and vokra_result_json describes an empty M3U result. May be called at any
 * time, also before any parse; the result needs no other release.
 *
 * A parse or JSON build keeps its buffers (emptied) for the next one, so
 * that parsing again needs no fresh memory; vokra_clear also releases those,
 * so after it the library holds no heap memory at all.
 */
VOKRA_API void vokra_clear(void);

/* ======================================================================== */
/* Item queries                                                             */
/*                                                                          */
/* The playlist entries of the last parse, in input order: M3U entries,     */
/* streaming-list entries, and one entry per track of a CUE sheet. Indexes  */
/* are 0-based; an index that is negative or not below the count is out     */
/* of range. Returned texts belong to the library, are UTF-8 and stay valid */
/* until the next clear (vokra_clear or a parse); the host never frees      */
/* them. A text is null ("absent") when the library could not copy it.      */
/* ======================================================================== */

/** Number of playlist entries (0 and up). */
VOKRA_API int32_t vokra_item_count(void);

/**
 * The entry's path or URL, trimmed (for a CUE track the name of its FILE
 * line, "" when none); null when out of range or absent.
 */
VOKRA_API const char *vokra_item_location(int32_t item);

/**
 * The entry's title: the #EXTINF title, the streaming-list name (the URL when
 * the name is empty) or the CUE track's TITLE; "" when the input gives none.
 * Null when out of range or absent.
 */
VOKRA_API const char *vokra_item_title(int32_t item);

/**
 * Duration in milliseconds from the #EXTINF number (seconds * 1000; a
 * number above 2147483 is kept as written), -1 when the entry has none
 * (always so for streaming lists and CUE tracks). 0 when out of range.
 */
VOKRA_API int32_t vokra_item_duration_ms(int32_t item);

/**
 * The #EXTINF number of an entry of an IMDb date playlist (see
 * vokra_m3u_is_imdb_date_playlist), else 0. 0 when out of range.
 */
VOKRA_API int32_t vokra_item_release_date(int32_t item);

/** Number of attributes of an M3U entry (0 to 64); 0 when out of range. */
VOKRA_API int32_t vokra_item_attr_count(int32_t item);

/**
 * Key of attribute slot `attr` (0-based, in input order), with its letter
 * case as written. Null when either index is out of range or the key is
 * absent.
 */
VOKRA_API const char *vokra_item_attr_key(int32_t item, int32_t attr);

/**
 * Value ("" when empty) of the first attribute whose key equals `key` as a
 * whole text, ASCII letters compared without regard to case (only A-Z and
 * a-z fold). An #EXTGRP: line before the #EXTINF line gives the entry a
 * "group-title" attribute unless it has one. Null when out of range, when
 * `key` is null, when no key matches, or when the value is absent.
 */
VOKRA_API const char *vokra_item_attr(int32_t item, const char *key);

/**
 * 1 when the last M3U parse found an IMDb date playlist (every title is an
 * IMDb title id, "tt...", and every #EXTINF number is positive; the numbers
 * are then the entries' release dates), else 0.
 */
VOKRA_API int32_t vokra_m3u_is_imdb_date_playlist(void);

/* ======================================================================== */
/* Diagnostics                                                              */
/*                                                                          */
/* Warnings are recoverable events of the last parse (and of vokra_detect   */
/* since), each with a prefix naming its source: "m3u: ", "cue: ",          */
/* "streaming: ", "encoding: ". A warning never changes a status. Texts are */
/* cut at 511 bytes and stay valid until the next clear.                    */
/* ======================================================================== */

/** Number of warnings stored: at most 512; later ones are dropped (vokra_warnings_dropped counts them). */
VOKRA_API int32_t vokra_warning_count(void);

/**
 * Number of warnings of the last parse (and of vokra_detect since) that were
 * not stored because 512 already were; 0 after a clear. A 64-bit count: an
 * input of several GiB can give more than INT32_MAX.
 */
VOKRA_API int64_t vokra_warnings_dropped(void);

/** Warning `index` (0-based, in order); null when out of range or its copy failed. */
VOKRA_API const char *vokra_warning(int32_t index);

/**
 * Text of the last recorded failure (see "Parsing and clearing"), "" when
 * none since the last clear; never null. The buffer itself never moves, but
 * its text changes with the next failure or clear. Not every status leaves a
 * text: VOKRA_ERR_NOMEM leaves none.
 */
VOKRA_API const char *vokra_last_error(void);

/**
 * Format code of the last parse: the caller's code, or the detected one for
 * VOKRA_FORMAT_AUTO (VOKRA_FORMAT_UNKNOWN when detection found nothing);
 * VOKRA_FORMAT_M3U8_HLS after an HLS refusal. 0 after a clear, and after a
 * parse that failed before its format was chosen (null text, decode failure,
 * no memory for the text).
 */
VOKRA_API int32_t vokra_detected_format(void);

/**
 * Name of a format code: "auto", "m3u", "m3u8-hls", "streaming-list", "cue"
 * for -1 to 3, "unknown" for every other code. The texts are constant and
 * live as long as the library.
 */
VOKRA_API const char *vokra_format_name(int32_t format);

/* ======================================================================== */
/* Detection                                                                */
/* ======================================================================== */

/**
 * Decodes `length` bytes (as vokra_parse does without an encoding name) and
 * returns their format code, without parsing: VOKRA_FORMAT_M3U or
 * VOKRA_FORMAT_M3U8_HLS for text that opens with "#EXTM3U" (after blanks),
 * VOKRA_FORMAT_CUE for CUE markers in the first 8192 bytes,
 * VOKRA_FORMAT_STREAMING_LIST for an http, https or rtsp URL in the first
 * 4096 bytes, else VOKRA_FORMAT_UNKNOWN. Never returns VOKRA_FORMAT_AUTO.
 *
 * Null `bytes` gives VOKRA_FORMAT_UNKNOWN and changes nothing. A failed
 * decode (UTF-16 or UTF-32 input that does not convert) gives
 * VOKRA_FORMAT_UNKNOWN and sets the last error. Does not clear the result
 * and does not change vokra_detected_format; the items and texts of the last
 * parse stay valid, but a fallback decode appends its "encoding: " warning
 * to the current warnings.
 */
VOKRA_API int32_t vokra_detect(const char *bytes, size_t length);

/* ======================================================================== */
/* CUE sheet queries                                                        */
/*                                                                          */
/* The sheet of the last parse when it was a CUE sheet; empty otherwise     */
/* (every text null, every count 0). Keys are compared as whole texts,      */
/* ASCII letters without regard to case. Tracks and INDEX entries are       */
/* 0-based; an index that is negative or not below its count is out of      */
/* range. Texts stay valid until the next clear. Positions are in frames,   */
/* 75 to the second.                                                        */
/* ======================================================================== */

/**
 * Sheet-level text for the key "TITLE", "PERFORMER", "SONGWRITER",
 * "CATALOG" or "CDTEXTFILE" (the keys vokra_cue_meta_name lists). Null when
 * the sheet has no such line, when `key` is null or names nothing of these.
 */
VOKRA_API const char *vokra_cue_meta(const char *key);

/** Number of tracks (one per TRACK line). */
VOKRA_API int32_t vokra_cue_track_count(void);

/**
 * Track text for the key "TITLE", "PERFORMER", "SONGWRITER", "ISRC", "FILE"
 * (the name of the FILE line the track belongs to, without its type word),
 * "FLAGS" or "DATATYPE" (the rest of the TRACK line, "" when none); the
 * keys vokra_cue_track_field_name lists. Null when the track has no such
 * text, when `track` is out of range, or when `key` is null or names nothing
 * of these.
 */
VOKRA_API const char *vokra_cue_track_field(int32_t track, const char *key);

/** Number of INDEX entries of the track (0 to 32); 0 when out of range. */
VOKRA_API int32_t vokra_cue_track_index_count(int32_t track);

/** Number written on INDEX entry `index` of the track; -1 when either index is out of range. */
VOKRA_API int32_t vokra_cue_track_index_number(int32_t track, int32_t index);

/**
 * Position of the INDEX entry as a frame total (minutes * 4500 + seconds *
 * 75 + frames); -1 when either index is out of range.
 */
VOKRA_API int64_t vokra_cue_track_index_frames(int32_t track, int32_t index);

/**
 * Position of the INDEX entry in milliseconds (frames * 1000 / 75, rounded
 * down); -1 when either index is out of range or the position is negative;
 * INT32_MAX for positions of 2^31 ms and more.
 */
VOKRA_API int32_t vokra_cue_track_index_ms(int32_t track, int32_t index);

/* ======================================================================== */
/* JSON                                                                     */
/* ======================================================================== */

/**
 * The whole result as one compact JSON text (UTF-8, no line breaks): the
 * format name, the item count, the IMDb flag, the items with their
 * attributes, the CUE sheet after a CUE parse, and the warnings when there
 * are any. Never null: "{}" when the text cannot be written (no memory, or a
 * text of the result that is not strictly valid UTF-8, such as an encoded
 * surrogate). Each call builds a new text and frees the previous one, which
 * stays valid only until the next vokra_result_json, vokra_clear or parse.
 * The text of vokra_result_json_ext has a buffer of its own: a call of the
 * one leaves the other's text valid, so that both can be held at once.
 */
VOKRA_API const char *vokra_result_json(void);

/* ======================================================================== */
/* More of the result                                                       */
/*                                                                          */
/* What the input says beyond the queries above. Out-of-range answers: 0    */
/* for counts, -1 for numbers, null for texts, as above. Texts live until   */
/* the next clear, like every other text of the result.                     */
/* ======================================================================== */

/** The library's version at run time, as VOKRA_VERSION_STRING; constant text. */
VOKRA_API const char *vokra_version(void);

/** The #EXTINF number of an M3U entry as written (wrapping as for durations), -1 when none; 0 when out of range. */
VOKRA_API int32_t vokra_item_extinf_number(int32_t item);

/**
 * The exact duration of an M3U entry in milliseconds from its #EXTINF
 * number, fraction included ("10.5" gives 10500; digits past the third
 * decimal are dropped); -1 when the entry has none or the number is
 * negative. 0 when out of range. vokra_item_duration_ms keeps its own rule.
 */
VOKRA_API int64_t vokra_item_duration_exact_ms(int32_t item);

/** Value of attribute slot `attr` (as vokra_item_attr_key); null when out of range or absent. */
VOKRA_API const char *vokra_item_attr_value(int32_t item, int32_t attr);

/**
 * Number of option lines of an M3U entry: the #EXTVLCOPT:, #KODIPROP: and
 * #EXTHTTP: lines after the previous location line and before the entry's
 * own, in order. 0 when out of range.
 */
VOKRA_API int32_t vokra_item_option_count(int32_t item);

/** Tag of option `option` of the entry: "EXTVLCOPT", "KODIPROP" or "EXTHTTP"; null when out of range. */
VOKRA_API const char *vokra_item_option_tag(int32_t item, int32_t option);

/** The rest of option line `option` after its colon, as written; null when out of range or absent. */
VOKRA_API const char *vokra_item_option_value(int32_t item, int32_t option);

/** The streaming-list group of the entry (the last "NAME,#genre#" heading before it); null when none or out of range. */
VOKRA_API const char *vokra_item_group(int32_t item);

/** Number of key=value attributes on the #EXTM3U line (0 to 64). */
VOKRA_API int32_t vokra_m3u_header_attr_count(void);
/** Key of header attribute `attr`, as written; null when out of range or absent. */
VOKRA_API const char *vokra_m3u_header_attr_key(int32_t attr);
/** Value of header attribute `attr`; null when out of range or absent. */
VOKRA_API const char *vokra_m3u_header_attr_value(int32_t attr);
/** Value of the first header attribute whose key matches (as vokra_item_attr); null when none. */
VOKRA_API const char *vokra_m3u_header_attr(const char *key);

/** The 1-based input line of warning `index`; 0 when no line caused it; -1 when out of range. */
VOKRA_API int32_t vokra_warning_line(int32_t index);

/** The number on the track's TRACK line; -1 when out of range. */
VOKRA_API int32_t vokra_cue_track_number(int32_t track);
/** The track's PREGAP as a frame total; -1 when it has none or when out of range. */
VOKRA_API int64_t vokra_cue_track_pregap_frames(int32_t track);
/** The track's POSTGAP as a frame total; -1 when it has none or when out of range. */
VOKRA_API int64_t vokra_cue_track_postgap_frames(int32_t track);

/**
 * The track's length in frames: from its INDEX 01 to the INDEX 01 of the
 * next track when that track is in the same FILE. A pregap written as INDEX
 * 00 of the next track therefore counts to this track. -1 for the last track
 * of a file, for a track without INDEX 01 (or whose next track has none),
 * and when out of range.
 */
VOKRA_API int64_t vokra_cue_track_length_frames(int32_t track);
/** vokra_cue_track_length_frames in milliseconds (rounded down, INT32_MAX at most); -1 as there. */
VOKRA_API int32_t vokra_cue_track_length_ms(int32_t track);

/**
 * Number of REM lines at sheet level (before the first TRACK). A REM line
 * is kept as its first word (the key) and the rest of the line without
 * quotes (the value, "" when none); a bare "REM" is not kept. Every REM line
 * still draws its "cue: REM ..." warning (none under the parser option
 * "warnings" = "defects").
 */
VOKRA_API int32_t vokra_cue_rem_count(void);
/** Key of sheet REM line `rem` ("GENRE", "DATE", ... as written); null when out of range or absent. */
VOKRA_API const char *vokra_cue_rem_key(int32_t rem);
/** Value of sheet REM line `rem`, quotes stripped as for other CUE texts; null when out of range or absent. */
VOKRA_API const char *vokra_cue_rem_value(int32_t rem);
/** Value of the first sheet REM line whose key matches (ASCII case-insensitive); null when none. */
VOKRA_API const char *vokra_cue_rem(const char *key);
/** Number of REM lines of the track; 0 when out of range. */
VOKRA_API int32_t vokra_cue_track_rem_count(int32_t track);
/** Key of REM line `rem` of the track; null when out of range or absent. */
VOKRA_API const char *vokra_cue_track_rem_key(int32_t track, int32_t rem);
/** Value of REM line `rem` of the track; null when out of range or absent. */
VOKRA_API const char *vokra_cue_track_rem_value(int32_t track, int32_t rem);
/** Value of the track's first REM line whose key matches; null when none or out of range. */
VOKRA_API const char *vokra_cue_track_rem(int32_t track, const char *key);

/**
 * The whole result as one compact JSON text carrying every field some query
 * answers, the status of the last parse, the detected format and the last
 * error, with no repeated member names (attributes and REM lines are arrays
 * of key/value pairs). Members are listed in the README. "{}" as for
 * vokra_result_json. Each call frees the previous text of this function,
 * which stays valid until the next vokra_result_json_ext, vokra_clear or
 * parse; a vokra_result_json text stays valid beside it.
 */
VOKRA_API const char *vokra_result_json_ext(void);

/* ======================================================================== */
/* Names of the CUE texts                                                   */
/*                                                                          */
/* The keys that vokra_cue_meta and vokra_cue_track_field take, each level  */
/* in a fixed order (that of its members in vokra_result_json_ext), so that */
/* a host can read every text of a sheet or track without a list of its     */
/* own. The names are upper case, constant, and live as long as the         */
/* library. They depend on no result: these four functions are process-wide */
/* only (they have no vokra_parser_ twin), change nothing, and may be       */
/* called from any thread at any time, also during a parse.                 */
/* ======================================================================== */

/**
 * Number of sheet-level keys: 5 in this version, for "TITLE", "PERFORMER",
 * "SONGWRITER", "CATALOG" and "CDTEXTFILE".
 */
VOKRA_API int32_t vokra_cue_meta_name_count(void);

/** Sheet-level key `index` (0-based, in the order above); null when out of range. */
VOKRA_API const char *vokra_cue_meta_name(int32_t index);

/**
 * Number of track keys: 7 in this version, for "TITLE", "PERFORMER",
 * "SONGWRITER", "ISRC", "FILE", "FLAGS" and "DATATYPE".
 */
VOKRA_API int32_t vokra_cue_track_field_name_count(void);

/** Track key `index` (0-based, in the order above); null when out of range. */
VOKRA_API const char *vokra_cue_track_field_name(int32_t index);

/* ======================================================================== */
/* The cause of an I/O failure                                              */
/* ======================================================================== */

/**
 * The C library's errno behind vokra_last_error when that text tells an I/O
 * failure of the file entries ("io: ...", "seek", "tell"; ENOENT, EACCES,
 * EISDIR and so on), so that a host or a binding can map it to its own
 * exceptions without reading the text. 0 when the last error is not an I/O
 * failure, when none was recorded since the last clear, and for "seek" or
 * "tell" failures for which the C library set no errno. It changes exactly
 * when vokra_last_error changes. Has the twin vokra_parser_last_errno.
 */
VOKRA_API int32_t vokra_last_errno(void);

/* ======================================================================== */
/* Catch-up and time shift                                                  */
/*                                                                          */
/* The archive ("catch-up") fields of an M3U entry, typed, and the builder  */
/* of the URL that plays a past programme; docs/catchup.md gives every      */
/* rule. Each field is read from the entry's attributes first, then from    */
/* the #EXTM3U line's, its keys matched as vokra_item_attr matches them; an */
/* attribute whose value is empty counts as absent. The first key found     */
/* decides: a value there that is no number of the field's kind answers as  */
/* none, without reading the later keys. The item queries only read: they   */
/* store nothing and may run as the other read-only queries do. Each has    */
/* its vokra_parser_ twin (with the other twins, below); vokra_catchup_url  */
/* and vokra_catchup_mode_name depend on no result and have none.           */
/* ======================================================================== */

#define VOKRA_CATCHUP_NONE 0       /**< the entry names no mode */
#define VOKRA_CATCHUP_DEFAULT 1    /**< "default": the source template is the whole URL */
#define VOKRA_CATCHUP_APPEND 2     /**< "append": the location, then the source template */
#define VOKRA_CATCHUP_SHIFT 3      /**< "shift": the location with utc= and lutc= added */
#define VOKRA_CATCHUP_FLUSSONIC 4  /**< "flussonic" or "fs": the location's archive form */
#define VOKRA_CATCHUP_XC 5         /**< "xc": an Xtream Codes live URL's timeshift form */
#define VOKRA_CATCHUP_UNKNOWN 6    /**< a mode value none of the above */

/** vokra_catchup_url: an argument is missing or out of range. */
#define VOKRA_CATCHUP_URL_ERR_ARG (-1)
/** vokra_catchup_url: the location has no form the mode rewrites. */
#define VOKRA_CATCHUP_URL_ERR_FORM (-2)

/**
 * The entry's catch-up mode, from the key "catchup", else "catchup-type":
 * a VOKRA_CATCHUP_* code. The values default, append, shift, flussonic, fs
 * and xc (ASCII letters in any case, blanks around them dropped) give their
 * codes; any other value gives VOKRA_CATCHUP_UNKNOWN. VOKRA_CATCHUP_NONE
 * when neither key is there, and when out of range.
 */
VOKRA_API int32_t vokra_item_catchup_mode(int32_t item);

/**
 * How many days back the archive reaches, from "catchup-days", else
 * "timeshift", else "tvg-rec" (each a count of days): decimal digits only,
 * blanks around them dropped, 0 to INT32_MAX. -1 when no key is there, when
 * the deciding value is no such number, and when out of range.
 */
VOKRA_API int32_t vokra_item_catchup_days(int32_t item);

/**
 * The URL template of "catchup-source", as written (vokra_catchup_url reads
 * its specifiers). Null when absent and when out of range.
 */
VOKRA_API const char *vokra_item_catchup_source(int32_t item);

/**
 * The "catchup-correction" in seconds: a number of hours with an optional
 * sign and fraction ("-1", "+0.5", ".25"; blanks around it dropped),
 * rounded to the nearest second (halves away from zero; decimals past the
 * 15th are dropped), at most 10^12 hours either way. 0 when absent, when
 * the value is no such number, and when out of range.
 */
VOKRA_API int64_t vokra_item_catchup_correction_s(int32_t item);

/**
 * The "tvg-shift" in seconds, its hours read as those of
 * vokra_item_catchup_correction_s ("-4.5" gives -16200). 0 as there.
 */
VOKRA_API int64_t vokra_item_tvg_shift_s(int32_t item);

/**
 * Name of a catch-up mode code: "none", "default", "append", "shift",
 * "flussonic", "xc", "unknown" for 0 to 6 (the "mode" of the extended
 * JSON's "catchup"); null for any other code. Constant texts.
 */
VOKRA_API const char *vokra_catchup_mode_name(int32_t mode);

/**
 * Builds the archive URL of a programme, as snprintf writes: at most
 * `out_size` bytes at `out`, the NUL included, never past them (nothing
 * when `out_size` is 0, and `out` may then be null; a text that does not
 * fit is cut and still ends with a NUL). Returns the URL's whole length
 * without its NUL, so that a caller can size a buffer (a return >= out_size
 * means the text was cut), or a negative code, with "" in `out` when
 * out_size > 0:
 *   VOKRA_CATCHUP_URL_ERR_ARG   null `out` with a nonzero size; a mode that
 *                               is NONE, UNKNOWN or no code; a null `source`
 *                               for DEFAULT or APPEND, or a null `location`
 *                               for any other mode; times out of range (see
 *                               below); an end before the start;
 *   VOKRA_CATCHUP_URL_ERR_FORM  FLUSSONIC or XC for a location without a
 *                               path of their forms.
 *
 * Times are UTC seconds since 1970: the programme's `start` and `end` as a
 * guide gives them, and the clock `now`. `shift_s` is added to the start
 * and to the end before anything is written (a host passes the entry's
 * tvg-shift, its correction, or their sum, as its guide needs: the library
 * picks none); `now` is not moved. After the shift every time must lie in
 * 0 to 253402300799 (the end of year 9999), and the end must not be before
 * the start. Dates come from calendar arithmetic, never from the host's
 * time zone.
 *
 * Modes (docs/catchup.md has every detail):
 *   DEFAULT    the `source` template with its specifiers replaced;
 *   APPEND     `location`, then the template so expanded;
 *   SHIFT      `location`, then "?" (or "&" when it has a "?") and
 *              "utc=START&lutc=NOW"; `source` is not read;
 *   FLUSSONIC  a last path segment index.m3u8, mono.m3u8 or video.m3u8
 *              becomes NAME-START-DURATION.m3u8, and a last segment
 *              "mpegts" becomes timeshift_abs-START.ts; query and fragment
 *              kept; `source` is not read;
 *   XC         S://H/live/U/P/ID.EXT, or S://H/U/P/ID[.EXT], becomes
 *              S://H/timeshift/U/P/MINUTES/YYYY-mm-dd:HH-MM/ID.EXT (the
 *              duration's minutes rounded up; ".ts" for an ID without an
 *              extension); `source` is not read.
 * The specifiers of a template: {utc} ${start}, {utcend} ${end}, {lutc}
 * ${now} ${timestamp}, {duration} ${duration}, {duration:X} (the duration
 * divided by X seconds, rounded down), {offset} {offset:X} (now minus
 * start, divided by X, rounded down), {Y} {m} {d} {H} {M} {S} (the
 * start's), {utc:FMT} {utcend:FMT} {lutc:FMT} (FMT's letters Y m d H M S,
 * its other characters as written), ${(b)FMT} ${(e)FMT} (the start's and
 * the end's, letters yyyy yy MM dd HH mm ss), and {catchup-id}
 * (`catchup_id`, left as written when null). Any other specifier is copied
 * as written; how many were so left ({catchup-id} without an id included)
 * goes to `*unreplaced` when it is not null (0 for a negative return), so
 * that a host can tell a template the library does not fully read. The
 * host's texts are copied, never read as formats.
 */
VOKRA_API int64_t vokra_catchup_url(const char *location, const char *source, int32_t mode, int64_t start,
                                    int64_t end, int64_t now, int64_t shift_s, const char *catchup_id,
                                    char *out, size_t out_size, int32_t *unreplaced);

/* ======================================================================== */
/* Parser objects                                                           */
/*                                                                          */
/* A parser object holds one result of its own, exactly like the           */
/* process-wide one that the functions above read and write. Each function  */
/* vokra_X above has a twin vokra_parser_X (vokra_format_name, the names of */
/* the CUE texts, vokra_catchup_mode_name and vokra_catchup_url excepted)   */
/* that takes the object first and the                                      */
/* same arguments after it, and does on that object what vokra_X does on    */
/* the process-wide result: the same statuses, texts, warnings, messages,   */
/* JSON text and out-of-range answers.                                      */
/* Texts a twin returns stay valid until the next clear of that object      */
/* (vokra_parser_clear, a parse on it, or vokra_parser_free).               */
/*                                                                          */
/* Threads:                                                                 */
/*   - different objects may be used from different threads at the same    */
/*     time, with no locking by the host;                                   */
/*   - one object is used by one thread at a time;                          */
/*   - the read-only queries (those taking a const vokra_parser *) may run  */
/*     on one object from several threads at once while no call that       */
/*     writes runs on it. The calls that write are the parse twins,         */
/*     vokra_parser_clear, vokra_parser_detect, vokra_parser_result_json,   */
/*     vokra_parser_result_json_ext, vokra_parser_set_option and            */
/*     vokra_parser_free.                                                   */
/* The process-wide functions share one built-in object: they follow the    */
/* same rules as calls on that one object.                                  */
/*                                                                          */
/* A null object is an error, never a crash: the parse twins return         */
/* VOKRA_ERR_ARG and change nothing, vokra_parser_detect returns            */
/* VOKRA_FORMAT_UNKNOWN, queries answer what they answer out of range (0,   */
/* -1 or null), vokra_parser_last_error returns "", vokra_parser_result_json */
/* returns "{}", and vokra_parser_clear does nothing. Using an object after */
/* vokra_parser_free is the host's fault, as using memory after free() is.  */
/* ======================================================================== */

/** An opaque parser object, owned by the host. */
typedef struct vokra_parser vokra_parser;

/**
 * Creates an empty parser object (as after a clear: every count 0, last
 * error ""). Allocates the object alone; buffers come with its first parse.
 * Null when memory runs out.
 */
VOKRA_API vokra_parser *vokra_parser_new(void);

/** Releases the object and everything it holds; null does nothing. */
VOKRA_API void vokra_parser_free(vokra_parser *parser);

/** vokra_parse on the object. */
VOKRA_API int32_t vokra_parser_parse(vokra_parser *parser, const char *text, size_t length,
                                     int32_t format);
/** vokra_parse_enc on the object. */
VOKRA_API int32_t vokra_parser_parse_enc(vokra_parser *parser, const char *text, size_t length,
                                         int32_t format, const char *encoding);
/**
 * vokra_parse_file on the object, which also reads a file that cannot seek
 * (a pipe, a FIFO, /dev/stdin) to its end, where vokra_parse_file fails
 * with "seek". So do the two entries below.
 */
VOKRA_API int32_t vokra_parser_parse_file(vokra_parser *parser, const char *path);
/** vokra_parse_file_enc on the object. */
VOKRA_API int32_t vokra_parser_parse_file_enc(vokra_parser *parser, const char *path,
                                              const char *encoding);
/**
 * The file entry with a format and an encoding (objects only): reads the
 * file at `path` as vokra_parse_file does and parses it as
 * vokra_parser_parse_enc parses bytes with `format` (a format code, or
 * VOKRA_FORMAT_AUTO to detect it) and `encoding` (null or "" for none).
 * vokra_parser_parse_file_enc is this call with VOKRA_FORMAT_AUTO. Returns
 * the statuses of vokra_parse_file; a format code outside -1..3 is refused
 * as vokra_parse refuses it, after the file was read.
 */
VOKRA_API int32_t vokra_parser_parse_file_as(vokra_parser *parser, const char *path, int32_t format,
                                             const char *encoding);
/** vokra_clear on the object: its result and its kept buffers are released. */
VOKRA_API void vokra_parser_clear(vokra_parser *parser);

/** vokra_item_count of the object. */
VOKRA_API int32_t vokra_parser_item_count(const vokra_parser *parser);
/** vokra_item_location of the object. */
VOKRA_API const char *vokra_parser_item_location(const vokra_parser *parser, int32_t item);
/** vokra_item_title of the object. */
VOKRA_API const char *vokra_parser_item_title(const vokra_parser *parser, int32_t item);
/** vokra_item_duration_ms of the object. */
VOKRA_API int32_t vokra_parser_item_duration_ms(const vokra_parser *parser, int32_t item);
/** vokra_item_release_date of the object. */
VOKRA_API int32_t vokra_parser_item_release_date(const vokra_parser *parser, int32_t item);
/** vokra_item_attr_count of the object. */
VOKRA_API int32_t vokra_parser_item_attr_count(const vokra_parser *parser, int32_t item);
/** vokra_item_attr_key of the object. */
VOKRA_API const char *vokra_parser_item_attr_key(const vokra_parser *parser, int32_t item,
                                                 int32_t attr);
/** vokra_item_attr of the object. */
VOKRA_API const char *vokra_parser_item_attr(const vokra_parser *parser, int32_t item,
                                             const char *key);
/** vokra_m3u_is_imdb_date_playlist of the object. */
VOKRA_API int32_t vokra_parser_m3u_is_imdb_date_playlist(const vokra_parser *parser);

/** vokra_warning_count of the object. */
VOKRA_API int32_t vokra_parser_warning_count(const vokra_parser *parser);
/** vokra_warning of the object. */
VOKRA_API const char *vokra_parser_warning(const vokra_parser *parser, int32_t index);
/** vokra_warnings_dropped of the object; 0 for a null object. */
VOKRA_API int64_t vokra_parser_warnings_dropped(const vokra_parser *parser);
/** vokra_last_error of the object; "" for a null object, never null. */
VOKRA_API const char *vokra_parser_last_error(const vokra_parser *parser);
/** vokra_last_errno on the object; 0 for a null object. */
VOKRA_API int32_t vokra_parser_last_errno(const vokra_parser *parser);
/** vokra_detected_format of the object; 0 for a null object. */
VOKRA_API int32_t vokra_parser_detected_format(const vokra_parser *parser);

/** vokra_detect on the object (it may add a warning and set the last error there). */
VOKRA_API int32_t vokra_parser_detect(vokra_parser *parser, const char *bytes, size_t length);

/** vokra_cue_meta of the object. */
VOKRA_API const char *vokra_parser_cue_meta(const vokra_parser *parser, const char *key);
/** vokra_cue_track_count of the object. */
VOKRA_API int32_t vokra_parser_cue_track_count(const vokra_parser *parser);
/** vokra_cue_track_field of the object. */
VOKRA_API const char *vokra_parser_cue_track_field(const vokra_parser *parser, int32_t track,
                                                   const char *key);
/** vokra_cue_track_index_count of the object. */
VOKRA_API int32_t vokra_parser_cue_track_index_count(const vokra_parser *parser, int32_t track);
/** vokra_cue_track_index_number of the object. */
VOKRA_API int32_t vokra_parser_cue_track_index_number(const vokra_parser *parser, int32_t track,
                                                      int32_t index);
/** vokra_cue_track_index_frames of the object. */
VOKRA_API int64_t vokra_parser_cue_track_index_frames(const vokra_parser *parser, int32_t track,
                                                      int32_t index);
/** vokra_cue_track_index_ms of the object. */
VOKRA_API int32_t vokra_parser_cue_track_index_ms(const vokra_parser *parser, int32_t track,
                                                  int32_t index);

/**
 * vokra_result_json of the object. The text stays valid until the next
 * vokra_parser_result_json, clear or parse of that object (a
 * vokra_parser_result_json_ext call leaves it, as its own text is left by
 * this one).
 */
VOKRA_API const char *vokra_parser_result_json(vokra_parser *parser);

/* Twins of the functions under "More of the result" (vokra_version needs none). */
VOKRA_API int32_t vokra_parser_item_extinf_number(const vokra_parser *parser, int32_t item);
VOKRA_API int64_t vokra_parser_item_duration_exact_ms(const vokra_parser *parser, int32_t item);
VOKRA_API const char *vokra_parser_item_attr_value(const vokra_parser *parser, int32_t item,
                                                   int32_t attr);
VOKRA_API int32_t vokra_parser_item_option_count(const vokra_parser *parser, int32_t item);
VOKRA_API const char *vokra_parser_item_option_tag(const vokra_parser *parser, int32_t item,
                                                   int32_t option);
VOKRA_API const char *vokra_parser_item_option_value(const vokra_parser *parser, int32_t item,
                                                     int32_t option);
VOKRA_API const char *vokra_parser_item_group(const vokra_parser *parser, int32_t item);
VOKRA_API int32_t vokra_parser_m3u_header_attr_count(const vokra_parser *parser);
VOKRA_API const char *vokra_parser_m3u_header_attr_key(const vokra_parser *parser, int32_t attr);
VOKRA_API const char *vokra_parser_m3u_header_attr_value(const vokra_parser *parser, int32_t attr);
VOKRA_API const char *vokra_parser_m3u_header_attr(const vokra_parser *parser, const char *key);
VOKRA_API int32_t vokra_parser_warning_line(const vokra_parser *parser, int32_t index);
VOKRA_API int32_t vokra_parser_cue_track_number(const vokra_parser *parser, int32_t track);
VOKRA_API int64_t vokra_parser_cue_track_pregap_frames(const vokra_parser *parser, int32_t track);
VOKRA_API int64_t vokra_parser_cue_track_postgap_frames(const vokra_parser *parser, int32_t track);
VOKRA_API int64_t vokra_parser_cue_track_length_frames(const vokra_parser *parser, int32_t track);
VOKRA_API int32_t vokra_parser_cue_track_length_ms(const vokra_parser *parser, int32_t track);
VOKRA_API int32_t vokra_parser_cue_rem_count(const vokra_parser *parser);
VOKRA_API const char *vokra_parser_cue_rem_key(const vokra_parser *parser, int32_t rem);
VOKRA_API const char *vokra_parser_cue_rem_value(const vokra_parser *parser, int32_t rem);
VOKRA_API const char *vokra_parser_cue_rem(const vokra_parser *parser, const char *key);
VOKRA_API int32_t vokra_parser_cue_track_rem_count(const vokra_parser *parser, int32_t track);
VOKRA_API const char *vokra_parser_cue_track_rem_key(const vokra_parser *parser, int32_t track,
                                                     int32_t rem);
VOKRA_API const char *vokra_parser_cue_track_rem_value(const vokra_parser *parser, int32_t track,
                                                       int32_t rem);
VOKRA_API const char *vokra_parser_cue_track_rem(const vokra_parser *parser, int32_t track,
                                                 const char *key);
VOKRA_API const char *vokra_parser_result_json_ext(vokra_parser *parser);

/* Twins of the item queries under "Catch-up and time shift". */
VOKRA_API int32_t vokra_parser_item_catchup_mode(const vokra_parser *parser, int32_t item);
VOKRA_API int32_t vokra_parser_item_catchup_days(const vokra_parser *parser, int32_t item);
VOKRA_API const char *vokra_parser_item_catchup_source(const vokra_parser *parser, int32_t item);
VOKRA_API int64_t vokra_parser_item_catchup_correction_s(const vokra_parser *parser, int32_t item);
VOKRA_API int64_t vokra_parser_item_tvg_shift_s(const vokra_parser *parser, int32_t item);

/* ------------------------------------------------------------------------ */
/* Parser options (objects only)                                            */
/*                                                                          */
/* Options change a rule for the parses of one object; the process-wide     */
/* functions always follow the defaults. Options survive parses and clears. */
/*                                                                          */
/*   name                 values (default first)                            */
/*   "title-comma"        "last": the #EXTINF title follows the last comma  */
/*                        outside quotes; "first": the first such comma;    */
/*                        "after-attributes": the first such comma, after   */
/*                        attributes that follow a leading comma            */
/*                        ("#EXTINF:-1,tvg-id=\"x\",Name") are read as such */
/*                        (when a comma follows them). How the three read   */
/*                        the corpus: docs/titles.md                        */
/*   "headerless-m3u"     "refuse": M3U text without #EXTM3U is refused;    */
/*                        "accept": read as an M3U body (comment lines may  */
/*                        still come before a header)                       */
/*   "streaming-schemes"  "http,https,rtsp": the URL schemes a streaming    */
/*                        list keeps, a comma-separated list of scheme      */
/*                        names (letters, digits, + - .), or "*" for any    */
/*                        "scheme://" address                               */
/*   "cue-file"           "track": a track takes the FILE pending at its    */
/*                        TRACK line; "index": the FILE its INDEX 01        */
/*                        follows                                           */
/*   "detection"          "strict": detection (VOKRA_FORMAT_AUTO, the file  */
/*                        parses, vokra_parser_detect) follows the fixed    */
/*                        markers of vokra_detect, whatever the other       */
/*                        options say; "lenient": as strict, and also       */
/*                        - a blank or empty text is an empty M3U (OK, no   */
/*                          items);                                         */
/*                        - "#EXTM3U" may follow comment lines ("#...")     */
/*                          (HLS markers still make it refused, as          */
/*                          VOKRA_FORMAT_M3U8_HLS);                         */
/*                        - TRACK and INDEX make a CUE sheet without FILE;  */
/*                        - a headerless list (every whole non-blank line   */
/*                          of the first 4096 bytes a comment or a          */
/*                          location: a "scheme://" URL, a path opening     */
/*                          with / \ ~ . or a drive letter, or a text       */
/*                          without a comma holding / or \ or ending with   */
/*                          an extension) is M3U;                           */
/*                        - a URL of a scheme "streaming-schemes" keeps     */
/*                          ("*": any) makes a streaming list.              */
/*                        A text so detected as M3U is read as an M3U body  */
/*                        when it has no header, as "headerless-m3u" =      */
/*                        "accept" reads it. A named format is never        */
/*                        detected, so the option does not change it.       */
/*   "warnings"           "all": every warning, texts as described above;   */
/*                        "defects": only what the input is at fault for,   */
/*                        each text naming its tag, keyword or scheme (see  */
/*                        below)                                            */
/*                                                                          */
/* Under "warnings" = "defects" a line whose content comes back in the      */
/* result draws no warning, and neither do comments, tags the parser        */
/* passes over as its format lets a reader (#PLAYLIST, #EXTIMG, #EXT-X-,    */
/* other players' tags), CUE REM lines and the encoding a text was read in. */
/* What still warns:                                                        */
/*   M3U     "m3u: invalid EXTINF" (no colon); "m3u: ignored tag TAG past   */
/*           64 option lines"; "m3u: ignored tag TAG without colon" (an     */
/*           option tag such as #EXTVLCOPT written without its colon); TAG  */
/*           as written, '#' and up to 64 letters, digits, '-' or '_'       */
/*   CUE     every warning but "cue: REM ...", unchanged (each names its    */
/*           keyword or line)                                               */
/*   lists   "streaming: dropped line without URL" (no "scheme://" in it);  */
/*           a "#genre#" heading, a line that opens with '#' or "//" and a  */
/*           URL of a scheme that "streaming-schemes" does not keep draw    */
/*           nothing                                                        */
/*   text    "encoding: copied bytes as-is"                                 */
/* ------------------------------------------------------------------------ */

/**
 * Sets option `name` to `value` (names and values as in the table above,
 * exact bytes). Returns VOKRA_OK, with vokra_parser_last_error cleared to ""
 * (an earlier failure's message no longer stands), or VOKRA_ERR_ARG for a
 * null object, a null name or value ("null option"), an unknown name
 * ("unknown option NAME") or a value the option does not take ("bad value
 * for option NAME"), with the message in vokra_parser_last_error. Nothing
 * else of the result changes.
 */
VOKRA_API int32_t vokra_parser_set_option(vokra_parser *parser, const char *name,
                                          const char *value);

/* ------------------------------------------------------------------------ */
/* Push parsing (objects only)                                              */
/*                                                                          */
/* A stream reads a playlist as it arrives: the host owns the loop, feeds   */
/* chunks of any size (empty and one-byte chunks included) and finishes.    */
/*                                                                          */
/*   vokra_parser_stream_begin(p, VOKRA_FORMAT_AUTO, "auto");               */
/*   while ((n = read(fd, buf, sizeof buf)) > 0) {                          */
/*       if (vokra_parser_stream_feed(p, buf, n) != VOKRA_OK) break;        */
/*       for (int32_t i = 0; i < vokra_parser_item_count(p); ++i)           */
/*           show(vokra_parser_item_location(p, i));                        */
/*       vokra_parser_stream_release(p);                                    */
/*   }                                                                      */
/*   status = vokra_parser_stream_finish(p);   (then the last items)        */
/*                                                                          */
/* Ready items are pulled, not pushed to a callback: they are the items of  */
/* the object's result, read with the ordinary item queries (index 0 is the */
/* oldest item not yet released), so the host's code runs on its own stack, */
/* may call any query in any order, and a binding maps the loop onto an     */
/* iterator without calling back across its boundary. An item is ready as   */
/* soon as the line that completes it has arrived (its location line; a CUE */
/* track once the next TRACK line or the end shows where it ends), with its */
/* attributes, options and the warnings of its lines. Releasing the ready   */
/* items gives their memory back for the items still to come; memory the    */
/* object holds is then bounded by the longest line, the decoding window    */
/* below, the items not yet released and the fixed 512 warnings, whatever   */
/* the length of the input. A CUE sheet is kept whole: its tracks stay in   */
/* the sheet queries after a release (only its items move on), and its      */
/* texts are copied out of the input, so no copy of the whole input is      */
/* held. A line cut across chunks, or a character cut inside its bytes, is  */
/* kept until its end arrives.                                              */
/*                                                                          */
/* Decisions a whole-text parse takes by looking ahead are taken on a first */
/* window, and no item is ready before it has arrived (or the input ended): */
/*   - the encoding window: the input's bytes up to the first line end      */
/*     (LF or CR; a code unit of LF or CR in UTF-16 and UTF-32) at or after */
/*     its 65,536th byte. The byte-order marks and a named encoding decide  */
/*     as in a whole-text parse; with no name, a UTF-8 name or "auto", the  */
/*     window's UTF-8 validity decides, and when it is not UTF-8, "auto"    */
/*     asks the detector about the window, and the fallback chain takes     */
/*     the first encoding that converts the window;                         */
/*   - the format window: the decoded text up to the first line end at or   */
/*     after its 65,536th byte. Detection (8 KiB of CUE markers, 4 KiB of   */
/*     URLs) and the HLS test (64 KiB) read it as they read a whole text.   */
/* An input that ends before its window is parsed exactly as one            */
/* whole-text parse of the same bytes. Otherwise a finished stream gives    */
/* the items, warnings (texts and lines), CUE sheet, status and both JSON   */
/* texts of a whole-text parse of the same bytes, for every chunking,       */
/* whenever the window decisions equal the whole text's, with these         */
/* differences only:                                                        */
/*   - a later line that contradicts the encoding decision (a byte that is  */
/*     not UTF-8 after a valid window, a sequence the chosen encoding does  */
/*     not take) is not re-decoded: its bytes that do not decode become     */
/*     U+FFFD, one per byte (per code unit in UTF-16 and UTF-32), and the   */
/*     line warns "encoding: line is not ENCODING" (ENCODING the converter  */
/*     name, "UTF-8" for the pass-through), where a whole-text parse would  */
/*     have read the whole text another way or failed;                      */
/*   - an encoding the library has no built-in decoder for (a name only the */
/*     platform converter knows) is decoded whole when the input ends, so   */
/*     its items are ready only then;                                       */
/*   - released items are no longer in the result: the item queries and the */
/*     JSON texts show the items still held, and an IMDb date playlist      */
/*     (which every item decides) is known when the stream finishes.        */
/*                                                                          */
/* The texts of an item stay valid until it is released (or the next parse */
/* or clear); those of the CUE sheet, the warnings and the #EXTM3U          */
/* attributes until the next parse or clear. A stream reads with the        */
/* options the object had when it began.                                    */
/*                                                                          */
/* A stream fails as the whole-text parse fails (a refused format, a        */
/* missing header, a failed decode, no memory), as soon as the failure is   */
/* known; every later feed and the finish then return the same status, and  */
/* the items already ready stay readable. Any parse, clear or free of the   */
/* object ends a stream under way, releasing everything it held: a host     */
/* cancels by no longer feeding and clearing or freeing the object.         */
/* ------------------------------------------------------------------------ */

/**
 * Starts a stream on the object: its result is emptied as for a parse, and
 * the bytes fed next are read as `format` (a format code, or
 * VOKRA_FORMAT_AUTO to detect it) in `encoding` (as vokra_parser_parse_enc
 * takes it: null or "" for none, "auto" to detect it). A stream under way
 * ends first. Returns VOKRA_OK, VOKRA_ERR_ARG for a null object, or
 * VOKRA_ERR_FORMAT ("unknown playlist format") for a code outside -1..3.
 */
VOKRA_API int32_t vokra_parser_stream_begin(vokra_parser *parser, int32_t format, const char *encoding);

/**
 * Feeds `length` bytes at `bytes` (null with length 0 is an empty chunk).
 * Every byte is taken in: the items they complete become ready. Returns
 * VOKRA_OK, the status of a stream that failed (now or before), or
 * VOKRA_ERR_ARG with nothing taken for a null object, no stream under way
 * or a finished one ("no stream"), or null bytes with a length ("null
 * text").
 */
VOKRA_API int32_t vokra_parser_stream_feed(vokra_parser *parser, const char *bytes, size_t length);

/**
 * Ends the input: the last line, the last track and the decisions still
 * open are read, and the object's result is final (its status the one
 * returned, as a parse's). Returns that status, or VOKRA_ERR_ARG for a null
 * object or no stream under way ("no stream").
 */
VOKRA_API int32_t vokra_parser_stream_finish(vokra_parser *parser);

/**
 * Releases the ready items: they leave the result, and the next ready item
 * is item 0. Returns how many were released (0 with no stream, or a null
 * object). A CUE sheet's tracks stay (see above).
 */
VOKRA_API int32_t vokra_parser_stream_release(vokra_parser *parser);

/**
 * Bytes the stream has taken in so far (a failed stream takes no more); 0
 * with no stream, or a null object.
 */
VOKRA_API int64_t vokra_parser_stream_bytes(const vokra_parser *parser);
/** Items the stream has made ready so far, released ones included. */
VOKRA_API int64_t vokra_parser_stream_items(const vokra_parser *parser);
/** Items released so far: the stream's number of the result's item 0. */
VOKRA_API int64_t vokra_parser_stream_released(const vokra_parser *parser);

/**
 * Streams the file at `path` in fixed chunks (64 KiB) through a stream of
 * `format` and `encoding` and finishes it, so that a pipe, a FIFO or
 * /dev/stdin reads as a file does, and the file is never held whole. Every
 * item stays in the result (nothing is released). Returns the status of the
 * finish, or the file's failures as vokra_parse_file reports them (null
 * path, open, read: "io: ..." with vokra_parser_last_errno), with the items
 * read before a read failure in the result.
 */
VOKRA_API int32_t vokra_parser_stream_file(vokra_parser *parser, const char *path, int32_t format,
                                           const char *encoding);

#ifdef __cplusplus
}
#endif

#endif /* VOKRA_ENGINE_H */
