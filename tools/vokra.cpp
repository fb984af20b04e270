// vokra: parses a playlist with vokra_engine and prints what it found.
//
//   vokra [--format auto|m3u|hls|streaming|cue|CODE] [--encoding NAME]
//         [--pretty | --list] [FILE | -]
//
// With no FILE it parses the example playlist built into the tool. It prints
// the result JSON (indented with --pretty) or a plain listing (--list). The
// exit status is the parse status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <yyjson.h>

#include "vokra_engine.h"
#include "vokra_example.h"

namespace {

enum class Output { kJson, kPretty, kList };

struct Options {
    Output output = Output::kJson;
    int32_t format = VOKRA_FORMAT_AUTO;
    const char *encoding = nullptr;
    const char *path = nullptr;  // null: the built-in example; "-": standard input
};

struct FormatWord {
    const char *word;
    int32_t code;
};

constexpr FormatWord kFormatWords[] = {
    {"auto", VOKRA_FORMAT_AUTO},          {"m3u", VOKRA_FORMAT_M3U},
    {"hls", VOKRA_FORMAT_M3U8_HLS},       {"streaming", VOKRA_FORMAT_STREAMING_LIST},
    {"cue", VOKRA_FORMAT_CUE},
};

void usage(std::FILE *out) {
    std::fputs(
        "usage: vokra [--format auto|m3u|hls|streaming|cue|CODE] [--encoding NAME]\n"
        "             [--pretty | --list] [FILE | -]\n"
        "Parses FILE (or standard input for -, or the built-in example when no FILE\n"
        "is given) and prints the result as one line of JSON.\n"
        "  --pretty  print the same JSON document indented\n"
        "  --list    print a plain listing instead: the format, the status, the items,\n"
        "            the CUE sheet, the warnings and the last error\n"
        "With JSON output a nonzero status also prints the last error on standard error.\n"
        "The exit status is the parse status (0 when parsed).\n",
        out);
}

bool parse_format(const char *text, int32_t *code) {
    for (const FormatWord &w : kFormatWords)
        if (std::strcmp(text, w.word) == 0) {
            *code = w.code;
            return true;
        }
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *code = static_cast<int32_t>(v);
    return true;
}

// Returns 0 when the options are good, 2 (usage error) otherwise, or -1 for --help.
int parse_options(int argc, char **argv, Options *opt) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return -1;
        if (arg == "--format" && i + 1 < argc) {
            if (!parse_format(argv[++i], &opt->format)) {
                std::fprintf(stderr, "vokra: unknown format '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--encoding" && i + 1 < argc) {
            opt->encoding = argv[++i];
        } else if (arg == "--pretty" || arg == "--list") {
            Output wanted = arg == "--pretty" ? Output::kPretty : Output::kList;
            if (opt->output != Output::kJson && opt->output != wanted) {
                std::fprintf(stderr, "vokra: --pretty and --list exclude each other\n");
                return 2;
            }
            opt->output = wanted;
        } else if ((arg.size() > 1 && arg[0] == '-' && arg != "-") || opt->path != nullptr) {
            std::fprintf(stderr, "vokra: unexpected argument '%s'\n", argv[i]);
            return 2;
        } else {
            opt->path = argv[i];
        }
    }
    return 0;
}

bool read_stream(std::FILE *in, std::string *out) {
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) out->append(chunk, n);
    return !std::ferror(in);
}

const char *or_none(const char *text) { return text != nullptr ? text : "(none)"; }

void print_items() {
    int32_t count = vokra_item_count();
    std::printf("items: %d\n", count);
    for (int32_t i = 0; i < count; ++i) {
        std::printf("[%d] %s\n", i, or_none(vokra_item_location(i)));
        std::printf("    title: %s\n", or_none(vokra_item_title(i)));
        std::printf("    duration_ms: %d\n", vokra_item_duration_ms(i));
        if (int32_t date = vokra_item_release_date(i); date != 0)
            std::printf("    release_date: %d\n", date);
        for (int32_t a = 0; a < vokra_item_attr_count(i); ++a) {
            const char *key = vokra_item_attr_key(i, a);
            std::printf("    %s = %s\n", or_none(key), or_none(key ? vokra_item_attr(i, key) : nullptr));
        }
    }
}

void print_position(int64_t frames, int32_t ms) {
    long long f = static_cast<long long>(frames);
    std::printf("%02lld:%02lld:%02lld (%d ms)", f / 4500, (f / 75) % 60, f % 75, ms);
}

// The TRACK number as written in the sheet. No query answers it, so it is
// read from the result JSON (the "number" of the track in "cue" "tracks");
// -1 where the JSON could not give one.
int64_t track_number(yyjson_val *tracks, int32_t t) {
    yyjson_val *number = yyjson_obj_get(yyjson_arr_get(tracks, static_cast<size_t>(t)), "number");
    return yyjson_is_int(number) ? yyjson_get_sint(number) : -1;
}

void print_cue() {
    static const char *const kMeta[] = {"TITLE", "PERFORMER", "SONGWRITER", "CATALOG", "CDTEXTFILE"};
    static const char *const kFields[] = {"TITLE", "PERFORMER", "SONGWRITER", "ISRC", "FILE", "FLAGS", "DATATYPE"};
    std::printf("cue sheet:\n");
    for (const char *key : kMeta)
        if (const char *v = vokra_cue_meta(key)) std::printf("  %s: %s\n", key, v);
    int32_t tracks = vokra_cue_track_count();
    std::printf("  tracks: %d\n", tracks);
    std::string json = vokra_result_json();
    yyjson_doc *doc = yyjson_read(json.data(), json.size(), 0);
    yyjson_val *track_list = yyjson_obj_get(yyjson_obj_get(yyjson_doc_get_root(doc), "cue"), "tracks");
    for (int32_t t = 0; t < tracks; ++t) {
        std::printf("  track %d: number %lld\n", t, static_cast<long long>(track_number(track_list, t)));
        for (const char *key : kFields)
            if (const char *v = vokra_cue_track_field(t, key)) std::printf("    %s: %s\n", key, v);
        for (int32_t x = 0; x < vokra_cue_track_index_count(t); ++x) {
            std::printf("    INDEX %02d ", vokra_cue_track_index_number(t, x));
            print_position(vokra_cue_track_index_frames(t, x), vokra_cue_track_index_ms(t, x));
            std::printf("\n");
        }
    }
    yyjson_doc_free(doc);
}

void print_listing(int32_t status) {
    int32_t format = vokra_detected_format();
    std::printf("format: %s (%d)\n", vokra_format_name(format), format);
    std::printf("status: %d\n", status);
    print_items();
    if (format == VOKRA_FORMAT_CUE) print_cue();
    int32_t warnings = vokra_warning_count();
    std::printf("warnings: %d\n", warnings);
    for (int32_t i = 0; i < warnings; ++i) std::printf("  - %s\n", or_none(vokra_warning(i)));
    const char *error = vokra_last_error();
    if (error[0] != '\0') std::printf("error: %s\n", error);
}

// The result JSON, as the library writes it (one line) or indented. The
// indented form reads the compact text back and writes it again, so both
// show the same document.
void print_json(bool pretty) {
    const char *json = vokra_result_json();
    char *indented = nullptr;
    if (pretty) {
        yyjson_doc *doc = yyjson_read(json, std::strlen(json), 0);
        indented = yyjson_write(doc, YYJSON_WRITE_PRETTY, nullptr);
        yyjson_doc_free(doc);
    }
    std::printf("%s\n", indented != nullptr ? indented : json);
    std::free(indented);
}

int32_t run_parse(const Options &opt) {
    if (opt.path == nullptr)
        return vokra_parse_enc(reinterpret_cast<const char *>(kVokraExample), sizeof kVokraExample,
                               opt.format, opt.encoding);
    if (std::strcmp(opt.path, "-") != 0 && opt.format == VOKRA_FORMAT_AUTO)
        return vokra_parse_file_enc(opt.path, opt.encoding);
    std::string bytes;
    std::FILE *in = std::strcmp(opt.path, "-") == 0 ? stdin : std::fopen(opt.path, "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "vokra: %s: %s\n", opt.path, std::strerror(errno));
        return VOKRA_ERR_IO;
    }
    bool ok = read_stream(in, &bytes);
    if (in != stdin) std::fclose(in);
    if (!ok) {
        std::fprintf(stderr, "vokra: cannot read %s\n", opt.path);
        return VOKRA_ERR_IO;
    }
    return vokra_parse_enc(bytes.data(), bytes.size(), opt.format, opt.encoding);
}

}  // namespace

int main(int argc, char **argv) {
    Options opt;
    int rc = parse_options(argc, argv, &opt);
    if (rc != 0) {
        usage(rc < 0 ? stdout : stderr);
        return rc < 0 ? 0 : 2;
    }
    int32_t status = run_parse(opt);
    if (opt.output == Output::kList) {
        print_listing(status);
    } else {
        print_json(opt.output == Output::kPretty);
        if (status != VOKRA_OK && vokra_last_error()[0] != '\0')
            std::fprintf(stderr, "vokra: %s\n", vokra_last_error());
    }
    vokra_clear();
    return status;
}
