// Private header: the JSON texts of a result (result_json.cpp).
#ifndef VOKRA_RESULT_JSON_H
#define VOKRA_RESULT_JSON_H

namespace vokra::detail {

struct ParseResult;

const char *build_result_json(ParseResult &r) noexcept;

// The extended document: every field some query answers, no repeated names.
const char *build_result_json_ext(ParseResult &r) noexcept;

// Releases json_text (its memory stays in the arena for the next build) and
// sets it null.
void release_json_text(ParseResult &r) noexcept;

// Releases json_text and the JSON builder's arena with its memory.
void release_json_memory(ParseResult &r) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_RESULT_JSON_H
