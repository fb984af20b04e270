// A GoogleTest environment that keeps the C library's converter modules
// loaded for the whole run. glibc loads a module with the first iconv_open
// of its kind and unloads it with the last iconv_close: one open descriptor
// of each kind keeps that from happening inside a test, where it would count
// as allocations of a parse (the allocation sweep) or as races under locks
// that ThreadSanitizer cannot see (the thread tests).
#ifndef VOKRA_TEST_CONVERTERS_LOADED_H
#define VOKRA_TEST_CONVERTERS_LOADED_H

#include <gtest/gtest.h>
#include <iconv.h>

#include <vector>

namespace vokra_test {

class ConvertersLoaded : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char *from : {"UTF-16LE", "UTF-16BE", "GBK", "GB18030", "CP1252", "ISO-8859-1", "BIG5", "CP1251", "CP932"}) {
            iconv_t cd = iconv_open("UTF-8", from);
            if (cd != reinterpret_cast<iconv_t>(-1)) held_.push_back(cd);
        }
    }
    void TearDown() override {
        for (iconv_t cd : held_) iconv_close(cd);
        held_.clear();
    }

private:
    std::vector<iconv_t> held_;
};

}  // namespace vokra_test

#endif  // VOKRA_TEST_CONVERTERS_LOADED_H
