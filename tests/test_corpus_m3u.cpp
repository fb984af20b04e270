// Every M3U file of the corpus, read through the file entry with detection:
// the outcome per file, the shape of every item, and spot checks of entries
// against the files as they are written; option lines and header attributes
// of real lists, and the headerless lists that the "headerless-m3u" option
// reads (with, in the same check, the groups of a streaming list and the REM
// lines of a sheet).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::str_or_null;
using vokra_test::warnings;

// Short int32_t aliases for the format codes. They match the type of Outcome::format, so the table
// rows stay on one line and compare directly with vokra_detected_format().
constexpr int32_t kM3u = VOKRA_FORMAT_M3U;
constexpr int32_t kHls = VOKRA_FORMAT_M3U8_HLS;
constexpr int32_t kStreaming = VOKRA_FORMAT_STREAMING_LIST;
constexpr int32_t kUnknown = VOKRA_FORMAT_UNKNOWN;

// Joins with forward slashes. EveryFileParsesWithDetection compares these strings one by one with
// the paths from corpus_files("m3u"), so the spelling built here has to equal the one that
// function returns, not just name the same file.
std::string m3u_path(const std::string &name) { return vokra_test::corpus_dir() + "/m3u/" + name; }

// What one parse of a corpus file must leave behind. A refused file still has a format, the
// verdict of detection, for example kHls for the stream-info list, and its item count is 0.
struct Outcome {
    const char *file;
    int32_t status;
    int32_t format;
    // Zero does not mean failure by itself: iptv-org__fj.m3u and mopidy__empty-ext.m3u are read
    // with VOKRA_OK and hold no entry. Status and count are therefore checked separately.
    int32_t items;
};

// Item counts are the #EXTINF counts where every #EXTINF is followed by a
// location, plus the bare locations. Files whose first line is not the header
// are judged by detection: a URL in the first 4096 bytes makes a streaming
// list, anything else is unknown.
const Outcome kOutcomes[] = {
    {"Dimonovich-TV__CAMERA.m3u", VOKRA_OK, kM3u, 1028},
    {"Dimonovich-TV__RADIO.m3u", VOKRA_OK, kM3u, 2444},  // 2442 entries and 2 bare locations
    {"Dimonovich-TV__Starnet.m3u", VOKRA_OK, kM3u, 101},
    {"Dimonovich-TV__TV.m3u", VOKRA_OK, kM3u, 5092},
    {"Free-TV-IPTV__playlist.m3u8", VOKRA_OK, kM3u, 2059},
    {"Free-TV-IPTV__playlist_china.m3u8", VOKRA_OK, kM3u, 27},
    {"IPTVru__IPTVru.m3u", VOKRA_OK, kM3u, 313},  // 17 of 330 #EXTINF lines are followed by another one
    {"Tvlist-awesome__45个影视剧场全部流畅.m3u8", VOKRA_OK, kM3u, 45},
    {"Tvlist-awesome__5000个直播源全部有效.m3u", VOKRA_OK, kM3u, 5181},
    {"Tvlist-awesome__LeTV.m3u", VOKRA_OK, kM3u, 322},
    {"Tvlist-awesome__安徽广电.m3u", VOKRA_OK, kM3u, 149},
    {"Tvlist-awesome__山东联通iptv.gbk.m3u", VOKRA_OK, kM3u, 101},
    {"Tvlist-awesome__江西电信组播源.utf16le.m3u", VOKRA_OK, kM3u, 103},
    {"Tvlist-awesome__江西联通.m3u", VOKRA_OK, kM3u, 204},
    {"Tvlist-awesome__贵州联通.gbk.m3u", VOKRA_OK, kM3u, 97},
    {"Tvlist-awesome__贵州联通组播.gbk.m3u", VOKRA_OK, kM3u, 100},
    {"Tvlist-awesome__陕西电信.gbk.m3u", VOKRA_OK, kM3u, 109},
    {"atldotnet__playlist_fullPath.m3u", VOKRA_OK, kM3u, 4},  // 3 entries and a bare URL
    {"atldotnet__playlist_simple.m3u", VOKRA_OK, kStreaming, 1},
    {"beets__playlist.m3u", VOKRA_OK, kM3u, 2},
    {"beets__playlist.m3u8", VOKRA_OK, kM3u, 2},
    {"beets__playlist_non_ext.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"beets__playlist_windows.m3u8", VOKRA_OK, kM3u, 2},
    {"iptv-org__cn.m3u", VOKRA_OK, kM3u, 530},
    {"iptv-org__fj.m3u", VOKRA_OK, kM3u, 0},
    {"iptv-org__in_distro.m3u", VOKRA_OK, kM3u, 194},
    {"iptv-org__jp.m3u", VOKRA_OK, kM3u, 14},
    {"iptv-org__qa.m3u", VOKRA_OK, kM3u, 54},
    {"iptv-org__sk_antik.m3u", VOKRA_OK, kM3u, 54},
    {"iptv-org__streams_concatenated.m3u", VOKRA_OK, kM3u, 16196},
    {"iptv-org__us.m3u", VOKRA_OK, kM3u, 685},
    {"iptv-playlist-parser__base.m3u", VOKRA_OK, kM3u, 7},  // 6 entries and a bare URL
    {"iptv-playlist-parser__comment.m3u", VOKRA_OK, kM3u, 2},  // a "====" line is a bare location
    {"iptv-playlist-parser__duplicate.m3u", VOKRA_OK, kM3u, 2},
    {"iptv-playlist-parser__kodi.m3u", VOKRA_OK, kM3u, 1},
    {"iptv-playlist-parser__pipe.m3u", VOKRA_OK, kM3u, 2},
    {"iptv-playlist-parser__url_tvg.m3u", VOKRA_OK, kM3u, 1},
    {"iptv-playlist-parser__user_agent.m3u", VOKRA_OK, kM3u, 1},
    {"iptv-playlist-parser__vlcopt.m3u", VOKRA_OK, kM3u, 1},
    {"ipytv__iptv-org.m3u", VOKRA_OK, kM3u, 4601},  // one #EXTINF is followed by another one
    {"ipytv__m3u8.m3u", VOKRA_OK, kM3u, 4},
    {"ipytv__m3u_plus.m3u", VOKRA_OK, kM3u, 4},
    {"ipytv__m3u_plus_unencoded_logo.m3u", VOKRA_OK, kM3u, 4},
    {"jamesnetherton-m3u__playlist.m3u", VOKRA_OK, kM3u, 5},
    {"jamesnetherton-m3u__playlist_bad_extinf_format.m3u", VOKRA_OK, kM3u, 1},
    {"jamesnetherton-m3u__playlist_missing_inf.m3u", VOKRA_OK, kM3u, 1},
    {"jamesnetherton-m3u__playlist_no_header.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"jamesnetherton-m3u__playlist_stream_info.m3u", VOKRA_ERR_FORMAT, kHls, 0},
    {"jamesnetherton-m3u__playlist_with_separators.m3u", VOKRA_OK, kM3u, 3},  // a heading line is a location
    {"mopidy__comment-ext.m3u", VOKRA_OK, kM3u, 1},
    {"mopidy__comment.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"mopidy__empty-ext.m3u", VOKRA_OK, kM3u, 0},
    {"mopidy__empty.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"mopidy__encoding-ext.m3u", VOKRA_OK, kM3u, 1},
    {"mopidy__encoding.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"mopidy__one.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"mopidy__scanner_playlist.m3u", VOKRA_OK, kStreaming, 1},
    {"mopidy__two-ext.m3u", VOKRA_OK, kM3u, 2},
    {"navidrome__bom-test-utf16.m3u", VOKRA_OK, kM3u, 1},
    {"navidrome__bom-test.m3u", VOKRA_OK, kM3u, 1},
    {"navidrome__cr-ended.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"navidrome__lf-ended.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"navidrome__pls-with-art-url.m3u", VOKRA_OK, kM3u, 2},
    {"navidrome__pls-with-name.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},  // file:// is no streaming address
    {"navidrome__pls-without-name.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"navidrome__subfolder2_pls2.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"totem-pl-parser__O_G_Money_Snoop_Dogg.m3u", VOKRA_OK, kM3u, 1},
    {"totem-pl-parser__radioclasica.mp3.m3u", VOKRA_OK, kM3u, 1},
    {"totem-pl-parser__radios-freebox.m3u", VOKRA_OK, kStreaming, 1},  // no header: the rtsp line is kept
    {"totem-pl-parser__relative.m3u", VOKRA_ERR_FORMAT, kUnknown, 0},
    {"totem-pl-parser__separator.m3u", VOKRA_OK, kM3u, 1},
};

// Counts the space and the bytes 0x09 to 0x0D (tab, LF, VT, FF, CR) as white space, independent of
// the locale. Bytes of multi-byte UTF-8 characters fall outside that range whether char is signed
// or not. The empty test has to come first, because front() and back() are undefined on an empty
// string.
bool has_outer_space(const std::string &s) {
    auto space = [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
    return !s.empty() && (space(s.front()) || space(s.back()));
}

// Every item of an M3U result is well formed: a trimmed one-line location, a
// trimmed title, at most 64 attributes with present keys and values.
void expect_well_formed_items() {
    // Reads the result of the latest parse, so the caller must not parse anything else before this
    // returns. A failed ASSERT below leaves only this helper: the test that called it goes on with
    // its next file.
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        SCOPED_TRACE(i);
        const char *location = vokra_item_location(i);
        const char *title = vokra_item_title(i);
        // Fatal, unlike the checks below: the std::string built from location and the title handed
        // to has_outer_space would be undefined behaviour on a null pointer.
        ASSERT_NE(location, nullptr);
        ASSERT_NE(title, nullptr);
        std::string loc = location;
        // A failure here does not stop the item. The later checks stay well defined on an empty
        // text: has_outer_space answers false and loc[0] reads the terminating NUL.
        EXPECT_FALSE(loc.empty());
        EXPECT_FALSE(has_outer_space(loc)) << loc;
        // The outer-space check sees just the two ends; this one finds a line break in the middle,
        // the sign of two lines joined into one location.
        EXPECT_EQ(loc.find_first_of("\r\n"), std::string::npos) << loc;
        // Lines that start with '#' are tags or comments, so a location with that first byte would
        // mean such a line was taken for an entry.
        EXPECT_NE(loc[0], '#') << loc;
        EXPECT_FALSE(has_outer_space(title)) << title;
        int32_t n = vokra_item_attr_count(i);
        EXPECT_GE(n, 0);
        // 64 is the upper bound of attributes kept for one item, so the loop below stays short
        // even on a list with overlong #EXTINF lines.
        EXPECT_LE(n, 64);
        for (int32_t a = 0; a < n; ++a) {
            const char *key = vokra_item_attr_key(i, a);
            ASSERT_NE(key, nullptr) << a;
            // A key may hold odd characters, such as the leading comma in ",tvg-id" of the spot
            // checks, but it must have something besides spaces and tabs, and no '=', which is
            // what parts it from its value.
            EXPECT_NE(std::string(key).find_first_not_of(" \t"), std::string::npos) << a;
            EXPECT_EQ(std::string(key).find('='), std::string::npos) << key;
            // Looks the value up by key, not by position. When a key occurs twice in an item the
            // answer may belong to the other occurrence, so the check asks for presence and does
            // not compare texts.
            EXPECT_NE(vokra_item_attr(i, key), nullptr) << key;
        }
        EXPECT_EQ(vokra_item_release_date(i), 0);  // no IMDb playlist in the corpus
    }
}

TEST(CorpusM3u, EveryFileParsesWithDetection) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> listed;
    for (const Outcome &o : kOutcomes) listed.push_back(m3u_path(o.file));
    // Vector equality compares position by position, and the table's order is not the byte order
    // of the paths in all places, so the expected list is sorted before the comparison.
    std::sort(listed.begin(), listed.end());
    // Works in both directions: a corpus file without a row fails, and so does a row whose file is
    // gone. It is not fatal, so the rows below are still run.
    EXPECT_EQ(vokra_test::corpus_files("m3u"), listed);  // the table covers every file

    for (const Outcome &o : kOutcomes) {
        SCOPED_TRACE(o.file);
        // The queries that follow read the state this call leaves, so it comes first. The files
        // run one after another on the same state: beets__playlist_non_ext.m3u must report 0 items
        // although the file before it gave 2.
        EXPECT_EQ(vokra_parse_file(m3u_path(o.file).c_str()), o.status);
        EXPECT_EQ(vokra_detected_format(), o.format);
        EXPECT_EQ(vokra_item_count(), o.items);
        EXPECT_EQ(vokra_m3u_is_imdb_date_playlist(), 0);
        // The error text has to follow the latest call. A refused file sets it, and the next good
        // file must clear it again, as beets__playlist_windows.m3u8 does right after a refused
        // list.
        if (o.status != VOKRA_OK) {
            EXPECT_STRNE(vokra_last_error(), "");
        } else {
            EXPECT_STREQ(vokra_last_error(), "");
        }
        // The rows with format kM3u are all VOKRA_OK rows, so there is a result to walk. Items of
        // streaming lists are not held to these rules here.
        if (o.format == kM3u) expect_well_formed_items();
    }
}

// One entry read back from a corpus file. The row is compared with the text as it stands in the
// file, decoded to UTF-8.
struct Spot {
    const char *file;
    int32_t item;  // negative: counted from the end
    // Null means the location is not compared, as in the Starnet row, which checks the title and
    // attributes alone.
    const char *location;
    const char *title;
    // In milliseconds, while #EXTINF counts seconds: 123 seconds are 123000. The value -1 stands
    // for no known length and is also what a bare location gives.
    int32_t duration;
    // Absent and empty are different answers: the second jp row expects "" for a tvg-id that is
    // present without text, the first expects null for a group-title the entry does not have.
    std::vector<std::pair<const char *, const char *>> attrs;  // looked up by key; null value: absent
    // Catches attributes the row does not name. The NRJ Ukraine row looks up one key but expects 2
    // attributes, so a lost or an extra one still shows.
    int32_t attr_count;  // -1: not checked
};

TEST(CorpusM3u, SpotChecks) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    // Several files appear with item 0 and item -1. Together with the totals in kOutcomes this
    // shows that entries do not slip against their #EXTINF lines anywhere along the list. The GBK
    // and UTF-16 rows compare with the same UTF-8 literals as the others, so they check the
    // decoding too.
    const Spot spots[] = {
        {"iptv-org__jp.m3u", 0,
         "https://d2p4mrcwl6ly4.cloudfront.net/out/v1/8d50f69fdbbf411a8d302743e4263716/CGNWebLiveJP.m3u8",
         "CGNTV Japan (1080p)", -1, {{"tvg-id", "CGNTVJapan.jp@SD"}, {"group-title", nullptr}}, 1},
        {"iptv-org__jp.m3u", 1, "https://hamada.gaki-no-tsukai.stream/hls/test.m3u8",
         "Gaki no Tsukai (English Subs) (720p)", -1, {{"tvg-id", ""}}, 1},
        {"iptv-org__us.m3u", -1, "http://179.60.51.134:8888/MTV/index.m3u8", "MTV Latin America (1080p)", -1,
         {{"TVG-ID", "MTVLatinAmerica.us@Panregional"}}, 1},
        {"iptv-org__streams_concatenated.m3u", 0, "https://cdn1.logichost.in/ajmantv/live/playlist.m3u8",
         "Ajman TV (1080p)", -1, {{"tvg-id", "AjmanTV.ae@SD"}}, 1},
        {"iptv-org__streams_concatenated.m3u", -1,
         "https://viewmedia7219.bozztv.com/wmedia/viewmedia100/web_018/Stream/playlist.m3u8",
         "Yadah TV (576p) [Not 24/7]", -1, {{"tvg-id", "YadahTV.zw@SD"}}, 1},
        {"IPTVru__IPTVru.m3u", 0, "http://194.143.148.28:8080/PerviyHD/index.m3u8", "Первый (HD)", -1,
         {{"tvg-id", "pervy"},
          {"tvg-logo", "https://iptvx.one/picons/pervy.png"},
          {"group-title", "Общественные"}},
         3},
        {"Free-TV-IPTV__playlist_china.m3u8", 0, "http://74.91.26.218:82/live/cctv1hd.m3u8", "CCTV-1 综合", -1,
         {{"tvg-name", "CCTV-1 综合"},
          {"tvg-logo", "https://i.imgur.com/uHU6Vc0.png"},
          {"tvg-id", "CCTV1.cn"},
          {"tvg-chno", "1"},
          {"tvg-country", "CN"},
          {"group-title", "China"}},
         6},
        {"Free-TV-IPTV__playlist_china.m3u8", -1, "https://chibrics.mediacdn.ru/cdn/brics/chinese/playlist.m3u8",
         "TV BRICS Chinese", -1, {{"tvg-id", "TVBRICSChinese.cn"}, {"group-title", "China"}}, 6},
        {"Dimonovich-TV__Starnet.m3u", 1, nullptr, "Animal planet HD", -1,
         {{"group-title", "StarNet"}, {"catchup", "append"}, {"catchup-days", "7"}, {"catchup-type", "flussonic"}},
         4},
        {"Dimonovich-TV__RADIO.m3u", 0, "http://194.26.229.213/zastavka/index.m3u8", "Обновление:31.08.2024", -1,
         {{"group-title", "🔺 INFO 🔺"},
          {"tvg-logo", "https://i.postimg.cc/mg921GS6/online-radio-triangle-signs-38400058.png"}},
         2},
        {"Dimonovich-TV__RADIO.m3u", -1, "https://cast.mediaonline.net.ua/nrj320", "NRJ Ukraine", -1,
         {{"group-title", "Украина"}}, 2},
        // A comma right after the number joins the first key.
        {"Tvlist-awesome__江西联通.m3u", 0,
         "rtsp://118.212.169.134/PLTV/88888888/224/3221227034/10000100000000060000000000570885_0.smil", "CCTV1", -1,
         {{",tvg-id", "CCTV1"}, {"tvg-id", nullptr}, {"tvg-name", "CCTV1"}, {"group-title", "央视"}}, 4},
        {"Tvlist-awesome__山东联通iptv.gbk.m3u", 0, "http://172.16.1.254:11111/rtp/239.253.254.77:8000",
         "CCTV-1-高清", -1, {}, 0},
        {"Tvlist-awesome__山东联通iptv.gbk.m3u", -1, "http://172.16.1.254:11111/rtp/239.253.254.37:8000",
         "黑龙江卫视", -1, {}, 0},
        {"Tvlist-awesome__江西电信组播源.utf16le.m3u", 0, "rtp://239.252.219.200:5140", "CCTV1", -1, {}, 0},
        {"Tvlist-awesome__江西电信组播源.utf16le.m3u", -1, "rtp://239.252.220.254:5140", "赣州教育", -1, {}, 0},
        {"Tvlist-awesome__贵州联通.gbk.m3u", 1, "rtp://239.254.22.2:7000", "贵州-2 公共频道", -1, {}, 0},
        // Attributes in order, a quoted comma in a value, letter case kept.
        {"iptv-playlist-parser__base.m3u", 0, "http://livestream.htp.tv/hls-live/livepkgr/_definst_/H1/H1_HQ.m3u8",
         "Channel 1 (Tested)", -1,
         {{"tvg-id", "CH1"},
          {"tvg-name", "Ch 1"},
          {"tvg-logo",
           "http://www.rtvchannel.com.au/wp-content/uploads/2017/04/"
           "xshow_08.png,Mic_.2KNN9OHw1p.png.pagespeed.ce.2KNN9OHw1p.png"},
          {"tvg-url", "http://195.154.221.171/epg/guide.xml.gz"},
          {"tvg-rec", "3"},
          {"group-title", "Music"}},
         6},
        // The #EXTGRP: line after the first entry's #EXTINF belongs to the second.
        {"iptv-playlist-parser__base.m3u", 1, "stream/chunklist.m3u8", "Channel 2", 16000,
         {{"tvg-id", "CH2"}, {"group-title", "Только Android"}}, 2},
        // The last comma outside quotes starts the title.
        {"iptv-playlist-parser__base.m3u", -1, "movie.m3u8", "the Bad and the Ugly", -1,
         {{"tvg-name", "The Good, the Bad and the Ugly"}}, 1},
        {"iptv-playlist-parser__vlcopt.m3u", 0, "http://test.channel.com/iptv/secret/1/index.m3u8", "Test Channel", 0,
         {{"tvg-name", "TestChannel"}, {"group-title", "Entertainment"}}, 2},
        {"mopidy__two-ext.m3u", 1, "song2.mp3", "Song #2", 60000, {}, 0},
        {"mopidy__encoding-ext.m3u", 0, "\xC3\xA6\xC3\xB8\xC3\xA5.mp3", "\xC3\xA6\xC3\xB8\xC3\xA5", -1, {}, 0},
        {"navidrome__bom-test-utf16.m3u", 0, "test.mp3", "Test Artist - Test Song", 123000, {}, 0},
        {"navidrome__bom-test.m3u", 0, "test.mp3", "Test Artist - Test Song", 123000, {}, 0},
        {"jamesnetherton-m3u__playlist_bad_extinf_format.m3u", 0, "Track1.mp4", "", 1000, {}, 0},
        {"jamesnetherton-m3u__playlist_with_separators.m3u", 1, "---UHD | 4K Channels", "", -1, {}, 0},
        {"atldotnet__playlist_fullPath.m3u", -1, "http://uk3.internet-radio.com:8405/live", "", -1, {}, 0},
        {"atldotnet__playlist_simple.m3u", 0, "http://uk3.internet-radio.com:8405/live",
         "http://uk3.internet-radio.com:8405/live", -1, {}, 0},
    };
    for (const Spot &s : spots) {
        SCOPED_TRACE(std::string(s.file) + " item " + std::to_string(s.item));
        // Fatal because the queries below would describe no entry at all after a failed parse. It
        // ends the whole test, so rows after the failing one are not run.
        ASSERT_EQ(vokra_parse_file(m3u_path(s.file).c_str()), VOKRA_OK);
        // Needs the count of the parse just made. For iptv-org__us.m3u with 685 items, item -1
        // becomes 685 - 1 = 684, the last one.
        int32_t i = s.item < 0 ? vokra_item_count() + s.item : s.item;
        // Both bounds matter: a list that came out too short turns a negative position into one
        // below 0, and a positive one into one past the end.
        ASSERT_GE(i, 0);
        ASSERT_LT(i, vokra_item_count());
        if (s.location != nullptr) {
            EXPECT_EQ(str_or_null(vokra_item_location(i)), s.location);
        }
        EXPECT_EQ(str_or_null(vokra_item_title(i)), s.title);
        EXPECT_EQ(vokra_item_duration_ms(i), s.duration);
        for (const auto &[key, value] : s.attrs) {
            SCOPED_TRACE(key);
            const char *got = vokra_item_attr(i, key);
            // Null is tested on the pointer itself, so a key that is present with an empty value
            // cannot pass as absent. In the other branch str_or_null makes a missing key a
            // readable mismatch instead of a null dereference.
            if (value == nullptr) {
                EXPECT_EQ(got, nullptr);
            } else {
                EXPECT_EQ(str_or_null(got), value);
            }
        }
        if (s.attr_count >= 0) {
            EXPECT_EQ(vokra_item_attr_count(i), s.attr_count);
        }
    }
}

// The files that are not UTF-8 say which way they were read.
TEST(CorpusM3u, EncodingWarnings) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    struct Case {
        const char *file;
        std::vector<std::string> warnings;
    };
    // The lists are complete and in order. The two UTF-16 files therefore also state that no
    // "encoding:" warning is given for them: what they list comes from the M3U lines, after
    // decoding. A repeated warning is listed once per occurrence.
    const Case cases[] = {
        {"Tvlist-awesome__山东联通iptv.gbk.m3u", {"encoding: GBK fallback"}},
        {"Tvlist-awesome__陕西电信.gbk.m3u", {"encoding: GBK fallback"}},
        {"mopidy__encoding-ext.m3u", {"encoding: CP1252 fallback"}},
        {"navidrome__bom-test-utf16.m3u", {"m3u: unknown tag", "m3u: unknown tag", "m3u: ignored tag"}},
        {"Tvlist-awesome__江西电信组播源.utf16le.m3u", {"m3u: location trimmed", "m3u: location trimmed",
                                                        "m3u: location trimmed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(vokra_parse_file(m3u_path(c.file).c_str()), VOKRA_OK);
        EXPECT_EQ(warnings(), c.warnings);
    }
}

// The largest lists warn more than 512 times: the first 512 are kept.
TEST(CorpusM3u, WarningLimitOnRealLists) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    ASSERT_EQ(vokra_parse_file(m3u_path("iptv-org__streams_concatenated.m3u").c_str()), VOKRA_OK);
    // Compares the full list, so it fixes both the number kept and that the first 512 are all of
    // this one kind. The limit touches the warnings and not the entries: kOutcomes expects 16196
    // items from the same file.
    EXPECT_EQ(warnings(), std::vector<std::string>(512, "m3u: ignored tag"));  // 1157 #EXTVLCOPT lines
}

TEST(CorpusM3u, OptionLinesAndHeaderAttributes) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    // Every #EXTVLCOPT: line of the joined IPTV lists belongs to an entry.
    ASSERT_EQ(vokra_parse_file(m3u_path("iptv-org__streams_concatenated.m3u").c_str()), VOKRA_OK);
    int32_t options = 0;
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        options += vokra_item_option_count(i);
        // The tag is stored without its '#' and ':'. The same lines also give the "m3u: ignored
        // tag" warnings of the test above, so a line can be warned about and still be kept as an
        // option of its item.
        for (int32_t k = 0; k < vokra_item_option_count(i); ++k) EXPECT_STREQ(vokra_item_option_tag(i, k), "EXTVLCOPT");
    }
    EXPECT_EQ(options, 1156);
    ASSERT_EQ(vokra_parse_file(m3u_path("Free-TV-IPTV__playlist.m3u8").c_str()), VOKRA_OK);
    // Belongs to the #EXTM3U line and not to an item, hence a query without an item number. It
    // must be asked before the next parse replaces the result.
    const char *epg = vokra_m3u_header_attr("x-tvg-url");
    ASSERT_NE(epg, nullptr);
    // rfind with position 0 can match at the very start only, which makes it a test for the
    // prefix.
    EXPECT_EQ(std::string(epg).rfind("https://", 0), 0u);
    ASSERT_EQ(vokra_parse_file(m3u_path("iptv-playlist-parser__kodi.m3u").c_str()), VOKRA_OK);
    // Stays true once a matching tag has been seen, so the order of the item's options and other
    // tags beside it do not matter.
    bool kodi = false;
    for (int32_t i = 0; i < vokra_item_count(); ++i)
        for (int32_t k = 0; k < vokra_item_option_count(i); ++k)
            kodi = kodi || std::string(vokra_item_option_tag(i, k)) == "KODIPROP";
    EXPECT_TRUE(kodi);
}

TEST(CorpusM3u, GroupsRemLinesAndHeaderlessLists) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    ASSERT_EQ(vokra_parse_file((vokra_test::corpus_dir() + "/streaming/benben1849__zb.txt").c_str()), VOKRA_OK);
    int32_t grouped = 0;
    for (int32_t i = 0; i < vokra_item_count(); ++i) grouped += vokra_item_group(i) != nullptr ? 1 : 0;
    // Strictly more than half, so an empty result fails as well: 0 > 0 is false.
    EXPECT_GT(grouped, vokra_item_count() / 2);
    ASSERT_EQ(vokra_parse_file((vokra_test::corpus_dir() + "/cue/atldotnet__cue.cue").c_str()), VOKRA_OK);
    EXPECT_NE(vokra_cue_rem("GENRE"), nullptr);
    // The plain lists of paths: refused by default, read with the option.
    vokra_test::ParserPtr p = vokra_test::new_parser();
    // The option is set on this parser object alone. vokra_test::parse below does not use it and
    // keeps the default, which lets the loop compare both behaviours on the same bytes.
    ASSERT_EQ(vokra_parser_set_option(p.get(), "headerless-m3u", "accept"), VOKRA_OK);
    int refused = 0, read = 0;
    for (const std::string &file : vokra_test::corpus_files("m3u")) {
        std::string bytes = vokra_test::read_file(file);
        // The format is forced, so detection cannot turn a headerless list with a URL into a
        // streaming list first. The status is not enough to pick the files, since other faults may
        // share it; the message singles out the missing header. The parse stands left of ||
        // because the message has to be read after it.
        if (vokra_test::parse(bytes, VOKRA_FORMAT_M3U) != VOKRA_ERR_FORMAT ||
            std::string(vokra_last_error()) != "Not a valid M3U file. Missing header.")
            continue;
        ++refused;
        // An empty file is a valid headerless list with nothing in it, so VOKRA_OK is enough
        // there. Any other file must give at least one item, or reading it would be no better than
        // refusing it.
        if (vokra_test::parse_with(p.get(), bytes, VOKRA_FORMAT_M3U) == VOKRA_OK && (bytes.empty() || vokra_parser_item_count(p.get()) > 0))
            ++read;
    }
    // Guards the comparison below: if the loop skipped all files, read and refused would both be 0
    // and agree.
    EXPECT_GE(refused, 11);
    EXPECT_EQ(read, refused);
}

}  // namespace
