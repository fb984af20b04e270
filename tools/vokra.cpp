// vokra: parses playlists with vokra_engine and prints what it found.
//
//   vokra [OPTION]... [FILE]...
//
// Each input prints the same way whatever the number of inputs: the
// library's result JSON on one line (indented with --pretty, the extended
// JSON naming its file with --ext, a plain listing with --list), so a batch
// split over several runs prints the same lines; --items prints each item
// as a line as soon as it is read. Every input is read as a stream, a
// chunk at a time, so a pipe reads as a file does. With no FILE it reads
// standard input, or parses its built-in example when standard input is a
// terminal. `vokra --help` lists the options and the exit statuses;
// tools/vokra.1 describes them.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yyjson.h>

#include "vokra_engine.h"
#include "vokra_example.h"

namespace {

// Exit statuses of the tool's own, beside the parse statuses it passes on.
constexpr int kExitUsage = 2;
constexpr int kExitWrite = 7;
constexpr int kExitWarnings = 8;
constexpr int kExitTooLarge = 9;

struct ExitStatus {
    int code;
    const char *meaning;
};

constexpr ExitStatus kExitStatuses[] = {
    {VOKRA_OK, "every input parsed (with --lint: and gave no warning)"},
    {VOKRA_ERR_DECODE, "an input cannot be converted to UTF-8"},
    {kExitUsage, "usage error"},
    {VOKRA_ERR_FORMAT, "an input was refused: HLS manifest, unknown format, M3U without header"},
    {VOKRA_ERR_IO, "a file cannot be read"},
    {VOKRA_ERR_NOMEM, "out of memory"},
    {kExitWrite, "standard output cannot be written"},
    {kExitWarnings, "--lint: every input parsed, and some gave warnings"},
    {kExitTooLarge, "an input is larger than --max-input"},
};

enum class Output { kJson, kPretty, kList, kLint };
constexpr const char *kOutputFlags[] = {"", "--pretty", "--list", "--lint"};

// The largest input read by default: 1 GiB, many times any real playlist,
// yet an endless stream stops long before it fills the memory.
constexpr size_t kDefaultMaxInput = size_t{1} << 30;

// A parser option as given: the tool's flag, the library's name and value.
struct ParserOption {
    const char *flag;
    const char *name;
    const char *value;
};

struct Options {
    bool help = false;
    bool version = false;
    Output output = Output::kJson;
    bool ext = false;
    bool items = false;
    int32_t format = VOKRA_FORMAT_AUTO;
    const char *encoding = nullptr;
    unsigned jobs = 1;
    size_t max_input = kDefaultMaxInput;
    std::vector<ParserOption> parser_options;
    std::vector<const char *> files;  // "-": standard input
};

// --- options -----------------------------------------------------------------

// Each handler returns "" when the value is good, else the message.
using Apply = std::string (*)(Options &, const char *value);

struct Flag {
    const char *name;
    const char *value;  // the value's placeholder in --help; null for none
    const char *help;
    Apply apply;
};

std::string set_output(Options &opt, Output wanted) {
    if (opt.output != Output::kJson && opt.output != wanted)
        return std::string(kOutputFlags[static_cast<int>(opt.output)]) + " and " +
               kOutputFlags[static_cast<int>(wanted)] + " exclude each other";
    opt.output = wanted;
    return "";
}

// The format names and codes the library knows: -1 (auto) to 3.
std::string set_format(Options &opt, const char *text) {
    for (int32_t code = VOKRA_FORMAT_AUTO; code <= VOKRA_FORMAT_CUE; ++code)
        if (std::strcmp(text, vokra_format_name(code)) == 0 || text == std::to_string(code)) {
            opt.format = code;
            return "";
        }
    return std::string("unknown format '") + text + "'";
}

std::string set_jobs(Options &opt, const char *text) {
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < 1 || n > 256)
        return std::string("--jobs takes a number from 1 to 256, not '") + text + "'";
    opt.jobs = static_cast<unsigned>(n);
    return "";
}

// A size in bytes, with K, M or G (either case) for KiB, MiB or GiB: at
// least one byte, and at most half of what a size can hold, so that the
// reading of one byte beyond it and the library's terminator always fit.
struct SizeSuffix {
    char letter;
    unsigned shift;
};
constexpr SizeSuffix kSizeSuffixes[] = {{'K', 10}, {'M', 20}, {'G', 30}};

std::string set_max_input(Options &opt, const char *text) {
    constexpr size_t kLargest = SIZE_MAX / 2;
    size_t n = 0;
    const char *c = text;
    for (; *c >= '0' && *c <= '9'; ++c) {
        unsigned digit = static_cast<unsigned>(*c - '0');
        n = n > (kLargest - digit) / 10 ? kLargest + 1 : n * 10 + digit;  // too large stays too large
    }
    for (const SizeSuffix &s : kSizeSuffixes)
        if (c != text && (*c == s.letter || *c == s.letter + ('a' - 'A'))) {
            n = n > (kLargest >> s.shift) ? kLargest + 1 : n << s.shift;
            ++c;
            break;
        }
    if (c == text || *c != '\0' || n < 1 || n > kLargest)
        return std::string("--max-input takes a size such as 4096, 512K, 64M or 1G, not '") + text + "'";
    opt.max_input = n;
    return "";
}

std::string add_parser_option(Options &opt, const char *flag, const char *name, const char *value) {
    opt.parser_options.push_back({flag, name, value});
    return "";
}

constexpr Flag kFlags[] = {
    {"--format", "NAME|CODE", "parse as this format instead of detecting it (see Formats)",
     set_format},
    {"--encoding", "NAME", "the input's encoding (utf-8, gbk, cp1252, ...), not guessed",
     [](Options &o, const char *v) { o.encoding = v; return std::string(); }},
    {"--pretty", nullptr, "print the JSON indented",
     [](Options &o, const char *) { return set_output(o, Output::kPretty); }},
    {"--list", nullptr, "print a plain listing: format, status, items, CUE sheet, warnings",
     [](Options &o, const char *) { return set_output(o, Output::kList); }},
    {"--lint", nullptr, "print what the inputs are at fault for, as FILE:LINE: warning: TEXT",
     [](Options &o, const char *) { return set_output(o, Output::kLint); }},
    {"--ext", nullptr, "print the extended JSON (status, last error, ...) with a \"file\" member",
     [](Options &o, const char *) { o.ext = true; return std::string(); }},
    {"--items", nullptr, "print each item as a JSON line as soon as it is read, then the result without them",
     [](Options &o, const char *) { o.items = true; return std::string(); }},
    {"--jobs", "N", "parse up to N FILEs at once (1 to 256; output stays in order)", set_jobs},
    {"--max-input", "SIZE", "refuse an input larger than SIZE bytes (K, M, G: KiB, MiB, GiB; default 1G)",
     set_max_input},
    {"--title-comma", "last|first|after-attributes",
     "the #EXTINF title follows the last comma, the first, or the first after the attributes",
     [](Options &o, const char *v) { return add_parser_option(o, "--title-comma", "title-comma", v); }},
    {"--headerless", nullptr, "read M3U text without #EXTM3U instead of refusing it (and --detection=lenient)",
     [](Options &o, const char *) {
         // Detection must call such a text M3U for the option to matter on a FILE.
         add_parser_option(o, "--headerless", "detection", "lenient");
         return add_parser_option(o, "--headerless", "headerless-m3u", "accept");
     }},
    {"--detection", "strict|lenient",
     "lenient: also detect headerless lists, sheets without FILE, blank input, the --schemes URLs",
     [](Options &o, const char *v) { return add_parser_option(o, "--detection", "detection", v); }},
    {"--schemes", "LIST|*", "URL schemes a streaming list keeps (default http,https,rtsp)",
     [](Options &o, const char *v) {
         return add_parser_option(o, "--schemes", "streaming-schemes", v);
     }},
    {"--cue-file", "track|index", "a CUE track takes the FILE before its TRACK or its INDEX 01",
     [](Options &o, const char *v) { return add_parser_option(o, "--cue-file", "cue-file", v); }},
    {"--version", nullptr, "print the versions of the tool and its libraries",
     [](Options &o, const char *) { o.version = true; return std::string(); }},
    {"--help", nullptr, "print this help (also -h)",
     [](Options &o, const char *) { o.help = true; return std::string(); }},
};

void usage(std::FILE *out) {
    std::fputs(
        "usage: vokra [OPTION]... [FILE]...\n"
        "Parses each playlist FILE (- for standard input) and prints the result as JSON.\n"
        "With no FILE it reads standard input, or parses its built-in example playlist\n"
        "when standard input is a terminal.\n"
        "Each input prints the library's result JSON on one line, in argument order,\n"
        "or what an output option below asks for: the same for one FILE as for many,\n"
        "so a batch split over several runs prints the same lines.\n"
        "A FILE that cannot be read prints nothing on standard output.\n"
        "Every input is read as a stream, 64 KiB at a time: a pipe reads as a file does.\n\n"
        "Options:\n",
        out);
    for (const Flag &f : kFlags) {
        std::string name = f.name;
        if (f.value != nullptr) name.append("=").append(f.value);
        std::fprintf(out, "  %-26s %s\n", name.c_str(), f.help);
    }
    std::fputs("  --                         end of options: what follows are FILEs\n\nFormats:", out);
    for (int32_t code = VOKRA_FORMAT_AUTO; code <= VOKRA_FORMAT_CUE; ++code)
        std::fprintf(out, " %s (%d)%s", vokra_format_name(code), code, code < VOKRA_FORMAT_CUE ? "," : "\n");
    std::fputs("  auto detects the format; m3u8-hls is always refused.\n\nExit status:\n", out);
    for (const ExitStatus &s : kExitStatuses) std::fprintf(out, "  %d  %s\n", s.code, s.meaning);
    std::fputs("With several FILEs the status is that of the first FILE that failed.\n", out);
}

void version() {
    std::printf("vokra %s\nlibrary: vokra_engine %s\nyyjson: %s\n", VOKRA_VERSION_STRING, vokra_version(),
                YYJSON_VERSION_STRING);
#if defined(VOKRA_HAVE_UCHARDET)
    std::printf("detector: uchardet %s\n", VOKRA_UCHARDET_VERSION);
#else
    std::printf("detector: none\n");
#endif
}

const Flag *find_flag(std::string_view name) {
    for (const Flag &f : kFlags)
        if (name == f.name) return &f;
    return nullptr;
}

// One parse of the command line: "" when it is good, else the message.
std::string parse_args(int argc, char **argv, Options *opt) {
    bool options_done = false;
    int stdin_count = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
            continue;
        }
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            stdin_count += arg == "-";
            opt->files.push_back(argv[i]);
            continue;
        }
        if (arg == "-h") arg = "--help";
        size_t eq = arg.find('=');
        const Flag *flag = arg.starts_with("--") ? find_flag(arg.substr(0, eq)) : nullptr;
        if (flag == nullptr) return "unknown option '" + std::string(arg.substr(0, eq)) + "'";
        const char *value = eq != std::string_view::npos ? argv[i] + eq + 1 : nullptr;
        if (flag->value == nullptr && value != nullptr)
            return std::string("option '") + flag->name + "' takes no value";
        if (flag->value != nullptr && value == nullptr) {
            if (i + 1 == argc) return std::string("option '") + flag->name + "' needs a value (" + flag->value + ")";
            value = argv[++i];
        }
        if (std::string error = flag->apply(*opt, value); !error.empty()) return error;
    }
    if (stdin_count > 1) return "standard input (-) can be read only once";
    if (opt->ext && (opt->output == Output::kList || opt->output == Output::kLint))
        return std::string("--ext and ") + kOutputFlags[static_cast<int>(opt->output)] + " exclude each other";
    if (opt->items && opt->output != Output::kJson)
        return std::string("--items and ") + kOutputFlags[static_cast<int>(opt->output)] + " exclude each other";
    if (opt->items && opt->jobs > 1) return "--items and --jobs exclude each other";
    return "";
}

// --- parsing one input ---------------------------------------------------------

// A text that yyjson's writer allocated, freed with its holder.
struct Written {
    struct Free {
        void operator()(char *p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> text;
    size_t length = 0;
};

// What one input gave: its text for standard output, its messages for
// standard error, and its status. out_of_memory: the tool's own memory ran
// out, so nothing else of it is kept. `json`, when not empty, is a JSON text
// printed after `out` and followed by a newline, without a copy: a piece of
// the parser's text, so the report is printed before its parser takes
// another input, or of `written`.
struct Report {
    std::string out;
    std::string_view json;
    Written written;
    std::string err;
    int32_t status = VOKRA_OK;
    bool warned = false;
    bool out_of_memory = false;
};

// How an input is named in messages: as given, or what stands for it.
const char *display_name(const char *arg) {
    if (arg == nullptr) return "(built-in example)";
    return std::strcmp(arg, "-") == 0 ? "<stdin>" : arg;
}

[[gnu::format(printf, 2, 3)]] void appendf(std::string *out, const char *format, ...) {
    char small[512];
    std::va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return;
    size_t length = static_cast<size_t>(n);
    if (length < sizeof small) {
        out->append(small, length);
        return;
    }
    size_t at = out->size();
    out->resize(at + length + 1);
    va_start(ap, format);
    std::vsnprintf(out->data() + at, length + 1, format, ap);
    va_end(ap);
    out->resize(at + length);
}

// The statuses of an input that was not parsed: nothing of it is printed
// on standard output, and the reason goes to standard error.
bool unread(int32_t status) { return status == VOKRA_ERR_IO || status == kExitTooLarge; }

std::string too_large(size_t cap) { return "larger than --max-input (" + std::to_string(cap) + " bytes)"; }

// The size of a read: what the library's file entry reads at once.
constexpr size_t kChunk = 65536;

// An input opened for reading: its descriptor, and where it began when it
// can be read again from there (a regular file, also as standard input).
struct Source {
    int fd = -1;
    bool owned = false;
    off_t start = -1;  // -1: cannot be read again
    Source() = default;
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
    ~Source() {
        if (owned) close(fd);
    }
};

// Opens a FILE ("-": standard input): VOKRA_OK, else VOKRA_ERR_IO or
// kExitTooLarge (a regular file already larger than the cap) with the
// reason in *read_error.
int32_t open_input(const Options &opt, const char *arg, Source *s, std::string *read_error) {
    if (std::strcmp(arg, "-") == 0) {
        s->fd = STDIN_FILENO;
    } else {
        s->fd = open(arg, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (s->fd < 0) {
            *read_error = std::strerror(errno);
            return VOKRA_ERR_IO;
        }
        s->owned = true;
    }
    struct stat info;
    int err = fstat(s->fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (err != 0) {
        *read_error = std::strerror(err);
        return VOKRA_ERR_IO;
    }
    if (S_ISREG(info.st_mode)) {
        s->start = lseek(s->fd, 0, SEEK_CUR);
        if (s->start >= 0 && info.st_size > s->start &&
            static_cast<uintmax_t>(info.st_size - s->start) > static_cast<uintmax_t>(opt.max_input)) {
            *read_error = too_large(opt.max_input);
            return kExitTooLarge;
        }
    }
    return VOKRA_OK;
}

// One read(2) of up to `want` bytes, again when a signal cut it short.
ssize_t read_some(int fd, char *buffer, size_t want) {
    ssize_t n;
    do n = read(fd, buffer, want);
    while (n < 0 && errno == EINTR);
    return n;
}

// Reads the input to its end through a stream of the parser, a chunk at a
// time, never reading more than one byte beyond the cap, and calls
// `ready()` after each chunk it fed (and after the finish), where the
// chunk's items are the result's. `ready()` returns false to stop reading.
// Returns the stream's status, or VOKRA_ERR_IO (with errno's text) or
// kExitTooLarge with the reason in *read_error.
template <class Ready>
int32_t stream_input(vokra_parser *p, const Options &opt, int fd, std::string *read_error, Ready &&ready) {
    int32_t status = vokra_parser_stream_begin(p, opt.format, opt.encoding);
    char chunk[kChunk];
    for (size_t fed = 0; status == VOKRA_OK;) {
        size_t room = opt.max_input - fed, want = std::min(sizeof chunk, room + 1);
        ssize_t n = read_some(fd, chunk, want);
        if (n < 0) {
            *read_error = std::strerror(errno);
            return VOKRA_ERR_IO;
        }
        if (n == 0) break;
        // Past the cap, its bytes are still fed: the items they complete
        // are the same however the reads cut the input.
        size_t take = std::min(static_cast<size_t>(n), room);
        fed += take;
        status = vokra_parser_stream_feed(p, chunk, take);
        if (!ready()) return status;
        if (take < static_cast<size_t>(n)) {
            *read_error = too_large(opt.max_input);
            return kExitTooLarge;
        }
    }
    status = vokra_parser_stream_finish(p);
    ready();
    return status;
}

// Reads what is left of the input whole, but never more than one byte
// beyond `cap`: VOKRA_ERR_IO with the reason when reading fails,
// kExitTooLarge when it holds more than `cap` bytes.
int32_t read_whole(int fd, size_t cap, std::string *out, std::string *read_error) {
    char chunk[kChunk];
    for (;;) {
        size_t room = cap - out->size(), want = std::min(sizeof chunk, room + 1);
        ssize_t n = read_some(fd, chunk, want);
        if (n < 0) {
            *read_error = std::strerror(errno);
            return VOKRA_ERR_IO;
        }
        if (static_cast<size_t>(n) > room) {
            *read_error = too_large(cap);
            return kExitTooLarge;
        }
        if (n == 0) return VOKRA_OK;
        out->append(chunk, static_cast<size_t>(n));
    }
}

// Whether a finished stream may differ from a whole-text parse of the same
// bytes: past its first window, a line contradicted the encoding chosen on
// the window (its warning kept, or among the warnings not kept).
constexpr std::string_view kNotEncoding = "encoding: line is not ";

bool may_differ(const vokra_parser *p) {
    if (vokra_parser_stream_bytes(p) < static_cast<int64_t>(kChunk)) return false;
    if (vokra_parser_warnings_dropped(p) > 0) return true;
    for (int32_t i = 0, n = vokra_parser_warning_count(p); i < n; ++i)
        if (const char *w = vokra_parser_warning(p, i); w != nullptr && std::string_view(w).starts_with(kNotEncoding))
            return true;
    return false;
}

// Parses one input on the parser, as a stream read a chunk at a time, so
// that a pipe, a FIFO or a device reads as a file does and the input is
// never held whole. A regular file whose stream may read otherwise than
// the whole text (may_differ) is read again from its start and parsed
// whole, so that a file always gives the result of a whole-text parse. An
// input not read gives a status for which unread() holds, with its reason
// in *read_error.
int32_t parse_input(vokra_parser *p, const Options &opt, const char *arg, std::string *read_error) {
    if (arg == nullptr)
        return vokra_parser_parse_enc(p, reinterpret_cast<const char *>(kVokraExample), sizeof kVokraExample,
                                      opt.format, opt.encoding);
    Source in;
    if (int32_t status = open_input(opt, arg, &in, read_error); status != VOKRA_OK) return status;
    int32_t status = stream_input(p, opt, in.fd, read_error, [] { return true; });
    if (unread(status) || in.start < 0 || !may_differ(p)) return status;
    std::string bytes;
    if (lseek(in.fd, in.start, SEEK_SET) != in.start) return status;  // the stream's result stands
    if (int32_t again = read_whole(in.fd, opt.max_input, &bytes, read_error); again != VOKRA_OK) return again;
    return vokra_parser_parse_enc(p, bytes.data(), bytes.size(), opt.format, opt.encoding);
}

// {"file": NAME} as yyjson's writer writes it with `flags`; false when it
// refuses the name (not UTF-8) or has no memory.
bool write_file_member(const char *file, yyjson_write_flag flags, Written *out) {
    yyjson_mut_doc *m = yyjson_mut_doc_new(nullptr);
    yyjson_mut_val *root = yyjson_mut_obj(m);
    yyjson_mut_doc_set_root(m, root);
    if (yyjson_mut_obj_add_str(m, root, "file", file)) out->text.reset(yyjson_mut_write(m, flags, &out->length));
    yyjson_mut_doc_free(m);
    return out->text != nullptr;
}

// The library's text read back and written again with `flags`.
bool rewrite(const char *json, yyjson_write_flag flags, Written *out) {
    yyjson_doc *doc = yyjson_read(json, std::strlen(json), 0);
    if (yyjson_is_obj(yyjson_doc_get_root(doc))) out->text.reset(yyjson_write(doc, flags, &out->length));
    yyjson_doc_free(doc);
    return out->text != nullptr;
}

// The JSON document: the library's compact text as it is, else with a
// "file" member in front and/or indented. The "file" member is an object of
// its own written with the same flags, whose members are spliced before
// those of the document: the bytes are those of the document with the member
// inserted first. Only an indented document, and one whose file name is not
// UTF-8, is read back and written again (that name is written with its stray
// bytes as U+FFFD, and then every character beyond ASCII escaped, as the
// writer does for a whole document). Neither the library's text nor one
// written again is copied into the report.
bool render_json(const char *json, const char *file, bool pretty, Report *r) {
    yyjson_write_flag flags = pretty ? YYJSON_WRITE_PRETTY : 0;
    Written head;
    if (file != nullptr && !write_file_member(file, flags, &head)) {
        flags |= YYJSON_WRITE_ALLOW_INVALID_UNICODE | YYJSON_WRITE_ESCAPE_UNICODE;
        if (!write_file_member(file, flags, &head)) return false;
    }
    Written &again = r->written;
    if (flags != 0 && !rewrite(json, flags, &again)) return false;
    std::string_view body = again.text != nullptr ? std::string_view(again.text.get(), again.length) : json;
    if (file != nullptr) {
        // The member object ends with "}", or "\n}" when indented.
        std::string_view member(head.text.get(), head.length), close = pretty ? "\n}" : "}";
        r->out.append(member.substr(0, member.size() - close.size()));
        if (body == "{}") {
            r->out.append(close).append("\n");
            return true;
        }
        r->out.append(",");
        body.remove_prefix(1);
    }
    r->json = body;  // printed with its newline
    return true;
}

const char *or_none(const char *text) { return text != nullptr ? text : "(none)"; }

void list_items(const vokra_parser *p, std::string *out) {
    int32_t count = vokra_parser_item_count(p);
    appendf(out, "items: %d\n", count);
    for (int32_t i = 0; i < count; ++i) {
        appendf(out, "[%d] %s\n", i, or_none(vokra_parser_item_location(p, i)));
        appendf(out, "    title: %s\n", or_none(vokra_parser_item_title(p, i)));
        appendf(out, "    duration_ms: %d\n", vokra_parser_item_duration_ms(p, i));
        if (int32_t date = vokra_parser_item_release_date(p, i); date != 0)
            appendf(out, "    release_date: %d\n", date);
        for (int32_t a = 0; a < vokra_parser_item_attr_count(p, i); ++a)
            appendf(out, "    %s = %s\n", or_none(vokra_parser_item_attr_key(p, i, a)),
                    or_none(vokra_parser_item_attr_value(p, i, a)));
    }
}

void list_position(std::string *out, int64_t frames, int32_t ms) {
    long long f = static_cast<long long>(frames);
    appendf(out, "%02lld:%02lld:%02lld (%d ms)", f / 4500, (f / 75) % 60, f % 75, ms);
}

void list_cue(const vokra_parser *p, std::string *out) {
    out->append("cue sheet:\n");
    for (int32_t k = 0, keys = vokra_cue_meta_name_count(); k < keys; ++k) {
        const char *key = vokra_cue_meta_name(k);
        if (const char *v = vokra_parser_cue_meta(p, key)) appendf(out, "  %s: %s\n", key, v);
    }
    int32_t tracks = vokra_parser_cue_track_count(p);
    appendf(out, "  tracks: %d\n", tracks);
    for (int32_t t = 0; t < tracks; ++t) {
        appendf(out, "  track %d: number %d\n", t, vokra_parser_cue_track_number(p, t));
        for (int32_t k = 0, keys = vokra_cue_track_field_name_count(); k < keys; ++k) {
            const char *key = vokra_cue_track_field_name(k);
            if (const char *v = vokra_parser_cue_track_field(p, t, key)) appendf(out, "    %s: %s\n", key, v);
        }
        for (int32_t x = 0; x < vokra_parser_cue_track_index_count(p, t); ++x) {
            appendf(out, "    INDEX %02d ", vokra_parser_cue_track_index_number(p, t, x));
            list_position(out, vokra_parser_cue_track_index_frames(p, t, x),
                          vokra_parser_cue_track_index_ms(p, t, x));
            out->append("\n");
        }
    }
}

void list_result(const vokra_parser *p, int32_t status, std::string *out) {
    int32_t format = vokra_parser_detected_format(p);
    appendf(out, "format: %s (%d)\n", vokra_format_name(format), format);
    appendf(out, "status: %d\n", status);
    list_items(p, out);
    if (format == VOKRA_FORMAT_CUE) list_cue(p, out);
    int32_t warnings = vokra_parser_warning_count(p);
    appendf(out, "warnings: %d\n", warnings);
    for (int32_t i = 0; i < warnings; ++i) appendf(out, "  - %s\n", or_none(vokra_parser_warning(p, i)));
    const char *error = vokra_parser_last_error(p);
    if (error[0] != '\0') appendf(out, "error: %s\n", error);
}

// Compiler-style lines: NAME:LINE: warning: TEXT (NAME: warning: TEXT when
// no line caused it), and NAME: error: TEXT for a failed parse.
void lint_result(const vokra_parser *p, const char *name, int32_t status, Report *r) {
    int32_t warnings = vokra_parser_warning_count(p);
    for (int32_t i = 0; i < warnings; ++i) {
        int32_t line = vokra_parser_warning_line(p, i);
        if (line > 0)
            appendf(&r->out, "%s:%d: warning: %s\n", name, line, or_none(vokra_parser_warning(p, i)));
        else
            appendf(&r->out, "%s: warning: %s\n", name, or_none(vokra_parser_warning(p, i)));
    }
    // The library keeps 512; the rest are counted.
    if (int64_t dropped = vokra_parser_warnings_dropped(p); dropped > 0)
        appendf(&r->out, "%s: warning: %lld more warnings not kept\n", name, static_cast<long long>(dropped));
    if (status != VOKRA_OK) appendf(&r->out, "%s: error: %s\n", name, vokra_parser_last_error(p));
    r->warned = warnings > 0;
}

// Parses one input and writes what it gave into a report, the same way
// whatever the other inputs of the run.
// Fills a report by `body`; memory running out in it (a status of
// VOKRA_ERR_NOMEM, or an allocation of the tool's own) leaves the report a
// failure for memory with nothing to print.
template <class Body>
void fill_report(Report &r, Body body) noexcept {
    try {
        body();
    } catch (const std::bad_alloc &) {
        r.out_of_memory = true;
    } catch (const std::length_error &) {
        r.out_of_memory = true;
    }
    if (r.out_of_memory) {
        r.status = VOKRA_ERR_NOMEM;
        r.out.clear();
        r.json = {};
        r.written = {};
        r.err.clear();
        r.err.shrink_to_fit();
    }
}

// An input's JSON document (with the "file" member when `file` is given)
// and the message of its failure.
void report_json(vokra_parser *p, const char *json, const char *file, bool pretty, const char *name, Report *r) {
    if (!render_json(json, file, pretty, r)) throw std::bad_alloc();
    if (r->status != VOKRA_OK && vokra_parser_last_error(p)[0] != '\0')
        appendf(&r->err, "vokra: %s: %s\n", name, vokra_parser_last_error(p));
}

Report run_one(vokra_parser *p, const Options &opt, const char *arg) noexcept {
    Report r;
    fill_report(r, [&] {
        const char *name = display_name(arg);
        std::string read_error;
        r.status = parse_input(p, opt, arg, &read_error);
        if (r.status == VOKRA_ERR_NOMEM) {
            r.out_of_memory = true;
        } else if (unread(r.status)) {
            appendf(&r.err, "vokra: %s: %s\n", name, read_error.c_str());
        } else if (opt.output == Output::kLint) {
            lint_result(p, name, r.status, &r);
        } else if (opt.output == Output::kList) {
            appendf(&r.out, "file: %s\n", name);
            list_result(p, r.status, &r.out);
        } else {
            const char *json = opt.ext ? vokra_parser_result_json_ext(p) : vokra_parser_result_json(p);
            report_json(p, json, opt.ext ? arg : nullptr, opt.output == Output::kPretty, name, &r);
        }
    });
    return r;
}

// --- output and the run ------------------------------------------------------

// What the whole run gave, for the exit status.
struct Tally {
    int32_t first_failure = VOKRA_OK;
    bool warned = false;
    bool write_failed = false;

    int exit_status() const {
        if (write_failed) return kExitWrite;
        if (first_failure != VOKRA_OK) return first_failure;
        return warned ? kExitWarnings : 0;
    }
};

// A failed write of standard output ends the run. A reader that stopped
// early (EPIPE, when SIGPIPE is ignored) is no error worth a message.
bool write_failed(Tally *t) {
    if (errno != EPIPE) std::fprintf(stderr, "vokra: standard output: %s\n", std::strerror(errno));
    t->write_failed = true;
    return false;
}

// Prints one report; false when standard output cannot be written.
bool emit(const Report &r, const char *arg, Tally *t) {
    if (r.status != VOKRA_OK && t->first_failure == VOKRA_OK) t->first_failure = r.status;
    t->warned = t->warned || r.warned;
    errno = 0;
    if (!r.out.empty() && std::fwrite(r.out.data(), 1, r.out.size(), stdout) != r.out.size())
        return write_failed(t);
    if (!r.json.empty() &&
        (std::fwrite(r.json.data(), 1, r.json.size(), stdout) != r.json.size() || std::fputc('\n', stdout) == EOF))
        return write_failed(t);
    if (!r.err.empty() || r.out_of_memory) {
        if (std::fflush(stdout) != 0) return write_failed(t);
        if (r.out_of_memory)
            std::fprintf(stderr, "vokra: %s: out of memory\n", display_name(arg));
        else
            std::fputs(r.err.c_str(), stderr);
    }
    return true;
}

// --- --items -------------------------------------------------------------------

struct FreeDoc {
    void operator()(yyjson_doc *d) const { yyjson_doc_free(d); }
    void operator()(yyjson_mut_doc *d) const { yyjson_mut_doc_free(d); }
};

// The library's JSON of the parser (extended with --ext) read back; throws
// when there is no memory for it.
std::unique_ptr<yyjson_doc, FreeDoc> read_result(vokra_parser *p, bool ext) {
    const char *json = ext ? vokra_parser_result_json_ext(p) : vokra_parser_result_json(p);
    std::unique_ptr<yyjson_doc, FreeDoc> doc(yyjson_read(json, std::strlen(json), 0));
    if (doc == nullptr) throw std::bad_alloc();
    return doc;
}

// Prints the items the parser holds, one compact line each, and flushes:
// the elements of the "items" member of the library's JSON, written again
// by the same writer with the same flags, so each line has the bytes of
// its element in the document. A document the library could not write
// ("{}": a text that is not strict UTF-8) prints "{}" for each item it
// held. False when standard output cannot be written.
bool print_items(vokra_parser *p, bool ext, Tally *t) {
    int32_t held = vokra_parser_item_count(p);
    errno = 0;
    if (held > 0) {
        std::unique_ptr<yyjson_doc, FreeDoc> doc = read_result(p, ext);
        yyjson_val *items = yyjson_obj_get(yyjson_doc_get_root(doc.get()), "items");
        for (int32_t i = 0; !yyjson_is_arr(items) && i < held; ++i)
            if (std::fputs("{}\n", stdout) == EOF) return write_failed(t);
        size_t index, count;  // none without the array
        yyjson_val *item;
        yyjson_arr_foreach(items, index, count, item) {
            size_t length = 0;
            Written line;
            line.text.reset(yyjson_val_write(item, 0, &length));
            if (line.text == nullptr) throw std::bad_alloc();
            if (std::fwrite(line.text.get(), 1, length, stdout) != length || std::fputc('\n', stdout) == EOF)
                return write_failed(t);
        }
    }
    if (std::fflush(stdout) != 0) return write_failed(t);
    return true;
}

// The result of a finished stream without its items, which are printed
// already: the library's JSON with its "items" member left out and
// "item_count" the number of items of the whole input.
void write_summary(vokra_parser *p, bool ext, Written *out) {
    std::unique_ptr<yyjson_doc, FreeDoc> doc = read_result(p, ext);
    std::unique_ptr<yyjson_mut_doc, FreeDoc> m(yyjson_doc_mut_copy(doc.get(), nullptr));
    if (m == nullptr) throw std::bad_alloc();
    yyjson_mut_val *root = yyjson_mut_doc_get_root(m.get());
    yyjson_mut_obj_remove_key(root, "items");
    if (yyjson_mut_val *count = yyjson_mut_obj_get(root, "item_count"))
        yyjson_mut_set_uint(count, static_cast<uint64_t>(vokra_parser_stream_items(p)));
    out->text.reset(yyjson_mut_write(m.get(), 0, &out->length));
    if (out->text == nullptr) throw std::bad_alloc();
}

// --items: one input read as a stream, each chunk's items printed as soon
// as it is fed and then released, so that memory holds one chunk's items
// whatever the length of the input; then the summary line, printed and
// followed by the messages as the JSON output prints its document. False
// when standard output cannot be written, which ends the run.
bool run_items(vokra_parser *p, const Options &opt, const char *arg, Tally *t) {
    Report r;
    Written summary;
    bool writing = true;
    fill_report(r, [&] {
        auto ready = [&] {
            writing = writing && print_items(p, opt.ext, t);
            if (writing) vokra_parser_stream_release(p);
            return writing;
        };
        const char *name = display_name(arg);
        std::string read_error;
        if (arg == nullptr) {
            r.status = vokra_parser_stream_begin(p, opt.format, opt.encoding);
            if (r.status == VOKRA_OK)
                r.status = vokra_parser_stream_feed(p, reinterpret_cast<const char *>(kVokraExample),
                                                    sizeof kVokraExample);
            if (ready()) r.status = vokra_parser_stream_finish(p);
            ready();
        } else {
            Source in;
            r.status = open_input(opt, arg, &in, &read_error);
            if (r.status == VOKRA_OK) r.status = stream_input(p, opt, in.fd, &read_error, ready);
        }
        if (!writing) return;
        if (r.status == VOKRA_ERR_NOMEM) {
            r.out_of_memory = true;
        } else if (unread(r.status)) {
            appendf(&r.err, "vokra: %s: %s\n", name, read_error.c_str());
        } else {
            write_summary(p, opt.ext, &summary);
            report_json(p, summary.text.get(), opt.ext ? arg : nullptr, false, name, &r);
        }
    });
    if (!writing) return false;
    return emit(r, arg, t);
}

// Parses the inputs on the parsers, one thread per parser when there are
// several, and prints the reports in argument order. A report borrows its
// parser's JSON text, so a thread waits until its report is printed before
// it takes the next input: what the run holds at once is at most one parse,
// its JSON text and its report per thread.
void run_all(const Options &opt, const std::vector<const char *> &inputs, const std::vector<vokra_parser *> &parsers,
             Tally *t) {
    auto one_by_one = [&](vokra_parser *p) {
        for (const char *arg : inputs)
            if (!emit(run_one(p, opt, arg), arg, t)) return;
    };
    if (parsers.size() == 1) return one_by_one(parsers[0]);
    struct Slot {
        Report report;
        bool done = false;
    };
    std::vector<Slot> slots(inputs.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<size_t> next{0};
    size_t printed = 0;  // reports printed, or all of them once printing stopped
    auto work = [&](vokra_parser *p) {
        for (size_t i; (i = next.fetch_add(1)) < inputs.size();) {
            Report r = run_one(p, opt, inputs[i]);
            std::unique_lock<std::mutex> lock(mutex);
            slots[i].report = std::move(r);
            slots[i].done = true;
            ready.notify_all();
            ready.wait(lock, [&] { return printed > i; });
        }
    };
    std::vector<std::thread> threads;
    for (vokra_parser *p : parsers) {
        try {
            threads.emplace_back(work, p);
        } catch (const std::system_error &) {
            break;  // fewer threads do the same work
        }
    }
    if (threads.empty()) return one_by_one(parsers[0]);
    bool writing = true;
    for (size_t i = 0; i < inputs.size() && writing; ++i) {
        Report r;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return slots[i].done; });
            r = std::move(slots[i].report);
        }
        writing = emit(r, inputs[i], t);
        std::lock_guard<std::mutex> lock(mutex);
        printed = writing ? i + 1 : inputs.size();
        ready.notify_all();
    }
    if (!writing) next.store(inputs.size());  // the workers stop after their current input
    for (std::thread &th : threads) th.join();
}

// --lint reports what is wrong with an input: lines whose content the
// result keeps draw no warning there, and each warning names its tag.
constexpr ParserOption kLintWarnings = {"--lint", "warnings", "defects"};

// The parser objects of the run, each with the parser options set; false
// with a message when one cannot be made or an option value is refused.
bool make_parsers(const Options &opt, size_t count, std::vector<vokra_parser *> *parsers, int *status) {
    std::vector<ParserOption> options = opt.parser_options;
    if (opt.output == Output::kLint) options.push_back(kLintWarnings);
    for (size_t i = 0; i < count; ++i) {
        vokra_parser *p = vokra_parser_new();
        if (p == nullptr) {
            std::fputs("vokra: out of memory\n", stderr);
            *status = VOKRA_ERR_NOMEM;
            return false;
        }
        parsers->push_back(p);
        for (const ParserOption &o : options)
            if (vokra_parser_set_option(p, o.name, o.value) != VOKRA_OK) {
                std::fprintf(stderr, "vokra: bad value '%s' for %s; try 'vokra --help'\n", o.value, o.flag);
                *status = kExitUsage;
                return false;
            }
    }
    return true;
}

int run(int argc, char **argv) {
    Options opt;
    if (std::string error = parse_args(argc, argv, &opt); !error.empty()) {
        std::fprintf(stderr, "vokra: %s; try 'vokra --help'\n", error.c_str());
        return kExitUsage;
    }
    Tally t;
    if (opt.help || opt.version) {
        opt.help ? usage(stdout) : version();
    } else {
        std::vector<const char *> inputs = opt.files;
        if (inputs.empty()) inputs.push_back(isatty(STDIN_FILENO) ? nullptr : "-");
        size_t count = std::min<size_t>(opt.jobs, inputs.size());
        std::vector<vokra_parser *> parsers;
        int status = 0;
        bool made = make_parsers(opt, count, &parsers, &status);
        if (made && opt.items) {
            for (const char *arg : inputs)
                if (!run_items(parsers[0], opt, arg, &t)) break;
        } else if (made) {
            run_all(opt, inputs, parsers, &t);
        }
        for (vokra_parser *p : parsers) vokra_parser_free(p);
        if (!made) return status;
    }
    errno = 0;
    if (!t.write_failed && std::fflush(stdout) != 0) write_failed(&t);
    return t.exit_status();
}

}  // namespace

int main(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("vokra: out of memory\n", stderr);
        return VOKRA_ERR_NOMEM;
    }
}
