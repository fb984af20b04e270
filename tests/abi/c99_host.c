/*
 * A host written in strict C99 against the public header. It parses a small
 * playlist, reads it back through the queries and the JSON, detects a CUE
 * sheet, provokes an argument failure and clears. The exit status is the
 * number of failed checks.
 */
#include <stdio.h>
#include <string.h>

#include "vokra_engine.h"

/* Drives the library through one parse, one detection and one failing call, and counts each
   expectation that does not hold. The three steps share the library's process-wide result, so
   their order in main matters: the first stores two items, the second expects them still there,
   and the last empties the record. A failed check prints its text and the run goes on, so one run
   reports all mismatches. */
static int failures = 0;

static void check(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "c99 host: %s\n", what);
        ++failures;
    }
}

/* A null on either side counts as a mismatch, so strcmp never sees one and a query that answers
   NULL fails its check instead of crashing the host. */
static int same(const char *a, const char *b) { return a != NULL && b != NULL && strcmp(a, b) == 0; }

static void parse_and_read(void) {
    static const char text[] =
        "#EXTM3U\n"
        "#EXTINF:215 tvg-id=\"one\" group-title=\"Music\",Artist - Song\n"
        "music/song.mp3\n"
        "#EXTINF:-1,Radio\n"
        "http://radio.example/live\n";
    const char *json;
    /* sizeof counts the terminating NUL of the array, so one is taken off to pass only the
       playlist bytes. */
    int32_t status = vokra_parse(text, sizeof text - 1, VOKRA_FORMAT_AUTO);
    check(status == VOKRA_OK, "parse status");
    check(vokra_item_count() == 2, "item count");
    check(same(vokra_item_title(0), "Artist - Song"), "title of item 0");
    check(same(vokra_item_location(1), "http://radio.example/live"), "location of item 1");
    /* Seconds become milliseconds: 215 * 1000 = 215000. The -1 of the second entry is expected
       back as -1, not scaled to -1000. */
    check(vokra_item_duration_ms(0) == 215000, "duration of item 0");
    check(vokra_item_duration_ms(1) == -1, "duration of item 1");
    check(vokra_item_attr_count(0) == 2, "attribute count");
    check(same(vokra_item_attr_key(0, 0), "tvg-id"), "attribute key");
    /* The input spells the key in lower case, so this also requires a lookup that ignores case. */
    check(same(vokra_item_attr(0, "GROUP-TITLE"), "Music"), "attribute lookup");
    check(vokra_item_location(2) == NULL, "location out of range");
    /* An index out of range answers 0, which keeps it apart from the -1 of an item with unknown
       duration. */
    check(vokra_item_duration_ms(-1) == 0, "duration out of range");
    check(vokra_detected_format() == VOKRA_FORMAT_M3U, "detected format");
    check(same(vokra_format_name(vokra_detected_format()), "m3u"), "format name");
    check(vokra_warning_count() == 0 && vokra_warning(0) == NULL, "no warnings");
    json = vokra_result_json();
    check(json != NULL && json[0] == '{' && strstr(json, "\"item_count\":2") != NULL, "json");
}

static void detect_cue(void) {
    static const char sheet[] = "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    check(vokra_detect(sheet, sizeof sheet - 1) == VOKRA_FORMAT_CUE, "detect a CUE sheet");
    /* The 2 comes from parse_and_read; this sheet has a single track. */
    check(vokra_item_count() == 2, "detect keeps the result");
}

static void fail_and_clear(void) {
    check(vokra_parse(NULL, 10, VOKRA_FORMAT_M3U) == VOKRA_ERR_ARG, "null text status");
    check(same(vokra_last_error(), "null text"), "null text message");
    vokra_clear();
    check(vokra_item_count() == 0 && vokra_warning_count() == 0, "counts after clear");
    /* same() rejects null, so a cleared error must be an empty string, not NULL. */
    check(same(vokra_last_error(), ""), "last error after clear");
    check(vokra_cue_track_count() == 0 && vokra_cue_track_index_ms(0, 0) == -1, "CUE queries after clear");
}

int main(void) {
    parse_and_read();
    detect_cue();
    fail_and_clear();
    return failures;
}
