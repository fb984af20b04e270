// Parser options: the table of names and values, and the scheme list.
#include <cstring>

#include "options.h"
#include "record.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

constexpr const char *kMsgUnknownOption = "unknown option %s";
constexpr const char *kMsgBadValue = "bad value for option %s";

// A choice between two words: the first is the default (false).
bool set_choice(bool &field, const char *value, const char *no, const char *yes) {
    if (std::strcmp(value, no) == 0) field = false;
    else if (std::strcmp(value, yes) == 0) field = true;
    else return false;
    return true;
}

// "*", or a comma-separated list of scheme names, stored NUL-separated with
// an empty name at the end. An empty name in the list, a byte outside the
// scheme alphabet or a list too long for the field is refused.
bool set_schemes(ParseOptions &o, const char *value) {
    if (std::strcmp(value, "*") == 0) {
        o.any_scheme = true;
        std::memset(o.schemes, 0, sizeof o.schemes);
        return true;
    }
    char list[sizeof o.schemes] = {};
    size_t at = 0, name = 0;
    for (const char *p = value;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (name == 0) return false;
            if (at + 1 >= sizeof list) return false;
            list[at++] = '\0';
            name = 0;
            if (*p == '\0') break;
            continue;
        }
        if (!is_scheme_char(static_cast<unsigned char>(*p)) || at + 2 >= sizeof list) return false;
        list[at++] = *p;
        ++name;
    }
    list[at] = '\0';  // the empty name that ends the list
    o.any_scheme = false;
    std::memcpy(o.schemes, list, sizeof list);
    return true;
}

// "title-comma": one of its words, in the order of TitleComma.
bool set_title_comma(ParseOptions &o, const char *value) {
    constexpr const char *kWords[] = {"last", "first", "after-attributes"};
    for (size_t i = 0; i < sizeof kWords / sizeof *kWords; ++i) {
        if (std::strcmp(value, kWords[i]) != 0) continue;
        o.title_comma = static_cast<TitleComma>(i);
        return true;
    }
    return false;
}

struct OptionRow {
    const char *name;
    bool (*set)(ParseOptions &, const char *);
};

constexpr OptionRow kOptions[] = {
    {"title-comma", set_title_comma},
    {"headerless-m3u",
     [](ParseOptions &o, const char *v) { return set_choice(o.accept_headerless, v, "refuse", "accept"); }},
    {"streaming-schemes", set_schemes},
    {"cue-file", [](ParseOptions &o, const char *v) { return set_choice(o.cue_file_at_index, v, "track", "index"); }},
    {"detection",
     [](ParseOptions &o, const char *v) { return set_choice(o.lenient_detection, v, "strict", "lenient"); }},
    {"warnings", [](ParseOptions &o, const char *v) { return set_choice(o.defect_warnings, v, "all", "defects"); }},
};

}  // namespace

int32_t set_option(ParseResult &r, ParseOptions &options, const char *name, const char *value) noexcept {
    if (name == nullptr || value == nullptr) {
        set_error(r, "%s", "null option");
        return VOKRA_ERR_ARG;
    }
    for (const OptionRow &row : kOptions) {
        if (std::strcmp(name, row.name) != 0) continue;
        if (row.set(options, value)) {
            // A failure of an earlier call no longer describes the object.
            r.last_error[0] = '\0';
            r.last_errno = 0;
            return VOKRA_OK;
        }
        set_error(r, kMsgBadValue, name);
        return VOKRA_ERR_ARG;
    }
    set_error(r, kMsgUnknownOption, name);
    return VOKRA_ERR_ARG;
}

}  // namespace vokra::detail
