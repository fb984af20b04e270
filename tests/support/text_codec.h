// Small text helpers for the decoding and detection tests: byte strings with
// embedded NULs, UTF-16 encoding and decoding done by hand (independent of
// the platform converter), letter-case variants and a whole-result snapshot.
#ifndef VOKRA_TEST_TEXT_CODEC_H
#define VOKRA_TEST_TEXT_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vokra_engine.h"

namespace vokra_test {

// "..."_b keeps every byte of the literal, NULs included.
inline std::string operator""_b(const char *s, std::size_t n) { return std::string(s, n); }

// Code points of well-formed UTF-8 (the fixtures are written by hand).
inline std::vector<uint32_t> code_points(const std::string &utf8) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t cp = n == 0 ? c : c & (0x3Fu >> n);
        for (int k = 1; k <= n; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            cp = (cp << 6) | (next & 0x3Fu);
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(n) + 1;
    }
    return out;
}

// UTF-16 bytes of a UTF-8 text, with the byte-order mark first when `mark`.
inline std::string to_utf16(const std::string &utf8, bool big_endian, bool mark = true) {
    std::string out;
    auto unit = [&](uint32_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    };
    if (mark) unit(0xFEFF);
    for (uint32_t cp : code_points(utf8)) {
        if (cp < 0x10000) {
            unit(cp);
        } else {
            cp -= 0x10000;
            unit(0xD800 | (cp >> 10));
            unit(0xDC00 | (cp & 0x3FF));
        }
    }
    return out;
}

// UTF-32 bytes of a UTF-8 text, with the byte-order mark first when `mark`.
inline std::string to_utf32(const std::string &utf8, bool big_endian, bool mark = true) {
    std::string out;
    auto unit = [&](uint32_t u) {
        for (int i = 0; i < 4; ++i) {
            int shift = big_endian ? 24 - 8 * i : 8 * i;
            out += static_cast<char>(u >> shift & 0xFF);
        }
    };
    if (mark) unit(0xFEFF);
    for (uint32_t cp : code_points(utf8)) unit(cp);
    return out;
}

inline void append_utf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-8 of well-formed UTF-16 bytes (a mark, if any, is kept as U+FEFF).
inline std::string from_utf16(const std::string &bytes, bool big_endian) {
    std::string out;
    auto unit = [&](std::size_t i) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? static_cast<uint32_t>(a << 8 | b) : static_cast<uint32_t>(b << 8 | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        }
        append_utf8(out, u);
    }
    return out;
}

// The name in lower case, in upper case, and with alternating letter case.
inline std::vector<std::string> letter_cases(const std::string &name) {
    std::string lower, upper, mixed1, mixed2;
    bool up = true;
    for (char c : name) {
        char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        lower += l;
        upper += u;
        bool letter = l != u;
        mixed1 += up ? u : l;
        mixed2 += up ? l : u;
        if (letter) up = !up;
    }
    return {lower, upper, mixed1, mixed2};
}

// Everything a host can read back about the current result, as one text.
inline std::string snapshot(int32_t status) {
    const char *json = vokra_result_json();
    return "status " + std::to_string(status) + "\nerror " + vokra_last_error() + "\ndetected " +
           std::to_string(vokra_detected_format()) + "\njson " + (json != nullptr ? json : "<null>");
}

}  // namespace vokra_test

#endif  // VOKRA_TEST_TEXT_CODEC_H
