// Private header: a parser object's options and the option rules
// (options.cpp).
#ifndef VOKRA_OPTIONS_H
#define VOKRA_OPTIONS_H

#include <cstdint>

namespace vokra::detail {

struct ParseResult;

// How a parser object reads what the default rules would read otherwise.
// All zero is the default of every option.
// The "title-comma" rules: where the #EXTINF title begins.
enum class TitleComma : uint8_t {
    Last,             // "last": after the last comma outside quotes
    First,            // "first": after the first such comma
    AfterAttributes,  // "after-attributes": after the first such comma past the attributes
};

struct ParseOptions {
    TitleComma title_comma;  // "title-comma"
    bool accept_headerless;  // "headerless-m3u" = "accept"
    bool cue_file_at_index;  // "cue-file" = "index"
    bool any_scheme;         // "streaming-schemes" = "*"
    bool lenient_detection;  // "detection" = "lenient"
    bool defect_warnings;    // "warnings" = "defects"
    // The kept schemes, NUL-separated, ending with an empty name; all zero
    // means the default list (http, https, rtsp).
    char schemes[256];
};

// The option rules: sets one option; VOKRA_OK or VOKRA_ERR_ARG (message in
// the record's last error).
int32_t set_option(ParseResult &r, ParseOptions &options, const char *name, const char *value) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_OPTIONS_H
