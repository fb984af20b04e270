// Writes src/codec_tables.h: the mapping tables of the built-in single-byte
// and multi-byte decoders, read off the C library's converter (glibc's on Linux), so
// that the built-in decoders give exactly what that converter gives.
//
//   gen_codec_tables OUTPUT.h
//
// It also checks the shape the decoders rely on (ASCII below 0x80, one lead
// byte range, single characters of the Basic Multilingual Plane) and stops
// with a message when the converter does not have it. A test runs it and
// compares the output with the committed file.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// What character() returns for bytes that need more; the value of kLead.
constexpr uint16_t kNeedsMore = 0xFFFF;
// What a table of pairs holds for a character beyond the BMP: the value of
// kWide; the character is in the table's list of them.
constexpr uint16_t kWide = 0xFFFE;

[[noreturn]] void die(const std::string &message) {
    std::fprintf(stderr, "gen_codec_tables: %s\n", message.c_str());
    std::exit(1);
}

struct Result {
    int error;          // 0, EILSEQ or EINVAL
    std::string utf8;   // what was written
    size_t read;        // input bytes taken
};

// What any_character() returns for a sequence refused after it was read
// (glibc's CP949 reads 0xA2E8 before it refuses it).
constexpr uint32_t kRefusedAfter = 0xFFFFFFFF;

class Converter {
public:
    explicit Converter(const char *from) : from_(from) {
        cd_ = iconv_open("UTF-8", from);
        if (cd_ == reinterpret_cast<iconv_t>(-1)) die(std::string("no converter for ") + from);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    Result convert(const std::string &bytes) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[64];
        char *in = const_cast<char *>(bytes.data());
        size_t in_left = bytes.size();
        char *o = out;
        size_t o_left = sizeof out;
        size_t rc = iconv(cd_, &in, &in_left, &o, &o_left);
        return {rc == static_cast<size_t>(-1) ? errno : 0, std::string(out, static_cast<size_t>(o - out)),
                bytes.size() - in_left};
    }

    // The one character `bytes` converts to, any plane; 0 when refused,
    // kNeedsMore when incomplete.
    uint32_t any_character(const std::string &bytes) {
        Result r = convert(bytes);
        if (r.error == EINVAL && r.utf8.empty() && r.read == 0) return kNeedsMore;
        if (r.error == EILSEQ && r.utf8.empty() && r.read == 0) return 0;
        if (r.error == EILSEQ && r.utf8.empty() && r.read == bytes.size()) return kRefusedAfter;
        if (r.error != 0) die(std::string(from_) + ": unexpected failure");
        uint32_t c = code_point(r.utf8);
        if (c == 0 || c == kNeedsMore || c == kWide) die(std::string(from_) + ": a character outside the table's range");
        return c;
    }

    // The one BMP character `bytes` converts to; 0 when it is refused as
    // illegal, kNeedsMore when it is incomplete.
    uint16_t character(const std::string &bytes) {
        Result r = convert(bytes);
        if (r.error == EINVAL && r.utf8.empty() && r.read == 0) return kNeedsMore;
        if (r.error == EILSEQ && r.utf8.empty() && r.read == 0) return 0;
        if (r.error != 0) die(std::string(from_) + ": unexpected failure");
        uint32_t c = code_point(r.utf8);
        if (c == 0 || c >= kNeedsMore) die(std::string(from_) + ": a character outside the table's range");
        return static_cast<uint16_t>(c);
    }

    // The single code point of a UTF-8 text of one character.
    uint32_t code_point(const std::string &s) const {
        const auto *u = reinterpret_cast<const unsigned char *>(s.data());
        size_t n = s.size();
        if (n == 1 && u[0] < 0x80) return u[0];
        if (n == 2 && (u[0] & 0xE0) == 0xC0) return (u[0] & 0x1Fu) << 6 | (u[1] & 0x3Fu);
        if (n == 3 && (u[0] & 0xF0) == 0xE0) return (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
        if (n == 4 && (u[0] & 0xF8) == 0xF0)
            return (u[0] & 0x07u) << 18 | (u[1] & 0x3Fu) << 12 | (u[2] & 0x3Fu) << 6 | (u[3] & 0x3Fu);
        die(std::string(from_) + ": not one character");
    }

private:

    const char *from_;
    iconv_t cd_;
};

std::string byte(unsigned b) { return std::string(1, static_cast<char>(b)); }

// Bytes below 0x80 must be ASCII, as the decoders copy them through.
void require_ascii(Converter &cv, const char *name) {
    for (unsigned b = 0; b < 0x80; ++b)
        if (cv.convert(byte(b)).utf8 != byte(b)) die(std::string(name) + ": a byte below 0x80 is not ASCII");
}

class Writer {
public:
    explicit Writer(const char *path) : f_(std::fopen(path, "w")) {
        if (f_ == nullptr) die(std::string("cannot write ") + path);
    }
    ~Writer() {
        if (std::fclose(f_) != 0) die("write failed");
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void line(const std::string &s) { std::fprintf(f_, "%s\n", s.c_str()); }

    // The values as hexadecimal, twelve to a line.
    void values(const std::vector<uint16_t> &v) {
        for (size_t i = 0; i < v.size(); ++i)
            std::fprintf(f_, "%s0x%04X,%s", i % 12 == 0 ? "    " : " ", v[i],
                         i % 12 == 11 || i + 1 == v.size() ? "\n" : "");
    }

    // Byte values, sixteen to a line.
    void small_values(const std::vector<uint16_t> &v) {
        for (size_t i = 0; i < v.size(); ++i)
            std::fprintf(f_, "%s0x%02X,%s", i % 16 == 0 ? "    " : " ", v[i],
                         i % 16 == 15 || i + 1 == v.size() ? "\n" : "");
    }

private:
    FILE *f_;
};

std::string hex(unsigned v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%02X", v);
    return s;
}

void write_cp1252(Writer &w) {
    Converter cv("CP1252");
    require_ascii(cv, "CP1252");
    std::vector<uint16_t> high;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        uint16_t c = cv.character(byte(b));
        if (c == kNeedsMore) die("CP1252: a byte that needs more");
        high.push_back(c);
    }
    w.line("// CP1252: the character of each byte from 0x80 on; 0 where it has none.");
    w.line("inline constexpr uint16_t kCp1252High[128] = {");
    w.values(high);
    w.line("};");
}

// The single-byte code pages beside CP1252 and ISO-8859-1, in the order of
// Codec from Codec::Cp1250 on.
struct Page {
    const char *name;
    const char *label;  // for the comment
};
constexpr Page kPages[] = {
    {"CP1250", "CP1250"},         {"CP1251", "CP1251"},           {"CP1253", "CP1253"},
    {"CP1254", "CP1254"},         {"CP1256", "CP1256"},           {"CP1257", "CP1257"},
    {"KOI8-R", "KOI8-R"},         {"KOI8-U", "KOI8-U"},           {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"}, {"ISO-8859-4", "ISO-8859-4"},   {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"}, {"ISO-8859-7", "ISO-8859-7"},   {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-9", "ISO-8859-9"}, {"ISO-8859-10", "ISO-8859-10"}, {"ISO-8859-11", "ISO-8859-11"},
    {"ISO-8859-13", "ISO-8859-13"}, {"ISO-8859-15", "ISO-8859-15"}, {"ISO-8859-16", "ISO-8859-16"},
    {"IBM852", "IBM852"},         {"IBM855", "IBM855"},           {"IBM865", "IBM865"},
    {"IBM866", "IBM866"},         {"MAC-CENTRALEUROPE", "MAC-CENTRALEUROPE"},
    {"MAC-CYRILLIC", "MAC-CYRILLIC"}, {"TIS-620", "TIS-620"},     {"VISCII", "VISCII"},
};

// The character of one byte of a single-byte encoding, 0 for none. Two
// bytes must give the characters of each, one after the other: no
// converter here combines characters or holds one back.
uint16_t page_character(Converter &cv, const char *name, unsigned b) {
    if (b == 0) return 0;  // NUL, as ASCII
    uint16_t c = cv.character(byte(b));
    if (c == kNeedsMore) die(std::string(name) + ": a byte that needs more");
    return c;
}

void write_pages(Writer &w) {
    w.line("// The other single-byte code pages, in the order of Codec from Cp1250 on:");
    w.line("// the character of each byte from 0x80 on, 0 where it has none. Below");
    w.line("// 0x80 each is ASCII but those of kPageLows, which give that half too.");
    w.line("inline constexpr unsigned kPageCount = " + std::to_string(std::size(kPages)) + ";");
    w.line("inline constexpr uint16_t kPageHigh[kPageCount][128] = {");
    std::vector<std::pair<size_t, std::vector<uint16_t>>> lows;
    for (size_t p = 0; p < std::size(kPages); ++p) {
        const char *name = kPages[p].name;
        Converter cv(name);
        std::vector<uint16_t> high, low;
        bool ascii = true;
        for (unsigned b = 0; b < 0x80; ++b) {
            low.push_back(page_character(cv, name, b));
            if (b != 0 && low.back() != b) ascii = false;
        }
        for (unsigned b = 0x80; b <= 0xFF; ++b) high.push_back(page_character(cv, name, b));
        for (unsigned a : {0x41u, 0xC0u, 0xE0u, 0xFFu})
            for (unsigned b = 0; b < 256; ++b) {
                Result one = cv.convert(byte(a)), two = cv.convert(byte(b));
                Result both = cv.convert(byte(a) + byte(b));
                if (one.error == 0 && two.error == 0 && both.utf8 != one.utf8 + two.utf8)
                    die(std::string(name) + ": two bytes are not their two characters");
            }
        w.line("    // " + std::string(kPages[p].label));
        w.line("    {");
        w.values(high);
        w.line("    },");
        if (!ascii) lows.emplace_back(p, low);
    }
    w.line("};");
    w.line("struct PageLow {");
    w.line("    unsigned page;");
    w.line("    uint16_t low[128];");
    w.line("};");
    w.line("inline constexpr PageLow kPageLows[] = {");
    for (const auto &[p, low] : lows) {
        w.line("    // " + std::string(kPages[p].label));
        w.line("    {" + std::to_string(p) + ", {");
        w.values(low);
        w.line("    }},");
    }
    w.line("};");
}

// A multi-byte encoding: each byte from 0x80 on alone, then the pairs of
// each lead byte; where a pair needs more, a third byte (a second table of
// pairs, keyed by the pair's second byte) or, for GB18030, the four-byte
// form, whose characters come in ranges.
struct Multi {
    const char *name;
    const char *ident;
    bool four;  // GB18030's four-byte form after a pair that needs more
};

struct Level {
    std::vector<unsigned> keys;                 // the bytes that lead to it
    unsigned first = 0xFF, last = 0;            // the range of the bytes after them
    std::vector<std::vector<uint16_t>> rows;    // a row of 256 per key
    std::vector<std::pair<unsigned, uint32_t>> wide;  // key << 8 | byte, and the character
};

void write_level(Writer &w, const std::string &prefix, const Level &level) {
    std::vector<unsigned> row_of(128, 0xFF);
    for (size_t k = 0; k < level.keys.size(); ++k) {
        if (level.keys[k] < 0x80) die(prefix + ": a key below 0x80");
        row_of[level.keys[k] - 0x80] = static_cast<unsigned>(k);
    }
    std::vector<uint16_t> rows16(row_of.begin(), row_of.end()), values;
    for (const auto &row : level.rows) values.insert(values.end(), row.begin() + level.first, row.begin() + level.last + 1);
    w.line("inline constexpr unsigned " + prefix + "First = " + hex(level.first) + ", " + prefix + "Last = " +
           hex(level.last) + ";");
    w.line("inline constexpr uint8_t " + prefix + "Rows[128] = {");
    std::vector<uint16_t> r8;
    for (unsigned r : row_of) r8.push_back(static_cast<uint16_t>(r));
    w.small_values(r8);
    w.line("};");
    w.line("inline constexpr uint16_t " + prefix + "Pairs[" + std::to_string(values.size()) + "] = {");
    w.values(values);
    w.line("};");
    if (level.wide.empty()) return;
    w.line("// The pairs beyond the BMP (kWide in the table), by key byte and byte after it;");
    w.line("// " + hex(kRefusedAfter) + " for a pair refused only once it is read.");
    w.line("inline constexpr uint32_t " + prefix + "Wide[" + std::to_string(level.wide.size()) + "][2] = {");
    for (const auto &[key, c] : level.wide) w.line("    {" + hex(key) + ", " + hex(c) + "},");
    w.line("};");
}

// The pairs after each key of `keys`, from `prefix` on: characters, 0 for
// refused, kNeedsMore for those that need more.
Level read_level(Converter &cv, const std::string &name, const std::string &prefix, const std::vector<unsigned> &keys,
                 std::vector<unsigned> *more) {
    Level level;
    level.keys = keys;
    for (unsigned key : keys) {
        level.rows.emplace_back();
        for (unsigned t = 0; t <= 0xFF; ++t) {
            uint32_t any = cv.any_character(prefix + byte(key) + byte(t));
            uint16_t c = any > 0xFFFF && any != kNeedsMore ? kWide : static_cast<uint16_t>(any);
            if (c == kWide) level.wide.emplace_back(key << 8 | t, any);
            if (c == kNeedsMore) {
                if (more == nullptr) die(name + ": a sequence that needs more");
                more->push_back(key << 8 | t);
            }
            level.rows.back().push_back(c);
            if (c != 0) {
                level.first = t < level.first ? t : level.first;
                level.last = t > level.last ? t : level.last;
            }
        }
    }
    if (keys.empty() || level.first > level.last) die(name + ": an empty table");
    return level;
}

struct Range {
    uint32_t index, first, count;
};

// GB18030's four-byte form: every sequence, as ranges of indexes whose
// characters follow one another.
std::vector<Range> four_byte_ranges(Converter &cv, const std::string &name) {
    std::vector<Range> ranges;
    for (unsigned a = 0x81; a <= 0xFE; ++a)
        for (unsigned b = 0x30; b <= 0x39; ++b)
            for (unsigned c = 0x81; c <= 0xFE; ++c)
                for (unsigned d = 0x30; d <= 0x39; ++d) {
                    uint32_t index = (((a - 0x81) * 10 + (b - 0x30)) * 126 + (c - 0x81)) * 10 + (d - 0x30);
                    Result r = cv.convert(byte(a) + byte(b) + byte(c) + byte(d));
                    if (r.error == EILSEQ && r.utf8.empty()) continue;
                    if (r.error != 0) die(name + ": an unexpected four-byte result");
                    uint32_t cp = cv.code_point(r.utf8);
                    if (!ranges.empty() && ranges.back().index + ranges.back().count == index &&
                        ranges.back().first + ranges.back().count == cp)
                        ++ranges.back().count;
                    else
                        ranges.push_back({index, cp, 1});
                }
    return ranges;
}

void write_multi(Writer &w, const Multi &m) {
    Converter cv(m.name);
    require_ascii(cv, m.name);
    const std::string k = std::string("k") + m.ident;
    std::vector<uint16_t> high;
    std::vector<unsigned> leads;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        high.push_back(cv.character(byte(b)));
        if (high.back() == kNeedsMore) leads.push_back(b);
    }
    std::vector<unsigned> more;
    Level pairs = read_level(cv, m.name, "", leads, &more);
    w.line("// " + std::string(m.name) + ": each byte from 0x80 on alone: its character, 0 where it is");
    w.line("// refused, kLead where more must follow; the row of each lead byte in the");
    w.line("// pairs (0xFF for none), whose trail bytes run from First to Last.");
    w.line("inline constexpr uint16_t " + k + "High[128] = {");
    w.values(high);
    w.line("};");
    write_level(w, k, pairs);
    if (m.four) {
        for (unsigned key : more)
            if ((key & 0xFF) < 0x30 || (key & 0xFF) > 0x39) die(m.name + std::string(": a pair that needs more"));
        std::vector<Range> ranges = four_byte_ranges(cv, m.name);
        w.line("// The four-byte form after a pair that needs more: ranges of consecutive");
        w.line("// indexes ((((b1 - 0x81) * 10 + b2 - 0x30) * 126 + b3 - 0x81) * 10 + b4 - 0x30)");
        w.line("// and characters, by index.");
        w.line("inline constexpr uint32_t " + k + "Four[" + std::to_string(ranges.size()) + "][3] = {");
        for (const Range &r : ranges)
            w.line("    {" + std::to_string(r.index) + ", " + hex(r.first) + ", " + std::to_string(r.count) + "},");
        w.line("};");
        return;
    }
    if (more.empty()) return;
    // The third byte after a pair that needs more: all of one lead byte.
    unsigned lead = more.front() >> 8;
    std::vector<unsigned> seconds;
    for (unsigned key : more) {
        if (key >> 8 != lead) die(m.name + std::string(": more than one lead byte of three-byte sequences"));
        seconds.push_back(key & 0xFF);
    }
    Level third = read_level(cv, m.name, byte(lead), seconds, nullptr);
    // A pair refused after that lead is refused whatever follows.
    for (unsigned t = 0; t <= 0xFF; ++t)
        if (pairs.rows[std::find(leads.begin(), leads.end(), lead) - leads.begin()][t] == 0)
            for (unsigned u : {0xA1u, 0xB0u, 0xFEu})
                if (cv.convert(byte(lead) + byte(t) + byte(u)).error == 0)
                    die(m.name + std::string(": a refused pair that a third byte completes"));
    w.line("// The third byte after the pairs of lead " + hex(lead) + " that need more, by their second byte.");
    write_level(w, k + "Third", third);
}

constexpr Multi kMultis[] = {
    {"GBK", "Gbk", false},       {"CP932", "Cp932", false}, {"EUC-JP", "EucJp", false},
    {"CP949", "Cp949", false},   {"EUC-KR", "EucKr", false}, {"BIG5", "Big5", false},
    {"GB18030", "Gb18030", true},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2 || argv[1][0] == '-') die("usage: gen_codec_tables OUTPUT.h");
    Writer w(argv[1]);
    w.line("// Generated by scripts/gen_codec_tables.cpp from the C library's converter;");
    w.line("// do not edit. Only codecs.cpp includes it.");
    w.line("#ifndef VOKRA_CODEC_TABLES_H");
    w.line("#define VOKRA_CODEC_TABLES_H");
    w.line("");
    w.line("#include <cstdint>");
    w.line("");
    w.line("namespace vokra::detail {");
    w.line("");
    write_cp1252(w);
    w.line("");
    write_pages(w);
    w.line("");
    w.line("// What a multi-byte table holds for a byte or pair that more must follow.");
    w.line("inline constexpr uint16_t kLead = " + hex(kNeedsMore) + ", kWide = " + hex(kWide) + ";");
    w.line("");
    for (const Multi &m : kMultis) {
        write_multi(w, m);
        w.line("");
    }
    w.line("}  // namespace vokra::detail");
    w.line("");
    w.line("#endif");
    return 0;
}
