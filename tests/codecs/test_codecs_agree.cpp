// The built-in decoders against glibc's converter, exhaustively where the
// space allows: every byte, every two-byte sequence, the sequences around
// each rule's edges, and random texts long enough for the block copies. Both
// must give the same UTF-8 and stop at the same byte for the same reason.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codecs.h"

namespace {

using vokra::detail::Codec;
using vokra::detail::Stop;

struct Outcome {
    Stop stop;
    size_t read;
    std::string utf8;  // what was written before the stop
    bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *os) {
    const char *stops[] = {"done", "illegal", "incomplete"};
    *os << stops[static_cast<int>(o.stop)] << " after " << o.read << " bytes, " << testing::PrintToString(o.utf8);
}

class Reference {
public:
    explicit Reference(const char *name) : cd_(iconv_open("UTF-8", name)) {}
    ~Reference() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Reference(const Reference &) = delete;
    Reference &operator=(const Reference &) = delete;
    bool open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    Outcome convert(const std::string &in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        buffer_.resize(4 * in.size() + 16);
        char *ip = const_cast<char *>(in.data());
        size_t il = in.size();
        char *op = buffer_.data();
        size_t ol = buffer_.size();
        size_t rc = iconv(cd_, &ip, &il, &op, &ol);
        Stop stop = rc != static_cast<size_t>(-1) ? Stop::Done : errno == EINVAL ? Stop::Incomplete : Stop::Illegal;
        EXPECT_TRUE(rc != static_cast<size_t>(-1) || errno == EINVAL || errno == EILSEQ) << "errno " << errno;
        return {stop, in.size() - il, std::string(buffer_.data(), static_cast<size_t>(op - buffer_.data()))};
    }

private:
    iconv_t cd_;
    std::string buffer_;
};

// The built-in decode, in exactly the room utf8_room asks for, with guard
// bytes after it that must stay untouched. When utf8_room refuses the text
// up front, the decode (given ample room) must fail too.
Outcome builtin(Codec codec, const std::string &in) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(in.data());
    size_t room = 0;
    bool sized = vokra::detail::utf8_room(codec, bytes, in.size(), &room);
    if (!sized) room = 4 * in.size() + 16;
    constexpr size_t kGuard = 32;
    std::string out(room + kGuard, '\xA5');
    vokra::detail::DecodeEnd d = vokra::detail::decode(codec, bytes, in.size(), out.data());
    EXPECT_EQ(out.substr(room), std::string(kGuard, '\xA5')) << "written past the room";
    EXPECT_LE(d.written, room);
    if (!sized) {
        EXPECT_NE(d.stop, Stop::Done) << "refused up front, yet decoded";
    }
    return {d.stop, d.read, out.substr(0, d.written)};
}

struct Subject {
    const char *name;
    Codec codec;
};

void PrintTo(const Subject &s, std::ostream *os) { *os << s.name; }

const Subject kUtf16[] = {{"UTF-16LE", Codec::Utf16Le}, {"UTF-16BE", Codec::Utf16Be}};
const Subject kUtf32[] = {{"UTF-32LE", Codec::Utf32Le}, {"UTF-32BE", Codec::Utf32Be}};
// The multi-byte encodings: every pair of each is tested whole below.
const Subject kMulti[] = {
    {"GBK", Codec::Gbk},     {"CP932", Codec::Cp932}, {"EUC-JP", Codec::EucJp},     {"CP949", Codec::Cp949},
    {"EUC-KR", Codec::EucKr}, {"BIG5", Codec::Big5},  {"GB18030", Codec::Gb18030},
};
const Subject kAll[] = {
    {"UTF-16LE", Codec::Utf16Le}, {"UTF-16BE", Codec::Utf16Be}, {"UTF-32LE", Codec::Utf32Le},
    {"UTF-32BE", Codec::Utf32Be}, {"GBK", Codec::Gbk},          {"CP1252", Codec::Cp1252},
    {"ISO-8859-1", Codec::Latin1},
    {"CP1250", Codec::Cp1250},    {"CP1251", Codec::Cp1251},    {"CP1253", Codec::Cp1253},
    {"CP1254", Codec::Cp1254},    {"CP1256", Codec::Cp1256},    {"CP1257", Codec::Cp1257},
    {"KOI8-R", Codec::Koi8R},     {"KOI8-U", Codec::Koi8U},     {"ISO-8859-2", Codec::Iso8859_2},
    {"ISO-8859-3", Codec::Iso8859_3}, {"ISO-8859-4", Codec::Iso8859_4}, {"ISO-8859-5", Codec::Iso8859_5},
    {"ISO-8859-6", Codec::Iso8859_6}, {"ISO-8859-7", Codec::Iso8859_7}, {"ISO-8859-8", Codec::Iso8859_8},
    {"ISO-8859-9", Codec::Iso8859_9}, {"ISO-8859-10", Codec::Iso8859_10}, {"ISO-8859-11", Codec::Iso8859_11},
    {"ISO-8859-13", Codec::Iso8859_13}, {"ISO-8859-15", Codec::Iso8859_15}, {"ISO-8859-16", Codec::Iso8859_16},
    {"IBM852", Codec::Ibm852},    {"IBM855", Codec::Ibm855},    {"IBM865", Codec::Ibm865},
    {"IBM866", Codec::Ibm866},    {"MAC-CENTRALEUROPE", Codec::MacCentralEurope},
    {"MAC-CYRILLIC", Codec::MacCyrillic}, {"TIS-620", Codec::Tis620}, {"VISCII", Codec::Viscii},
    {"CP932", Codec::Cp932},      {"EUC-JP", Codec::EucJp},     {"CP949", Codec::Cp949},
    {"EUC-KR", Codec::EucKr},     {"BIG5", Codec::Big5},        {"GB18030", Codec::Gb18030},
};

std::string bytes(std::initializer_list<unsigned> list) {
    std::string s;
    for (unsigned b : list) s += static_cast<char>(b);
    return s;
}

std::string u16(bool big, uint32_t unit) {
    return big ? bytes({unit >> 8, unit & 0xFF}) : bytes({unit & 0xFF, unit >> 8});
}

std::string u32(bool big, uint32_t v) {
    return big ? bytes({v >> 24, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF})
               : bytes({v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24});
}

class Agreement : public testing::TestWithParam<Subject> {
protected:
    void SetUp() override { ASSERT_TRUE(reference_.open()) << "glibc has no converter for " << GetParam().name; }

    // Compares one input; returns false (once reported) on a difference,
    // so that a sweep stops at its first few.
    bool agree(const std::string &in) {
        Outcome want = reference_.convert(in);
        Outcome got = builtin(GetParam().codec, in);
        if (got == want) return true;
        ADD_FAILURE() << GetParam().name << " " << testing::PrintToString(in) << "\n  glibc:    "
                      << testing::PrintToString(want) << "\n  built-in: " << testing::PrintToString(got);
        return ++differences_ < 5;
    }

    void agree_all(const std::vector<std::string> &inputs) {
        for (const std::string &in : inputs)
            if (!agree(in)) return;
    }

    bool big() const { return GetParam().codec == Codec::Utf16Be || GetParam().codec == Codec::Utf32Be; }

    Reference reference_{GetParam().name};
    int differences_ = 0;
};

// Every byte and every pair of bytes, alone, after ASCII and before it, and
// the empty text.
TEST_P(Agreement, EveryByteAndPair) {
    agree("");
    for (unsigned a = 0; a < 256; ++a) {
        if (!agree(bytes({a})) || !agree("ab" + bytes({a})) || !agree(bytes({a}) + "ab")) return;
        for (unsigned b = 0; b < 256; ++b)
            if (!agree(bytes({a, b})) || !agree(bytes({a, b, 'x'}))) return;
    }
}

// Every two-byte sequence after a whole character of the encoding and
// before a cut-off one (GBK: a lead byte; UTF-16: a high surrogate; UTF-32:
// three bytes), with NUL characters around.
TEST_P(Agreement, PairsBetweenCharacters) {
    std::string before, after;
    switch (GetParam().codec) {
    case Codec::Utf16Le:
    case Codec::Utf16Be:
        before = u16(big(), 0x4E2D) + u16(big(), 0);
        after = u16(big(), 0xD83D);
        break;
    case Codec::Utf32Le:
    case Codec::Utf32Be:
        before = u32(big(), 0x1F600) + u32(big(), 0);
        after = "\x01\x02\x03";
        break;
    default:
        // A character of two bytes above ASCII (or two characters), and a
        // lead byte where the encoding has one.
        for (unsigned a = 0xB0; a <= 0xFF && before.empty(); ++a)
            for (unsigned b = 0xA1; b <= 0xFF && before.empty(); ++b)
                if (builtin(GetParam().codec, bytes({a, b})).stop == Stop::Done) before = bytes({a, b, 0});
        after = bytes({0x81});
        for (unsigned a = 0x80; a <= 0xFF; ++a)
            if (builtin(GetParam().codec, bytes({a})).stop == Stop::Incomplete) {
                after = bytes({a});
                break;
            }
        ASSERT_FALSE(before.empty());
    }
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b) {
            std::string pair = bytes({a, b});
            if (!agree(before + pair) || !agree(pair + after) || !agree(before + pair + std::string(1, '\0') + after))
                return;
        }
}

// Every 16-bit unit and every surrogate pair, in two long texts, and each
// surrogate beside every unit.
using Utf16Agreement = Agreement;
TEST_P(Utf16Agreement, UnitsAndSurrogates) {
    std::string units, pairs;
    for (uint32_t u = 0; u < 0x10000; ++u)
        if (u < 0xD800 || u > 0xDFFF) units += u16(big(), u);
    for (uint32_t hi = 0xD800; hi < 0xDC00; ++hi)
        for (uint32_t lo = 0xDC00; lo < 0xE000; ++lo) pairs += u16(big(), hi) + u16(big(), lo);
    agree(units);
    agree(pairs);
    for (uint32_t s : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu})
        for (uint32_t u = 0; u < 0x10000; ++u) {
            std::string a = u16(big(), s), b = u16(big(), u);
            if (!agree(a + b) || !agree(b + a) || !agree(a + b + "x") || !agree("xy" + a + b.substr(0, 1))) return;
        }
}

// Every code point in one text; then every value of each top byte and each
// value from the surrogates to past U+10FFFF on its own, and cut-off tails.
using Utf32Agreement = Agreement;
TEST_P(Utf32Agreement, Values) {
    std::string all;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) all += u32(big(), c);
    agree(all);
    std::vector<std::string> inputs;
    for (uint32_t top = 0; top < 256; ++top)
        for (uint32_t low : {0u, 0x41u, 0xFFFFFFu}) inputs.push_back(u32(big(), top << 24 | low));
    for (uint32_t v = 0xD7F0; v <= 0xE010; ++v) inputs.push_back(u32(big(), v));
    for (uint32_t v = 0x10FFF0; v <= 0x110100; ++v) inputs.push_back(u32(big(), 0x41) + u32(big(), v));
    for (uint32_t v : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFEu, 0xFEFFu, 0xFFFE0000u}) {
        inputs.push_back(u32(big(), v));
        for (size_t cut = 1; cut < 4; ++cut) inputs.push_back(u32(big(), 0x263A) + u32(big(), v).substr(0, cut));
    }
    agree_all(inputs);
}

// Every pair of each lead byte in one text, and each lead byte cut off
// after every pair of its row, at the end of a text; for EUC-JP every
// three-byte sequence after 0x8F, for GB18030 every four-byte sequence, in
// long texts, and each cut off after one to three of its bytes.
using MultiAgreement = Agreement;
TEST_P(MultiAgreement, RowsAndCutOffLeads) {
    const Codec codec = GetParam().codec;
    std::string all;
    std::vector<std::string> inputs;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        if (builtin(codec, bytes({lead})).stop != Stop::Incomplete) continue;
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            std::string pair = bytes({lead, trail});
            if (builtin(codec, pair).stop == Stop::Done) all += pair;
            inputs.push_back(pair + bytes({lead}));
        }
    }
    EXPECT_GT(all.size(), 10000u);  // a whole table, not a few rows
    agree(all);
    agree("a" + all + "\x81");
    agree_all(inputs);
    if (codec == Codec::EucJp) {
        std::string third;
        for (unsigned b = 0; b <= 0xFF; ++b)
            for (unsigned c = 0; c <= 0xFF; ++c) {
                std::string s = bytes({0x8F, b, c});
                if (!agree(s) || !agree(s.substr(0, 2))) return;
                if (builtin(codec, s).stop == Stop::Done) third += s;
            }
        EXPECT_GT(third.size(), 15000u);
        agree(third);
    }
    if (codec == Codec::Gb18030) {
        std::string four;
        for (unsigned a = 0x81; a <= 0xFE; ++a) {
            for (unsigned b = 0x30; b <= 0x39; ++b)
                for (unsigned c = 0x81; c <= 0xFE; ++c)
                    for (unsigned d = 0x30; d <= 0x39; ++d) {
                        std::string s = bytes({a, b, c, d});
                        if (builtin(codec, s).stop == Stop::Done) four += s;
                        else if (!agree(s)) return;
                    }
            agree(four);  // a text per first byte
            four.clear();
            // Cut off, and followed by bytes outside the form.
            for (unsigned c : {0x30u, 0x81u, 0xFEu, 0xFFu, 0x41u})
                if (!agree(bytes({a, 0x30})) || !agree(bytes({a, 0x35, c})) || !agree(bytes({a, 0x39, c, 0x41})) ||
                    !agree(bytes({a, 0x31, 0x81, c})))
                    return;
        }
    }
}

// Random texts of runs of ASCII (across block boundaries) and characters,
// with now and then a byte sequence the encoding may refuse.
TEST_P(Agreement, RandomTexts) {
    std::mt19937 rng(7321);
    std::vector<std::string> pieces;
    const bool wide = GetParam().codec <= Codec::Utf32Be;
    const bool u16 = GetParam().codec <= Codec::Utf16Be;
    auto unit = [&](uint32_t c) { return u16 ? ::u16(big(), c) : u32(big(), c); };
    if (wide) {
        for (uint32_t c : {0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x4E2Du, 0xFFFDu, 0xFEFFu, 0u})
            pieces.push_back(unit(c));
        if (u16) {
            pieces.push_back(::u16(big(), 0xD83D) + ::u16(big(), 0xDE00));
            pieces.push_back(::u16(big(), 0xDC00));
        } else {
            pieces.push_back(u32(big(), 0x1F600));
            pieces.push_back(u32(big(), 0x110000));
        }
    } else {
        for (unsigned b : {0x80u, 0x81u, 0x8Du, 0x9Fu, 0xA0u, 0xC4u, 0xE9u, 0xFEu, 0xFFu, 0u})
            pieces.push_back(bytes({b}));
        for (const char *s : {"\xC4\xE3", "\xBA\xC3", "\x81\x40", "\xFE\xFE", "\xA1\x7F", "\xAA\xA1"})
            pieces.emplace_back(s);
    }
    std::uniform_int_distribution<size_t> run(0, 40), count(1, 12), pick(0, pieces.size() - 1), odd(0, 30);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (size_t k = count(rng); k > 0; --k) {
            for (size_t i = run(rng); i > 0; --i) text += wide ? unit('a' + static_cast<uint32_t>(i % 26)) : std::string(1, "abc"[i % 3]);
            text += pieces[pick(rng)];
        }
        if (odd(rng) == 0) text += '\x01';  // a cut-off tail now and then
        if (!agree(text)) return;
    }
}

std::string subject_name(const testing::TestParamInfo<Subject> &param) {
    std::string name;
    for (const char *p = param.param.name; *p != '\0'; ++p)
        if (*p != '-') name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Codecs, Agreement, testing::ValuesIn(kAll), subject_name);
INSTANTIATE_TEST_SUITE_P(Codecs, Utf16Agreement, testing::ValuesIn(kUtf16), subject_name);
INSTANTIATE_TEST_SUITE_P(Codecs, Utf32Agreement, testing::ValuesIn(kUtf32), subject_name);
INSTANTIATE_TEST_SUITE_P(Codecs, MultiAgreement, testing::ValuesIn(kMulti), subject_name);

}  // namespace
