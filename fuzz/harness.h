// The fuzz targets, shared by the libFuzzer binaries (fuzz_target.cpp) and
// the replay runner (replay.cpp). Each target drives the public C interface
// with one input and aborts, with a message on stderr, when the result breaks
// a rule that must hold for every input.
#ifndef VOKRA_FUZZ_HARNESS_H
#define VOKRA_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vokra_fuzz {

// Reports a broken rule on stderr and aborts.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fail(const char *format, ...);

#define CHECK(cond, ...)                \
    do {                                \
        if (!(cond)) fail(__VA_ARGS__); \
    } while (0)

// First two bytes: format code and encoding name (or the plain entry point);
// the rest is the text. Then every query, the JSON text, and detection.
void target_parse(const uint8_t *data, size_t size);

// First three bytes: format, encoding and where the rest is split. The first
// part is parsed, vokra_detect runs on the second on top of that result.
void target_detect(const uint8_t *data, size_t size);

// First byte: the separator. The rest is cut at each separator byte into
// steps (parse, detect, clear, JSON, file parse), each step checked.
void target_sequence(const uint8_t *data, size_t size);

// First byte: file entry point and encoding name. The rest is written to a
// temporary file and parsed from there; the outcome must equal the memory
// parse of the same bytes. Then the failing file paths.
void target_file(const uint8_t *data, size_t size);

// First three bytes: format, encoding and where the rest is split. Two
// parser objects parse the two parts, interleaved, then swapped; each result
// must equal a serial parse of the same bytes on the process-wide face. Then
// detection on one object must leave the other alone.
void target_objects(const uint8_t *data, size_t size);

// First three bytes: format, encoding and how the rest is lengthened past
// the push-parsing windows (low two bits: not at all, repeated, blank lines
// after the first line, blank lines at the end; the rest: how long). The
// text is pushed through streams cut in every way and compared with its
// whole-text parse (the parse targets do so with their texts too).
void target_stream(const uint8_t *data, size_t size);

// First 24 bytes: mode, buffer size, flags and times (catchup_target.cpp
// gives the layout); then "location\nsource\nid\n" for vokra_catchup_url,
// into a buffer with a guard after it, and the same rest parsed as M3U, each
// item's catch-up fields checked on both faces and fed to the builder.
void target_catchup(const uint8_t *data, size_t size);

using Target = void (*)(const uint8_t *, size_t);

// The head of a plain playlist (16384 bytes, 4096 per step of a sequence)
// wrapped as an input of the named target, as the fuzz scripts
// (scripts/fuzz-lib.sh) wrap the seed corpus: detection through the plain
// entry points
// (for "detect": an empty first parse, then detection of the playlist; for
// "sequence": parse, check, detect and file parse of the playlist, cut by
// 0xFF; for "objects": the playlist on the first object, nothing on the
// second; for "stream": the playlist repeated past the windows; for
// "catchup": fixed times, the items' own modes). Empty for an unknown name.
std::vector<uint8_t> wrap_playlist(const char *target, const std::vector<uint8_t> &playlist);

// The target of that name ("parse", "detect", "sequence", "file",
// "objects", "stream", "catchup"), or null.
Target target_named(const char *name);

}  // namespace vokra_fuzz

#endif  // VOKRA_FUZZ_HARNESS_H
