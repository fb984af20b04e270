// IPTV catch-up: the typed fields of an M3U item, read from its attribute
// texts at query time (the record holds nothing more for them), and the
// builder of archive URLs. docs/catchup.md gives the rules this file
// follows; the tables below are those rules.
//
// Times are whole UTC seconds; a date is computed from them by calendar
// arithmetic (days from the civil date and back), never by the C library's
// time zone, so that no answer depends on the host's settings.
#include "catchup.h"

#include <cstring>

#include "text.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

// ---------------------------------------------------------------------------
// The fields
// ---------------------------------------------------------------------------

// Which attribute keys give each field, in the order they are asked: the
// item's keys first, then the same keys on the #EXTM3U line.
constexpr const char *kModeKeys[] = {"catchup", "catchup-type"};
constexpr const char *kDaysKeys[] = {"catchup-days", "timeshift", "tvg-rec"};
constexpr const char *kSourceKeys[] = {"catchup-source"};
constexpr const char *kCorrectionKeys[] = {"catchup-correction"};
constexpr const char *kShiftKeys[] = {"tvg-shift"};

struct ModeRow {
    const char *value;
    int32_t mode;
};

// The mode values (ASCII case-insensitive); any other value is UNKNOWN.
constexpr ModeRow kModes[] = {
    {"default", VOKRA_CATCHUP_DEFAULT}, {"append", VOKRA_CATCHUP_APPEND}, {"shift", VOKRA_CATCHUP_SHIFT},
    {"flussonic", VOKRA_CATCHUP_FLUSSONIC}, {"fs", VOKRA_CATCHUP_FLUSSONIC}, {"xc", VOKRA_CATCHUP_XC},
};

// The names of the codes, indexed by code.
constexpr const char *kModeNames[] = {"none", "default", "append", "shift", "flussonic", "xc", "unknown"};
static_assert(sizeof kModeNames / sizeof kModeNames[0] == VOKRA_CATCHUP_UNKNOWN + 1);

// The first of `keys` that the item, then the header, has with a value that
// is not empty; null when none.
template <size_t N>
const char *lookup(const ParseResult &r, int32_t item, const char *const (&keys)[N]) noexcept {
    if (!item_in_range(r, item)) return nullptr;
    const Slots<ItemAttr> sources[] = {item_attr_slots(r, static_cast<size_t>(item)),
                                       Slots<ItemAttr>{r.header_attrs.data, r.header_attrs.size}};
    for (const Slots<ItemAttr> &slots : sources)
        for (const char *key : keys)
            if (const char *v = find_attr(slots, key); v != nullptr && v[0] != '\0') return v;
    return nullptr;
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The text without its leading and trailing blanks.
Span trimmed(const char *s) noexcept {
    while (is_blank(*s)) ++s;
    size_t n = std::strlen(s);
    while (n != 0 && is_blank(s[n - 1])) --n;
    return Span{s, n};
}

// A whole number of digits (no sign), at most `limit`; false otherwise.
bool read_count(Span s, int64_t limit, int64_t *out) noexcept {
    if (s.length == 0) return false;
    int64_t v = 0;
    for (size_t i = 0; i < s.length; ++i) {
        if (!is_digit(s.text[i])) return false;
        int d = s.text[i] - '0';
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    *out = v;
    return true;
}

constexpr int64_t kMaxHours = 1000000000000;  // 10^12 hours: the seconds fit 64 bits with room
constexpr int kMaxDecimals = 15;               // decimals past these are dropped

// Hours as written ("-4.5", "+2", ".25") in seconds, rounded to the nearest
// second, halves away from zero; false when the text is no such number.
bool read_hours(Span s, int64_t *seconds) noexcept {
    size_t i = 0;
    bool negative = false;
    if (i < s.length && (s.text[i] == '+' || s.text[i] == '-')) negative = s.text[i++] == '-';
    int64_t whole = 0, fraction = 0, scale = 1;
    size_t digits = 0;
    for (; i < s.length && is_digit(s.text[i]); ++i, ++digits) {
        whole = whole * 10 + (s.text[i] - '0');
        if (whole > kMaxHours) return false;
    }
    if (i < s.length && s.text[i] == '.') {
        for (++i; i < s.length && is_digit(s.text[i]); ++i, ++digits) {
            if (scale == 1000000000000000) continue;  // 10^kMaxDecimals
            fraction = fraction * 10 + (s.text[i] - '0');
            scale *= 10;
        }
    }
    if (digits == 0 || i != s.length) return false;
    // fraction < scale <= 10^15, so twice 3600 times it fits 64 bits.
    int64_t v = whole * 3600 + (fraction * 3600 * 2 + scale) / (scale * 2);
    *seconds = negative ? -v : v;
    return true;
}
static_assert(kMaxDecimals == 15, "the scale limit above is 10^15");

// A field in hours, in seconds: 0 when absent or not a number.
int64_t hours_value(const char *value) noexcept {
    int64_t seconds = 0;
    return value != nullptr && read_hours(trimmed(value), &seconds) ? seconds : 0;
}

}  // namespace

int32_t item_catchup_mode(const ParseResult &r, int32_t item) noexcept {
    const char *value = lookup(r, item, kModeKeys);
    if (value == nullptr) return VOKRA_CATCHUP_NONE;
    Span s = trimmed(value);
    for (const ModeRow &row : kModes)
        if (span_ieq(s, row.value, std::strlen(row.value))) return row.mode;
    return VOKRA_CATCHUP_UNKNOWN;
}

int32_t item_catchup_days(const ParseResult &r, int32_t item) noexcept {
    const char *value = lookup(r, item, kDaysKeys);
    int64_t days = 0;
    return value != nullptr && read_count(trimmed(value), INT32_MAX, &days) ? static_cast<int32_t>(days) : -1;
}

const char *item_catchup_source(const ParseResult &r, int32_t item) noexcept { return lookup(r, item, kSourceKeys); }

int64_t item_catchup_correction_s(const ParseResult &r, int32_t item) noexcept {
    return hours_value(lookup(r, item, kCorrectionKeys));
}

int64_t item_tvg_shift_s(const ParseResult &r, int32_t item) noexcept {
    return hours_value(lookup(r, item, kShiftKeys));
}

const char *catchup_mode_name(int32_t mode) noexcept {
    return mode >= VOKRA_CATCHUP_NONE && mode <= VOKRA_CATCHUP_UNKNOWN ? kModeNames[mode] : nullptr;
}

// ---------------------------------------------------------------------------
// The URL builder
// ---------------------------------------------------------------------------

namespace {

constexpr int64_t kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC: years keep four digits

// A UTC time as its calendar fields.
struct Civil {
    int64_t year;
    int month, day, hour, minute, second;
};

// Days since 1970-01-01 to the civil date (proleptic Gregorian), in eras of
// 400 years that begin on March 1st, so that the leap day ends a year.
Civil civil_of(int64_t t) noexcept {
    int64_t days = t / 86400, rest = t % 86400;  // t >= 0
    days += 719468;                              // from 0000-03-01
    const int64_t era = days / 146097;
    const int64_t doe = days - era * 146097;                                // [0, 146096]
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);            // [0, 365]
    const int64_t mp = (5 * doy + 2) / 153;                                 // [0, 11], March first
    Civil c{};
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

// The longest length the answer can give.
constexpr size_t kMaxLength = SIZE_MAX < uint64_t{INT64_MAX} ? SIZE_MAX : static_cast<size_t>(INT64_MAX);

// The output: bytes are counted whole and written while they fit before
// the NUL; nothing is ever written past out_size bytes.
class Out {
public:
    Out(char *buf, size_t size) : buf_(buf), size_(size) {}

    void put(const char *s, size_t n) noexcept {
        if (n > SIZE_MAX - length_) {
            overflow_ = true;
            return;
        }
        for (size_t i = 0; i < n && length_ + i + 1 < size_; ++i) buf_[length_ + i] = s[i];
        length_ += n;
    }
    void put(char c) noexcept { put(&c, 1); }
    void put(const char *s) noexcept { put(s, std::strlen(s)); }

    // A number in decimal, at least `width` digits (zeros before).
    void number(int64_t v, int width = 1) noexcept {
        char digits[24];
        int n = 0;
        const bool negative = v < 0;
        // Digits of the magnitude, taken from the negative side so that
        // INT64_MIN needs no special case.
        int64_t m = negative ? v : -v;
        do {
            digits[n++] = static_cast<char>('0' - m % 10);
            m /= 10;
        } while (m != 0);
        while (n < width) digits[n++] = '0';
        if (negative) put('-');
        while (n > 0) put(digits[--n]);
    }

    // The length, or -1 when it does not fit the answer's type.
    int64_t finish() noexcept {
        if (size_ != 0) buf_[length_ < size_ ? length_ : size_ - 1] = '\0';
        if (overflow_ || length_ > kMaxLength) return VOKRA_CATCHUP_URL_ERR_ARG;
        return static_cast<int64_t>(length_);
    }

private:
    char *buf_;
    size_t size_;
    size_t length_ = 0;
    bool overflow_ = false;
};

// The times a URL is made of: start and end moved by the shift, the clock
// as given.
struct Times {
    int64_t start, end, now;
    int64_t duration() const noexcept { return end - start; }
};

// A calendar field as the letters of the specifiers name it.
void put_field(Out &o, const Civil &c, char letter) noexcept {
    switch (letter) {
        case 'Y': o.number(c.year, 4); break;
        case 'y': o.number(c.year % 100, 2); break;
        case 'm': o.number(c.month, 2); break;
        case 'd': o.number(c.day, 2); break;
        case 'H': o.number(c.hour, 2); break;
        case 'M': o.number(c.minute, 2); break;
        case 'S': o.number(c.second, 2); break;
        default: break;
    }
}

bool is_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `{utc:FMT}` letters: Y m d H M S each a field; other letters make the
// specifier unknown; anything else is copied. Checked whole before writing.
bool put_brace_format(Out &o, const Civil &c, Span f) noexcept {
    if (f.length == 0) return false;
    for (size_t i = 0; i < f.length; ++i)
        if (is_letter(f.text[i]) && std::strchr("YmdHMS", f.text[i]) == nullptr) return false;
    for (size_t i = 0; i < f.length; ++i) {
        if (is_letter(f.text[i])) put_field(o, c, f.text[i]);
        else o.put(f.text[i]);
    }
    return true;
}

// `${(b)FMT}` letters, as runs: yyyy, yy, MM, dd, HH, mm, ss; any other run
// of letters makes the specifier unknown; anything else is copied.
struct JavaRun {
    char letter;
    size_t count;
    char field;
};

constexpr JavaRun kJavaRuns[] = {
    {'y', 4, 'Y'}, {'y', 2, 'y'}, {'M', 2, 'm'}, {'d', 2, 'd'}, {'H', 2, 'H'}, {'m', 2, 'M'}, {'s', 2, 'S'},
};

const JavaRun *java_run(Span f, size_t i, size_t *count) noexcept {
    size_t n = 1;
    while (i + n < f.length && f.text[i + n] == f.text[i]) ++n;
    *count = n;
    for (const JavaRun &row : kJavaRuns)
        if (row.letter == f.text[i] && row.count == n) return &row;
    return nullptr;
}

bool put_java_format(Out &o, const Civil &c, Span f) noexcept {
    if (f.length == 0) return false;
    size_t n = 0;
    for (size_t i = 0; i < f.length; i += n) {
        n = 1;
        if (is_letter(f.text[i]) && java_run(f, i, &n) == nullptr) return false;
    }
    for (size_t i = 0; i < f.length; i += n) {
        n = 1;
        if (!is_letter(f.text[i])) {
            o.put(f.text[i]);
            continue;
        }
        put_field(o, c, java_run(f, i, &n)->field);
    }
    return true;
}

bool name_is(Span s, const char *name) noexcept {
    const size_t n = std::strlen(name);
    return s.length == n && std::memcmp(s.text, name, n) == 0;
}

// The text after `prefix` when the name opens with it.
bool after(Span s, const char *prefix, Span *rest) noexcept {
    const size_t n = std::strlen(prefix);
    if (s.length < n || std::memcmp(s.text, prefix, n) != 0) return false;
    *rest = Span{s.text + n, s.length - n};
    return true;
}

// A divisor of `{duration:X}` and `{offset:X}`: a positive whole number.
bool read_divisor(Span s, int64_t *d) noexcept { return read_count(s, INT64_MAX, d) && *d > 0; }

// Division rounded toward minus infinity (offsets may be negative).
int64_t floor_div(int64_t a, int64_t b) noexcept {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Context {
    Times t;
    const char *catchup_id;
};

// A `{NAME}` specifier; false when the name is none of them (or
// `{catchup-id}` without an id), and then nothing was written.
bool put_brace(Out &o, const Context &x, Span name) noexcept {
    const Times &t = x.t;
    Span rest{};
    int64_t d = 0;
    if (name_is(name, "utc")) o.number(t.start);
    else if (name_is(name, "lutc")) o.number(t.now);
    else if (name_is(name, "utcend")) o.number(t.end);
    else if (name_is(name, "duration")) o.number(t.duration());
    else if (name_is(name, "offset")) o.number(t.now - t.start);
    else if (name.length == 1 && std::strchr("YmdHMS", name.text[0]) != nullptr) put_field(o, civil_of(t.start), name.text[0]);
    else if (name_is(name, "catchup-id")) {
        if (x.catchup_id == nullptr) return false;
        o.put(x.catchup_id);
    } else if (after(name, "duration:", &rest)) {
        if (!read_divisor(rest, &d)) return false;
        o.number(t.duration() / d);
    } else if (after(name, "offset:", &rest)) {
        if (!read_divisor(rest, &d)) return false;
        o.number(floor_div(t.now - t.start, d));
    } else if (after(name, "utc:", &rest)) return put_brace_format(o, civil_of(t.start), rest);
    else if (after(name, "utcend:", &rest)) return put_brace_format(o, civil_of(t.end), rest);
    else if (after(name, "lutc:", &rest)) return put_brace_format(o, civil_of(t.now), rest);
    else return false;
    return true;
}

// A `${NAME}` specifier; false when the name is none of them.
bool put_dollar(Out &o, const Times &t, Span name) noexcept {
    Span rest{};
    if (name_is(name, "start")) o.number(t.start);
    else if (name_is(name, "end")) o.number(t.end);
    else if (name_is(name, "now") || name_is(name, "timestamp")) o.number(t.now);
    else if (name_is(name, "duration")) o.number(t.duration());
    else if (after(name, "(b)", &rest)) return put_java_format(o, civil_of(t.start), rest);
    else if (after(name, "(e)", &rest)) return put_java_format(o, civil_of(t.end), rest);
    else return false;
    return true;
}

// The name of a specifier opening at s[i] == '{': the bytes up to the next
// '}', none of them '{', a blank or a control byte, at least one; its length
// is 0 when there is no such name.
Span specifier_name(const char *s, size_t i) noexcept {
    size_t j = i + 1;
    while (s[j] != '\0' && s[j] != '}' && s[j] != '{' && static_cast<unsigned char>(s[j]) > 0x20 && s[j] != 0x7f) ++j;
    if (s[j] != '}' || j == i + 1) return Span{s + i + 1, 0};
    return Span{s + i + 1, j - i - 1};
}

// The template with its specifiers replaced; those it does not know are
// copied as written and counted.
void expand(Out &o, const Context &x, const char *s, int32_t *unknown) noexcept {
    size_t i = 0;
    while (s[i] != '\0') {
        const bool dollar = s[i] == '$' && s[i + 1] == '{';
        const size_t open = dollar ? i + 1 : i;
        if (s[open] != '{') {
            o.put(s[i++]);
            continue;
        }
        Span name = specifier_name(s, open);
        if (name.length == 0) {  // no specifier: a plain '{' (or '$')
            o.put(s[i++]);
            continue;
        }
        const size_t next = open + name.length + 2;
        if (dollar && put_dollar(o, x.t, name)) {
            i = next;
            continue;
        }
        // An unknown `${NAME}` leaves its '$' as text and is read as `{NAME}`.
        if (dollar) o.put('$');
        if (!put_brace(o, x, name)) {
            o.put(s + open, name.length + 2);
            if (*unknown < INT32_MAX) ++*unknown;
        }
        i = next;
    }
}

// The parts of an absolute URL: "scheme://authority", its path, and from
// the first '?' or '#' on.
struct UrlParts {
    Span base, path, tail;
};

bool split_url(const char *url, UrlParts *p) noexcept {
    const char *scheme_end = std::strstr(url, "://");
    if (scheme_end == nullptr || scheme_end == url) return false;
    const char *authority = scheme_end + 3;
    size_t tail_at = std::strcspn(url, "?#");
    if (url + tail_at < authority) return false;
    size_t path_at = static_cast<size_t>(authority - url) + std::strcspn(authority, "/?#");
    if (path_at == static_cast<size_t>(authority - url)) return false;  // no host
    p->base = Span{url, path_at};
    p->path = Span{url + path_at, tail_at - path_at};
    p->tail = Span{url + tail_at, std::strlen(url + tail_at)};
    return true;
}

// The path's segments after its leading '/': up to `max`; false when it has
// more, an empty one, or none.
template <size_t N>
bool path_segments(Span path, Span (&seg)[N], size_t *count) noexcept {
    if (path.length < 2 || path.text[0] != '/') return false;
    size_t n = 0, begin = 1;
    for (size_t i = 1; i <= path.length; ++i) {
        if (i < path.length && path.text[i] != '/') continue;
        if (i == begin || n == N) return false;
        seg[n++] = Span{path.text + begin, i - begin};
        begin = i + 1;
    }
    *count = n;
    return true;
}

// Flussonic: the live playlist names that take the archive's
// NAME-START-DURATION.m3u8 form, and the MPEG-TS segment "mpegts".
constexpr const char *kFlussonicPlaylists[] = {"index", "mono", "video"};

int64_t flussonic_url(Out &o, const char *location, const Times &t) noexcept {
    UrlParts u{};
    if (!split_url(location, &u)) return VOKRA_CATCHUP_URL_ERR_FORM;
    size_t slash = u.path.length;
    while (slash != 0 && u.path.text[slash - 1] != '/') --slash;
    if (slash == 0) return VOKRA_CATCHUP_URL_ERR_FORM;
    const Span last{u.path.text + slash, u.path.length - slash};
    o.put(u.base.text, u.base.length);
    o.put(u.path.text, slash);
    if (name_is(last, "mpegts")) {
        o.put("timeshift_abs-");
        o.number(t.start);
        o.put(".ts");
    } else {
        const char *stem = nullptr;
        for (const char *name : kFlussonicPlaylists) {
            const size_t n = std::strlen(name);
            if (last.length == n + 5 && std::memcmp(last.text, name, n) == 0 && std::memcmp(last.text + n, ".m3u8", 5) == 0)
                stem = name;
        }
        if (stem == nullptr) return VOKRA_CATCHUP_URL_ERR_FORM;
        o.put(stem);
        o.put('-');
        o.number(t.start);
        o.put('-');
        o.number(t.duration());
        o.put(".m3u8");
    }
    o.put(u.tail.text, u.tail.length);
    return 0;
}

// Xtream Codes: /live/USER/PASS/ID.EXT or /USER/PASS/ID[.EXT] becomes
// /timeshift/USER/PASS/MINUTES/Y-m-d:H-M/ID.EXT (".ts" when it had none),
// the minutes rounded up.
int64_t xc_url(Out &o, const char *location, const Times &t) noexcept {
    UrlParts u{};
    Span seg[4];
    size_t n = 0;
    if (!split_url(location, &u) || !path_segments(u.path, seg, &n)) return VOKRA_CATCHUP_URL_ERR_FORM;
    size_t first = 0;
    if (n == 4 && name_is(seg[0], "live")) first = 1;
    else if (n != 3) return VOKRA_CATCHUP_URL_ERR_FORM;
    const Span user = seg[first], pass = seg[first + 1], id = seg[first + 2];
    const bool has_ext = std::memchr(id.text, '.', id.length) != nullptr;
    if (first == 1 && !has_ext) return VOKRA_CATCHUP_URL_ERR_FORM;
    const Civil c = civil_of(t.start);
    o.put(u.base.text, u.base.length);
    o.put("/timeshift/");
    o.put(user.text, user.length);
    o.put('/');
    o.put(pass.text, pass.length);
    o.put('/');
    o.number(t.duration() / 60 + (t.duration() % 60 != 0 ? 1 : 0));
    o.put('/');
    for (char f : {'Y', '-', 'm', '-', 'd', ':', 'H', '-', 'M'}) {
        if (is_letter(f)) put_field(o, c, f);
        else o.put(f);
    }
    o.put('/');
    o.put(id.text, id.length);
    if (!has_ext) o.put(".ts");
    o.put(u.tail.text, u.tail.length);
    return 0;
}

bool in_range(int64_t t) noexcept { return t >= 0 && t <= kLastSecond; }

bool add_checked(int64_t a, int64_t b, int64_t *sum) noexcept { return !__builtin_add_overflow(a, b, sum); }

}  // namespace

int64_t catchup_url(const CatchupRequest &q, char *out, size_t out_size, int32_t *unreplaced) noexcept {
    int32_t unknown = 0;
    if (unreplaced != nullptr) *unreplaced = 0;
    if (out == nullptr && out_size != 0) return VOKRA_CATCHUP_URL_ERR_ARG;
    if (out_size != 0) out[0] = '\0';
    Times t{};
    if (!add_checked(q.start, q.shift_s, &t.start) || !add_checked(q.end, q.shift_s, &t.end)) return VOKRA_CATCHUP_URL_ERR_ARG;
    t.now = q.now;
    if (!in_range(t.start) || !in_range(t.end) || !in_range(t.now) || t.end < t.start) return VOKRA_CATCHUP_URL_ERR_ARG;
    const bool needs_source = q.mode == VOKRA_CATCHUP_DEFAULT || q.mode == VOKRA_CATCHUP_APPEND;
    const bool needs_location = q.mode != VOKRA_CATCHUP_DEFAULT;
    if ((needs_source && q.source == nullptr) || (needs_location && q.location == nullptr)) return VOKRA_CATCHUP_URL_ERR_ARG;

    Out o(out, out_size);
    const Context x{t, q.catchup_id};
    int64_t form = 0;
    switch (q.mode) {
        case VOKRA_CATCHUP_DEFAULT: expand(o, x, q.source, &unknown); break;
        case VOKRA_CATCHUP_APPEND:
            o.put(q.location);
            expand(o, x, q.source, &unknown);
            break;
        case VOKRA_CATCHUP_SHIFT:
            o.put(q.location);
            o.put(std::strchr(q.location, '?') != nullptr ? "&utc=" : "?utc=");
            o.number(t.start);
            o.put("&lutc=");
            o.number(t.now);
            break;
        case VOKRA_CATCHUP_FLUSSONIC: form = flussonic_url(o, q.location, t); break;
        case VOKRA_CATCHUP_XC: form = xc_url(o, q.location, t); break;
        default: return VOKRA_CATCHUP_URL_ERR_ARG;
    }
    const int64_t length = form < 0 ? form : o.finish();
    if (length < 0) {
        if (out_size != 0) out[0] = '\0';
        return length;
    }
    if (unreplaced != nullptr) *unreplaced = unknown;
    return length;
}

}  // namespace vokra::detail
