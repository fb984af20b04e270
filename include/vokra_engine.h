/*
 * vokra_engine: a small playlist-parsing library.
 *
 * Reads M3U and extended M3U playlists, "name,URL" streaming lists and CUE
 * sheets, refuses HLS media manifests, and converts every input to UTF-8 first.
 *
 * The library keeps exactly one parse result for the whole process. Every
 * parse discards the previous result; every query reads the current one.
 * There are no handles and no callbacks. The host must serialise all calls,
 * queries included, and must not use a returned text after the next clear
 * (vokra_clear, or any parse that reaches the parse driver). Nothing handed to
 * the host is ever freed by the host.
 *
 * Usable from C (C99 and later) and C++.
 */
#ifndef VOKRA_ENGINE_H
#define VOKRA_ENGINE_H

#include <stddef.h>
#include <stdint.h>

/* ------------------------------------------------------------------------ */
/* Version                                                                  */
/* ------------------------------------------------------------------------ */

#define VOKRA_VERSION_MAJOR 1
#define VOKRA_VERSION_MINOR 0
#define VOKRA_VERSION_PATCH 0
/** The version as one number: major * 10000 + minor * 100 + patch. */
#define VOKRA_VERSION \
    (VOKRA_VERSION_MAJOR * 10000 + VOKRA_VERSION_MINOR * 100 + VOKRA_VERSION_PATCH)
#define VOKRA_VERSION_STRING "1.0.0"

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

/* ------------------------------------------------------------------------ */
/* Status codes (returned by every parse entry point)                       */
/* ------------------------------------------------------------------------ */

#define VOKRA_OK 0          /**< parsed */
#define VOKRA_ERR_DECODE 1  /**< the input cannot be converted to UTF-8 */
#define VOKRA_ERR_FORMAT 3  /**< refused: HLS manifest, unknown format, M3U without header */
#define VOKRA_ERR_ARG 4     /**< null text with a nonzero length, or a null path */
#define VOKRA_ERR_IO 5      /**< a playlist file cannot be opened, read, sought or measured */
#define VOKRA_ERR_NOMEM 6   /**< a memory allocation failed */
/* 2 is never returned. */

/* ------------------------------------------------------------------------ */
/* Format codes                                                             */
/* ------------------------------------------------------------------------ */

#define VOKRA_FORMAT_AUTO (-1)           /**< input only: detect the format ("auto") */
#define VOKRA_FORMAT_M3U 0               /**< M3U and extended M3U ("m3u") */
#define VOKRA_FORMAT_M3U8_HLS 1          /**< HLS manifest, always refused ("m3u8-hls") */
#define VOKRA_FORMAT_STREAMING_LIST 2    /**< "name,URL" lines ("streaming-list") */
#define VOKRA_FORMAT_CUE 3               /**< CUE sheet ("cue") */
#define VOKRA_FORMAT_UNKNOWN 4           /**< detection found nothing ("unknown") */

/* ------------------------------------------------------------------------ */
/* Parsing and clearing                                                     */
/* ------------------------------------------------------------------------ */

/**
 * Parses `length` bytes at `text` (need not be NUL-terminated) as `format`
 * (VOKRA_FORMAT_AUTO to detect). The previous result is cleared first.
 * A null `text` with length 0 parses the empty text; with a nonzero length it
 * gives VOKRA_ERR_ARG. Returns a status code; the result stays readable after
 * a failure (items appended before it, warnings, the last error).
 */
VOKRA_API int32_t vokra_parse(const char *text, size_t length, int32_t format);

/**
 * As vokra_parse, with an encoding name (may be null). Recognised names
 * (any letter case): utf-8, utf8, utf-16le, utf16le, utf-16be, utf16be, gbk,
 * cp936, gb2312, gb18030, big5, cp1252, windows-1252, latin1, iso-8859-1;
 * any other name is handed to the platform converter unchanged. A UTF-16
 * byte-order mark overrides the name. Naming UTF-8 behaves as naming nothing.
 */
VOKRA_API int32_t vokra_parse_enc(const char *text, size_t length, int32_t format,
                                  const char *encoding);

/**
 * Reads the file at `path` whole and parses it with format detection.
 * A null path gives VOKRA_ERR_ARG ("null path"); a file that cannot be opened,
 * read, sought or measured gives VOKRA_ERR_IO ("io: ..." and the C library's
 * text); no memory for the file buffer gives VOKRA_ERR_NOMEM. These failures
 * happen before the previous result is cleared, so it stays readable.
 */
VOKRA_API int32_t vokra_parse_file(const char *path);

/** As vokra_parse_file, with an encoding name (may be null). */
VOKRA_API int32_t vokra_parse_file_enc(const char *path, const char *encoding);

/** Discards the result: every count 0, last error "", detected format 0. */
VOKRA_API void vokra_clear(void);

/* ------------------------------------------------------------------------ */
/* Item queries                                                             */
/* Indexes are 0-based; a negative index or one not below the count is out  */
/* of range. Texts stay valid until the next clear.                         */
/* ------------------------------------------------------------------------ */

/** Number of playlist entries. */
VOKRA_API int32_t vokra_item_count(void);

/** The entry's path or URL; null when out of range or absent. */
VOKRA_API const char *vokra_item_location(int32_t item);

/** The entry's title ("" when the input gives none); null when out of range or absent. */
VOKRA_API const char *vokra_item_title(int32_t item);

/** Duration in milliseconds, -1 when none; 0 when out of range. */
VOKRA_API int32_t vokra_item_duration_ms(int32_t item);

/** Release date of an IMDb date playlist entry, else 0; 0 when out of range. */
VOKRA_API int32_t vokra_item_release_date(int32_t item);

/** Number of attributes of the entry (0 to 64); 0 when out of range. */
VOKRA_API int32_t vokra_item_attr_count(int32_t item);

/** Key of attribute `attr` as written; null when either index is out of range. */
VOKRA_API const char *vokra_item_attr_key(int32_t item, int32_t attr);

/**
 * Value of the first attribute whose key equals `key` (ASCII letters compared
 * without case, whole texts); null when out of range, `key` is null or nothing
 * matches.
 */
VOKRA_API const char *vokra_item_attr(int32_t item, const char *key);

/** 1 when the last M3U parse found an IMDb date playlist, else 0. */
VOKRA_API int32_t vokra_m3u_is_imdb_date_playlist(void);

/* ------------------------------------------------------------------------ */
/* Diagnostics                                                              */
/* ------------------------------------------------------------------------ */

/** Number of warnings stored (at most 512; later ones are dropped). */
VOKRA_API int32_t vokra_warning_count(void);

/** Warning text `index`; null when out of range or when its copy failed. */
VOKRA_API const char *vokra_warning(int32_t index);

/** Text of the last recorded failure, "" when none; never null. The buffer never moves. */
VOKRA_API const char *vokra_last_error(void);

/** Format code chosen by the last parse (0 after a clear). */
VOKRA_API int32_t vokra_detected_format(void);

/** Static name of a format code: "auto", "m3u", "m3u8-hls", "streaming-list", "cue"; else "unknown". */
VOKRA_API const char *vokra_format_name(int32_t format);

/* ------------------------------------------------------------------------ */
/* Detection                                                                */
/* ------------------------------------------------------------------------ */

/**
 * Decodes `length` bytes and returns their format code without parsing and
 * without clearing the result. Null `bytes` or a failed decode give
 * VOKRA_FORMAT_UNKNOWN. May append a fallback warning to the current warnings
 * and set the last error of a failed UTF-16 conversion.
 */
VOKRA_API int32_t vokra_detect(const char *bytes, size_t length);

/* ------------------------------------------------------------------------ */
/* CUE sheet queries (after a CUE parse; empty otherwise)                   */
/* ------------------------------------------------------------------------ */

/**
 * Sheet-level text for "TITLE", "PERFORMER", "SONGWRITER", "CATALOG" or
 * "CDTEXTFILE" (any letter case); null when absent, `key` is null or unknown.
 */
VOKRA_API const char *vokra_cue_meta(const char *key);

/** Number of tracks. */
VOKRA_API int32_t vokra_cue_track_count(void);

/**
 * Track text for "TITLE", "PERFORMER", "SONGWRITER", "ISRC", "FILE", "FLAGS"
 * or "DATATYPE" (any letter case); null when absent, out of range or unknown.
 */
VOKRA_API const char *vokra_cue_track_field(int32_t track, const char *key);

/** Number of INDEX entries of the track (0 to 32); 0 when out of range. */
VOKRA_API int32_t vokra_cue_track_index_count(int32_t track);

/** Index number written on the INDEX line; -1 when out of range. */
VOKRA_API int32_t vokra_cue_track_index_number(int32_t track, int32_t index);

/** Position in frames (75 per second); -1 when out of range. */
VOKRA_API int64_t vokra_cue_track_index_frames(int32_t track, int32_t index);

/**
 * Position in milliseconds (frames * 1000 / 75, rounded down); -1 when out of
 * range or negative; INT32_MAX for positions of 2^31 ms and more.
 */
VOKRA_API int32_t vokra_cue_track_index_ms(int32_t track, int32_t index);

/* ------------------------------------------------------------------------ */
/* JSON                                                                     */
/* ------------------------------------------------------------------------ */

/**
 * The whole result as one compact JSON text; never null ("{}" when it cannot
 * be written). Valid until the next vokra_result_json, vokra_clear or parse.
 */
VOKRA_API const char *vokra_result_json(void);

#ifdef __cplusplus
}
#endif

#endif /* VOKRA_ENGINE_H */
