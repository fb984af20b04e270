/* Times libcue's cue_parse_string on a file read into memory first, for
 * bench/compare. items is cd_get_ntrack of the parsed sheet (-1 when the parse
 * returned no sheet). */
#include <libcue.h>

#include "peer_timing.h"

static long parse(void *text) {
    Cd *cd = cue_parse_string((const char *)text);
    long tracks;
    if (cd == NULL) return -1;
    tracks = cd_get_ntrack(cd);
    cd_delete(cd);
    return tracks;
}

int main(int argc, char **argv) {
    int runs;
    double min_time;
    size_t length;
    char *text;
    if (!peer_args(argc, argv, &runs, &min_time)) {
        fputs("usage: libcue_peer FILE [--runs N] [--min-time S]\n", stderr);
        return 2;
    }
    text = peer_read_file(argv[1], &length);
    peer_measure(parse, text, length, runs, min_time);
    free(text);
    return 0;
}
