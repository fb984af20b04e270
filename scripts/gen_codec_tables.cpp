// Writes src/codec_tables.h: the mapping tables of the built-in GBK and
// CP1252 decoders, read off the C library's converter (glibc's on Linux), so
// that the built-in decoders give exactly what that converter gives.
//
//   gen_codec_tables OUTPUT.h
//
// It also checks the shape the decoders rely on (ASCII below 0x80, one lead
// byte range, single characters of the Basic Multilingual Plane) and stops
// with a message when the converter does not have it. A test runs it and
// compares the output with the committed file.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What character() returns for bytes that need more; the value of kGbkLead.
constexpr uint16_t kNeedsMore = 0xFFFF;

[[noreturn]] void die(const std::string &message) {
    std::fprintf(stderr, "gen_codec_tables: %s\n", message.c_str());
    std::exit(1);
}

struct Result {
    int error;          // 0, EILSEQ or EINVAL
    std::string utf8;   // what was written
};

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
        return {rc == static_cast<size_t>(-1) ? errno : 0, std::string(out, static_cast<size_t>(o - out))};
    }

    // The one BMP character `bytes` converts to; 0 when it is refused as
    // illegal, kNeedsMore when it is incomplete.
    uint16_t character(const std::string &bytes) {
        Result r = convert(bytes);
        if (r.error == EINVAL && r.utf8.empty()) return kNeedsMore;
        if (r.error == EILSEQ && r.utf8.empty()) return 0;
        if (r.error != 0) die(std::string(from_) + ": unexpected failure");
        uint32_t c = decode_one(r.utf8);
        if (c == 0 || c >= kNeedsMore) die(std::string(from_) + ": a character outside the table's range");
        return static_cast<uint16_t>(c);
    }

private:
    // The single code point of a UTF-8 text of one character.
    uint32_t decode_one(const std::string &s) const {
        const auto *u = reinterpret_cast<const unsigned char *>(s.data());
        size_t n = s.size();
        if (n == 1 && u[0] < 0x80) return u[0];
        if (n == 2 && (u[0] & 0xE0) == 0xC0) return (u[0] & 0x1Fu) << 6 | (u[1] & 0x3Fu);
        if (n == 3 && (u[0] & 0xF0) == 0xE0) return (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
        die(std::string(from_) + ": not one character of at most three UTF-8 bytes");
    }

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

void write_gbk(Writer &w) {
    Converter cv("GBK");
    require_ascii(cv, "GBK");
    // Each byte from 0x80 on alone: a character, refused, or a lead byte.
    std::vector<uint16_t> high;
    std::vector<unsigned> leads;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        high.push_back(cv.character(byte(b)));
        if (high.back() == kNeedsMore) leads.push_back(b);
    }
    if (leads.empty()) die("GBK: no lead bytes");
    unsigned first_lead = leads.front(), last_lead = leads.back();
    if (last_lead - first_lead + 1 != leads.size()) die("GBK: the lead bytes are not one range");
    // Every pair after a lead byte: a character or refused as a whole.
    std::vector<std::vector<uint16_t>> rows;
    unsigned first_trail = 0xFF, last_trail = 0;
    for (unsigned lead : leads) {
        rows.emplace_back();
        for (unsigned t = 0; t <= 0xFF; ++t) {
            uint16_t c = cv.character(byte(lead) + byte(t));
            if (c == kNeedsMore) die("GBK: a pair that needs more");
            rows.back().push_back(c);
            if (c != 0) {
                first_trail = t < first_trail ? t : first_trail;
                last_trail = t > last_trail ? t : last_trail;
            }
        }
    }
    std::vector<uint16_t> pairs;
    for (const auto &row : rows)
        pairs.insert(pairs.end(), row.begin() + first_trail, row.begin() + last_trail + 1);
    w.line("// GBK: each byte from 0x80 on alone: its character, 0 where it is refused,");
    w.line("// kGbkLead for a lead byte. Then the character of each pair of a lead and");
    w.line("// a trail byte, a row per lead byte, 0 where the pair is refused; a trail");
    w.line("// byte outside the rows' range is always refused.");
    w.line("inline constexpr uint16_t kGbkLead = " + hex(kNeedsMore) + ";");
    w.line("inline constexpr unsigned kGbkFirstLead = " + hex(first_lead) + ", kGbkLastLead = " + hex(last_lead) + ";");
    w.line("inline constexpr unsigned kGbkFirstTrail = " + hex(first_trail) + ", kGbkLastTrail = " + hex(last_trail) +
           ";");
    w.line("inline constexpr uint16_t kGbkHigh[128] = {");
    w.values(high);
    w.line("};");
    w.line("inline constexpr unsigned kGbkRow = kGbkLastTrail - kGbkFirstTrail + 1;");
    w.line("inline constexpr uint16_t kGbkPairs[(kGbkLastLead - kGbkFirstLead + 1) * kGbkRow] = {");
    w.values(pairs);
    w.line("};");
}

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
    write_gbk(w);
    w.line("");
    w.line("}  // namespace vokra::detail");
    w.line("");
    w.line("#endif");
    return 0;
}
