// The result buffers of the Java binding: growth, Java's array limit (with a
// small limit standing in for 2^31), trimming, and the messages that tell a
// limit from a lack of memory. Built in every build, sanitizers included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "buf.h"

namespace {

using vokra::java::Buf;
using vokra::java::Failure;
using vokra::java::failure_message;

// Reserves each step in turn on a buffer of at most `max` values.
struct Case {
    const char *name;
    size_t max;
    std::initializer_list<size_t> steps;
    Failure failure;  // after the steps
};

const Case kCases[] = {
    {"within the first block", 1000, {10, 200}, Failure::none},
    {"exactly the limit", 1000, {600, 400}, Failure::none},
    {"one past the limit", 1000, {600, 401}, Failure::limit},
    {"a limit below the first block", 100, {100}, Failure::none},
    {"past a limit below the first block", 100, {50, 51}, Failure::limit},
    {"a request larger than any size", 1000, {SIZE_MAX}, Failure::limit},
    {"a request that wraps the size", 1000, {1, SIZE_MAX}, Failure::limit},
};

TEST(JavaBuf, Limits) {
    for (const Case &c : kCases) {
        Buf<int32_t> b(c.max);
        bool ok = true;
        for (size_t n : c.steps) {
            ok = b.reserve(n);
            if (ok) b.grow(n);
        }
        EXPECT_EQ(b.failure(), c.failure) << c.name;
        EXPECT_EQ(ok, c.failure == Failure::none) << c.name;
        EXPECT_LE(b.capacity_bytes(), c.max * sizeof(int32_t)) << c.name;
        // A failure sticks until the next reset; appends are dropped meanwhile.
        if (!ok) {
            size_t before = b.size();
            b.push(7);
            EXPECT_EQ(b.size(), before) << c.name;
            EXPECT_EQ(b.failure(), c.failure) << c.name;
        }
        b.reset();
        EXPECT_FALSE(b.failed()) << c.name;
    }
}

TEST(JavaBuf, KeepsValuesAcrossGrowth) {
    Buf<int64_t> b;
    for (int64_t i = 0; i < 10000; ++i) b.push(i * 3);
    ASSERT_EQ(b.size(), 10000u);
    for (size_t i = 0; i < b.size(); i += 997) EXPECT_EQ(b.data()[i], static_cast<int64_t>(i) * 3);
}

TEST(JavaBuf, TrimFreesOnlyLargeStorage) {
    const struct {
        size_t values, keep;
        bool kept;
    } cases[] = {{10, 4096, true}, {1024, 4096, true}, {1025, 4096, false}, {100000, 65536, false}};
    for (const auto &c : cases) {
        Buf<int32_t> b;
        ASSERT_TRUE(b.reserve(c.values));
        b.grow(c.values);
        size_t cap = b.capacity_bytes();
        b.trim(c.keep);
        EXPECT_EQ(b.capacity_bytes(), c.kept ? cap : 0u) << c.values;
        EXPECT_EQ(b.size(), c.kept ? c.values : 0u) << c.values;
        b.reset();
        b.push(1);  // usable again either way
        EXPECT_EQ(b.size(), 1u);
    }
}

TEST(JavaBuf, MessagesNameTheCause) {
    const struct {
        Failure failure;
        bool texts;
        std::string message;
    } cases[] = {
        {Failure::memory, true, "vokra: no memory for the result"},
        {Failure::memory, false, "vokra: no memory for the result"},
        {Failure::limit, true, "vokra: the result's texts pass 2^31 characters, Java's array limit"},
        {Failure::limit, false, "vokra: the result's numbers pass 2^31 entries, Java's array limit"},
    };
    for (const auto &c : cases) EXPECT_EQ(failure_message(c.failure, c.texts), c.message);
}

}  // namespace
