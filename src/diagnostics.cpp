// The two diagnostics channels of a record: the last error (hard failures)
// and the warnings (recoverable events), both cut at 511 bytes on a
// character boundary.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "record.h"

namespace vokra::detail {

namespace {

// Where to cut a message of `length` bytes so that at most `limit` remain:
// at the limit, moved back to the start of the character that the cut would
// split, when the bytes there form a well-formed sequence (ill-formed bytes
// are cut as bytes).
size_t message_cut(const char *msg, size_t length, size_t limit) {
    if (length <= limit) return length;
    const auto *b = reinterpret_cast<const unsigned char *>(msg);
    if ((b[limit] & 0xC0) != 0x80) return limit;  // the cut falls between characters
    for (size_t back = 1; back <= 3 && back <= limit; ++back) {
        size_t lead = limit - back;
        if ((b[lead] & 0xC0) == 0x80) continue;
        return utf8_sequence_at(b, lead, length) > back ? lead : limit;
    }
    return limit;
}

// Formats a message into `out` (kMessageSize bytes), cut as message_cut says.
// The scratch keeps a few bytes past the limit so the cut can see the
// character that straddles it. Returns the length written.
// The attribute lets the compiler check the callers' literal formats instead
// of warning about the variable one here.
__attribute__((format(printf, 2, 0))) size_t format_message(char *out, const char *format, va_list args) {
    char scratch[kMessageSize + 8];
    int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    size_t length = n < 0 ? 0 : static_cast<size_t>(n);
    if (length > sizeof scratch - 1) length = sizeof scratch - 1;
    size_t cut = message_cut(scratch, length, kMessageSize - 1);
    std::memcpy(out, scratch, cut);
    out[cut] = '\0';
    return cut;
}

// strerror_r comes in two forms (GNU: returns the text; POSIX: fills the
// buffer and returns a status); these overloads accept either.
[[maybe_unused]] const char *error_text(const char *text, const char *) { return text; }
[[maybe_unused]] const char *error_text(int status, const char *buffer) {
    return status == 0 ? buffer : "Unknown error";
}

}  // namespace

void set_error(ParseResult &r, const char *format, ...) noexcept {
    va_list args;
    va_start(args, format);
    format_message(r.last_error, format, args);
    va_end(args);
    r.last_errno = 0;
}

void set_io_error(ParseResult &r, int err) noexcept {
    char buffer[256];
    buffer[0] = '\0';
    const char *text = error_text(strerror_r(err != 0 ? err : EIO, buffer, sizeof buffer), buffer);
    set_error(r, "io: %s", text);
    r.last_errno = err != 0 ? err : EIO;
}

void set_io_failure(ParseResult &r, const char *message, int err) noexcept {
    set_error(r, "%s", message);
    r.last_errno = err;
}

void warnf(ParseResult &r, const char *format, ...) noexcept {
    if (r.warning_count >= kMaxWarnings) {
        ++r.warnings_dropped;
        return;
    }
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    size_t n = format_message(message, format, args);
    va_end(args);
    // A failed copy still takes its slot: the slot reads as null.
    r.warnings[r.warning_count++] = Warning{store_bytes(r, message, n), r.current_line};
}

}  // namespace vokra::detail
