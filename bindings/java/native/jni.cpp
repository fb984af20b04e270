// The JNI face of the Java binding (package org.vokra). A parse crosses the
// boundary in a fixed number of calls, however large its result: the call
// in, a few to fill the parser's Transfer, one call out to Transfer.result.
// Four flat arrays carry everything: the ASCII texts in one byte[], the
// other texts as UTF-16 in one char[], every count, small number and text
// length in one int[], every frame position and long duration in one
// long[]. The Java side reads them back in the order written here
// (Result.Reader mirrors each write_* function), so no local reference is
// made per item and the crossing stays cheap.
#include <jni.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "buf.h"
#include "utf16.h"
#include "vokra_engine.h"

namespace {

using vokra::java::Buf;
using vokra::java::copy_ascii;
using vokra::java::Failure;
using vokra::java::utf8_to_utf16;

// org.vokra.Transfer: its four arrays, result() and items().
struct TransferIds {
    jfieldID bytes, chars, ints, longs;
    jmethodID result, items;
} g_transfer;

// How the int[] gives a text: its length in UTF-16 units in chars (0 and
// up), kNull for an absent text, kSame for a slot key equal to that of the
// item before (write_slots), or kAscii minus its length for a text of ASCII
// bytes, which go to bytes as they are (the Java side makes Latin-1 strings
// of them without decoding).
constexpr int32_t kNull = -1;
constexpr int32_t kSame = -2;
constexpr int32_t kAscii = -3;

struct Writer {
    Buf<jbyte> bytes;
    Buf<jchar> chars;
    Buf<jint> ints;
    Buf<jlong> longs;

    void num(int32_t v) { ints.push(v); }
    void wide(int64_t v) { longs.push(v); }
    void text(const char *s) {
        if (s == nullptr) return num(kNull);
        const auto *u = reinterpret_cast<const unsigned char *>(s);
        size_t n = std::strlen(s);
        if (!bytes.reserve(n)) return;
        if (copy_ascii(u, n, reinterpret_cast<unsigned char *>(bytes.end()))) {
            bytes.grow(n);
            return num(kAscii - static_cast<int32_t>(n));
        }
        if (!chars.reserve(n)) return;
        size_t units = utf8_to_utf16(u, n, reinterpret_cast<char16_t *>(chars.end()));
        chars.grow(units);
        num(static_cast<int32_t>(units));
    }
    bool failed() const { return bytes.failed() || chars.failed() || ints.failed() || longs.failed(); }
    // The message of the OutOfMemoryError a failure throws: Java's array
    // limit when a buffer reached it, else a lack of memory.
    const char *failure() const {
        if (bytes.failure() == Failure::limit || chars.failure() == Failure::limit)
            return vokra::java::failure_message(Failure::limit, true);
        if (ints.failure() == Failure::limit || longs.failure() == Failure::limit)
            return vokra::java::failure_message(Failure::limit, false);
        return vokra::java::failure_message(Failure::memory, true);
    }
    void reset() {
        bytes.reset();
        chars.reset();
        ints.reset();
        longs.reset();
    }
    // Buffers past kKeep bytes are freed after each result (Transfer.KEEP
    // is the same rule for the Java arrays).
    static constexpr size_t kKeep = 64 * 1024;
    void trim() {
        bytes.trim(kKeep);
        chars.trim(kKeep);
        ints.trim(kKeep);
        longs.trim(kKeep);
    }
    size_t capacity_bytes() const {
        return bytes.capacity_bytes() + chars.capacity_bytes() + ints.capacity_bytes() + longs.capacity_bytes();
    }
};

// What a Java Parser owns: the library's object, and the buffers its results
// are written into. Between calls the object holds no result (each is
// cleared once copied out) and the buffers are kept only while small.
struct Native {
    vokra_parser *parser = nullptr;
    Writer writer;
};

// --- the result, in the order Result.java reads it --------------------------

// The texts of a sheet or track by the library's list of keys: the count,
// then the text of each key in the list's order (CueSheet.java, CueTrack.java).
template <typename Text>
void write_keyed(Writer &w, int32_t count, const char *(*name)(int32_t), Text text) {
    w.num(count);
    for (int32_t k = 0; k < count; ++k) w.text(text(name(k)));
}

// A counted list of key/value texts: the count, then each pair.
template <typename Key, typename Value>
void write_pairs(Writer &w, int32_t count, Key key, Value value) {
    w.num(count);
    for (int32_t k = 0; k < count; ++k) {
        w.text(key(k));
        w.text(value(k));
    }
}

// An attribute or option slot of an item, by item and slot index.
using SlotText = const char *(*)(const vokra_parser *, int32_t, int32_t);

// The key/value slots of item i. Consecutive IPTV entries repeat their
// attribute keys and option tags, so a key equal to the one in the same slot
// of the item before is sent as kSame and shared on the Java side (item -1
// and slots past the count answer null, which never matches).
void write_slots(Writer &w, const vokra_parser *p, int32_t i, int32_t count, SlotText key,
                 SlotText value) {
    w.num(count);
    for (int32_t s = 0; s < count; ++s) {
        const char *k = key(p, i, s), *before = key(p, i - 1, s);
        if (k != nullptr && before != nullptr && std::strcmp(k, before) == 0)
            w.num(kSame);
        else
            w.text(k);
        w.text(value(p, i, s));
    }
}

void write_item(Writer &w, const vokra_parser *p, int32_t i) {
    w.text(vokra_parser_item_location(p, i));
    w.text(vokra_parser_item_title(p, i));
    w.text(vokra_parser_item_group(p, i));
    w.num(vokra_parser_item_duration_ms(p, i));
    w.num(vokra_parser_item_extinf_number(p, i));
    w.num(vokra_parser_item_release_date(p, i));
    w.wide(vokra_parser_item_duration_exact_ms(p, i));
    write_slots(w, p, i, vokra_parser_item_attr_count(p, i), vokra_parser_item_attr_key,
                vokra_parser_item_attr_value);
    write_slots(w, p, i, vokra_parser_item_option_count(p, i), vokra_parser_item_option_tag,
                vokra_parser_item_option_value);
}

void write_track(Writer &w, const vokra_parser *p, int32_t t) {
    w.num(vokra_parser_cue_track_number(p, t));
    write_keyed(w, vokra_cue_track_field_name_count(), vokra_cue_track_field_name,
                [=](const char *key) { return vokra_parser_cue_track_field(p, t, key); });
    w.wide(vokra_parser_cue_track_pregap_frames(p, t));
    w.wide(vokra_parser_cue_track_postgap_frames(p, t));
    w.wide(vokra_parser_cue_track_length_frames(p, t));
    w.num(vokra_parser_cue_track_length_ms(p, t));
    int32_t indexes = vokra_parser_cue_track_index_count(p, t);
    w.num(indexes);
    for (int32_t x = 0; x < indexes; ++x) {
        w.num(vokra_parser_cue_track_index_number(p, t, x));
        w.wide(vokra_parser_cue_track_index_frames(p, t, x));
        w.num(vokra_parser_cue_track_index_ms(p, t, x));
    }
    write_pairs(w, vokra_parser_cue_track_rem_count(p, t),
                [=](int32_t r) { return vokra_parser_cue_track_rem_key(p, t, r); },
                [=](int32_t r) { return vokra_parser_cue_track_rem_value(p, t, r); });
}

void write_sheet(Writer &w, const vokra_parser *p) {
    write_keyed(w, vokra_cue_meta_name_count(), vokra_cue_meta_name,
                [=](const char *key) { return vokra_parser_cue_meta(p, key); });
    write_pairs(w, vokra_parser_cue_rem_count(p), [=](int32_t r) { return vokra_parser_cue_rem_key(p, r); },
                [=](int32_t r) { return vokra_parser_cue_rem_value(p, r); });
    int32_t tracks = vokra_parser_cue_track_count(p);
    w.num(tracks);
    for (int32_t t = 0; t < tracks; ++t) write_track(w, p, t);
}

// Which JSON text a result carries (Parser.JSON_*).
enum Json : jint { kJsonNone = 0, kJsonPlain = 1, kJsonExt = 2 };

// How a file that could not be read is reported (Parser.java, FileErrors.java):
// the errno values a Java program tells apart by exception class.
enum FileError : int32_t { kFileNone = 0, kFileMissing = 1, kFileDenied = 2, kFileDirectory = 3, kFileOther = 4 };

struct ErrnoKind {
    int error;
    FileError kind;
};
constexpr ErrnoKind kFileErrors[] = {{ENOENT, kFileMissing}, {EACCES, kFileDenied}, {EISDIR, kFileDirectory}};

int32_t file_error(int32_t status, int32_t error) {
    if (status != VOKRA_ERR_IO) return kFileNone;
    for (const ErrnoKind &e : kFileErrors)
        if (e.error == error) return e.kind;
    return kFileOther;
}

// The items the object holds: the count, then each (Result.Reader.items).
void write_items(Writer &w, const vokra_parser *p) {
    int32_t items = vokra_parser_item_count(p);
    w.num(items);
    for (int32_t i = 0; i < items; ++i) write_item(w, p, i);
}

void write_result(Writer &w, vokra_parser *p, int32_t status, int32_t format, jint json) {
    w.num(status);
    w.num(format);
    w.num(vokra_parser_detected_format(p));
    w.num(vokra_parser_m3u_is_imdb_date_playlist(p));
    w.num(file_error(status, vokra_parser_last_errno(p)));
    w.text(vokra_parser_last_error(p));
    write_items(w, p);
    write_pairs(w, vokra_parser_m3u_header_attr_count(p),
                [=](int32_t a) { return vokra_parser_m3u_header_attr_key(p, a); },
                [=](int32_t a) { return vokra_parser_m3u_header_attr_value(p, a); });
    int32_t warnings = vokra_parser_warning_count(p);
    w.num(warnings);
    for (int32_t i = 0; i < warnings; ++i) {
        w.text(vokra_parser_warning(p, i));
        w.num(vokra_parser_warning_line(p, i));
    }
    w.wide(vokra_parser_warnings_dropped(p));
    write_sheet(w, p);
    w.text(json == kJsonPlain  ? vokra_parser_result_json(p)
           : json == kJsonExt ? vokra_parser_result_json_ext(p)
                              : nullptr);
}

// --- crossing back -----------------------------------------------------------

void throw_named(JNIEnv *env, const char *cls, const char *message) {
    jclass c = env->FindClass(cls);
    if (c != nullptr) env->ThrowNew(c, message);  // else FindClass left its own error
}

void throw_oom(JNIEnv *env, const char *message = vokra::java::failure_message(Failure::memory, true)) {
    throw_named(env, "java/lang/OutOfMemoryError", message);
}

// Copies `buf` into the Transfer's array in `field`, replaced by a new one
// when it is too small; false with an exception pending when that fails.
template <typename Array, typename T, typename New, typename Set>
bool transfer(JNIEnv *env, jobject t, jfieldID field, const Buf<T> &buf, New make, Set set) {
    auto n = static_cast<jsize>(buf.size());
    auto a = static_cast<Array>(env->GetObjectField(t, field));
    if (a == nullptr || env->GetArrayLength(a) < n) {
        if (a != nullptr) env->DeleteLocalRef(a);
        a = (env->*make)(n);
        if (a == nullptr) return false;
        env->SetObjectField(t, field, a);
    }
    (env->*set)(a, 0, n, buf.data());
    env->DeleteLocalRef(a);
    return true;
}

// Hands what was written to Java through the Transfer, whose `method`
// (result or items) reads it; null with an exception pending on failure.
jobject finish(JNIEnv *env, const Writer &w, jobject t, jmethodID method) {
    if (w.failed()) {
        throw_oom(env, w.failure());
        return nullptr;
    }
    if (!transfer<jbyteArray>(env, t, g_transfer.bytes, w.bytes, &JNIEnv::NewByteArray,
                              &JNIEnv::SetByteArrayRegion) ||
        !transfer<jcharArray>(env, t, g_transfer.chars, w.chars, &JNIEnv::NewCharArray,
                              &JNIEnv::SetCharArrayRegion) ||
        !transfer<jintArray>(env, t, g_transfer.ints, w.ints, &JNIEnv::NewIntArray,
                             &JNIEnv::SetIntArrayRegion) ||
        !transfer<jlongArray>(env, t, g_transfer.longs, w.longs, &JNIEnv::NewLongArray,
                              &JNIEnv::SetLongArrayRegion))
        return nullptr;
    return env->CallObjectMethod(t, method);
}

jstring to_jstring(JNIEnv *env, const char *s) {
    if (s == nullptr) return nullptr;
    size_t n = std::strlen(s);
    Buf<jchar> units;
    if (!units.reserve(n)) {
        throw_oom(env);
        return nullptr;
    }
    units.grow(utf8_to_utf16(reinterpret_cast<const unsigned char *>(s), n,
                             reinterpret_cast<char16_t *>(units.end())));
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

// The bytes of a Java byte[] for the length of one call; a null array gives
// a null pointer. Text arguments arrive NUL-terminated from the Java side.
class Bytes {
public:
    Bytes(JNIEnv *env, jbyteArray array) : env_(env), array_(array) {
        if (array_ == nullptr) return;
        length_ = static_cast<size_t>(env_->GetArrayLength(array_));
        if (length_ > 0) data_ = env_->GetByteArrayElements(array_, nullptr);
    }
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    ~Bytes() {
        if (data_ != nullptr) env_->ReleaseByteArrayElements(array_, data_, JNI_ABORT);
    }
    // False when the array was there but its bytes could not be had (an
    // exception is then pending).
    bool ok() const { return array_ == nullptr || length_ == 0 || data_ != nullptr; }
    const char *chars() const {
        if (data_ != nullptr) return reinterpret_cast<const char *>(data_);
        return array_ == nullptr ? nullptr : "";
    }
    size_t length() const { return length_; }

private:
    JNIEnv *env_;
    jbyteArray array_;
    jbyte *data_ = nullptr;
    size_t length_ = 0;
};

Native *handle(jlong h) { return reinterpret_cast<Native *>(static_cast<intptr_t>(h)); }

// --- the native methods ------------------------------------------------------

jlong JNICALL parser_new(JNIEnv *env, jclass) {
    Native *n = new (std::nothrow) Native;
    if (n != nullptr) n->parser = vokra_parser_new();
    if (n == nullptr || n->parser == nullptr) {
        delete n;
        throw_oom(env);
        return 0;
    }
    return static_cast<jlong>(reinterpret_cast<intptr_t>(n));
}

void JNICALL parser_free(JNIEnv *, jclass, jlong h) {
    Native *n = handle(h);
    vokra_parser_free(n->parser);
    delete n;
}

// Writes the parser's result and hands it to Java. The Result is a copy, so
// the library's record is cleared at once: a call that reads nothing then
// finds no earlier call's items, and a dropped parser holds no large result
// until it is closed or collected (clearing costs a parse no measurable time).
jobject result_of(JNIEnv *env, Native *n, int32_t status, int32_t format, jint json, jobject t) {
    n->writer.reset();
    write_result(n->writer, n->parser, status, format, json);
    vokra_parser_clear(n->parser);
    jobject result = finish(env, n->writer, t, g_transfer.result);
    n->writer.trim();
    return result;
}

jobject JNICALL parser_parse(JNIEnv *env, jobject, jlong h, jbyteArray text, jint format,
                             jbyteArray encoding, jint json, jobject t) {
    // One after the other: no JNI call may follow a failure's pending exception.
    Bytes in(env, text);
    if (!in.ok()) return nullptr;
    Bytes enc(env, encoding);
    if (!enc.ok()) return nullptr;
    Native *n = handle(h);
    int32_t status = vokra_parser_parse_enc(n->parser, in.chars(), in.length(), format, enc.chars());
    return result_of(env, n, status, format, json, t);
}

jobject JNICALL parser_parse_file(JNIEnv *env, jobject, jlong h, jbyteArray path, jint format,
                                  jbyteArray encoding, jint json, jobject t) {
    Bytes name(env, path);
    if (!name.ok()) return nullptr;
    Bytes enc(env, encoding);
    if (!enc.ok()) return nullptr;
    Native *n = handle(h);
    int32_t status = vokra_parser_parse_file_as(n->parser, name.chars(), format, enc.chars());
    return result_of(env, n, status, format, json, t);
}

// --- streams (Parser.parse(InputStream), ItemReader) ---------------------------

jint JNICALL stream_begin(JNIEnv *env, jobject, jlong h, jint format, jbyteArray encoding) {
    Bytes enc(env, encoding);
    if (!enc.ok()) return VOKRA_ERR_NOMEM;  // the exception pending is what counts
    return vokra_parser_stream_begin(handle(h)->parser, format, enc.chars());
}

// One chunk of a Java byte[], fed where it lies: the JVM hands out the array
// itself where it can (no copy of the chunk, let alone of the input). The
// library makes no JNI call meanwhile, and the Java side feeds at most
// 64 KiB at a time, so the collector waits for one chunk's parse at most.
// The Java side checks the lengths an InputStream answers; the bounds are
// checked here again, since a wrong one would read past the array.
jint JNICALL stream_feed(JNIEnv *env, jobject, jlong h, jbyteArray chunk, jint offset, jint length) {
    vokra_parser *p = handle(h)->parser;
    if (offset < 0 || length < 0 || length > env->GetArrayLength(chunk) - offset) {
        throw_named(env, "java/lang/ArrayIndexOutOfBoundsException", "vokra: chunk out of its array");
        return VOKRA_ERR_ARG;
    }
    if (length == 0) return vokra_parser_stream_feed(p, nullptr, 0);
    void *data = env->GetPrimitiveArrayCritical(chunk, nullptr);
    if (data == nullptr) return VOKRA_ERR_NOMEM;  // with an OutOfMemoryError pending
    int32_t status = vokra_parser_stream_feed(p, static_cast<const char *>(data) + offset,
                                              static_cast<size_t>(length));
    env->ReleasePrimitiveArrayCritical(chunk, data, JNI_ABORT);
    return status;
}

jint JNICALL stream_finish(JNIEnv *, jobject, jlong h) { return vokra_parser_stream_finish(handle(h)->parser); }

// The ready items as a List<Item>, released from the object once written, so
// that it holds only the items still to come.
jobject JNICALL stream_take(JNIEnv *env, jobject, jlong h, jobject t) {
    Native *n = handle(h);
    n->writer.reset();
    write_items(n->writer, n->parser);
    vokra_parser_stream_release(n->parser);
    jobject items = finish(env, n->writer, t, g_transfer.items);
    n->writer.trim();
    return items;
}

// The object's result after the finish (the items still held, if any), as
// a parse's; the stream ends with it.
jobject JNICALL stream_result(JNIEnv *env, jobject, jlong h, jint status, jint format, jint json, jobject t) {
    return result_of(env, handle(h), status, format, json, t);
}

// Ends a stream under way, releasing everything it held.
void JNICALL stream_end(JNIEnv *, jobject, jlong h) { vokra_parser_clear(handle(h)->parser); }

jlong JNICALL stream_bytes(JNIEnv *, jobject, jlong h) { return vokra_parser_stream_bytes(handle(h)->parser); }

jlong JNICALL stream_items(JNIEnv *, jobject, jlong h) { return vokra_parser_stream_items(handle(h)->parser); }

// What the object holds between calls, for the binding's tests: the counts
// and last error of the library's record, and the bytes of the write buffers.
jlong JNICALL parser_held_record(JNIEnv *, jobject, jlong h) {
    const vokra_parser *p = handle(h)->parser;
    return static_cast<jlong>(vokra_parser_item_count(p)) + vokra_parser_warning_count(p) +
           vokra_parser_cue_track_count(p) + vokra_parser_m3u_header_attr_count(p) +
           static_cast<jlong>(std::strlen(vokra_parser_last_error(p)));
}

jlong JNICALL parser_held_buffers(JNIEnv *, jobject, jlong h) {
    return static_cast<jlong>(handle(h)->writer.capacity_bytes());
}

jint JNICALL parser_detect(JNIEnv *env, jobject, jlong h, jbyteArray bytes) {
    Bytes in(env, bytes);
    if (!in.ok()) return VOKRA_FORMAT_UNKNOWN;
    return vokra_parser_detect(handle(h)->parser, in.chars(), in.length());
}

// Null when the option was set, else the library's message.
jstring JNICALL parser_set_option(JNIEnv *env, jobject, jlong h, jbyteArray name, jbyteArray value) {
    Bytes n(env, name);
    if (!n.ok()) return nullptr;
    Bytes v(env, value);
    if (!v.ok()) return nullptr;
    vokra_parser *p = handle(h)->parser;
    if (vokra_parser_set_option(p, n.chars(), v.chars()) == VOKRA_OK) return nullptr;
    return to_jstring(env, vokra_parser_last_error(p));
}

jstring JNICALL format_name(JNIEnv *env, jclass, jint format) { return to_jstring(env, vokra_format_name(format)); }

jstring JNICALL version(JNIEnv *env, jclass) { return to_jstring(env, vokra_version()); }

// JNI wants non-const name and signature pointers in older headers.
#define VOKRA_NATIVE(name, sig, fn) {const_cast<char *>(name), const_cast<char *>(sig), reinterpret_cast<void *>(fn)}

const JNINativeMethod kParserMethods[] = {
    VOKRA_NATIVE("nNew", "()J", parser_new),
    VOKRA_NATIVE("nFree", "(J)V", parser_free),
    VOKRA_NATIVE("nParse", "(J[BI[BILorg/vokra/Transfer;)Lorg/vokra/Result;", parser_parse),
    VOKRA_NATIVE("nParseFile", "(J[BI[BILorg/vokra/Transfer;)Lorg/vokra/Result;", parser_parse_file),
    VOKRA_NATIVE("nHeldRecord", "(J)J", parser_held_record),
    VOKRA_NATIVE("nHeldBuffers", "(J)J", parser_held_buffers),
    VOKRA_NATIVE("nDetect", "(J[B)I", parser_detect),
    VOKRA_NATIVE("nSetOption", "(J[B[B)Ljava/lang/String;", parser_set_option),
    VOKRA_NATIVE("nStreamBegin", "(JI[B)I", stream_begin),
    VOKRA_NATIVE("nStreamFeed", "(J[BII)I", stream_feed),
    VOKRA_NATIVE("nStreamFinish", "(J)I", stream_finish),
    VOKRA_NATIVE("nStreamTake", "(JLorg/vokra/Transfer;)Ljava/util/List;", stream_take),
    VOKRA_NATIVE("nStreamResult", "(JIIILorg/vokra/Transfer;)Lorg/vokra/Result;", stream_result),
    VOKRA_NATIVE("nStreamEnd", "(J)V", stream_end),
    VOKRA_NATIVE("nStreamBytes", "(J)J", stream_bytes),
    VOKRA_NATIVE("nStreamItems", "(J)J", stream_items),
};

const JNINativeMethod kVokraMethods[] = {
    VOKRA_NATIVE("nFormatName", "(I)Ljava/lang/String;", format_name),
    VOKRA_NATIVE("nVersion", "()Ljava/lang/String;", version),
};

bool register_methods(JNIEnv *env, const char *cls, const JNINativeMethod *methods, jint count) {
    jclass c = env->FindClass(cls);
    if (c == nullptr) return false;
    bool ok = env->RegisterNatives(c, methods, count) == JNI_OK;
    env->DeleteLocalRef(c);
    return ok;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM *vm, void *) {
    JNIEnv *env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    jclass t = env->FindClass("org/vokra/Transfer");
    if (t == nullptr) return JNI_ERR;
    g_transfer = {env->GetFieldID(t, "bytes", "[B"), env->GetFieldID(t, "chars", "[C"),
                  env->GetFieldID(t, "ints", "[I"), env->GetFieldID(t, "longs", "[J"),
                  env->GetMethodID(t, "result", "()Lorg/vokra/Result;"),
                  env->GetMethodID(t, "items", "()Ljava/util/List;")};
    env->DeleteLocalRef(t);
    if (g_transfer.bytes == nullptr || g_transfer.chars == nullptr || g_transfer.ints == nullptr ||
        g_transfer.longs == nullptr || g_transfer.result == nullptr || g_transfer.items == nullptr)
        return JNI_ERR;
    if (!register_methods(env, "org/vokra/Parser", kParserMethods,
                          sizeof kParserMethods / sizeof kParserMethods[0]) ||
        !register_methods(env, "org/vokra/Vokra", kVokraMethods,
                          sizeof kVokraMethods / sizeof kVokraMethods[0]))
        return JNI_ERR;
    return JNI_VERSION_1_6;
}
