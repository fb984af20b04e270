// Allocation-failure sweeps over the public interface.
//
// For each scenario (an input and the call that takes it), allocation call N
// is made to fail for N = 1, 2, ... until a run completes without reaching
// call N, once with only call N failing and once with every call from N on
// failing. After each failing run:
//   - the status must be one the scenario allows, with the record in the state
//     that status leaves (last error, format, what is still stored);
//   - every query must stay safe: counts within their limits, texts
//     NUL-terminated, out-of-range indexes answered quietly;
//   - what is stored may only be less than what a run without failures stores
//     (a missing field, attribute, warning text, item or track, a shorter
//     tail), never something the input does not contain;
//   - vokra_clear must give back every allocation made since the run began;
//   - a clean run of the same call must give the full reference result.
#include <gtest/gtest.h>
#include <unistd.h>
#include <yyjson.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "converters_loaded.h"
#include "face.h"
#include "fault_alloc.h"
#include "record.h"
#include "test_util.h"
#include "text_codec.h"
#include "vokra_engine.h"

namespace {

using namespace vokra_test;

std::string show(const Text &t) { return t ? "\"" + *t + "\"" : "<null>"; }

// The face the current sweep runs through: the process-wide functions, or a
// parser object made for the test.
Face g_face = Face::process_wide();

const Face &face() { return g_face; }

// ---------------------------------------------------------------------------
// "Less than the reference": what an allocation failure may take away
// ---------------------------------------------------------------------------

enum class Kind { M3u, Streaming, Cue, Other };

// How a sequence under failure may differ from the reference sequence:
// elements matched in order, each possibly degraded; reference elements left
// out only at the end, or anywhere when `skip_anywhere`; extra elements that
// `extra` accepts may appear in between.
template <typename T>
bool sequence_degrades(const std::vector<T> &got, const std::vector<T> &want,
                       const std::function<bool(const T &, const T &)> &match, bool skip_anywhere,
                       const std::function<bool(const T &)> &extra = nullptr) {
    const size_t n = got.size(), m = want.size();
    if (!skip_anywhere && !extra) {  // a prefix, element by element
        if (n > m) return false;
        for (size_t i = 0; i < n; ++i)
            if (!match(got[i], want[i])) return false;
        return true;
    }
    // ok[i][j]: got[i..] can come from want[j..].
    std::vector<std::vector<char>> ok(n + 1, std::vector<char>(m + 1, 0));
    for (size_t j = 0; j <= m; ++j) ok[n][j] = 1;  // a missing tail
    for (size_t i = n; i-- > 0;)
        for (size_t j = m + 1; j-- > 0;) {
            bool v = false;
            if (j < m && match(got[i], want[j]) && ok[i + 1][j + 1]) v = true;
            if (!v && skip_anywhere && j < m && ok[i][j + 1]) v = true;
            if (!v && extra && extra(got[i]) && ok[i + 1][j]) v = true;
            ok[i][j] = v;
        }
    return ok[0][0] != 0;
}

bool text_degrades(const Text &got, const Text &want) { return !got || got == want; }

bool item_degrades(Kind kind, const Item &got, const Item &want) {
    bool location = text_degrades(got.location, want.location) || (kind == Kind::Cue && got.location == "");
    bool title = text_degrades(got.title, want.title) || (kind != Kind::Streaming && got.title == "") ||
                 (kind == Kind::Streaming && got.title == want.location);
    bool numbers = got.duration_ms == want.duration_ms &&
                   (got.release_date == want.release_date || got.release_date == 0);
    std::function<bool(const Attr &, const Attr &)> attr = [kind](const Attr &g, const Attr &w) {
        return g.key && g.key == w.key && (text_degrades(g.value, w.value) || (kind == Kind::M3u && g.value == ""));
    };
    return location && title && numbers && sequence_degrades(got.attrs, want.attrs, attr, true);
}

bool track_degrades(const Track &got, const Track &want) {
    for (size_t k = 0; k < got.fields.size(); ++k)
        if (!text_degrades(got.fields[k], want.fields[k])) return false;
    if (got.indices.size() > want.indices.size()) return false;
    for (size_t x = 0; x < got.indices.size(); ++x) {
        const Index &g = got.indices[x], &w = want.indices[x];
        if (g.number != w.number || g.frames != w.frames || g.ms != w.ms) return false;
    }
    return true;
}

// Whether `got` (after a failed or degraded run with `status`) holds nothing
// but a part of `want`. Returns "" or the reason.
std::string degrades(Kind kind, int32_t status, const Record &got, const Record &want) {
    const bool streaming = kind == Kind::Streaming;
    std::function<bool(const Item &, const Item &)> item = [kind](const Item &g, const Item &w) {
        return item_degrades(kind, g, w);
    };
    if (!sequence_degrades(got.items, want.items, item, streaming)) return "items are not a part of the reference";
    std::function<bool(const Text &, const Text &)> warning = [](const Text &g, const Text &w) {
        return text_degrades(g, w);
    };
    // A streaming line whose URL copy fails is dropped with the usual warning.
    std::function<bool(const Text &)> dropped = [](const Text &g) {
        return !g || *g == "streaming: dropped non-http URL";
    };
    if (!sequence_degrades(got.warnings, want.warnings, warning, streaming, streaming ? dropped : nullptr))
        return "warnings are not a part of the reference";
    for (size_t k = 0; k < got.meta.size(); ++k)
        if (!text_degrades(got.meta[k], want.meta[k])) return std::string("cue meta ") + kMetaKeys[k];
    std::function<bool(const Track &, const Track &)> track = track_degrades;
    if (!sequence_degrades(got.tracks, want.tracks, track, false)) return "tracks are not a part of the reference";
    if (got.imdb != want.imdb && got.imdb != 0) return "imdb flag";
    if (status == VOKRA_OK && !streaming) {
        // Nothing is lost but texts: every line was read.
        if (got.items.size() != want.items.size()) return "item count differs after success";
        if (got.warnings.size() != want.warnings.size()) return "warning count differs after success";
        if (got.tracks.size() != want.tracks.size()) return "track count differs after success";
        for (size_t t = 0; t < got.tracks.size(); ++t)
            if (got.tracks[t].indices.size() != want.tracks[t].indices.size()) return "index count differs";
    }
    return "";
}

// ---------------------------------------------------------------------------
// JSON checks (run without failures, with yyjson's reader)
// ---------------------------------------------------------------------------

// Whether `got` is `want` with some members and elements left out.
bool json_part_of(yyjson_val *got, yyjson_val *want) {
    if (yyjson_get_type(got) != yyjson_get_type(want)) return false;
    if (yyjson_is_obj(got)) {
        yyjson_obj_iter wi = yyjson_obj_iter_with(want);
        yyjson_obj_iter gi = yyjson_obj_iter_with(got);
        yyjson_val *gk;
        while ((gk = yyjson_obj_iter_next(&gi)) != nullptr) {
            yyjson_val *gv = yyjson_obj_iter_get_val(gk);
            bool found = false;
            yyjson_val *wk;
            while (!found && (wk = yyjson_obj_iter_next(&wi)) != nullptr)
                found = yyjson_equals(gk, wk) && json_part_of(gv, yyjson_obj_iter_get_val(wk));
            if (!found) return false;
        }
        return true;
    }
    if (yyjson_is_arr(got)) {
        yyjson_arr_iter wi = yyjson_arr_iter_with(want);
        yyjson_arr_iter gi = yyjson_arr_iter_with(got);
        yyjson_val *gv;
        while ((gv = yyjson_arr_iter_next(&gi)) != nullptr) {
            bool found = false;
            yyjson_val *wv;
            while (!found && (wv = yyjson_arr_iter_next(&wi)) != nullptr) found = json_part_of(gv, wv);
            if (!found) return false;
        }
        return true;
    }
    return yyjson_equals(got, want);
}

struct JsonDoc {
    yyjson_doc *doc;
    explicit JsonDoc(const std::string &text) : doc(yyjson_read(text.data(), text.size(), 0)) {}
    JsonDoc(const JsonDoc &) = delete;
    JsonDoc &operator=(const JsonDoc &) = delete;
    ~JsonDoc() { yyjson_doc_free(doc); }
    yyjson_val *root() const { return yyjson_doc_get_root(doc); }
};

// The JSON of a record read after a failed run: a whole document that agrees
// with the record's counts.
void check_json_of(const Record &r, Problems &p) {
    if (r.json_ext != "{}" && !yyjson_is_obj(JsonDoc(r.json_ext).root()))
        p.add("extended json of the record is not a document: %.200s", r.json_ext.c_str());
    if (r.json == "{}" && !all_strict_utf8(r)) return;  // the writer refuses such texts
    JsonDoc doc(r.json);
    yyjson_val *root = doc.root();
    if (!yyjson_is_obj(root) || yyjson_obj_size(root) == 0) {
        p.add("json of the record is not a document: %.200s", r.json.c_str());
        return;
    }
    yyjson_val *count = yyjson_obj_get(root, "item_count");
    yyjson_val *items = yyjson_obj_get(root, "items");
    if (yyjson_get_sint(count) != static_cast<int64_t>(r.items.size()) || yyjson_arr_size(items) != r.items.size())
        p.add("json item_count/items disagree with vokra_item_count");
    const char *format = yyjson_get_str(yyjson_obj_get(root, "format"));
    if (format == nullptr || std::strcmp(format, vokra_format_name(r.format)) != 0) p.add("json format");
}

// ---------------------------------------------------------------------------
// Scenarios
// ---------------------------------------------------------------------------

enum class Op { Parse, File, Detect, Json };

struct ChainStep {
    const char *name;     // the encoding name that takes the same converter
    const char *warning;  // the fallback chain's warning for it
};

constexpr ChainStep kChain[] = {
    {"gbk", "encoding: GBK fallback"},
    {"cp1252", "encoding: CP1252 fallback"},
    {"latin1", "encoding: latin1 fallback"},
};

// With "auto", a conversion that fails for want of memory hands the text to
// the next converter of the detected answer (GBK then GB18030, CP1252 then
// ISO-8859-1), each with its "detected" warning, or to the chain.
constexpr const char *kDetected[] = {"GBK", "GB18030", "CP1252", "ISO-8859-1", "CP1251", "CP932"};

struct Scenario {
    std::string name;
    Kind kind;
    Op op;
    std::string bytes;
    int32_t format;                // Parse and Json
    const char *encoding;          // Parse, File
    std::vector<int32_t> allowed;  // statuses a failing run may give (Parse, File)
    const char *decode_error;      // last error of status 1 (or of a failed detect), or null
    bool fallback;                 // the input goes through the fallback chain
    std::string path = {};         // File: where the bytes were written
    bool object = false;           // through a parser object instead of the process-wide face
    // Parser options set on the object before every run (objects only).
    std::vector<std::pair<const char *, const char *>> options = {};
};

// GoogleTest names a failing case by its parameter.
void PrintTo(const Scenario &s, std::ostream *out) { *out << s.name; }

// A small result in place before each run: a failure before the driver must
// leave it, anything from the driver on must clear it.
const std::string kPrevious = "#EXTM3U\n#EXTINF:1,previous\n/previous/marker.ogg\n";

// A reference: the record (and status or answer) of a run without failures,
// and, for a fallback input, the records of the later chain steps.
struct Reference {
    int32_t status = 0;
    Record record;
    std::vector<Record> alternatives;  // record as a failed conversion would leave it
    Record previous;                   // the record of kPrevious alone
};

// A UTF-8 text of characters up to U+00FF as the latin1 bytes it came from.
Text latin1_bytes(const Text &t, bool &ok) {
    if (!t) return t;
    std::string out;
    for (size_t i = 0; i < t->size(); ++i) {
        auto c = static_cast<unsigned char>((*t)[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < t->size()) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>((*t)[++i]) & 0x3F));
        } else {
            ok = false;
        }
    }
    return out;
}

// The record a plain byte copy gives, from the record of the latin1 step: the
// line parsers only look at ASCII bytes, so the two differ only in how the
// other bytes are written. Null when some text is not latin1.
std::optional<Record> as_bytes(const Record &latin1) {
    bool ok = true;
    Record r = latin1;
    for (Item &item : r.items) {
        item.location = latin1_bytes(item.location, ok);
        item.title = latin1_bytes(item.title, ok);
        for (Attr &a : item.attrs) {
            a.key = latin1_bytes(a.key, ok);
            a.value = latin1_bytes(a.value, ok);
        }
    }
    for (Text &m : r.meta) m = latin1_bytes(m, ok);
    for (Track &t : r.tracks)
        for (Text &f : t.fields) f = latin1_bytes(f, ok);
    if (!ok || r.warnings.empty()) return std::nullopt;
    r.warnings.front() = "encoding: copied bytes as-is";
    return r;
}

void prepare(const Scenario &s) {
    face().clear();
    if (s.op == Op::Json)
        face().parse(s.bytes.data(), s.bytes.size(), s.format);
    else
        face().parse(kPrevious.data(), kPrevious.size(), VOKRA_FORMAT_M3U);
}

// The texts a Json run returns: both kinds, built one after the other and
// held at once.
struct JsonTexts {
    const char *plain = nullptr;
    const char *extended = nullptr;
};

// Runs the scenario's call; for Json, `json` receives the returned pointers.
int32_t run(const Scenario &s, JsonTexts *json) {
    switch (s.op) {
        case Op::Parse:
            return s.encoding != nullptr ? face().parse_enc(s.bytes.data(), s.bytes.size(), s.format, s.encoding)
                                         : face().parse(s.bytes.data(), s.bytes.size(), s.format);
        case Op::File:
            // A format other than detection: the objects' file entry that takes one.
            if (s.format != VOKRA_FORMAT_AUTO)
                return vokra_parser_parse_file_as(face().parser(), s.path.c_str(), s.format, s.encoding);
            return s.encoding != nullptr ? face().parse_file_enc(s.path.c_str(), s.encoding)
                                         : face().parse_file(s.path.c_str());
        case Op::Detect: return face().detect(s.bytes.data(), s.bytes.size());
        case Op::Json:
            json->plain = face().result_json();
            json->extended = face().result_json_ext();
            return 0;
    }
    return -1;
}

Reference make_reference(const Scenario &s) {
    Reference ref;
    Problems p;
    face().clear();
    face().parse(kPrevious.data(), kPrevious.size(), VOKRA_FORMAT_M3U);
    ref.previous = take_record(face(), p);
    prepare(s);
    JsonTexts json;
    ref.status = run(s, &json);
    ref.record = take_record(face(), p);
    EXPECT_TRUE(p.empty()) << s.name << ": " << p.text();
    if (s.fallback) {
        // A conversion step that fails for want of memory hands the text to
        // the next step: the result is that step's named decoding, with that
        // step's warning first.
        for (const ChainStep &step : kChain) {
            face().clear();
            if (face().parse_enc(s.bytes.data(), s.bytes.size(), s.format, step.name) != VOKRA_OK) continue;
            Record alt = take_record(face(), p);
            alt.warnings.insert(alt.warnings.begin(), Text(step.warning));
            ref.alternatives.push_back(alt);
            // When the last step fails as well, the bytes are copied as they
            // are: the latin1 record with every text mapped back to bytes.
            if (std::strcmp(step.name, "latin1") == 0) {
                if (std::optional<Record> raw = as_bytes(alt)) ref.alternatives.push_back(*raw);
            }
        }
        EXPECT_FALSE(ref.alternatives.empty()) << s.name;
    }
    if (s.encoding != nullptr && std::strcmp(s.encoding, "auto") == 0) {
        for (const char *converter : kDetected) {
            face().clear();
            if (face().parse_enc(s.bytes.data(), s.bytes.size(), s.format, converter) != VOKRA_OK) continue;
            Record alt = take_record(face(), p);
            alt.warnings.insert(alt.warnings.begin(), Text(std::string("encoding: detected ") + converter));
            ref.alternatives.push_back(alt);
        }
    }
    face().clear();
    return ref;
}

bool allowed(const std::vector<int32_t> &set, int32_t status) {
    for (int32_t v : set)
        if (v == status) return true;
    return false;
}

// The record after a failed parse through the driver.
void check_parse_outcome(const Scenario &s, const Reference &ref, int32_t status, const Record &got, Problems &p) {
    if (!allowed(s.allowed, status)) {
        p.add("status %d is not allowed", status);
        return;
    }
    const Record &want = ref.record;
    switch (status) {
        case VOKRA_OK:
            if (got.format != want.format) p.add("format %d, want %d", got.format, want.format);
            if (!got.last_error.empty()) p.add("last error \"%s\" after success", got.last_error.c_str());
            break;
        case VOKRA_ERR_DECODE:
            if (s.decode_error == nullptr || got.last_error != s.decode_error)
                p.add("decode failure with last error \"%s\"", got.last_error.c_str());
            if (got.format != 0) p.add("format %d after a decode failure", got.format);
            break;
        case VOKRA_ERR_FORMAT:
            if (got.last_error != want.last_error || got.format != want.format)
                p.add("refusal: \"%s\" format %d", got.last_error.c_str(), got.format);
            break;
        case VOKRA_ERR_NOMEM:
            // Either the record was cleared before anything was dispatched, or
            // the format stored at dispatch stays.
            if (got.format != 0 && got.format != want.format) p.add("format %d after NOMEM", got.format);
            if (!got.last_error.empty()) p.add("last error \"%s\" after NOMEM", got.last_error.c_str());
            break;
        default: break;
    }
    std::string why = degrades(s.kind, status, got, want);
    for (size_t a = 0; !why.empty() && a < ref.alternatives.size(); ++a)
        if (degrades(s.kind, status, got, ref.alternatives[a]).empty()) why.clear();
    if (!why.empty()) p.add("%s\n%s", why.c_str(), difference(got, want, false).c_str());
    check_json_of(got, p);
}

// A file entry that fails before the driver leaves the previous result.
bool left_previous(const Record &got, const Reference &ref) {
    return difference(without_error(got), without_error(ref.previous)).empty();
}

void check_file_outcome(const Scenario &s, const Reference &ref, int32_t status, const Record &got, Problems &p) {
    if (status == VOKRA_ERR_IO) {
        if (got.last_error.rfind("io: ", 0) != 0) p.add("io failure with last error \"%s\"", got.last_error.c_str());
        if (!left_previous(got, ref)) p.add("io failure did not keep the previous result");
        return;
    }
    if (status == VOKRA_ERR_NOMEM && left_previous(got, ref)) {
        // The file buffer: no message, nothing cleared.
        if (!got.last_error.empty()) p.add("file buffer failure changed the last error");
        return;
    }
    check_parse_outcome(s, ref, status, got, p);
}

void check_detect_outcome(const Scenario &s, const Reference &ref, int32_t answer, const Record &got, Problems &p) {
    if (answer != ref.status && answer != VOKRA_FORMAT_UNKNOWN) {
        p.add("vokra_detect answered %d, want %d or 4", answer, ref.status);
        return;
    }
    // Nothing of the previous result changes but the warnings (a fallback
    // warning on top) and the last error (a failed conversion's message).
    Record g = got, w = ref.previous;
    size_t before = w.warnings.size();
    bool one_more = s.fallback && answer == ref.status;
    if (g.warnings.size() != before + (one_more ? 1 : 0)) {
        p.add("vokra_detect left %zu warnings, want %zu", g.warnings.size(), before + (one_more ? 1 : 0));
        return;
    }
    if (one_more) {
        const Text &added = g.warnings.back();
        bool known = !added;
        for (const ChainStep &step : kChain) known = known || added == step.warning;
        if (!known) p.add("vokra_detect added warning %s", show(added).c_str());
        g.warnings.pop_back();
    }
    if (answer == VOKRA_FORMAT_UNKNOWN && s.decode_error != nullptr && ref.status != VOKRA_FORMAT_UNKNOWN) {
        if (g.last_error != s.decode_error) p.add("failed conversion left last error \"%s\"", g.last_error.c_str());
        g.last_error = w.last_error;
    }
    std::string diff = difference(g, w, false);
    if (!diff.empty()) p.add("vokra_detect changed the result:\n%s", diff.c_str());
}

// One returned text: "{}", or a document that holds no more than the
// reference's text of its kind.
void check_json_text(const char *label, const Text &text, const std::string &reference, Problems &p) {
    if (!text) {
        p.add("%s gave null", label);
        return;
    }
    if (*text != "{}") {
        JsonDoc doc(*text), want(reference);
        if (doc.doc == nullptr)
            p.add("partial %s does not parse: %.200s", label, text->c_str());
        else if (!json_part_of(doc.root(), want.root()))
            p.add("partial %s holds more than the reference: %.300s", label, text->c_str());
    }
}

// Both texts were held at once: the plain one, built first, is still
// readable after the extended one was built.
void check_json_outcome(const Reference &ref, const Text &plain, const Text &extended, const Record &got,
                        Problems &p) {
    check_json_text("vokra_result_json", plain, ref.record.json, p);
    check_json_text("vokra_result_json_ext", extended, ref.record.json_ext, p);
    // take_record called vokra_result_json again: the next call works, and
    // the record itself is untouched.
    std::string diff = difference(got, ref.record);
    if (!diff.empty()) p.add("after a failed vokra_result_json:\n%s", diff.c_str());
}

void check_outcome(const Scenario &s, const Reference &ref, int32_t status, const JsonTexts &json, Problems &p) {
    // Read the returned JSON texts before the record queries replace them.
    Text plain = s.op == Op::Json ? read_text(json.plain, kTextLimit, "json", p) : Text();
    Text extended = s.op == Op::Json ? read_text(json.extended, kTextLimit, "extended json", p) : Text();
    Record got = take_record(face(), p);
    switch (s.op) {
        case Op::Parse: check_parse_outcome(s, ref, status, got, p); break;
        case Op::File: check_file_outcome(s, ref, status, got, p); break;
        case Op::Detect: check_detect_outcome(s, ref, status, got, p); break;
        case Op::Json: check_json_outcome(ref, plain, extended, got, p); break;
    }
}

// A clean run after the failures: the full reference result.
void check_clean_run(const Scenario &s, const Reference &ref, Problems &p) {
    prepare(s);
    JsonTexts json;
    int32_t status = run(s, &json);
    Record got = take_record(face(), p);
    if (status != ref.status) p.add("clean run: status %d, want %d", status, ref.status);
    std::string diff = difference(got, ref.record);
    if (!diff.empty()) p.add("clean run differs:\n%s", diff.c_str());
    face().clear();
}

const char *mode_name(fault::Mode m) { return m == fault::Mode::Transient ? "transient" : "persistent"; }

// Returns the number of failing runs.
uint64_t sweep(const Scenario &s, const Reference &ref, fault::Mode mode) {
    constexpr uint64_t kLimit = 200000;
    for (uint64_t n = 1; n < kLimit; ++n) {
        Problems p;
        face().clear();
        const int64_t base = fault::live();
        prepare(s);
        JsonTexts json;
        fault::arm(n, mode);
        int32_t status = run(s, &json);
        fault::disarm();
        const bool reached = fault::reached();
        if (reached) {
            check_outcome(s, ref, status, json, p);
        } else {
            // The run that no longer reaches call n is a plain run.
            Record got = take_record(face(), p);
            if (status != ref.status) p.add("run without a failure: status %d, want %d", status, ref.status);
            std::string diff = difference(got, ref.record);
            if (!diff.empty()) p.add("run without a failure differs:\n%s", diff.c_str());
        }
        face().clear();
        const int64_t leaked = fault::live() - base;
        if (leaked != 0) p.add("%lld allocations not released after vokra_clear", static_cast<long long>(leaked));
        if (reached) check_clean_run(s, ref, p);
        if (!p.empty()) {
            ADD_FAILURE() << s.name << ", " << mode_name(mode) << " failure of allocation " << n << ":\n"
                          << p.text();
            return n;
        }
        if (!reached) return n - 1;
    }
    ADD_FAILURE() << s.name << ": no end after " << kLimit << " runs";
    return kLimit;
}

// ---------------------------------------------------------------------------
// Inputs
// ---------------------------------------------------------------------------

// An extended M3U with attributes, groups, ignored and unknown tags, a trimmed
// location and a bare path: 71 items (past the first item capacity of 64) and
// 280 attributes.
std::string rich_m3u() {
    std::string t = "#EXTM3U x-tvg-url=\"http://epg.example/guide.xml\"\n#PLAYLIST:Evening mix\n#EXTFOO:1\n";
    for (int i = 1; i <= 70; ++i) {
        std::string n = std::to_string(i);
        if (i % 10 == 0) t += "#EXTGRP:Group " + n + "\n";
        t += "#EXTINF:" + std::to_string(100 + i) + " tvg-id=\"ch" + n + "\" tvg-name=\"Channel " + n +
             "\" tvg-logo=\"http://logo.example/" + n + ".png\"";
        if (i % 10 != 0) t += " group-title=\"Genre " + std::to_string(i % 3) + "\"";
        t += ",Artist " + n + " - Song " + n + "\n";
        if (i == 5)
            t += "   /music/track005.mp3  \n";
        else if (i % 4 == 0)
            t += "http://stream.example/live/" + n + "\n";
        else
            t += "/music/track" + n + ".mp3\n";
    }
    t += "/music/bare.mp3\n";
    return t;
}

// Name,URL lines with both commas, an rtsp address, dropped lines and a
// heading: 70 lines of entries past the first item capacity.
std::string streaming_list() {
    std::string t = "News,#genre#\n";
    for (int i = 1; i <= 70; ++i) {
        std::string n = std::to_string(i);
        if (i % 13 == 0)
            t += "Multicast " + n + ",udp://239.0.0." + n + ":1234\n";
        else if (i % 11 == 0)
            t += "  Camera " + n + " , rtsp://cam.example/" + n + "  \r\n";
        else if (i % 7 == 0)
            t += "\xE9\xA2\x91\xE9\x81\x93 " + n + "\xEF\xBC\x8Chttps://tv.example/" + n + ".m3u8\n";
        else if (i == 20)
            t += ",http://tv.example/untitled\n";
        else
            t += "Channel " + n + ",http://tv.example/" + n + ".m3u8\n";
    }
    return t;
}

// A CUE sheet with sheet texts, REM lines, two FILE lines, a garbage line and
// 20 tracks (past the first track capacity of 16).
std::string cue_sheet() {
    std::string t =
        "REM GENRE Jazz\r\nREM DATE 1999\r\nPERFORMER \"The Band\"\r\nTITLE \"Live at the Hall\"\r\n"
        "CATALOG 0123456789012\r\nCDTEXTFILE \"live.cdt\"\r\nFILE \"live part 1.wav\" WAVE\r\n"
        "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    PERFORMER \"The Band\"\r\n"
        "    ISRC USRC17607839\r\n    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n";
    for (int i = 2; i <= 20; ++i) {
        std::string n = std::to_string(i);
        if (i == 11) t += "FILE \"live part 2.flac\" FLAC\r\n";
        t += "  TRACK " + std::string(i < 10 ? "0" : "") + n + " AUDIO\r\n";
        t += "    TITLE \"Song " + n + "\"\r\n    PERFORMER \"Player " + n + "\"\r\n";
        if (i % 5 == 0) t += "    PREGAP 00:02:00\r\n";
        if (i == 15) t += "    SOMETHING odd\r\n";
        t += "    INDEX 00 " + std::to_string(i * 3) + ":10:00\r\n";
        t += "    INDEX 01 " + std::to_string(i * 3) + ":12:" + std::to_string(i) + "\r\n";
    }
    return t;
}

const std::string kBomM3u =
    "\xEF\xBB\xBF#EXTM3U\n#EXTINF:61 tvg-id=\"b1\",Caf\xC3\xA9 del Mar\n/music/caf\xC3\xA9.mp3\n"
    "#EXTINF:-1,Radio\nhttp://radio.example/live\n";
const std::string kUtf16Text =
    "#EXTM3U\n#EXTINF:30 group-title=\"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB8\",\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F\n"
    "/music/\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3\n#EXTINF:45,Song \xF0\x9F\x8E\xB5\n/music/song.mp3\n";
// "你好" as the group, "歌 一" as the title, "一" in the path, in GBK.
const std::string kGbk = "#EXTM3U\n#EXTINF:100 group-title=\"\xC4\xE3\xBA\xC3\",\xB8\xE8 \xD2\xBB\n/music/\xD2\xBB.mp3\n";
// Not GBK (E9 before a space), but CP1252.
const std::string kCp1252 = "#EXTM3U\n#EXTINF:5,Caf\xE9 \x80 \x93Live\x94\n/music/caf\xE9.mp3\n";
// Neither GBK nor CP1252 (81 has no CP1252 character): latin1.
const std::string kLatin1 = "#EXTM3U\n#EXTINF:7,Gr\xFC\xDF \x81\n/music/gr\xFC\xDF.mp3\n";
// Every title an IMDb title id: the release dates come from #EXTINF.
const std::string kImdb =
    "#EXTM3U\n#EXTINF:19990331,tt0133093\nhttps://www.imdb.com/title/tt0133093/\n"
    "#EXTINF:20010101,tt0120737\nhttps://www.imdb.com/title/tt0120737/\n";
const std::string kHls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:9.9,\nseg0.ts\n#EXT-X-ENDLIST\n";

const std::vector<int32_t> kParsed = {VOKRA_OK, VOKRA_ERR_NOMEM};
const std::vector<int32_t> kConverted = {VOKRA_OK, VOKRA_ERR_DECODE, VOKRA_ERR_NOMEM};
const std::vector<int32_t> kRefused = {VOKRA_ERR_FORMAT, VOKRA_ERR_NOMEM};
const std::vector<int32_t> kFromFile = {VOKRA_OK, VOKRA_ERR_IO, VOKRA_ERR_NOMEM};
const std::vector<int32_t> kConvertedFromFile = {VOKRA_OK, VOKRA_ERR_DECODE, VOKRA_ERR_IO, VOKRA_ERR_NOMEM};

// A fixture of the "auto" tests (tests/data/encodings).
std::string auto_fixture(const char *name) {
    std::string bytes = vokra_test::read_file(vokra_test::data_path(std::string("encodings/") + name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

Scenario parse_case(std::string name, Kind kind, std::string bytes, int32_t format, const char *encoding,
                    std::vector<int32_t> statuses, const char *decode_error = nullptr, bool fallback = false) {
    return Scenario{std::move(name), kind, Op::Parse, std::move(bytes), format, encoding, std::move(statuses),
                    decode_error, fallback};
}

std::vector<Scenario> scenarios() {
    const int32_t kAuto = VOKRA_FORMAT_AUTO;
    std::vector<Scenario> v = {
        parse_case("m3u", Kind::M3u, rich_m3u(), VOKRA_FORMAT_M3U, nullptr, kParsed),
        parse_case("m3u_detected", Kind::M3u, rich_m3u(), kAuto, nullptr, kParsed),
        parse_case("m3u_imdb", Kind::M3u, kImdb, VOKRA_FORMAT_M3U, nullptr, kParsed),
        parse_case("m3u_bom", Kind::M3u, kBomM3u, VOKRA_FORMAT_M3U, nullptr, kParsed),
        parse_case("m3u_utf16le", Kind::M3u, to_utf16(kUtf16Text, false), VOKRA_FORMAT_M3U, nullptr, kConverted,
                   "utf16le fail"),
        parse_case("m3u_utf16be", Kind::M3u, to_utf16(kUtf16Text, true), kAuto, nullptr, kConverted,
                   "utf16be fail"),
        parse_case("m3u_utf32le", Kind::M3u, to_utf32(kUtf16Text, false), VOKRA_FORMAT_M3U, "gbk", kConverted,
                   "utf32le fail"),
        parse_case("m3u_utf32be", Kind::M3u, to_utf32(kUtf16Text, true), kAuto, nullptr, kConverted,
                   "utf32be fail"),
        parse_case("m3u_named_cp1252", Kind::M3u, kCp1252, VOKRA_FORMAT_M3U, "windows-1252", kConverted,
                   "iconv CP1252 fail"),
        parse_case("m3u_named_gbk", Kind::M3u, kGbk, VOKRA_FORMAT_M3U, "gbk", kConverted, "iconv GBK fail"),
        parse_case("m3u_fallback_gbk", Kind::M3u, kGbk, VOKRA_FORMAT_M3U, nullptr, kParsed, nullptr, true),
        parse_case("m3u_fallback_cp1252", Kind::M3u, kCp1252, VOKRA_FORMAT_M3U, nullptr, kParsed, nullptr, true),
        parse_case("m3u_fallback_latin1", Kind::M3u, kLatin1, kAuto, nullptr, kParsed, nullptr, true),
        // "auto": the detector, then the chain when its conversion fails.
        parse_case("cue_auto_cp1251", Kind::Cue, auto_fixture("cp1251.cue"), VOKRA_FORMAT_CUE, "auto", kParsed,
                   nullptr, true),
        parse_case("m3u_auto_gbk", Kind::M3u, auto_fixture("gbk.m3u"), VOKRA_FORMAT_M3U, "auto", kParsed, nullptr,
                   true),
        parse_case("m3u_auto_no_answer", Kind::M3u, kCp1252, VOKRA_FORMAT_M3U, "auto", kParsed, nullptr, true),
        parse_case("hls_refused", Kind::Other, kHls, VOKRA_FORMAT_M3U, nullptr, kRefused),
        parse_case("hls_detected", Kind::Other, kHls, kAuto, nullptr, kRefused),
        parse_case("streaming", Kind::Streaming, streaming_list(), VOKRA_FORMAT_STREAMING_LIST, nullptr, kParsed),
        parse_case("streaming_detected", Kind::Streaming, streaming_list(), kAuto, nullptr, kParsed),
        parse_case("cue", Kind::Cue, cue_sheet(), VOKRA_FORMAT_CUE, nullptr, kParsed),
        parse_case("cue_detected", Kind::Cue, cue_sheet(), kAuto, nullptr, kParsed),
    };
    auto file = [](std::string name, Kind kind, std::string bytes, const char *encoding,
                   std::vector<int32_t> statuses, const char *decode_error) {
        return Scenario{std::move(name), kind, Op::File, std::move(bytes), kAuto, encoding, std::move(statuses),
                        decode_error, false};
    };
    v.push_back(file("file_m3u", Kind::M3u, rich_m3u(), nullptr, kFromFile, nullptr));
    v.push_back(file("file_cue", Kind::Cue, cue_sheet(), nullptr, kFromFile, nullptr));
    v.push_back(file("file_named_gbk", Kind::M3u, kGbk, "gbk", kConvertedFromFile, "iconv GBK fail"));
    Scenario file_auto = file("file_auto_cp932", Kind::Cue, auto_fixture("cp932.cue"), "auto", kFromFile, nullptr);
    file_auto.fallback = true;
    v.push_back(file_auto);
    Scenario file_as = file("file_as_cue_named_gbk", Kind::Cue, cue_sheet(), "gbk", kConvertedFromFile,
                            "iconv GBK fail");
    file_as.format = VOKRA_FORMAT_CUE;
    file_as.object = true;
    v.push_back(file_as);
    auto detect = [](std::string name, std::string bytes, const char *decode_error, bool fallback) {
        return Scenario{std::move(name), Kind::Other, Op::Detect, std::move(bytes), kAuto, nullptr, {},
                        decode_error, fallback};
    };
    v.push_back(detect("detect_m3u", rich_m3u(), nullptr, false));
    v.push_back(detect("detect_bom", kBomM3u, nullptr, false));
    v.push_back(detect("detect_hls", kHls, nullptr, false));
    v.push_back(detect("detect_cue", cue_sheet(), nullptr, false));
    v.push_back(detect("detect_streaming", streaming_list(), nullptr, false));
    v.push_back(detect("detect_utf16le", to_utf16(kUtf16Text, false), "utf16le fail", false));
    v.push_back(detect("detect_utf32be", to_utf32(kUtf16Text, true), "utf32be fail", false));
    v.push_back(detect("detect_fallback_gbk", kGbk, nullptr, true));
    auto json = [](std::string name, std::string bytes, int32_t format) {
        return Scenario{std::move(name), Kind::Other, Op::Json, std::move(bytes), format, nullptr, {}, nullptr,
                        false};
    };
    v.push_back(json("json_m3u", rich_m3u(), VOKRA_FORMAT_M3U));
    v.push_back(json("json_cue", cue_sheet(), VOKRA_FORMAT_CUE));
    v.push_back(json("json_streaming", streaming_list(), VOKRA_FORMAT_STREAMING_LIST));
    // Every object entry point, each on an input that takes a path of its
    // own: plain and named parses, the fallback chain, both file entries,
    // detection and the JSON text.
    for (const char *name : {"m3u", "m3u_utf16le", "m3u_named_gbk", "m3u_fallback_cp1252", "streaming", "cue",
                             "file_cue", "file_named_gbk", "detect_fallback_gbk", "detect_utf16le", "json_m3u"}) {
        for (const Scenario &s : std::vector<Scenario>(v)) {
            if (s.name != name) continue;
            v.push_back(s);
            v.back().name += "_object";
            v.back().object = true;
        }
    }
    // The paths that parser options open.
    auto with_options = [](Scenario s, std::vector<std::pair<const char *, const char *>> options) {
        s.object = true;
        s.options = std::move(options);
        return s;
    };
    v.push_back(with_options(parse_case("m3u_headerless_first_comma", Kind::M3u,
                                        "/music/a.mp3\n#EXTINF:1 k=v,Hello, World\n#EXTVLCOPT:x=y\nb.ogg\n",
                                        VOKRA_FORMAT_M3U, nullptr, kParsed),
                             {{"headerless-m3u", "accept"}, {"title-comma", "first"}}));
    v.push_back(with_options(parse_case("streaming_any_scheme", Kind::Streaming,
                                        "News,#genre#\nA,rtmp://a/x\nB,udp://@239.1.1.1:5000\nC,http://c/\n",
                                        VOKRA_FORMAT_STREAMING_LIST, nullptr, kParsed),
                             {{"streaming-schemes", "*"}}));
    v.push_back(with_options(parse_case("cue_file_of_index", Kind::Cue,
                                        "REM GENRE Rock\nFILE \"1.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                        "TRACK 02 AUDIO\nREM X y\nINDEX 00 03:00:00\nFILE \"2.wav\" WAVE\n"
                                        "INDEX 01 00:00:00\n",
                                        VOKRA_FORMAT_CUE, nullptr, kParsed),
                             {{"cue-file", "index"}}));
    v.push_back(with_options(parse_case("m3u_title_after_attributes", Kind::M3u,
                                        "#EXTM3U\n#EXTINF:-1,tvg-id=\"a\" tvg-name=\"A, B\",A, B\nhttp://a/\n"
                                        "#EXTINF:-1 tvg-id=\"b\",Rich, poor\nhttp://b/\n",
                                        VOKRA_FORMAT_M3U, nullptr, kParsed),
                             {{"title-comma", "after-attributes"}}));
    // Lenient detection: a headerless list read as an M3U body, and detect.
    v.push_back(with_options(parse_case("m3u_lenient_headerless", Kind::M3u,
                                        "# mine\n/music/a.mp3\nC:\\b.flac\nhttp://radio.example/live\n", kAuto,
                                        nullptr, kParsed),
                             {{"detection", "lenient"}}));
    v.push_back(with_options(detect("detect_lenient_rtp", "A,rtp://239.0.0.1:5004\n", nullptr, false),
                             {{"detection", "lenient"}, {"streaming-schemes", "rtp"}}));
    // Warnings naming their tags, with the cap passed: 600 option-less tags
    // without colon warn, the last 88 only counted.
    std::string defects = "#EXTM3U\n#EXTVLCOPT:a=1\n#PLAYLIST:x\n";
    for (int k = 0; k < 600; ++k) defects += "#KODIPROP\n";
    defects += "#EXTINF\nhttp://a\n";
    v.push_back(with_options(parse_case("m3u_defect_warnings", Kind::M3u, defects, VOKRA_FORMAT_M3U, nullptr, kParsed),
                             {{"warnings", "defects"}}));
    v.push_back(with_options(parse_case("streaming_defect_warnings", Kind::Streaming,
                                        "News,#genre#\nA,rtmp://a/x\nno address\nC,http://c/\n",
                                        VOKRA_FORMAT_STREAMING_LIST, nullptr, kParsed),
                             {{"warnings", "defects"}}));
    return v;
}

// ---------------------------------------------------------------------------
// Warm-up: what libc allocates once and keeps (the converter modules, stdio's
// first use) must be in place before the first count is taken.
// ---------------------------------------------------------------------------

const auto *const kWarmUp = ::testing::AddGlobalTestEnvironment(new ConvertersLoaded);

class AllocSweep : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        scenario_ = GetParam();
        if (scenario_.object) {
            parser_ = vokra_parser_new();
            ASSERT_NE(parser_, nullptr);
            for (const auto &[option, value] : scenario_.options)
                ASSERT_EQ(vokra_parser_set_option(parser_, option, value), VOKRA_OK) << option;
            g_face = Face::object(parser_);
        }
        if (scenario_.op == Op::File) {
            scenario_.path = (std::filesystem::temp_directory_path() /
                              ("vokra_alloc_" + std::to_string(getpid()) + "_" + scenario_.name))
                                 .string();
            std::ofstream(scenario_.path, std::ios::binary) << scenario_.bytes;
        }
        // Two runs without failures: the first settles libc's one-time
        // allocations, the second is the reference.
        make_reference(scenario_);
        ref_ = make_reference(scenario_);
        if (scenario_.op == Op::Parse || scenario_.op == Op::File) {
            ASSERT_TRUE(allowed(scenario_.allowed, ref_.status)) << "reference status " << ref_.status;
        }
    }
    void TearDown() override {
        face().clear();
        g_face = Face::process_wide();
        vokra_parser_free(parser_);
        if (!scenario_.path.empty()) std::filesystem::remove(scenario_.path);
    }

    Scenario scenario_;
    vokra_parser *parser_ = nullptr;
    Reference ref_;
};

TEST_P(AllocSweep, TransientFailure) {
    uint64_t runs = sweep(scenario_, ref_, fault::Mode::Transient);
    EXPECT_GT(runs, 0u) << "no allocation was made";
}

TEST_P(AllocSweep, PersistentFailure) {
    uint64_t runs = sweep(scenario_, ref_, fault::Mode::Persistent);
    EXPECT_GT(runs, 0u) << "no allocation was made";
}

INSTANTIATE_TEST_SUITE_P(Inputs, AllocSweep, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario> &param) { return param.param.name; });

// Making an object: a failed allocation gives null and leaves nothing

// A decoded text asks for the room it needs, not the most any text of its
// size could: exactly what CP1252 and ISO-8859-1 make of it (each byte above
// ASCII counted as its two or three bytes), within a third of it for GBK's
// Chinese pairs, whether named or reached through the fallback chain. The
// largest allocation of the parse is the decoded text's buffer.
TEST(AllocRoom, DecodedTextsAskForWhatTheyWrite) {
    struct Row {
        const char *label;
        const char *encoding;
        std::string high;     // repeated after "/" on the location line
        size_t written;       // UTF-8 bytes the repeated part becomes, each time
        const char *warning;  // the chain's, or "" for a named decode
        double most;          // the largest allocation, over the decoded length
    };
    const Row rows[] = {
        // F8 E9 is a pair GBK leaves undefined: the chain's GBK step fails.
        {"cp1252 named", "cp1252", "\xF8\xE9\x93x", 8, "", 1.0},
        {"cp1252 by the chain", nullptr, "\xF8\xE9\x93x", 8, "encoding: CP1252 fallback", 1.0},
        {"latin1 named", "latin1", "\xE9\xFFy", 5, "", 1.0},
        // GBK never takes 0xFF, CP1252 never 0x81.
        {"latin1 by the chain", nullptr, "\xFF\x81y", 5, "encoding: latin1 fallback", 1.0},
        {"gbk named", "gbk", "\xC4\xE3\xBA\xC3", 6, "", 4.0 / 3.0},
        {"gbk by the chain", nullptr, "\xC4\xE3\xBA\xC3", 6, "encoding: GBK fallback", 4.0 / 3.0},
    };
    constexpr size_t kRepeats = 50000;
    const std::string head = "#EXTM3U\n#EXTINF:1,t\n/";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        std::string text = head;
        for (size_t k = 0; k < kRepeats; ++k) text += row.high;
        text += "\n";
        const size_t decoded = head.size() + kRepeats * row.written + 1;
        Parser p;
        ASSERT_NE(p.get(), nullptr);
        fault::forget_largest();
        ASSERT_EQ(p.face().parse_enc(text.data(), text.size(), VOKRA_FORMAT_M3U, row.encoding), VOKRA_OK)
            << p.face().last_error();
        const size_t largest = fault::largest();
        ASSERT_EQ(p.face().item_count(), 1);
        EXPECT_EQ(std::strlen(p.face().item_location(0)), 1 + kRepeats * row.written);
        EXPECT_EQ(p.face().warning_count(), row.warning[0] != '\0' ? 1 : 0);
        if (row.warning[0] != '\0') {
            EXPECT_STREQ(p.face().warning(0), row.warning);
        }
        EXPECT_GE(largest, decoded);
        EXPECT_LE(static_cast<double>(largest), row.most * static_cast<double>(decoded) + 16)
            << largest << " bytes asked for a text of " << decoded;
    }
}

// allocated; a made object is empty and gives back everything when freed.
TEST(AllocObject, NewFailsCleanly) {
    for (fault::Mode mode : {fault::Mode::Transient, fault::Mode::Persistent}) {
        for (uint64_t n = 1;; ++n) {
            const int64_t base = fault::live();
            fault::arm(n, mode);
            vokra_parser *p = vokra_parser_new();
            fault::disarm();
            const bool reached = fault::reached();
            if (reached) {
                EXPECT_EQ(p, nullptr) << mode_name(mode) << " failure of allocation " << n;
            } else {
                ASSERT_NE(p, nullptr);
                Problems problems;
                Record r = take_record(Face::object(p), problems);
                EXPECT_TRUE(problems.empty()) << problems.text();
                EXPECT_TRUE(r.items.empty() && r.warnings.empty() && r.last_error.empty() && r.format == 0);
            }
            vokra_parser_free(p);
            EXPECT_EQ(fault::live(), base) << mode_name(mode) << " failure of allocation " << n;
            if (!reached) {
                EXPECT_GT(n, 1u) << "vokra_parser_new allocated nothing";
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

// A stream fed in chunks of `chunk` bytes, released after every
// `release_every`-th feed (0: never), or the file entry when `file`. A
// named encoding may also fail as a conversion does (`converts`: status 1,
// as a whole-text parse).
struct StreamCase {
    const char *name;
    std::string bytes;
    int32_t format;
    const char *encoding;
    size_t chunk;
    int release_every;
    bool file;
    bool converts = false;
};

// An M3U past the text block (2 MiB), so that blocks retire while items
// not yet released lie in them, with lines longer than the carry's first
// room and a character cut by the chunks.
std::string big_stream_m3u() {
    std::string t = "#EXTM3U\n";
    std::string long_title(9000, 't');
    for (int i = 0; t.size() < (size_t{3} << 20); ++i) {
        t += "#EXTINF:" + std::to_string(i % 400) + " group-title=\"g" + std::to_string(i % 7) + "\",";
        t += (i % 97 == 0 ? long_title : "Titel \xC3\xA9 " + std::to_string(i)) + "\n";
        t += "http://example.com/a/" + std::to_string(i) + ".mp3\r\n";
    }
    return t;
}

// A CUE sheet past the windows: its tracks stay, its items move on.
std::string long_cue() {
    std::string t = "PERFORMER \"P\"\nTITLE \"Long\"\nFILE \"a.wav\" WAVE\n";
    for (int i = 1; t.size() < 90000; ++i) {
        t += "  TRACK " + std::to_string(i % 99 + 1) + " AUDIO\n    TITLE \"track " + std::to_string(i) + "\"\n";
        t += "    REM COMMENT \"" + std::string(200, 'c') + "\"\n    INDEX 01 00:0" + std::to_string(i % 10) + ":00\n";
    }
    return t;
}

// Bytes that are not UTF-8 (GBK) past the windows: the fallback decoder
// reads the rest a run at a time.
std::string long_gbk() {
    std::string t = "#EXTM3U\n";
    for (int i = 0; t.size() < 80000; ++i)
        t += "#EXTINF:1,\xC4\xE3\xBA\xC3 " + std::to_string(i) + "\n/m/" + std::to_string(i) + ".mp3\n";
    return t;
}

std::vector<StreamCase> stream_cases() {
    return {
        {"m3u_released", big_stream_m3u(), VOKRA_FORMAT_AUTO, nullptr, 300000, 2, false},
        {"m3u_kept", big_stream_m3u(), VOKRA_FORMAT_M3U, "utf-8", 1 << 20, 0, false},
        {"cue_released", long_cue(), VOKRA_FORMAT_AUTO, nullptr, 7001, 1, false},
        {"gbk_fallback", long_gbk(), VOKRA_FORMAT_AUTO, nullptr, 4099, 1, false},
        {"gbk_named", long_gbk(), VOKRA_FORMAT_M3U, "gbk", 65536, 3, false, true},
        {"short_whole", kPrevious, VOKRA_FORMAT_AUTO, nullptr, 5, 1, false},
        {"file", big_stream_m3u(), VOKRA_FORMAT_AUTO, nullptr, 0, 0, true},
    };
}

// What a run saw, kept without allocating (the run is counted): the items'
// locations in the order they were seen, as a count and a hash.
struct StreamOutcome {
    int32_t status = 0;
    size_t items = 0;
    uint64_t hash = 1469598103934665603ull;
    void see(const char *location) {
        ++items;
        for (const char *c = location != nullptr ? location : ""; *c != '\0'; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
    }
};

// Runs one case on `p`, checking that a failure, once given, stays.
StreamOutcome run_stream_case(vokra_parser *p, const StreamCase &c, const std::string &path, Problems &problems) {
    StreamOutcome out;
    auto seen = [&] {
        for (int32_t i = 0; i < vokra_parser_item_count(p); ++i) out.see(vokra_parser_item_location(p, i));
    };
    if (c.file) {
        out.status = vokra_parser_stream_file(p, path.c_str(), c.format, c.encoding);
        seen();
        return out;
    }
    out.status = vokra_parser_stream_begin(p, c.format, c.encoding);
    if (out.status != VOKRA_OK) return out;
    int feeds = 0;
    for (size_t at = 0; at < c.bytes.size(); at += c.chunk) {
        size_t n = std::min(c.chunk, c.bytes.size() - at);
        int32_t status = vokra_parser_stream_feed(p, c.bytes.data() + at, n);
        if (out.status != VOKRA_OK && status != out.status)
            problems.add("feed %d after a failed one (%d)", status, out.status);
        out.status = status;
        if (c.release_every != 0 && ++feeds % c.release_every == 0) {
            seen();
            if (vokra_parser_stream_release(p) < 0) problems.add("release below 0");
        }
    }
    int32_t status = vokra_parser_stream_finish(p);
    if (out.status != VOKRA_OK && status != out.status)
        problems.add("finish %d after a failed feed (%d)", status, out.status);
    out.status = status;
    seen();
    return out;
}

// The checks after one run of a case under failure, on `p`: a defined
// status, safe queries, no more than a run without failures sees, and a
// later parse as before.
void check_stream_run(vokra_parser *p, const StreamCase &c, const StreamOutcome &got, const StreamOutcome &want,
                      bool reached, const Record &previous, Problems &problems) {
    bool io_nomem = c.file && got.status == VOKRA_ERR_IO && vokra_parser_last_errno(p) == ENOMEM;
    bool conversion =
        c.converts && got.status == VOKRA_ERR_DECODE && std::strncmp(vokra_parser_last_error(p), "iconv ", 6) == 0;
    if (got.status != VOKRA_OK && got.status != VOKRA_ERR_NOMEM && !io_nomem && !conversion)
        problems.add("status %d", got.status);
    if (!reached && (got.items != want.items || got.hash != want.hash)) problems.add("a run without failures differs");
    if (got.items > want.items) problems.add("%zu items seen, %zu without failures", got.items, want.items);
    // The JSON texts of a result past the texts' limit are not read.
    take_record(Face::object(p), problems, c.bytes.size() < (size_t{1} << 20));
    vokra_parser_clear(p);
    int32_t again = vokra_parser_parse(p, kPrevious.data(), kPrevious.size(), VOKRA_FORMAT_M3U);
    std::string diff = difference(take_record(Face::object(p), problems), previous);
    if (again != VOKRA_OK || !diff.empty()) problems.add("a later parse differs:\n%s", diff.c_str());
    vokra_parser_clear(p);
}

// Every allocation call of a stream fails in turn (alone, and with every
// later one), on an object that has parsed before (its arrays keep their
// room: the stream's own blocks and carry) and on a new one (every array
// grows): the status is success or no memory (a file that cannot be opened
// for want of memory: an io failure with ENOMEM), the queries stay safe,
// what was seen is no more than a run without failures sees, the object
// gives back everything when cleared (a new one when freed), and parses as
// before.
TEST(AllocStream, EveryCallFailsInTurn) {
    std::string dir = std::filesystem::temp_directory_path().string();
    for (const StreamCase &c : stream_cases()) {
        std::string path = dir + "/vokra-alloc-stream-" + std::to_string(getpid()) + "-" + c.name;
        if (c.file) {
            std::ofstream(path, std::ios::binary) << c.bytes;
        }
        Parser o;
        ASSERT_NE(o.get(), nullptr);
        Problems none;
        StreamOutcome want = run_stream_case(o.get(), c, path, none);
        ASSERT_EQ(want.status, VOKRA_OK) << c.name;
        ASSERT_TRUE(none.empty()) << c.name << ": " << none.text();
        ASSERT_NE(want.items, 0u) << c.name;
        vokra_parser_parse(o.get(), kPrevious.data(), kPrevious.size(), VOKRA_FORMAT_M3U);
        Problems pp;
        const Record previous = take_record(o.face(), pp);
        for (bool fresh : {false, true}) {
            for (fault::Mode mode : {fault::Mode::Transient, fault::Mode::Persistent}) {
                uint64_t n = 1;
                for (;; ++n) {
                    Problems problems;
                    vokra_parser_clear(o.get());
                    const int64_t base = fault::live();
                    vokra_parser *p = fresh ? vokra_parser_new() : o.get();
                    ASSERT_NE(p, nullptr);
                    fault::arm(n, mode);
                    StreamOutcome got = run_stream_case(p, c, path, problems);
                    fault::disarm();
                    const bool reached = fault::reached();
                    check_stream_run(p, c, got, want, reached, previous, problems);
                    if (fresh) vokra_parser_free(p);
                    const int64_t leaked = fault::live() - base;
                    if (leaked != 0) problems.add("%lld allocations not given back", static_cast<long long>(leaked));
                    ASSERT_TRUE(problems.empty()) << c.name << (fresh ? ", new object, " : ", ") << mode_name(mode)
                                                  << " failure of allocation " << n << ":\n" << problems.text();
                    if (!reached) break;
                    ASSERT_LT(n, 100000u) << c.name << ": no end";
                }
                EXPECT_GT(n, 1u) << c.name << ": the stream allocated nothing";
            }
        }
        if (c.file) std::filesystem::remove(path);
    }
}

// The sweeps rely on the allocator being in the way: a failed allocation must
// show up as a failed parse.
TEST(AllocInterposer, FailsTheCountedCall) {
    const std::string text = rich_m3u();
    vokra_clear();
    fault::arm(1, fault::Mode::Persistent);
    int32_t status = vokra_parse(text.data(), text.size(), VOKRA_FORMAT_M3U);
    fault::disarm();
    EXPECT_TRUE(fault::reached());
    EXPECT_EQ(status, VOKRA_ERR_NOMEM);
    EXPECT_EQ(vokra_item_count(), 0);
    vokra_clear();
}

}  // namespace
