/* Times totem-pl-parser on a file, for bench/compare. Its interface parses by
 * URI, so each timed parse also reads the file. items counts the entry-parsed
 * signals (-1 when the parse did not succeed). Recursion into the entries is
 * switched off, so no entry is ever opened. */
#include <totem-pl-parser.h>

#include "peer_timing.h"

struct ctx {
    TotemPlParser *parser;
    char *uri;
    long entries;
};

static void on_entry(TotemPlParser *parser, const char *uri, GHashTable *metadata, gpointer data) {
    (void)parser;
    (void)uri;
    (void)metadata;
    ++((struct ctx *)data)->entries;
}

static long parse(void *data) {
    struct ctx *c = data;
    c->entries = 0;
    if (totem_pl_parser_parse(c->parser, c->uri, FALSE) != TOTEM_PL_PARSER_RESULT_SUCCESS) return -1;
    return c->entries;
}

int main(int argc, char **argv) {
    int runs;
    double min_time;
    size_t length = 0;
    struct ctx c;
    char *absolute;
    FILE *f;
    if (!peer_args(argc, argv, &runs, &min_time)) {
        fputs("usage: totem_peer FILE [--runs N] [--min-time S]\n", stderr);
        return 2;
    }
    f = fopen(argv[1], "rb");
    if (f == NULL) {
        perror(argv[1]);
        return 1;
    }
    fseek(f, 0, SEEK_END);
    length = (size_t)ftell(f);
    fclose(f);
    absolute = realpath(argv[1], NULL);
    c.uri = g_filename_to_uri(absolute, NULL, NULL);
    c.parser = totem_pl_parser_new();
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(c.parser), "recurse") != NULL)
        g_object_set(c.parser, "recurse", FALSE, NULL);
    g_signal_connect(c.parser, "entry-parsed", G_CALLBACK(on_entry), &c);
    peer_measure(parse, &c, length, runs, min_time);
    g_object_unref(c.parser);
    g_free(c.uri);
    free(absolute);
    return 0;
}
