// The growable buffers the JNI library writes a result into before it is
// copied to Java arrays. No JNI type appears, so they are tested on their
// own (test_buf.cpp), limits included, without allocating gigabytes.
#ifndef VOKRA_JAVA_BUF_H
#define VOKRA_JAVA_BUF_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vokra::java {

// Why a buffer stopped growing: no memory, or a size that no Java array
// could take.
enum class Failure { none, memory, limit };

// JVMs refuse arrays of the last few sizes below INT32_MAX.
constexpr size_t kArrayMax = INT32_MAX - 8;

// The text of the OutOfMemoryError a failure throws, naming the real cause:
// a result past Java's array limit is not a lack of memory.
inline const char *failure_message(Failure f, bool texts) {
    if (f == Failure::limit)
        return texts ? "vokra: the result's texts pass 2^31 characters, Java's array limit"
                     : "vokra: the result's numbers pass 2^31 entries, Java's array limit";
    return "vokra: no memory for the result";
}

// A growable array of plain values; any failed growth marks it failed and
// later appends are dropped, so the writer checks once at the end.
template <typename T>
class Buf {
public:
    // `max`: the most values it may hold (Java's array limit, smaller in tests).
    explicit Buf(size_t max = kArrayMax) : max_(max) {}
    Buf(const Buf &) = delete;
    Buf &operator=(const Buf &) = delete;
    ~Buf() { std::free(data_); }

    // Room for `extra` more values; false (and failed) when none.
    bool reserve(size_t extra) {
        if (failure_ != Failure::none) return false;
        if (extra <= cap_ - size_) return true;
        if (extra > max_ - size_) return fail(Failure::limit);
        size_t need = size_ + extra;
        size_t cap = cap_ < kFirst ? kFirst : cap_;
        while (cap < need) cap = cap > max_ / 2 ? max_ : cap * 2;
        if (cap > max_) cap = max_;  // need is within max_
        // A 32-bit size_t cannot count the bytes of every array Java takes.
        if (cap > SIZE_MAX / sizeof(T)) return fail(Failure::memory);
        void *grown = std::realloc(data_, cap * sizeof(T));
        if (grown == nullptr) return fail(Failure::memory);
        data_ = static_cast<T *>(grown);
        cap_ = cap;
        return true;
    }
    void reset() {
        size_ = 0;
        failure_ = Failure::none;
    }
    // Frees the storage when it passes `keep` bytes, so that a large result
    // is not held between parses; smaller storage is kept for the next one.
    void trim(size_t keep) {
        if (cap_ * sizeof(T) <= keep) return;
        std::free(data_);
        data_ = nullptr;
        size_ = cap_ = 0;
    }
    void push(T value) {
        if (reserve(1)) data_[size_++] = value;
    }
    T *end() { return data_ + size_; }
    void grow(size_t n) { size_ += n; }
    const T *data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity_bytes() const { return cap_ * sizeof(T); }
    Failure failure() const { return failure_; }
    bool failed() const { return failure_ != Failure::none; }

private:
    static constexpr size_t kFirst = 256;
    bool fail(Failure f) {
        failure_ = f;
        return false;
    }
    T *data_ = nullptr;
    size_t size_ = 0, cap_ = 0, max_;
    Failure failure_ = Failure::none;
};

}  // namespace vokra::java

#endif
