// Format sniffing from a few fixed markers: the HLS test, the sniffer and
// vokra_detect.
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

}  // namespace

bool looks_hls(const char *text, size_t length) noexcept {
    if (text == nullptr) return false;
    size_t n = window_length(text, length, kHlsWindow);
    for (const char *marker : kHlsMarkers)
        if (contains(text, n, marker)) return true;
    return false;
}

int32_t sniff(const char *text, size_t length) noexcept {
    if (text == nullptr) return VOKRA_FORMAT_UNKNOWN;
    if (has_header(text, length)) return looks_hls(text, length) ? VOKRA_FORMAT_M3U8_HLS : VOKRA_FORMAT_M3U;
    if (looks_cue(text, length)) return VOKRA_FORMAT_CUE;
    if (looks_url_list(text, length)) return VOKRA_FORMAT_STREAMING_LIST;
    return VOKRA_FORMAT_UNKNOWN;
}

int32_t detect_format(ParseResult &r, const ParseOptions &options, const char *bytes, size_t length) noexcept {
    if (bytes == nullptr) return VOKRA_FORMAT_UNKNOWN;
    r.defects_only = options.defect_warnings;
    Decoded text{};
    if (decode_to_utf8(r, bytes, length, nullptr, &text) != 0) return VOKRA_FORMAT_UNKNOWN;
    int32_t format = sniff(text.text, text.length);
    release_text_buffer(text.text, text.size);
    return format;
}

}  // namespace vokra::detail
