/*
 * A small C host of vokra_engine: parses the playlist file named on the
 * command line and lists its entries with their attributes and the warnings.
 *
 * Build against an installed vokra_engine through pkg-config:
 *
 *     cc -std=c99 host_c.c $(pkg-config --cflags --libs vokra_engine) -o host_c
 *     ./host_c sample.m3u
 */
#include <inttypes.h>
#include <stdio.h>

#include <vokra_engine.h>

/* Texts can be absent (null): when the input has no such field, or when the
 * library could not copy one. */
static const char *text_or(const char *text, const char *absent) {
    return text != NULL ? text : absent;
}

static void print_item(int32_t item) {
    int32_t duration = vokra_item_duration_ms(item);
    int32_t attrs = vokra_item_attr_count(item);
    int32_t a;

    printf("%" PRId32 ". %s <%s>", item + 1, text_or(vokra_item_title(item), "(no title)"),
           text_or(vokra_item_location(item), "(no location)"));
    if (duration >= 0)
        printf(" %" PRId32 " ms", duration);
    putchar('\n');
    /* Values are looked up by key; with a repeated key this prints the first
     * value for each of its slots. */
    for (a = 0; a < attrs; ++a) {
        const char *key = vokra_item_attr_key(item, a);
        if (key != NULL)
            printf("   %s = %s\n", key, text_or(vokra_item_attr(item, key), "(absent)"));
    }
}

int main(int argc, char **argv) {
    int32_t status;
    int32_t i;

    if (argc != 2) {
        fprintf(stderr, "usage: host_c PLAYLIST\n");
        return 2;
    }
    status = vokra_parse_file(argv[1]);
    if (status != VOKRA_OK) {
        fprintf(stderr, "host_c: %s: status %" PRId32 ": %s\n", argv[1], status,
                vokra_last_error());
        vokra_clear();
        return 1;
    }
    printf("vokra_engine %s: %s, %" PRId32 " items, %" PRId32 " warnings\n", VOKRA_VERSION_STRING,
           vokra_format_name(vokra_detected_format()), vokra_item_count(), vokra_warning_count());
    for (i = 0; i < vokra_item_count(); ++i)
        print_item(i);
    for (i = 0; i < vokra_warning_count(); ++i)
        printf("warning: %s\n", text_or(vokra_warning(i), "(lost)"));
    /* Every text read above stays valid until this call. */
    vokra_clear();
    return 0;
}
