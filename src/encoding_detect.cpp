// The "auto" encoding: uchardet's prober groups give candidates with
// confidences, a table maps them to converter names, and the first candidate
// that converts cleanly is the answer. See docs/encoding-detection.md for the
// measurements behind the table and the thresholds.
#include "encoding_detect.h"

#include "codecs.h"
#include "scan.h"
#include "text.h"

#if VOKRA_DETECT_ENCODING

#include <nscore.h>
#include <nsCharSetProber.h>
#include <nsUniversalDetector.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

// uchardet allocates its probers with new and frees them with delete, and
// does not survive a failed allocation (some constructors use the result
// unchecked). So during a detection its memory comes from one block taken
// before it starts: its need is fixed by its set of probers (kArenaSize
// holds twice what it was measured to take), and taking the block is the
// one allocation that can fail, reported as kNoMemory. Its archive calls
// the functions below in place of new and delete (cmake/uchardet.cmake
// renames them), so nothing else in the process is served by them.
namespace {

struct Arena {
    unsigned char *base;
    size_t used;
    size_t size;
};

thread_local Arena *t_arena = nullptr;

void *arena_take(size_t n) {
    constexpr size_t kAlign = alignof(std::max_align_t);
    if (Arena *a = t_arena) {
        size_t start = (a->used + kAlign - 1) & ~(kAlign - 1);
        if (start <= a->size && n <= a->size - start) {
            a->used = start + n;
            return a->base + start;
        }
    }
    // Outside a detection, or past the block: neither happens (see above),
    // and new has no failure to report.
    void *p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) std::abort();
    return p;
}

void arena_give(void *p) {
    auto *b = static_cast<unsigned char *>(p);
    if (Arena *a = t_arena; a != nullptr && b >= a->base && b < a->base + a->size) return;
    std::free(p);
}

}  // namespace

extern "C" {
void *vokra_uchardet_new(std::size_t n) { return arena_take(n); }
void *vokra_uchardet_new_array(std::size_t n) { return arena_take(n); }
void vokra_uchardet_delete(void *p) { arena_give(p); }
void vokra_uchardet_delete_array(void *p) { arena_give(p); }
void vokra_uchardet_delete_sized(void *p, std::size_t) { arena_give(p); }
void vokra_uchardet_delete_array_sized(void *p, std::size_t) { arena_give(p); }
}

namespace vokra::detail {

namespace {

// The detector reads the text from its first byte above 0x7F (ASCII before
// it tells nothing) in pieces of kPiece, until it has seen kEnough bytes
// above 0x7F, or kWindow bytes, or is sure. Its cost goes with those bytes
// (about 2.4 ms for 14 KB of CP1251 text read whole); on the measured texts
// the answer over the bounded window is the one over the whole text. The
// conversion then reads all of it, and a later byte that does not fit hands
// the text to the next candidate or the chain.
constexpr size_t kWindow = 16 * 1024;
constexpr size_t kPiece = 1024;
constexpr size_t kEnough = 512;

// uchardet's own floor: a group below it has no answer.
constexpr float kMinConfidence = 0.20F;

// A single-byte answer for a non-Latin script rests on letter pairs; with
// fewer non-ASCII bytes than this it is as likely a misreading of a few
// accented Latin letters (three Danish letters read as Hebrew), and is not
// taken.
constexpr size_t kMinEvidence = 16;

// More than twice what a detection takes: 10,304 bytes on x86-64, the same
// for every text (the probers are made once, when the first byte above 0x7F
// is seen, and a text that reaches detection has one).
constexpr size_t kArenaSize = 24 * 1024;

// What an answer needs of the window's bytes above 0x7F besides its group's
// confidence.
enum class Needs {
    kNothing,
    // A single-byte answer for a non-Latin script: at least kMinEvidence.
    kEvidence,
    // A Latin answer: mostly lone ones. Western text has a letter or two
    // above 0x7F between ASCII letters; text in a multi-byte encoding has
    // them in pairs, and the Latin-1 prober's reading of it (a run of
    // accented letters and symbols) is never the text.
    kLoneBytes,
};

struct AnswerRow {
    const char *answer;         // as uchardet names it
    const char *converters[2];  // tried in order; null ends
    Needs needs;
};

// Every answer taken. GBK first for GB18030, as for the name "gb18030"; the
// four-byte forms need GB18030 itself. CP932 reads Shift_JIS with the NEC and
// IBM extensions that strict SHIFT_JIS refuses. A Latin-1 answer is read as
// CP1252 (the same text unless 0x80-0x9F occur, which Windows text uses for
// quotes and dashes), else as ISO-8859-1 for the five bytes CP1252 leaves
// undefined. Left out: the DOS and Mac code pages (IBM852/855/865/866,
// MAC-*), VISCII and ISO-8859-11, whose answers on the measured texts were
// misreadings of Western text; such a text goes to the next candidate.
constexpr AnswerRow kAnswers[] = {
    {"GB18030", {"GBK", "GB18030"}, Needs::kNothing},
    {"BIG5", {"BIG5", nullptr}, Needs::kNothing},
    {"EUC-TW", {"EUC-TW", nullptr}, Needs::kNothing},
    {"SHIFT_JIS", {"CP932", nullptr}, Needs::kNothing},
    {"EUC-JP", {"EUC-JP", nullptr}, Needs::kNothing},
    {"EUC-KR", {"CP949", nullptr}, Needs::kNothing},
    {"UHC", {"CP949", nullptr}, Needs::kNothing},
    {"WINDOWS-1252", {"CP1252", "ISO-8859-1"}, Needs::kLoneBytes},
    {"ISO-8859-1", {"CP1252", "ISO-8859-1"}, Needs::kLoneBytes},
    {"ISO-8859-15", {"ISO-8859-15", nullptr}, Needs::kLoneBytes},
    {"WINDOWS-1251", {"CP1251", nullptr}, Needs::kEvidence},
    {"KOI8-R", {"KOI8-R", nullptr}, Needs::kEvidence},
    {"ISO-8859-5", {"ISO-8859-5", nullptr}, Needs::kEvidence},
    {"WINDOWS-1250", {"CP1250", nullptr}, Needs::kEvidence},
    {"ISO-8859-2", {"ISO-8859-2", nullptr}, Needs::kEvidence},
    {"ISO-8859-3", {"ISO-8859-3", nullptr}, Needs::kEvidence},
    {"ISO-8859-4", {"ISO-8859-4", nullptr}, Needs::kEvidence},
    {"ISO-8859-9", {"ISO-8859-9", nullptr}, Needs::kEvidence},
    {"ISO-8859-10", {"ISO-8859-10", nullptr}, Needs::kEvidence},
    {"ISO-8859-13", {"ISO-8859-13", nullptr}, Needs::kEvidence},
    {"ISO-8859-16", {"ISO-8859-16", nullptr}, Needs::kEvidence},
    {"WINDOWS-1257", {"CP1257", nullptr}, Needs::kEvidence},
    {"WINDOWS-1253", {"CP1253", nullptr}, Needs::kEvidence},
    {"ISO-8859-7", {"ISO-8859-7", nullptr}, Needs::kEvidence},
    {"WINDOWS-1255", {"CP1255", nullptr}, Needs::kEvidence},
    {"ISO-8859-8", {"ISO-8859-8", nullptr}, Needs::kEvidence},
    {"WINDOWS-1256", {"CP1256", nullptr}, Needs::kEvidence},
    {"ISO-8859-6", {"ISO-8859-6", nullptr}, Needs::kEvidence},
    {"TIS-620", {"TIS-620", nullptr}, Needs::kEvidence},
    {"WINDOWS-1258", {"CP1258", nullptr}, Needs::kEvidence},
};

const AnswerRow *answer_row(const char *answer) {
    for (const AnswerRow &row : kAnswers)
        if (str_ieq(answer, row.answer)) return &row;
    return nullptr;
}

struct Candidate {
    const char *answer;
    float confidence;
};

// uchardet's detector with the prober groups in view: the multi-byte group,
// the single-byte group and the Latin-1 prober each name their best guess.
class Detector final : public nsUniversalDetector {
public:
    Detector() : nsUniversalDetector(NS_FILTER_ALL) {}

    bool sure() const { return mDone != 0; }

    // Up to 4 candidates, best first: a sure answer (a prober that found its
    // encoding), then the groups above the floor by confidence.
    int candidates(Candidate *out) {
        int n = 0;
        if (mDetectedCharset != nullptr) out[n++] = {mDetectedCharset, 1.0F};
        for (nsCharSetProber *group : mCharSetProbers) {
            if (group == nullptr) continue;
            float confidence = group->GetConfidence();  // before the name: it picks the best
            if (confidence > kMinConfidence) out[n++] = {group->GetCharSetName(), confidence};
        }
        // Best first; equal ones keep their order.
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && out[j].confidence > out[j - 1].confidence; --j) std::swap(out[j], out[j - 1]);
        return n;
    }

protected:
    void Report(const char *) override {}
};

// The window's bytes above 0x7F, and how many of them another one follows.
struct HighBytes {
    size_t count;
    size_t paired;
};

HighBytes high_bytes(const char *bytes, size_t length) {
    HighBytes h{0, 0};
    bool last = false;
    for (size_t i = 0; i < length; ++i) {
        bool high = static_cast<unsigned char>(bytes[i]) >= 0x80;
        h.count += high ? 1 : 0;
        h.paired += high && last ? 1 : 0;
        last = high;
    }
    return h;
}

bool has_what_it_needs(Needs needs, const HighBytes &h) {
    switch (needs) {
        case Needs::kNothing: return true;
        case Needs::kEvidence: return h.count >= kMinEvidence;
        case Needs::kLoneBytes: return h.paired * 2 <= h.count;
    }
    return false;
}

bool convert_row(const AnswerRow &row, ConverterPins *pins, const char *bytes, size_t length, DetectedText *out) {
    for (const char *converter : row.converters) {
        if (converter == nullptr) break;
        if (convert_to_utf8(pins, converter, bytes, length, &out->text, &out->length) == 0) {
            out->encoding = converter;
            return true;
        }
    }
    return false;
}

}  // namespace

Detection detect_and_convert(const char *bytes, size_t length, DetectedText *out, ConverterPins *pins) noexcept {
    size_t skip = ascii_prefix(reinterpret_cast<const unsigned char *>(bytes), length);
    const char *window = bytes + skip;
    size_t window_length = length - skip < kWindow ? length - skip : kWindow;
    Candidate found[NUM_OF_CHARSET_PROBERS + 1];
    int n = 0;
    size_t read = 0;
    Arena arena{static_cast<unsigned char *>(std::malloc(kArenaSize)), 0, kArenaSize};
    if (arena.base == nullptr) return Detection::kNoMemory;
    t_arena = &arena;
    {
        Detector detector;
        bool fed = true;
        for (size_t high = 0; fed && read < window_length && high < kEnough && !detector.sure();) {
            size_t piece = window_length - read < kPiece ? window_length - read : kPiece;
            fed = detector.HandleData(window + read, static_cast<PRUint32>(piece)) == NS_OK;
            high += high_bytes(window + read, piece).count;
            read += piece;
        }
        if (fed) n = detector.candidates(found);
        // The names are uchardet's static texts: they outlive the detector.
    }
    t_arena = nullptr;
    std::free(arena.base);
    HighBytes high = high_bytes(window, read);
    for (int i = 0; i < n; ++i) {
        const AnswerRow *row = answer_row(found[i].answer);
        if (row == nullptr || !has_what_it_needs(row->needs, high)) continue;
        if (convert_row(*row, pins, bytes, length, out)) return Detection::kConverted;
    }
    return Detection::kNoAnswer;
}

}  // namespace vokra::detail

#else  // built without the detector

namespace vokra::detail {

Detection detect_and_convert(const char *, size_t, DetectedText *, ConverterPins *) noexcept {
    return Detection::kNotBuiltIn;
}

}  // namespace vokra::detail

#endif
