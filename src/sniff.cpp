// Format sniffing from a few fixed markers: the HLS test, the sniffer and
// vokra_detect. The strict rules (the default, and always those of the
// process-wide face) look at the markers alone; the lenient rules of the
// "detection" option also know headerless lists, sheets without FILE lines,
// blank texts and the object's kept URL schemes.
//
// Each window is searched as a C string (a NUL inside it ends the searched
// part). The windows are searched where they lie instead of in temporary
// copies: the answer is the same, and no allocation can fail.
#include <cstring>

#include "decode.h"
#include "options.h"
#include "parse_driver.h"
#include "parsers.h"
#include "record.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

constexpr size_t kHlsWindow = 65536;
constexpr size_t kCueWindow = 8192;
constexpr size_t kUrlWindow = 4096;
constexpr const char kHeader[] = "#EXTM3U";
constexpr size_t kHeaderLength = sizeof kHeader - 1;

constexpr const char *kHlsMarkers[] = {
    "#EXT-X-TARGETDURATION", "#EXT-X-STREAM-INF", "#EXT-X-MEDIA-SEQUENCE",
    "#EXT-X-ENDLIST",        "#EXT-X-KEY:",       "#EXT-X-MAP:",
};

constexpr const char *kUrlMarkers[] = {"http://", "https://", "rtsp://"};

// Blank bytes before the header: tab, LF, CR and space only (the line rules'
// white space also has VT and FF; the header test does not skip those).
bool is_sniff_blank(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool contains(const char *text, size_t n, const char *marker) {
    return find_bytes(text, n, marker, std::strlen(marker)) != nullptr;
}

bool has_header(const char *text, size_t length) {
    size_t i = 0;
    while (i < length && is_sniff_blank(static_cast<unsigned char>(text[i]))) ++i;
    return i < length && length - i >= kHeaderLength && std::memcmp(text + i, kHeader, kHeaderLength) == 0;
}

bool looks_cue(const char *text, size_t length) {
    size_t n = window_length(text, length, kCueWindow);
    bool file = contains(text, n, "FILE \"") || contains(text, n, "\nFILE ");
    return file && contains(text, n, "TRACK ") && contains(text, n, "INDEX ");
}

bool looks_url_list(const char *text, size_t length) {
    size_t n = window_length(text, length, kUrlWindow);
    for (const char *marker : kUrlMarkers)
        if (contains_folded(text, n, marker)) return true;
    return false;
}

// ---------------------------------------------------------------------------
// The lenient rules
// ---------------------------------------------------------------------------

// The first LF or CR of [p, end), as the line rules end a line; null for
// none.
const char *line_end(const char *p, const char *end) {
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\r') return p;
    return nullptr;
}

// The lines of the window [text, text + n) of a text of `length` bytes,
// trimmed of blanks (a CR LF pair gives an empty line, which is blank); a
// line the window cuts is not judged, the last line of a text the window
// holds whole is. `f` returns false to stop the walk.
template <class F>
void for_each_whole_line(const char *text, size_t n, size_t length, F f) {
    const char *p = text, *end = text + n;
    while (p < end) {
        const char *eol = line_end(p, end);
        if (eol == nullptr && n < length) return;
        if (eol == nullptr) eol = end;
        const char *b = p, *e = eol;
        while (b < e && is_sniff_blank(static_cast<unsigned char>(*b))) ++b;
        while (e > b && is_sniff_blank(static_cast<unsigned char>(e[-1]))) --e;
        if (!f(b, static_cast<size_t>(e - b))) return;
        p = eol + 1;
    }
}

bool is_blank_text(const char *text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (!is_sniff_blank(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// "#EXTM3U" as the first line that is not a comment: comment lines (and
// blank ones) may come before the header, as in manifests that open with a
// note on their source.
bool has_header_after_comments(const char *text, size_t length) {
    bool found = false;
    size_t n = window_length(text, length, kHlsWindow);
    for_each_whole_line(text, n, length, [&](const char *line, size_t size) {
        if (size >= kHeaderLength && std::memcmp(line, kHeader, kHeaderLength) == 0) found = true;
        return !found && (size == 0 || line[0] == '#');
    });
    return found;
}

bool is_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_letter_or_digit(unsigned char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

// A URL's "scheme://" at the start of [p, p + n), any scheme.
bool starts_with_url(const char *p, size_t n) {
    size_t i = 0;
    while (i < n && is_scheme_char(static_cast<unsigned char>(p[i]))) ++i;
    return i > 0 && n - i >= 3 && std::memcmp(p + i, "://", 3) == 0;
}

// Whether the line ends with a file name's extension: a dot and one to
// five letters or digits.
bool ends_with_extension(const char *p, size_t n) {
    size_t i = n;
    while (i > 0 && n - i < 6 && is_letter_or_digit(static_cast<unsigned char>(p[i - 1]))) --i;
    return i > 0 && i < n && n - i <= 5 && p[i - 1] == '.';
}

// A line that is a location of a headerless list: a URL, a path that opens
// as one ("/", "\", "~", ".", a drive letter), or a text without a comma
// (a "name,URL" line is a streaming list's) that holds a slash or ends with
// a file extension.
bool is_location_line(const char *p, size_t n) {
    if (starts_with_url(p, n)) return true;
    if (p[0] == '/' || p[0] == '\\' || p[0] == '~' || p[0] == '.') return true;
    if (n >= 3 && is_letter(static_cast<unsigned char>(p[0])) && p[1] == ':' && (p[2] == '\\' || p[2] == '/'))
        return true;
    if (std::memchr(p, ',', n) != nullptr) return false;
    return std::memchr(p, '/', n) != nullptr || std::memchr(p, '\\', n) != nullptr || ends_with_extension(p, n);
}

// A headerless M3U: every whole non-blank line of the first 4 KiB is a
// comment or a location, and one at least is a location.
bool looks_headerless_list(const char *text, size_t length) {
    size_t n = window_length(text, length, kUrlWindow);
    bool location = false, other = false;
    for_each_whole_line(text, n, length, [&](const char *line, size_t size) {
        if (size == 0 || line[0] == '#') return true;
        if (is_location_line(line, size)) location = true;
        else other = true;
        return !other;
    });
    return location && !other;
}

// A CUE sheet with or without FILE lines.
bool looks_cue_without_file(const char *text, size_t length) {
    size_t n = window_length(text, length, kCueWindow);
    return contains(text, n, "TRACK ") && contains(text, n, "INDEX ");
}

// "NAME://" for a scheme the object's streaming lists keep: any scheme with
// "*", the named ones, or by default the http, https and rtsp markers.
bool looks_kept_url_list(const char *text, size_t length, const ParseOptions &o) {
    if (!o.any_scheme && o.schemes[0] == '\0') return looks_url_list(text, length);
    size_t n = window_length(text, length, kUrlWindow);
    if (o.any_scheme) {
        for (const char *p = text; (p = find_bytes(p, n - static_cast<size_t>(p - text), "://", 3)) != nullptr; ++p)
            if (p > text && is_scheme_char(static_cast<unsigned char>(p[-1]))) return true;
        return false;
    }
    for (const char *name = o.schemes; *name != '\0'; name += std::strlen(name) + 1) {
        char marker[sizeof o.schemes + 3];
        size_t len = std::strlen(name);
        std::memcpy(marker, name, len);
        std::memcpy(marker + len, "://", 4);
        if (contains_folded(text, n, marker)) return true;
    }
    return false;
}

// The strict rules: the fixed markers alone.
int32_t sniff_strict(const char *text, size_t length) {
    if (has_header(text, length)) return looks_hls(text, length) ? VOKRA_FORMAT_M3U8_HLS : VOKRA_FORMAT_M3U;
    if (looks_cue(text, length)) return VOKRA_FORMAT_CUE;
    if (looks_url_list(text, length)) return VOKRA_FORMAT_STREAMING_LIST;
    return VOKRA_FORMAT_UNKNOWN;
}

// The lenient rules, in order: a blank text is an empty M3U; the header may
// follow comment lines (an HLS manifest so written is still refused); a
// sheet needs no FILE line; a headerless list of locations is M3U; a URL of
// a kept scheme makes a streaming list.
int32_t sniff_lenient(const char *text, size_t length, const ParseOptions &o) {
    if (is_blank_text(text, length)) return VOKRA_FORMAT_M3U;
    if (has_header(text, length) || has_header_after_comments(text, length))
        return looks_hls(text, length) ? VOKRA_FORMAT_M3U8_HLS : VOKRA_FORMAT_M3U;
    if (looks_cue_without_file(text, length)) return VOKRA_FORMAT_CUE;
    if (looks_headerless_list(text, length)) return VOKRA_FORMAT_M3U;
    if (looks_kept_url_list(text, length, o)) return VOKRA_FORMAT_STREAMING_LIST;
    return VOKRA_FORMAT_UNKNOWN;
}

}  // namespace

bool looks_hls(const char *text, size_t length) noexcept {
    if (text == nullptr) return false;
    size_t n = window_length(text, length, kHlsWindow);
    for (const char *marker : kHlsMarkers)
        if (contains(text, n, marker)) return true;
    return false;
}

int32_t sniff(const char *text, size_t length, const ParseOptions &options) noexcept {
    if (text == nullptr) return VOKRA_FORMAT_UNKNOWN;
    return options.lenient_detection ? sniff_lenient(text, length, options) : sniff_strict(text, length);
}

int32_t detect_format(ParseResult &r, const ParseOptions &options, const char *bytes, size_t length) noexcept {
    if (bytes == nullptr) return VOKRA_FORMAT_UNKNOWN;
    r.defects_only = options.defect_warnings;
    Decoded text{};
    if (decode_to_utf8(r, bytes, length, nullptr, &text) != 0) return VOKRA_FORMAT_UNKNOWN;
    int32_t format = sniff(text.text, text.length, options);
    release_text_buffer(text.text, text.size);
    return format;
}

}  // namespace vokra::detail
