// Private header: the JSON texts of a result (result_json.cpp).
#ifndef VOKRA_RESULT_JSON_H
#define VOKRA_RESULT_JSON_H

namespace vokra::detail {

struct ParseResult;

const char *build_result_json(ParseResult &r) noexcept;

// The extended document: every field some query answers, no repeated names.
const char *build_result_json_ext(ParseResult &r) noexcept;

// Releases both JSON texts (their memory stays in the arenas for the next
// builds) and sets them null.
void release_json_text(ParseResult &r) noexcept;

// Releases both JSON texts and the JSON builder's arenas with their memory.
void release_json_memory(ParseResult &r) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_RESULT_JSON_H
