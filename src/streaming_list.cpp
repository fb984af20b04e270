// The streaming-list parser: one "name,URL" entry per line, split at the
// first ASCII or full-width comma, kept when the URL is an http, https or
// rtsp address.
//
// A line is judged on views into the working copy: the trimmed line, the name
// and the URL are byte ranges of it, and the scheme test folds letters as it
// compares. Nothing outside sees those intermediate texts, so the item's
// location and title are the only allocations a line makes, and no line is
// dropped for want of memory before its item is appended.
//
// The lines are cut here rather than by the shared line cursor, by the same
// rules (lines.h), so that one pass over a line's bytes finds its separator
// and its end together: a block scan to the first comma byte, then on from
// there to the line end. What varies from line to line (the kind of comma,
// CR LF or LF, which scheme) is decided without branches.
#include <bit>
#include <cstdint>
#include <cstring>

#include "lines.h"
#include "options.h"
#include "parsers.h"
#include "record.h"
#include "scan.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

constexpr const char *kWarnDropped = "streaming: dropped non-http URL";
// Under "warnings" = "defects": a line with no "scheme://" address at all.
constexpr const char *kWarnNoUrl = "streaming: dropped line without URL";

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

// The bytes the line scan stops at, as classes of one table.
constexpr unsigned char kClassEnd = 1;    // LF, CR and NUL: where a line's content ends
constexpr unsigned char kClassComma = 2;  // ',' and EF, the first byte of the full-width comma
constexpr unsigned char kClassBlank = 4;  // white space inside a line: 0x20, 09, 0B, 0C

struct LineClassTable {
    unsigned char of[256];
};

constexpr LineClassTable make_line_classes() {
    LineClassTable t{};
    t.of[static_cast<unsigned char>('\n')] = kClassEnd;
    t.of[static_cast<unsigned char>('\r')] = kClassEnd;
    t.of[0] = kClassEnd;
    t.of[kAsciiComma] = kClassComma;
    t.of[kFullWidthComma[0]] = kClassComma;
    for (const char *c = " \t\v\f"; *c != '\0'; ++c) t.of[static_cast<unsigned char>(*c)] = kClassBlank;
    return t;
}

constexpr LineClassTable kLineClasses = make_line_classes();

unsigned char line_class(const char *p) { return kLineClasses.of[static_cast<unsigned char>(*p)]; }

// The scans below mark candidates a block at a time and let the table pick
// the first marked byte of a wanted class: marks may include other bytes
// (blanks, a byte after a borrow), but never miss a wanted one.
//
// The first marked byte from p on whose class is one of `stops`, or null;
// a mark is bit (step * k + step - 1) for byte k.
template <unsigned Step, class Mask>
char *first_stop(char *p, Mask marks, unsigned char stops) {
    for (; marks != 0; marks &= marks - 1) {
        char *q = p + static_cast<unsigned>(std::countr_zero(marks)) / Step;
        if ((line_class(q) & stops) != 0) return q;
    }
    return nullptr;
}

#ifdef VOKRA_SCAN_VECTOR
// The bytes of the block at p up to 0x0D (the line ends and some blanks),
// and with kClassComma the comma bytes, as marks (scan.h).
template <unsigned char Wanted>
Marks block_marks(const char *p) {
    Bytes v = load16(p);
    Bytes hit = bytes_at_most(v, splat(0x0D));
    if constexpr ((Wanted & kClassComma) != 0)
        hit = either(hit, either(equal(v, splat(kAsciiComma)), equal(v, splat(static_cast<char>(0xEF)))));
    return marks(hit);
}
#else
// The same for the eight bytes at p read as a little-endian word, bit 7 of
// each byte: (w - n) & ~w sets it in every byte below n (n below 0x80;
// below the first such byte exactly), and a byte equal to c is one that
// w ^ c makes zero.
template <unsigned char Wanted>
uint64_t word_marks(const char *p) {
    constexpr uint64_t kBytes = 0x0101010101010101u;
    auto below = [](uint64_t w, unsigned n) { return (w - n * kBytes) & ~w & (0x80 * kBytes); };
    uint64_t w;
    std::memcpy(&w, p, 8);
    uint64_t marks = below(w, 0x0E);
    if constexpr ((Wanted & kClassComma) != 0)
        marks |= below(w ^ (kAsciiComma * kBytes), 1) | below(w ^ (kFullWidthComma[0] * kBytes), 1);
    return marks;
}
#endif

// The first byte at or after p of a class in `Wanted` or of kClassEnd. The
// NUL after the text, at `last`, ends every scan. Blocks are read while they
// lie within [p, last]: with vectors 32 (on x86) and then 16 bytes at a
// time, elsewhere (on little-endian machines) eight; the bytes left one at a
// time.
template <unsigned char Wanted>
[[gnu::always_inline]] inline char *next_of(char *p, const char *last) {
    constexpr unsigned char kStops = Wanted | kClassEnd;
#ifdef VOKRA_SCAN_VECTOR
    if constexpr (kMarkStep == 1)  // two blocks' marks fit one word
        for (; last - p >= 31; p += 32)
            if (char *q = first_stop<1>(p, block_marks<Wanted>(p) | block_marks<Wanted>(p + 16) << 16, kStops))
                return q;
    for (; last - p >= 15; p += 16)
        if (char *q = first_stop<kMarkStep>(p, block_marks<Wanted>(p), kStops)) return q;
#else
    if constexpr (std::endian::native == std::endian::little)
        for (; last - p >= 7; p += 8)
            if (char *q = first_stop<8>(p, word_marks<Wanted>(p), kStops)) return q;
#endif
    while ((line_class(p) & kStops) == 0) ++p;
    return p;
}

// Whether the byte at q lies inside a character that a lead byte among the
// three before it (from `from` on) announces: the plain loop would step over
// it. Tested without branches where all three lie in the line.
bool inside_a_character(const char *from, const char *q) {
    auto reach = [q](size_t back) -> unsigned {
        return utf8_lead_length(static_cast<unsigned char>(*(q - back))) > back ? 1u : 0u;
    };
    if (q - from >= 3) return (reach(1) | reach(2) | reach(3)) != 0;
    for (size_t back = 1; back <= static_cast<size_t>(q - from); ++back)
        if (reach(back) != 0) return true;
    return false;
}

// The length of the separator that starts at the comma byte q: 1 for ',',
// 3 for EF BC 8C, else 0. Computed without branches, since both kinds are
// common; q[1] is readable (the NUL at `last` at the latest), and q[2] is
// read only when it lies within [q, last].
size_t separator_length(const char *q, const char *last) {
    const auto *b = reinterpret_cast<const unsigned char *>(q);
    const unsigned char *third = last - q >= 2 ? b + 2 : b;
    unsigned ascii = b[0] == kAsciiComma;
    unsigned wide = (b[0] == kFullWidthComma[0]) & (b[1] == kFullWidthComma[1]) & (*third == kFullWidthComma[2]);
    return ascii + 3 * wide;
}

// Where the white space that ends [b, e) begins.
template <class Char>
Char *space_before(const char *b, Char *e) {
    while (e > b && is_space(static_cast<unsigned char>(e[-1]))) --e;
    return e;
}

// One line as the scan cuts it: its content trimmed, the separator in it (as
// the plain loop finds it), and where the next line begins.
struct StreamingLine {
    char *text;
    size_t length;
    Separator sep;
    char *next;
};

// Cuts the line that starts at s, by the line rules of lines.h (CR LF ends
// a line together, after a NUL the line goes on to its terminator), but not
// with its line cursor: here one scan finds the separator and the line's
// end together, where the cursor would classify every byte once and the
// comma scan then read the line again. Measured on the 10 MB list of the
// benchmark with the dispatched cursor (for_each_line) cutting the lines:
// callgrind counts 15% more instructions in parse_streaming_list (104.5M
// against 90.6M), and it ran about 35% slower (5.2 ms against 3.8 ms).
//
// The first comma byte after the leading blanks is the separator when no
// lead byte before it takes it in, which is always so in UTF-8; otherwise
// the plain loop decides, over the trimmed line.
StreamingLine cut_line(char *s, char *last) {
    char *start = s;
    while (line_class(start) == kClassBlank) ++start;
    char *q = next_of<kClassComma>(start, last);
    Separator sep{0, 0};
    bool stepped = false;
    for (; line_class(q) == kClassComma; q = next_of<kClassComma>(q + 1, last)) {
        if (inside_a_character(start, q)) {
            stepped = true;
            break;
        }
        if (size_t n = separator_length(q, last); n != 0) {
            sep = Separator{static_cast<size_t>(q - start), n};
            break;
        }
    }
    char *content_end = line_class(q) == kClassEnd ? q : next_of<0>(q + 1, last);
    char *end = space_before(start, content_end);
    // After a NUL, the line goes on to its terminator.
    char *term = content_end;
    if (term < last && *term == '\0') term = find_first_of3(term + 1, last, '\n', '\r', '\r');
    char *next = term;
    if (term < last) {
        // CR LF ends the line together (term[1] is the NUL at `last` at the
        // latest); added without a branch, since lists mix both ends.
        next = term + 1 + ((*term == '\r') & (term[1] == '\n'));
        *term = '\0';
    }
    if (end < content_end) *end = '\0';  // the trimmed line reads as a C string
    auto length = static_cast<size_t>(end - start);
    if (stepped) sep = stepped_scan(reinterpret_cast<const unsigned char *>(start), length);
    if (sep.length == 0) sep.at = length;
    return StreamingLine{start, length, sep, next};
}

// The kept schemes when no option names others: NUL-separated names ending
// with an empty one, as ParseOptions::schemes holds them.
constexpr char kDefaultSchemes[] = "http\0https\0rtsp\0";

// The group headings of real lists: "NAME,#genre#" and "NAME,#group#".
constexpr const char *kHeadingMarks[] = {"#genre#", "#group#"};

// The eight bytes at p as a little-endian word, A-Z folded to a-z: bit 7 of
// a byte below 0x80 marks it in A-Z when exactly one of the two sums carries
// into it.
uint64_t folded_word(const char *p) {
    constexpr uint64_t kBytes = 0x0101010101010101u;
    uint64_t w;
    std::memcpy(&w, p, 8);
    uint64_t low = w & (0x7F * kBytes);
    uint64_t upper = ((low + (0x80 - 'A') * kBytes) ^ (low + (0x80 - 'Z' - 1) * kBytes)) & ~w & (0x80 * kBytes);
    return w | upper >> 2;  // 0x80 becomes 0x20 within each byte
}

// Texts as words, for the tests that compare eight bytes at once: a byte
// mask and the folded bytes under it. The words are taken four at a time;
// the slots past the last never match. No text has a zero byte, so zeroing
// the bytes of a word that lie outside the URL keeps any text from matching
// there.
struct WordSet {
    int count;
    uint64_t masks[64];
    uint64_t values[64];
};

// Adds the n bytes at `text`, placed from byte `first` of the word on.
void add_word(WordSet &set, const char *text, size_t n, size_t first) {
    for (size_t i = 0; i < n; ++i) {
        auto shift = static_cast<unsigned>(8 * (first + i));
        set.masks[set.count] |= uint64_t{0xFF} << shift;
        set.values[set.count] |= uint64_t{fold(static_cast<unsigned char>(text[i]))} << shift;
    }
    ++set.count;
}

// Makes the slots past the last word fail every test: (w & 0) != 1.
void end_words(WordSet &set) {
    for (int i = set.count; i < 64; ++i) set.values[i] = 1;
}

// Whether w holds one of the words; every slot is tested without a branch
// (which name a URL has varies from line to line).
bool holds(const WordSet &set, uint64_t w) {
    auto match = [&](int i) { return static_cast<unsigned>((w & set.masks[i]) == set.values[i]); };
    unsigned found = 0;
    for (int i = 0; i < set.count; i += 4) found |= match(i) | match(i + 1) | match(i + 2) | match(i + 3);
    return found != 0;
}

// The kept schemes, read once per parse from the options (at most 64; the
// option's field holds fewer); `any` keeps every scheme. As words: each name
// that ends at a colon (in the top bytes; complete when `words`), and
// "NAME://" at the start of a URL for the names that fit.
struct SchemeList {
    bool any;
    bool words;
    int count;
    Span names[64];
    WordSet suffixes;
    WordSet prefixes;
};

constexpr char kMarker[] = "://";
constexpr size_t kMarkerLength = 3;

SchemeList scheme_list(const ParseOptions &o) {
    SchemeList list{};
    list.any = o.any_scheme;
    list.words = true;
    const char *names = o.schemes[0] != '\0' ? o.schemes : kDefaultSchemes;
    for (const char *name = names; *name != '\0' && list.count < 64; ++list.count) {
        size_t n = std::strlen(name);
        list.names[list.count] = Span{name, n};
        list.words = list.words && n <= 8;
        if (n <= 8) add_word(list.suffixes, name, n, 8 - n);
        if (n + kMarkerLength <= 8) {
            char pattern[8];
            std::memcpy(pattern, name, n);
            std::memcpy(pattern + n, kMarker, kMarkerLength);
            add_word(list.prefixes, pattern, n + kMarkerLength, 0);
        }
        name += n + 1;
    }
    end_words(list.suffixes);
    end_words(list.prefixes);
    return list;
}

// The bytes of a little-endian word that lie in the first n bytes, or in the
// last n.
uint64_t first_bytes(size_t n) { return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1; }
uint64_t last_bytes(size_t n) { return n >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * n)); }

struct StreamingState {
    SchemeList schemes;
    const char *text;   // the working copy
    const char *last;   // its NUL: bytes are readable up to here
    const char *group;  // the last heading's name, or null
};

// Whether the `before` bytes ending at `colon` end with a kept scheme name
// (ASCII folding), or, with any scheme kept, with a scheme byte. The word
// test reads the eight bytes before the colon when they lie in the text.
bool kept_scheme_before(const StreamingState &st, const char *colon, size_t before) {
    const SchemeList &list = st.schemes;
    if (list.any) return before >= 1 && is_scheme_char(static_cast<unsigned char>(colon[-1]));
    if (std::endian::native == std::endian::little && list.words && colon - st.text >= 8)
        return holds(list.suffixes, folded_word(colon - 8) & last_bytes(before));
    for (int i = 0; i < list.count; ++i) {
        const Span &name = list.names[i];
        if (before >= name.length && folded_equal(colon - name.length, name.text, name.length)) return true;
    }
    return false;
}

// True when the URL holds "SCHEME://" anywhere for a kept scheme (by
// default http, https and rtsp) under ASCII folding. Most URLs begin so,
// which one word test tells; otherwise each ':' is checked for the slashes
// after it and a scheme name before it.
bool has_accepted_scheme(const StreamingState &st, Span url) {
    if (std::endian::native == std::endian::little && st.last - url.text >= 7 &&
        holds(st.schemes.prefixes, folded_word(url.text) & first_bytes(url.length)))
        return true;
    const char *end = url.text + url.length;
    for (const char *colon = find_byte(url.text, end, ':'); colon != nullptr; colon = find_byte(colon + 1, end, ':'))
        if (end - colon >= 3 && colon[1] == '/' && colon[2] == '/' &&
            kept_scheme_before(st, colon, static_cast<size_t>(colon - url.text)))
            return true;
    return false;
}

bool is_heading(Span url) {
    for (const char *mark : kHeadingMarks)
        if (span_ieq(url, mark, std::strlen(mark))) return true;
    return false;
}

// A dropped line under "warnings" = "defects" warns only when it holds no
// address: a heading (kept as the group), a comment ('#' or "//" first) and
// an address of a scheme the options do not keep (their choice, not a fault
// of the line) draw nothing.
void warn_dropped_defect(ParseResult &r, const StreamingLine &line, Span url, bool heading) {
    if (heading || line.text[0] == '#' || (line.text[0] == '/' && line.length > 1 && line.text[1] == '/')) return;
    if (find_bytes(url.text, url.length, kMarker, kMarkerLength) == nullptr) warnf(r, "%s", kWarnNoUrl);
}

// Judges one trimmed, non-blank line: appends its item or warns. A heading
// is dropped like any line without a kept address, and its name becomes the
// group of the items below it (absent when it cannot be copied).
int32_t handle_line(ParseResult &r, StreamingState &st, const StreamingLine &line) {
    const char *end = line.text + line.length;
    Span name{line.text, line.length};
    Span url = name;
    if (line.sep.length != 0) {  // the line is trimmed: blanks can only end the name or begin the URL
        const char *sep_end = line.text + line.sep.at + line.sep.length;
        name = Span{line.text, static_cast<size_t>(space_before(line.text, line.text + line.sep.at) - line.text)};
        const char *url_start = skip_space(sep_end, end);
        url = Span{url_start, static_cast<size_t>(end - url_start)};
    }
    if (!has_accepted_scheme(st, url)) {  // an empty URL has no scheme either
        bool heading = line.sep.length != 0 && is_heading(url);
        if (r.defects_only)
            warn_dropped_defect(r, line, url, heading);
        else
            warnf(r, "%s", kWarnDropped);
        if (heading) st.group = keep_span(name);
        return VOKRA_OK;
    }
    Span title = name.length != 0 ? name : url;
    ItemSlot *item = append_item(r);
    if (item == nullptr) return VOKRA_ERR_NOMEM;
    item->location = keep_span(url);
    item->title = keep_span(title);
    item->group = st.group;
    return VOKRA_OK;
}

// The streaming-list reader: each non-blank line to handle_line.
class StreamingListReader final : public LineReader {
public:
    StreamingListReader(ParseResult &r, const ParseOptions &options) noexcept
        : r_(r), options_(options), st_{scheme_list(options_), nullptr, nullptr, nullptr} {
        r.group_items = true;
    }

    void set_bounds(const char *begin, const char *end) noexcept override {
        st_.text = begin;
        st_.last = end - 1;
    }

    // A line as the scan cuts it, numbered.
    int32_t take(const StreamingLine &line, int32_t number) noexcept {
        if (line.length == 0) return VOKRA_OK;  // blank lines are skipped silently
        r_.current_line = number;
        return handle_line(r_, st_, line);
    }

    // Here one scan cuts the line and finds its separator (see cut_line).
    int32_t read_run(char *text, size_t length, int32_t *number) noexcept override {
        char *last = text + length;
        for (char *p = text; p < last;) {
            StreamingLine line = cut_line(p, last);
            p = line.next;
            if (*number < INT32_MAX) ++*number;
            if (int32_t status = take(line, *number); status != VOKRA_OK) return status;
        }
        return VOKRA_OK;
    }

    int32_t finish() noexcept override {
        r_.detected_format = VOKRA_FORMAT_STREAMING_LIST;
        return VOKRA_OK;
    }

    // The heading stays the group of the items to come; those before keep
    // theirs where it was.
    void move_texts(TextMover &m) noexcept override {
        if (m.owns(st_.group)) st_.group = m.pending(st_.group, std::strlen(st_.group));
    }

private:
    ParseResult &r_;
    ParseOptions options_;
    StreamingState st_;
};

}  // namespace

LineReader *new_streaming_list_reader(ParseResult &r, const ParseOptions &options) noexcept {
    return new_reader_of<StreamingListReader>(r, options);
}

int32_t parse_streaming_list(ParseResult &r, const ParseOptions &options, char *text, size_t length) noexcept {
    StreamingListReader reader(r, options);
    return read_whole_text(reader, text, length);
}

}  // namespace vokra::detail
