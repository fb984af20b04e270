// The per-test parser object behind tests/support/object_face.h, handed out
// as its Face: made on first use inside a test and freed when the test ends,
// so that every test starts from an empty object as it would from a cleared
// process-wide result.
#include "object_face.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vokra_test {
namespace {

vokra_parser *g_object = nullptr;

class FreshObject : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override {
        vokra_parser_free(g_object);
        g_object = nullptr;
    }
};

[[maybe_unused]] const bool kListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshObject);
    return true;
}();

}  // namespace

Face face() {
    if (g_object == nullptr) g_object = vokra_parser_new();
    if (g_object == nullptr) std::abort();  // no memory for a test object: nothing to test
    return Face::object(g_object);
}

}  // namespace vokra_test
