// The streaming-list parser: one "name,URL" entry per line, split at the
// first ASCII or full-width comma, kept when the URL is an http, https or
// rtsp address.
//
// A line is judged on views into the working copy: the trimmed line, the name
// and the URL are byte ranges of it, and the scheme test folds letters as it
// compares. Nothing outside sees those intermediate texts, so the item's
// location and title are the only allocations a line makes.
#include <cstring>

#include "internal.h"
#include "lines.h"

namespace vokra::detail {

namespace {

constexpr const char *kWarnDropped = "streaming: dropped non-http URL";

// A run of bytes inside the working copy.
struct Span {
    const char *text;
    size_t length;
};

// How far the separator scan steps from a byte: the length of the UTF-8
// character that byte leads. Stray continuation bytes and bytes that lead
// nothing are taken one at a time.
struct StepRow {
    unsigned char first;
    unsigned char last;
    unsigned char step;
};

constexpr StepRow kStepRows[] = {
    {0x00, 0x7F, 1}, {0x80, 0xBF, 1}, {0xC0, 0xDF, 2},
    {0xE0, 0xEF, 3}, {0xF0, 0xF7, 4}, {0xF8, 0xFF, 1},
};

struct StepTable {
    unsigned char step[256];
};

constexpr StepTable make_step_table() {
    StepTable table{};
    for (const StepRow &row : kStepRows)
        for (unsigned c = row.first; c <= row.last; ++c) table.step[c] = row.step;
    return table;
}

constexpr StepTable kSteps = make_step_table();

constexpr unsigned char kAsciiComma = 0x2C;
constexpr unsigned char kFullWidthComma[] = {0xEF, 0xBC, 0x8C};

// The separator found in a line: where it starts and how many bytes it has
// (0 when the line has none).
struct Separator {
    size_t at;
    size_t length;
};

// Scans the line one character at a time for the first ASCII or full-width
// comma. A character whose step would reach past the end of the line (a lead
// byte cut off at the end, which only bytes copied as they are can bring)
// ends the scan there: its remaining bytes belong to it, so no separator is
// looked for among them and nothing past the line is read.
Separator find_separator(const unsigned char *b, size_t n) {
    size_t p = 0;
    while (p < n) {
        unsigned char c = b[p];
        if (c == kAsciiComma) return Separator{p, 1};
        size_t step = kSteps.step[c];
        if (step > n - p) break;
        if (step == 3 && c == kFullWidthComma[0] && b[p + 1] == kFullWidthComma[1] &&
            b[p + 2] == kFullWidthComma[2])
            return Separator{p, 3};
        p += step;
    }
    return Separator{n, 0};
}

Span trim_span(const char *b, const char *e) {
    while (b < e && is_space(static_cast<unsigned char>(*b))) ++b;
    while (e > b && is_space(static_cast<unsigned char>(e[-1]))) --e;
    return Span{b, static_cast<size_t>(e - b)};
}

bool folded_equal(const char *text, const char *lower, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (fold(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i]))
            return false;
    return true;
}

// True when the URL holds "http://", "https://" or "rtsp://" anywhere under
// ASCII folding. All three share "://", so each ':' found by memchr is
// checked for the slashes after it and a scheme word before it.
bool has_accepted_scheme(Span url) {
    const char *p = url.text;
    const char *end = url.text + url.length;
    while (p < end) {
        const void *hit = std::memchr(p, ':', static_cast<size_t>(end - p));
        if (hit == nullptr) return false;
        const char *colon = static_cast<const char *>(hit);
        size_t before = static_cast<size_t>(colon - url.text);
        if (end - colon >= 3 && colon[1] == '/' && colon[2] == '/') {
            if (before >= 4 && (folded_equal(colon - 4, "http", 4) || folded_equal(colon - 4, "rtsp", 4)))
                return true;
            if (before >= 5 && folded_equal(colon - 5, "https", 5)) return true;
        }
        p = colon + 1;
    }
    return false;
}

// Judges one trimmed, non-blank line: appends its item or warns.
int32_t handle_line(Line line) {
    const auto *b = reinterpret_cast<const unsigned char *>(line.text);
    const char *end = line.text + line.length;
    Separator sep = find_separator(b, line.length);
    Span name{line.text, line.length};
    Span url = name;
    if (sep.length != 0) {
        name = trim_span(line.text, line.text + sep.at);
        url = trim_span(line.text + sep.at + sep.length, end);
    }
    if (!has_accepted_scheme(url)) {  // an empty URL has no scheme either
        warnf("%s", kWarnDropped);
        return VOKRA_OK;
    }
    Span title = name.length != 0 ? name : url;
    PlaylistItem *item = append_item();
    if (item == nullptr) return VOKRA_ERR_NOMEM;
    item->location = dup_bytes(url.text, url.length);
    item->title = dup_bytes(title.text, title.length);
    item->duration_ms = -1;
    item->extinf_value = -1;
    return VOKRA_OK;
}

}  // namespace

int32_t parse_streaming_list(char *text, size_t length) noexcept {
    LineCursor lines(text, length);
    Line raw;
    while (lines.next(raw)) {
        Line line = trim(raw);
        if (line.length == 0) continue;  // blank lines are skipped silently
        if (int32_t status = handle_line(line); status != VOKRA_OK) return status;
    }
    g_result.detected_format = VOKRA_FORMAT_STREAMING_LIST;
    return VOKRA_OK;
}

}  // namespace vokra::detail
