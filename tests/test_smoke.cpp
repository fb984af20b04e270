/*
 * Parses one #EXTINF entry as M3U and checks location, title, 123 seconds as 123000 ms, and no
 * warnings.
 */
#include <gtest/gtest.h>

#include "test_util.h"

TEST(Smoke, ExtinfEntry) {
    EXPECT_EQ(vokra_test::parse("#EXTM3U\n#EXTINF:123,Song\n/a.mp3\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_STREQ(vokra_item_location(0), "/a.mp3");
    EXPECT_STREQ(vokra_item_title(0), "Song");
    EXPECT_EQ(vokra_item_duration_ms(0), 123000);
    EXPECT_EQ(vokra_warning_count(), 0);
}
