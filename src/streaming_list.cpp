// The streaming-list parser: one "name,URL" entry per line, split at the
// first ASCII or full-width comma, kept when the URL is an http, https or
// rtsp address.
//
// A line is judged on views into the working copy: the trimmed line, the name
// and the URL are byte ranges of it, and the scheme test folds letters as it
// compares. Nothing outside sees those intermediate texts, so the item's
// location and title are the only allocations a line makes, and no line is
// dropped for want of memory before its item is appended.
#include <bit>
#include <cstdint>
#include <cstring>

#include "internal.h"
#include "lines.h"

namespace vokra::detail {

namespace {

constexpr const char *kWarnDropped = "streaming: dropped non-http URL";

constexpr unsigned char kAsciiComma = 0x2C;
constexpr unsigned char kFullWidthComma[] = {0xEF, 0xBC, 0x8C};

// The separator found in a line: where it starts and how many bytes it has
// (0 when the line has none).
struct Separator {
    size_t at;
    size_t length;
};

// The separator scan as a plain loop: one UTF-8 character at a time, by the
// length its lead byte announces (bytes that lead nothing step one). A
// character whose step would reach past the end of the line (a lead byte cut
// off at the end, which only bytes copied as they are can bring) ends the
// scan there: its remaining bytes belong to it, so no
// separator is looked for among them and nothing past the line is read.
Separator stepped_scan(const unsigned char *b, size_t n) {
    size_t p = 0;
    while (p < n) {
        unsigned char c = b[p];
        if (c == kAsciiComma) return Separator{p, 1};
        // Bytes that lead nothing are taken one at a time.
        size_t step = utf8_lead_length(c) != 0 ? utf8_lead_length(c) : 1;
        if (step > n - p) break;
        if (step == 3 && c == kFullWidthComma[0] && b[p + 1] == kFullWidthComma[1] &&
            b[p + 2] == kFullWidthComma[2])
            return Separator{p, 3};
        p += step;
    }
    return Separator{n, 0};
}

// The same scan eight bytes at a time, for speed. The plain loop reaches
// every byte except those inside a character it steps over, that is within
// the 1 to 3 bytes after a lead byte C0..F7 it stands on (the cut-off case
// included). So when the first comma of either kind found bytewise lies
// within reach of no lead byte before it, the plain loop stops at that comma
// too. When it does lie within such reach, which takes bytes that are not
// UTF-8, the line goes to the plain loop instead.
//
// Masks keep one bit per byte, bit 7, in the byte's place of a
// little-endian word.
constexpr uint64_t kLowBits = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;

// Bit 7 of every byte of w that is zero. The lowest bit is exact; above it a
// byte 01 can show up as well, but no zero byte is missed.
uint64_t zero_bytes(uint64_t w) { return (w - kLowBits) & ~w & kHighBits; }

// Bytes that may start a separator: ',' or EF (a few extra bits, see above).
uint64_t comma_candidates(uint64_t w) {
    return zero_bytes(w ^ (kLowBits * kAsciiComma)) | zero_bytes(w ^ (kLowBits * kFullWidthComma[0]));
}

// The bytes of this word within reach of a lead byte before them, in this
// word or, through `carry`, in the previous one; `carry` becomes the reach of
// this word's leads into the next word.
uint64_t within_reach(uint64_t w, uint64_t &carry) {
    uint64_t lead = w & (w << 1) & kHighBits;  // C0..FF
    uint64_t lead3 = lead & (w << 2);          // E0..FF
    uint64_t lead4 = lead3 & (w << 3);         // F0..FF
    uint64_t alone = lead4 & (w << 4);         // F8..FF: step 1
    uint64_t reach1 = lead & ~alone, reach2 = lead3 & ~alone, reach3 = lead4 & ~alone;
    uint64_t reached = carry | (reach1 << 8) | (reach2 << 16) | (reach3 << 24);
    carry = (reach1 >> 56) | (reach2 >> 48) | (reach3 >> 40);
    return reached;
}

// The bytes at..at+7 of the line (zeros past its end), read as one word when
// the working copy has them; `readable` counts the bytes from b to its end.
uint64_t load_word(const unsigned char *b, size_t at, size_t n, size_t readable) {
    uint64_t w = 0;
    size_t k = n - at;
    if (readable - at >= 8) {
        std::memcpy(&w, b + at, 8);
        if (k < 8) w &= (uint64_t{1} << (8 * k)) - 1;
    } else {
        for (size_t i = 0; i < k; ++i) w |= static_cast<uint64_t>(b[at + i]) << (8 * i);
    }
    return w;
}

// The first ASCII or full-width comma of the line, as the plain loop finds it.
Separator find_separator(const unsigned char *b, size_t n, size_t readable) {
    if constexpr (std::endian::native != std::endian::little) return stepped_scan(b, n);  // masks assume LE
    uint64_t carry = 0;
    for (size_t at = 0; at < n; at += 8) {
        uint64_t w = load_word(b, at, n, readable);
        uint64_t reached = within_reach(w, carry);
        for (uint64_t cand = comma_candidates(w); cand != 0; cand &= cand - 1) {
            uint64_t bit = cand & (0 - cand);
            if ((reached & bit) != 0) return stepped_scan(b, n);
            size_t q = at + static_cast<size_t>(std::countr_zero(bit)) / 8;
            if (b[q] == kAsciiComma) return Separator{q, 1};
            if (b[q] == kFullWidthComma[0] && n - q >= 3 && b[q + 1] == kFullWidthComma[1] &&
                b[q + 2] == kFullWidthComma[2])
                return Separator{q, 3};
        }
    }
    return Separator{n, 0};
}

// The kept schemes when no option names others: NUL-separated names ending
// with an empty one, as ParseOptions::schemes holds them.
constexpr char kDefaultSchemes[] = "http\0https\0rtsp\0";

// The group headings of real lists: "NAME,#genre#" and "NAME,#group#".
constexpr const char *kHeadingMarks[] = {"#genre#", "#group#"};

// The kept schemes as spans, read once per parse from the options (at most
// 64; the option's field holds fewer); `any` keeps every scheme.
struct SchemeList {
    bool any;
    int count;
    Span names[64];
};

SchemeList scheme_list(const ParseOptions &o) {
    SchemeList list{};
    list.any = o.any_scheme;
    const char *names = o.schemes[0] != '\0' ? o.schemes : kDefaultSchemes;
    for (const char *name = names; *name != '\0' && list.count < 64; ++list.count) {
        size_t n = std::strlen(name);
        list.names[list.count] = Span{name, n};
        name += n + 1;
    }
    return list;
}

// Whether the `before` bytes ending at `colon` end with a kept scheme name
// (ASCII folding), or, with any scheme kept, with a scheme byte.
bool kept_scheme_before(const SchemeList &list, const char *colon, size_t before) {
    if (list.any) return before >= 1 && is_scheme_char(static_cast<unsigned char>(colon[-1]));
    for (int i = 0; i < list.count; ++i) {
        const Span &name = list.names[i];
        if (before >= name.length && folded_equal(colon - name.length, name.text, name.length)) return true;
    }
    return false;
}

// True when the URL holds "SCHEME://" anywhere for a kept scheme (by
// default http, https and rtsp) under ASCII folding. Each ':' found by
// memchr is checked for the slashes after it and a scheme name before it.
bool has_accepted_scheme(const SchemeList &schemes, Span url) {
    const char *p = url.text;
    const char *end = url.text + url.length;
    while (p < end) {
        const void *hit = std::memchr(p, ':', static_cast<size_t>(end - p));
        if (hit == nullptr) return false;
        const char *colon = static_cast<const char *>(hit);
        if (end - colon >= 3 && colon[1] == '/' && colon[2] == '/' &&
            kept_scheme_before(schemes, colon, static_cast<size_t>(colon - url.text)))
            return true;
        p = colon + 1;
    }
    return false;
}

bool is_heading(Span url) {
    for (const char *mark : kHeadingMarks)
        if (span_ieq(url, mark, std::strlen(mark))) return true;
    return false;
}

struct StreamingState {
    SchemeList schemes;
    const char *text_end;  // the working copy is readable up to here (its NUL included)
    const char *group;     // the last heading's name, or null
};

// Judges one trimmed, non-blank line: appends its item or warns. A heading
// is dropped like any line without a kept address, and its name becomes the
// group of the items below it (absent when it cannot be copied).
int32_t handle_line(ParseResult &r, StreamingState &st, Line line) {
    const auto *b = reinterpret_cast<const unsigned char *>(line.text);
    const char *end = line.text + line.length;
    Separator sep = find_separator(b, line.length, static_cast<size_t>(st.text_end - line.text));
    Span name{line.text, line.length};
    Span url = name;
    if (sep.length != 0) {
        name = trim_span(line.text, line.text + sep.at);
        url = trim_span(line.text + sep.at + sep.length, end);
    }
    if (!has_accepted_scheme(st.schemes, url)) {  // an empty URL has no scheme either
        warnf(r, "%s", kWarnDropped);
        if (sep.length != 0 && is_heading(url)) st.group = keep_span(name);
        return VOKRA_OK;
    }
    Span title = name.length != 0 ? name : url;
    PlaylistItem *item = append_item(r);
    if (item == nullptr) return VOKRA_ERR_NOMEM;
    item->location = keep_span(url);
    item->title = keep_span(title);
    item->group = st.group;
    return VOKRA_OK;
}

}  // namespace

int32_t parse_streaming_list(ParseResult &r, const ParseOptions &options, char *text, size_t length) noexcept {
    StreamingState st{scheme_list(options), text + length + 1, nullptr};
    LineCursor lines(text, length);
    Line raw;
    while (lines.next(raw)) {
        r.current_line = lines.number();
        Line line = trim(raw);
        if (line.length == 0) continue;  // blank lines are skipped silently
        if (int32_t status = handle_line(r, st, line); status != VOKRA_OK) return status;
    }
    r.detected_format = VOKRA_FORMAT_STREAMING_LIST;
    return VOKRA_OK;
}

}  // namespace vokra::detail
