// Format sniffing from a few fixed markers, and vokra_detect.
//
// Each window is searched as a C string (a NUL inside it ends the searched
// part). The windows are searched where they lie instead of in temporary
// copies: the answer is the same, and no allocation can fail.
#include <cstring>

#include "internal.h"

namespace vokra::detail {

namespace {

constexpr size_t kCueWindow = 8192;
constexpr size_t kUrlWindow = 4096;
constexpr const char kHeader[] = "#EXTM3U";
constexpr size_t kHeaderLength = sizeof kHeader - 1;

constexpr const char *kUrlMarkers[] = {"http://", "https://", "rtsp://"};

// Blank bytes before the header: tab, LF, CR and space only.
bool is_sniff_blank(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The first `window` bytes of the text, cut at the first NUL.
size_t window_length(const char *text, size_t length, size_t window) {
    size_t n = length < window ? length : window;
    if (const void *nul = std::memchr(text, '\0', n))
        n = static_cast<size_t>(static_cast<const char *>(nul) - text);
    return n;
}

bool contains(const char *text, size_t n, const char *marker) {
    return find_bytes(text, n, marker, std::strlen(marker)) != nullptr;
}

// Case-insensitive search of a lower-case marker under ASCII folding.
bool contains_folded(const char *text, size_t n, const char *marker) {
    size_t m = std::strlen(marker);
    const auto *b = reinterpret_cast<const unsigned char *>(text);
    for (size_t i = 0; i + m <= n; ++i) {
        size_t j = 0;
        while (j < m && fold(b[i + j]) == static_cast<unsigned char>(marker[j])) ++j;
        if (j == m) return true;
    }
    return false;
}

bool has_header(const char *text, size_t length) {
    size_t i = 0;
    while (i < length && is_sniff_blank(static_cast<unsigned char>(text[i]))) ++i;
    return i < length && length - i >= kHeaderLength &&
           std::memcmp(text + i, kHeader, kHeaderLength) == 0;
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

int32_t sniff(const char *text, size_t length) noexcept {
    if (text == nullptr) return VOKRA_FORMAT_UNKNOWN;
    if (has_header(text, length))
        return looks_hls(text, length) != 0 ? VOKRA_FORMAT_M3U8_HLS : VOKRA_FORMAT_M3U;
    if (looks_cue(text, length)) return VOKRA_FORMAT_CUE;
    if (looks_url_list(text, length)) return VOKRA_FORMAT_STREAMING_LIST;
    return VOKRA_FORMAT_UNKNOWN;
}

int32_t detect_format(const char *bytes, size_t length) noexcept {
    if (bytes == nullptr) return VOKRA_FORMAT_UNKNOWN;
    if (decode_to_utf8(bytes, length, nullptr) != 0) return VOKRA_FORMAT_UNKNOWN;
    return sniff(g_result.decoded_text, static_cast<size_t>(g_result.decoded_length));
}

}  // namespace vokra::detail
