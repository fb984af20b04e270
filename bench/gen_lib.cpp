// The input generator behind vokra_gen and vokra_bench. Everything is drawn
// from one fixed-seed generator, so a kind and a size always give the same
// bytes on every machine. Host names are the reserved example domains and the
// documentation address ranges.
#include "gen_lib.h"

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace vokra_bench {

namespace {

// splitmix64: small, fast and the same everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    // The state only moves on by a fixed odd step, so it passes through every 64-bit value before
    // it repeats, and any seed works, zero included. The shifts and multiplications scramble a
    // copy and never feed back into the state.
    uint64_t next() {
        uint64_t z = (state_ += UINT64_C(0x9E3779B97F4A7C15));
        z = (z ^ (z >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
        z = (z ^ (z >> 27)) * UINT64_C(0x94D049BB133111EB);
        return z ^ (z >> 31);
    }
    // Takes one draw and reduces it by the remainder, so results run from 0 to n - 1. n must not
    // be zero, since the remainder would divide by it. The small lean towards low values does not
    // matter for pools this size.
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    // True for p of the 100 possible remainders: 0 never passes and 100 always does. A draw is
    // used up either way.
    bool percent(unsigned p) { return below(100) < p; }
    template <size_t N>
    const char *pick(const char *const (&pool)[N]) {
        // N comes from the array's own type, so a longer pool needs no other edit, but it changes
        // the divisor and with it the names every seed picks.
        return pool[below(N)];
    }

private:
    // Each draw advances this, so adding, dropping or moving a draw anywhere in a generator
    // changes all the random choices after it.
    uint64_t state_;
};

constexpr const char *kAsciiChannels[] = {
    "News 24",   "Sport Plus", "Kino HD",     "Music Hits", "Cartoon Time", "Discovery World",
    "History",   "Nature One", "Weather Now", "Shop TV",    "Comedy Club",  "Travel & Food",
    "Auto Moto", "Fashion",    "Science",     "Jazz Radio", "Retro Movies", "Business Today",
};
constexpr const char *kWorldChannels[] = {
    "Первый канал", "Россия 24",      "НТВ Мир",       "中央电视台综合", "湖南卫视",   "東京テレビ",
    "KBS 한국방송", "Télé Québec",    "Süddeutsch TV", "العربية",        "Ελληνική TV", "Türkiye Haber",
    "España Directo", "Polska Wiadomości", "Čeština Sport", "Tiếng Việt 1",
};
constexpr const char *kCjkChannels[] = {
    "中央电视台综合", "湖南卫视", "浙江卫视", "江苏卫视", "东方卫视", "北京卫视",
    "广东体育",       "凤凰中文", "深圳卫视", "安徽卫视", "山东卫视", "天津卫视",
};
constexpr const char *kGroups[] = {
    "News", "Sports", "Movies", "Kids", "Music", "Documentary", "Entertainment",
    "Общие", "体育", "Lifestyle", "Undefined", "Regional;Local",
};
constexpr const char *kCountries[] = {"us", "uk", "de", "fr", "ru", "cn", "jp", "kr", "es", "it", "br", "in"};
constexpr const char *kUserAgents[] = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36",
    "VLC/3.0.18 LibVLC/3.0.18",
    "Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0",
};
constexpr const char *kArtists[] = {
    "The Example Band", "Quiet Rivers",    "Northern Lights", "DJ Sample",   "Orchestra of Tests",
    "Mina & The Loops", "Static Garden",   "Paper Satellites", "Blue Hour",  "Velvet Engine",
    "Björk Tribute",    "Sigur Rós Covers", "坂本 Ensemble",  "Кино Трибьют", "Léa Dumont",
};
constexpr const char *kWesternArtists[] = {
    "Café Tacuba Tribute", "Léa Dumont",      "Jürgen Müller", "Mañana Club", "Chloé & Zoë",
    "Øresund Trio",        "Françoise Hardy", "São Paulo Jazz", "Ångström",    "Noël Quartet",
};
constexpr const char *kWords[] = {
    "Night",  "Morning", "River", "Signal", "Echo",   "Garden", "Motion", "Paper", "Static", "Light",
    "Season", "Window",  "Dream", "Stone",  "Harbor", "Winter", "Summer", "Glass", "Orbit",  "Velvet",
};
constexpr const char *kWesternWords[] = {
    "Été", "Noël", "Café", "Crème", "Fiancée", "Mañana", "Über", "Straße", "Ça va", "Déjà vu",
};
constexpr const char *kCyrillicArtists[] = {
    "Кино", "Аквариум", "Машина времени", "ДДТ", "Алиса", "Наутилус Помпилиус", "Сплин", "Земфира",
};
constexpr const char *kCyrillicWords[] = {
    "Группа крови", "Звезда", "Пачка сигарет", "Кукушка", "Город", "Весна", "Дорога", "Песня",
};
constexpr const char *kGenreHeadings[] = {"央视频道", "卫视频道", "地方频道", "体育频道", "Movies", "News"};

constexpr char kAlnum[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

void append_token(std::string &s, Rng &rng, size_t n) {
    // The minus one leaves out the literal's closing NUL, which would otherwise turn up inside
    // tokens now and then.
    for (size_t i = 0; i < n; ++i) s += kAlnum[rng.below(sizeof kAlnum - 1)];
}

// An ASCII slug of a name: its letters and digits, the rest dropped.
std::string slug(const char *name) {
    std::string s;
    for (const char *p = name; *p != '\0'; ++p) {
        // Bytes of a multi-byte UTF-8 letter are 0x80 or above and fail all three ranges, so "Télé
        // Québec" becomes "TlQubec" and "Россия 24" becomes "24".
        unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) s += *p;
    }
    // A name without any ASCII letter or digit, such as "湖南卫视", would leave nothing to build an id
    // or a logo path from.
    if (s.empty()) s = "Channel";
    return s;
}

// Draws once per line end, so the two endings are mixed within one text rather than chosen for all
// of it.
void eol(std::string &s, Rng &rng, unsigned crlf_percent) { s += rng.percent(crlf_percent) ? "\r\n" : "\n"; }

// Where a generator hands its text on a piece at a time (generate_pieces);
// without one the whole text stays in Generated::text.
struct Pieces {
    // At least 1: generate_pieces raises a zero, because with zero the size test in take() would
    // let an empty text through to the sink.
    size_t piece;
    // Only a reference, so the caller's function must outlive this object.
    const std::function<void(std::string_view)> &sink;
    // Bytes already handed to the sink. written() adds them to what is still in the text, so the
    // size test of a generator's loop holds although take() empties the text.
    size_t sent = 0;

    // Called after each entry: hands the text on once it fills a piece, and
    // at the end (`last`) whatever is left.
    void take(std::string &text, bool last = false) {
        // Below a full piece nothing goes out, unless this is the last call and something is left.
        // The sink therefore never gets an empty piece.
        if (text.size() < piece && !(last && !text.empty())) return;
        // The sink sees a view of the text that is cleared just below, so it must use or copy the
        // bytes before it returns.
        sink(text);
        sent += text.size();
        text.clear();
    }
};

// The bytes written so far, those handed on included.
size_t written(const Generated &g, const Pieces *pieces) { return (pieces != nullptr ? pieces->sent : 0) + g.text.size(); }

// Room for the whole text, or for one piece.
size_t room(size_t bytes, const Pieces *pieces) { return pieces != nullptr ? pieces->piece : bytes; }

std::string stream_url(Rng &rng, size_t n, const std::string &id) {
    // n gives the host and channel numbers; the remainders keep them in range, so the last part of
    // the numeric address runs from 0 to 249. Only the third shape has a query already, and the
    // default one does not use the id.
    std::string u;
    switch (rng.below(4)) {
        case 0: u = "https://cdn" + std::to_string(n % 50) + ".stream.example.net/live/" + id + "/index.m3u8"; break;
        case 1: u = "http://198.51.100." + std::to_string(n % 250) + ":8080/hls/" + id + "/playlist.m3u8"; break;
        case 2: u = "http://live.example.com/" + id + "/mono.m3u8?token="; append_token(u, rng, 24); break;
        default: u = "https://edge.example.org/channels/" + std::to_string(n) + "/master.m3u8"; break;
    }
    // One entry in a hundred carries a very long signed query.
    if (rng.percent(1)) {
        // The signature has to join a query that is already there with an ampersand; otherwise it
        // starts one. Its token is 1000 to 7999 characters long.
        u += (u.find('?') == std::string::npos) ? "?sig=" : "&sig=";
        append_token(u, rng, 1000 + rng.below(7000));
    }
    return u;
}

// CjkOnly is for the text that gbk() converts: the world names include Korean and Arabic, which
// GBK cannot encode, and one such name would make the whole conversion throw.
enum class NamePool { Mixed, CjkOnly };

// IPTV-style extended M3U: attributes, mixed LF and CR LF, some non-ASCII
// names, a few player-option lines and now and then a very long URL.
Generated iptv(size_t bytes, NamePool pool, uint64_t seed, Pieces *pieces = nullptr) {
    Generated g;
    Rng rng(seed);
    // The loop below stops only after the size is reached, so the text can run over by one entry.
    // The extra room takes even an entry with a signed URL of about 8000 bytes without another
    // allocation.
    g.text.reserve(room(bytes, pieces) + 16384);
    g.text += "#EXTM3U x-tvg-url=\"https://epg.example.org/guide.xml.gz\"";
    eol(g.text, rng, 40);
    // The size is tested before an entry and never within one, so the text ends on a whole entry
    // and is not shorter than asked.
    for (size_t n = 0; written(g, pieces) < bytes; ++n) {
        const char *name = nullptr;
        if (pool == NamePool::CjkOnly) name = rng.percent(50) ? rng.pick(kCjkChannels) : rng.pick(kAsciiChannels);
        else name = rng.percent(20) ? rng.pick(kWorldChannels) : rng.pick(kAsciiChannels);
        const char *cc = rng.pick(kCountries);
        // For "Россия 24" at n = 5 with "ru" the id is "245.ru": the slug "24", the number, then
        // the country.
        std::string id = slug(name) + std::to_string(n) + "." + cc;
        std::string title = std::string(name) + " " + std::to_string(n % 1000);
        if (rng.percent(30)) title += " (1080p)";
        // The title is written twice, as tvg-name and after the comma. Its number wraps at 1000
        // and the logo's at 997, so entry 997 is titled 997 but takes logo 0, and the two drift
        // apart from there.
        g.text += "#EXTINF:-1 tvg-id=\"" + id + "\" tvg-name=\"" + title + "\" tvg-logo=\"https://logos.example.org/" +
                  slug(name) + std::to_string(n % 997) + ".png\" group-title=\"" + rng.pick(kGroups) + "\"," + title;
        eol(g.text, rng, 40);
        // The option line stands between the #EXTINF line and its URL, so it belongs to the same
        // entry and adds no item.
        if (rng.percent(5)) {
            g.text += std::string("#EXTVLCOPT:http-user-agent=") + rng.pick(kUserAgents);
            eol(g.text, rng, 40);
        }
        g.text += stream_url(rng, n, id);
        eol(g.text, rng, 40);
        ++g.items;
        // Called only once the URL and its line end are written, which is what makes each piece
        // end between two entries.
        if (pieces != nullptr) pieces->take(g.text);
    }
    if (pieces != nullptr) pieces->take(g.text, true);
    // Replaces the default of -1, so the text is parsed as a named format rather than by
    // detection.
    g.format = 0;
    return g;
}

// Extended M3U of a music collection: duration and title, no attributes.
Generated plain(size_t bytes, const char *const *artists, size_t artist_count, const char *const *words,
                size_t word_count, uint64_t seed) {
    Generated g;
    Rng rng(seed);
    g.text.reserve(bytes + 4096);
    g.text += "#EXTM3U\n";
    for (size_t n = 0; g.text.size() < bytes; ++n) {
        // Both counts must be above zero, since below() divides by them.
        const char *artist = artists[rng.below(artist_count)];
        std::string title = std::string(words[rng.below(word_count)]) + " " + words[rng.below(word_count)];
        // The year follows the entry number and runs from 1970 to 2019: n = 49 gives 2019 and n =
        // 50 starts again at 1970.
        std::string album = std::string(words[rng.below(word_count)]) + " " + std::to_string(1970 + n % 50);
        unsigned track = static_cast<unsigned>(n % 14 + 1);
        char num[8];
        std::snprintf(num, sizeof num, "%02u", track);
        // Durations are 60 to 599 seconds. Line ends here are plain LF throughout, unlike those of
        // iptv().
        g.text += "#EXTINF:" + std::to_string(60 + rng.below(540)) + "," + artist + " - " + title + "\n";
        g.text += "/srv/music/" + std::string(artist) + "/" + album + "/" + num + " - " + title + ".mp3\n";
        ++g.items;
    }
    g.format = 0;
    return g;
}

// "name,URL" lines, ASCII and full-width commas, with genre headings.
Generated streaming(size_t bytes, uint64_t seed, Pieces *pieces = nullptr) {
    Generated g;
    Rng rng(seed);
    g.text.reserve(room(bytes, pieces) + 4096);
    for (size_t n = 0; written(g, pieces) < bytes; ++n) {
        // n counts entries, not headings, so a heading comes before entries 0, 40, 80 and so on,
        // and the item count leaves headings out.
        if (n % 40 == 0) {  // a heading: dropped by the parser with a warning
            g.text += std::string(rng.pick(kGenreHeadings)) + ",#genre#";
            eol(g.text, rng, 50);
        }
        const char *name = rng.percent(60) ? rng.pick(kCjkChannels) : rng.pick(kAsciiChannels);
        std::string id = slug(name) + std::to_string(n);
        std::string url;
        // 0 to 6 give the plain URL (70%), 7 and 8 the one with a key (20%), 9 the rtsp one (10%).
        // The key is n times 7919, cut to its last five digits: n = 13 gives 102947 and so 2947.
        // It shares no factor with 100000, so keys repeat only after 100000 numbers.
        size_t scheme = rng.below(10);
        if (scheme < 7) url = "http://iptv.example.com:8088/live/" + id + ".m3u8";
        else if (scheme < 9) url = "https://cdn.example.net/hls/" + id + "/index.m3u8?k=" + std::to_string(n * 7919 % 100000);
        else url = "rtsp://203.0.113." + std::to_string(n % 250) + ":554/" + id;
        // Neither the names nor the URLs contain a comma, so the first one of either width on a
        // line is the separator.
        g.text += std::string(name) + (rng.percent(30) ? "\xEF\xBC\x8C" : ",") + url;
        eol(g.text, rng, 50);
        ++g.items;
        if (pieces != nullptr) pieces->take(g.text);
    }
    if (pieces != nullptr) pieces->take(g.text, true);
    g.format = 2;
    return g;
}

void cue_time(std::string &s, uint64_t frames) {
    char buf[32];
    // CUE times count 75 frames to the second, so 4500 to the minute. 5000 frames come out as
    // 01:06:50: one minute leaves 500 frames, which are 6 seconds and 50 frames. Minutes are
    // padded but not wrapped, so a long file goes past 99 into three digits.
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", static_cast<unsigned>(frames / 4500),
                  static_cast<unsigned>(frames / 75 % 60), static_cast<unsigned>(frames % 75));
    s += buf;
}

void cue_header(std::string &s) {
    s += "REM GENRE \"Electronic\"\r\nREM DATE 1998\r\nREM DISCID 8A0B5C63\r\n"
         "REM COMMENT \"ExactAudioCopy v1.6\"\r\nCATALOG 0724384960650\r\n"
         "PERFORMER \"Orchestra of Tests\"\r\nTITLE \"Ninety-Nine Signals\"\r\n";
}

void cue_track(std::string &s, Rng &rng, size_t number, uint64_t &position) {
    char line[64];
    // The width of two is a minimum: track 100 and later, which cue_many() passes, take as many
    // digits as they need.
    std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\r\n", number);
    s += line;
    s += std::string("    TITLE \"") + rng.pick(kWords) + " " + rng.pick(kWords) + " " + std::to_string(number) +
         "\"\r\n";
    s += "    PERFORMER \"Orchestra of Tests\"\r\n";
    if (rng.percent(50)) {
        // The five fixed characters and seven random ones make the twelve of an ISRC.
        s += "    ISRC USEX1";
        append_token(s, rng, 7);
        s += "\r\n";
    }
    // The first track of a sheet never gets a pregap. Where there is one, INDEX 00 takes the
    // current position and INDEX 01 follows 75 to 224 frames later, that is one to just under
    // three seconds.
    if (number > 1 && rng.percent(30)) {
        s += "    INDEX 00 ";
        cue_time(s, position);
        s += "\r\n";
        position += 75 + rng.below(150);
    }
    s += "    INDEX 01 ";
    cue_time(s, position);
    s += "\r\n";
    // Moves on to the next track's start, 4500 to 24499 frames ahead (one minute to about five and
    // a half). The position never stands still or goes back, so index times rise throughout a
    // FILE.
    position += 4500 + rng.below(20000);
}

// A disc image sheet of exactly 99 tracks, CR LF as ripping tools write it.
Generated cue99(uint64_t seed) {
    Generated g;
    Rng rng(seed);
    cue_header(g.text);
    g.text += "FILE \"Orchestra of Tests - Ninety-Nine Signals.wav\" WAVE\r\n";
    uint64_t position = 0;
    for (size_t n = 1; n <= 99; ++n) cue_track(g.text, rng, n, position);
    g.items = 99;
    g.format = 3;
    return g;
}

// A sheet of many thousands of tracks: one FILE line every 99 tracks.
Generated cue_many(size_t bytes, uint64_t seed, Pieces *pieces = nullptr) {
    Generated g;
    Rng rng(seed);
    g.text.reserve(room(bytes, pieces) + 4096);
    cue_header(g.text);
    uint64_t position = 0;
    for (size_t n = 1; written(g, pieces) < bytes; ++n) {
        // True at n = 1, 100 and 199, where n / 99 + 1 names discs 1, 2 and 3. Index times count
        // from the start of their file, so the position begins again at zero, while the track
        // number runs on.
        if (n % 99 == 1) {
            g.text += "FILE \"Disc " + std::to_string(n / 99 + 1) + ".flac\" WAVE\r\n";
            position = 0;
        }
        cue_track(g.text, rng, n, position);
        ++g.items;
        // Called after the track, so a new FILE line always travels in the same piece as its first
        // track.
        if (pieces != nullptr) pieces->take(g.text);
    }
    if (pieces != nullptr) pieces->take(g.text, true);
    g.format = 3;
    return g;
}

// UTF-8 to another encoding through the platform converter.
std::string convert(const std::string &utf8, const char *to) {
    // The target encoding comes first, the source second.
    iconv_t cd = iconv_open(to, "UTF-8");
    // A failed open returns -1 cast to the handle type, not null.
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv cannot convert to ") + to);
    // Twice the input is enough for the targets used here: UTF-16 doubles ASCII and adds less to
    // longer letters, and the others do not grow the text. One call can therefore convert
    // everything.
    std::string out(utf8.size() * 2 + 16, '\0');
    // iconv takes a non-const pointer for its input but only reads the bytes.
    char *in = const_cast<char *>(utf8.data());
    size_t in_left = utf8.size();
    char *o = out.data();
    size_t o_left = out.size();
    size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
    // Closed before the result is tested, so the throw below does not leak the descriptor.
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error(std::string("cannot encode the text as ") + to);
    // o_left is the unused end of the buffer. 100 ASCII bytes to UTF-16LE start with 216, use 200
    // and leave 16, which are cut off here.
    out.resize(out.size() - o_left);
    return out;
}

// Repeats `unit` until the text reaches `bytes`, after `head`; then `tail`.
Generated repeated(const std::string &head, const std::string &unit, const std::string &tail, size_t bytes) {
    Generated g;
    g.text.reserve(bytes + head.size() + tail.size() + unit.size());
    g.text += head;
    // Counts the tail in advance, so the finished text passes the size by less than one unit. If
    // head and tail alone reach it, no unit is written and the text is longer than asked. The unit
    // must not be empty, or the loop would not end.
    while (g.text.size() + tail.size() < bytes) {
        g.text += unit;
        ++g.units;
    }
    g.text += tail;
    return g;
}

// One location line of `bytes` bytes.
Generated long_line(size_t bytes) {
    std::string head = "#EXTM3U\n#EXTINF:-1,One long line\nhttp://example.com/";
    // With a unit of one byte the text is exactly the size asked, once that exceeds the fixed
    // parts.
    Generated g = repeated(head, std::string(1, 'a'), "\n", bytes);
    g.items = 1;
    g.format = 0;
    return g;
}

// Two lines per track, no titles: as many tracks as fit.
Generated cue_tracks(size_t bytes, Pieces *pieces = nullptr) {
    Generated g;
    g.text.reserve(room(bytes, pieces) + 64);
    g.text += "FILE \"a.wav\" WAVE\n";
    uint64_t position = 0;
    while (written(g, pieces) < bytes) {
        // items is raised only at the end of the loop, so the plus one makes the first track 1.
        g.text += "TRACK " + std::to_string(g.items + 1) + " AUDIO\nINDEX 01 ";
        cue_time(g.text, position);
        g.text += "\n";
        // 300 frames are four seconds, so the tracks start at 00:00:00, 00:04:00, 00:08:00 and so
        // on.
        position += 300;
        ++g.items;
        if (pieces != nullptr) pieces->take(g.text);
    }
    if (pieces != nullptr) pieces->take(g.text, true);
    g.units = g.items;
    g.format = 3;
    return g;
}

// Every line after the header is an unknown tag, so each draws a warning.
Generated warn_lines(size_t bytes) {
    Generated g;
    g.text.reserve(bytes + 64);
    g.text += "#EXTM3U\n";
    // No location line is ever written, so items stays 0 while units counts the lines.
    while (g.text.size() < bytes) {
        g.text += "#comment " + std::to_string(g.units) + "\n";
        ++g.units;
    }
    g.format = 0;
    return g;
}

Generated attr_tokens(size_t bytes) {
    // Each token brings its own leading space. The fixed parts take 56 bytes, so a size of 100
    // leaves 44, which is 11 tokens; 101 needs a twelfth. All of them sit on one entry, hence one
    // item.
    Generated g = repeated("#EXTM3U\n#EXTINF:-1", " k=v", ",Many attributes\nhttp://example.com/a\n", bytes);
    g.items = 1;
    g.format = 0;
    return g;
}

Generated quotes(size_t bytes) {
    // The quotes directly follow the equals sign, so the attribute's value is nothing but quotes,
    // and whether their number is odd or even depends on the size.
    Generated g = repeated("#EXTM3U\n#EXTINF:-1 a=", "\"", ",Quotes\nhttp://example.com/q\n", bytes);
    g.items = 1;
    g.format = 0;
    return g;
}

Generated nul_bytes(size_t bytes) {
    Generated g;
    g.text.assign(bytes, '\0');
    g.units = bytes;
    g.format = 0;  // forced: detection would refuse it before any parser runs
    return g;
}

// UTF-16LE with a byte-order mark: the IPTV text, sized in UTF-16 bytes.
Generated utf16(size_t bytes) {
    // Mostly ASCII, so the UTF-16 form is about twice the UTF-8 one.
    Generated g = iptv(bytes / 2 + bytes / 100, NamePool::Mixed, 17);
    // The added hundredth makes up for the letters that take two or three bytes in UTF-8 but only
    // two here: a size of 1,000,000 builds 510,000 bytes of UTF-8. The item count stays right, as
    // only the encoding changes.
    std::string wide = convert(g.text, "UTF-16LE");
    // Naming the byte order makes the converter leave out the mark, so it is put in front by hand.
    g.text = "\xFF\xFE" + wide;
    g.format = 0;
    return g;
}

Generated gbk(size_t bytes) {
    // GBK is shorter than UTF-8 for the Chinese names: aim a little higher.
    Generated g = iptv(bytes + bytes / 20, NamePool::CjkOnly, 23);
    // A Chinese character takes three bytes in UTF-8 and two in GBK, which the extra twentieth
    // above allows for.
    g.text = convert(g.text, "GBK");
    g.format = 0;
    return g;
}

Generated cp1252(size_t bytes) {
    // An accented letter shrinks from two bytes to one, so a fourteenth is added: 1,400,000
    // becomes 1,500,000 before conversion.
    Generated g = plain(bytes + bytes / 14, kWesternArtists, std::size(kWesternArtists), kWesternWords,
                        std::size(kWesternWords), 29);
    // A curly apostrophe and a euro sign: CP1252 has them, ISO-8859-1 does not.
    g.text += "#EXTINF:200,Léa Dumont \xE2\x80\x99" "Cinq \xE2\x82\xAC\n/srv/music/last.mp3\n";
    // plain() has already counted its own entries, so the one added by hand is counted here. Its
    // string is split before "Cinq" because C is a hex digit and would be read as part of the
    // escape.
    ++g.items;
    g.text = convert(g.text, "CP1252");
    return g;
}

Generated cp1251(size_t bytes) {
    // Two bytes of UTF-8 per Cyrillic letter, one of CP1251: aim higher.
    Generated g = plain(bytes + bytes / 3, kCyrillicArtists, std::size(kCyrillicArtists), kCyrillicWords,
                        std::size(kCyrillicWords), 37);
    g.text = convert(g.text, "CP1251");
    return g;
}

Generated latin1(size_t bytes) {
    Generated g = plain(bytes + bytes / 14, kWesternArtists, std::size(kWesternArtists), kWesternWords,
                        std::size(kWesternWords), 31);
    // U+0081 becomes the byte 0x81, which CP1252 leaves undefined, so only
    // ISO-8859-1 accepts the text; at the very end, CP1252 reads it all first.
    g.text += "#EXTINF:200,Control \xC2\x81 mark\n/srv/music/last.mp3\n";
    ++g.items;
    // Must follow the append, so that the control character is converted with the rest and ends up
    // as a single byte.
    g.text = convert(g.text, "ISO-8859-1");
    return g;
}

struct Row {
    KindInfo info;
    // Plain function pointers, so the lambdas in the table cannot capture; seed and name pool are
    // written into each row instead.
    Generated (*make)(size_t);
    Generated (*pieces)(size_t, Pieces &);  // the same text a piece at a time, or null
};

// kinds() lists the rows in this order. Where a row has both functions, they must pass the same
// seed and pool, or the pieces would not add up to the whole text.
const Row kRows[] = {
    {{"iptv", "IPTV extended M3U: tvg-* and group-title attributes, mixed LF/CR LF, non-ASCII names, long URLs", true},
     [](size_t b) { return iptv(b, NamePool::Mixed, 1); },
     [](size_t b, Pieces &p) { return iptv(b, NamePool::Mixed, 1, &p); }},
    {{"plain", "extended M3U without attributes (duration, title, path)", true},
     [](size_t b) {
         return plain(b, kArtists, std::size(kArtists), kWords, std::size(kWords), 3);
     },
     nullptr},
    {{"streaming", "name,URL lines with ASCII and full-width commas and genre headings", true},
     [](size_t b) { return streaming(b, 5); }, [](size_t b, Pieces &p) { return streaming(b, 5, &p); }},
    {{"cue99", "CUE sheet of 99 tracks (size ignored)", false}, [](size_t) { return cue99(7); }, nullptr},
    {{"cue", "CUE sheet of many thousands of tracks", true}, [](size_t b) { return cue_many(b, 11); },
     [](size_t b, Pieces &p) { return cue_many(b, 11, &p); }},
    {{"gbk", "IPTV M3U with Chinese names, in GBK", true}, gbk, nullptr},
    {{"cp1252", "music M3U with Western names, in CP1252", true}, cp1252, nullptr},
    {{"cp1251", "music M3U with Russian names, in CP1251", true}, cp1251, nullptr},
    {{"latin1", "music M3U with Western names, in ISO-8859-1 (CP1252 fails at the end)", true}, latin1, nullptr},
    {{"utf16", "hostile: the IPTV M3U as UTF-16LE with byte-order mark", true}, utf16, nullptr},
    {{"long-line", "hostile: one location line of the whole size", true}, long_line, nullptr},
    {{"cue-tracks", "hostile: CUE TRACK/INDEX pairs, as many as fit (about 32 bytes each)", true},
     [](size_t b) { return cue_tracks(b); }, [](size_t b, Pieces &p) { return cue_tracks(b, &p); }},
    {{"warn-lines", "hostile: M3U lines that each draw a warning (about 15 bytes each)", true}, warn_lines, nullptr},
    {{"attr-tokens", "hostile: one #EXTINF line of k=v attribute tokens (4 bytes each)", true}, attr_tokens, nullptr},
    {{"quotes", "hostile: one #EXTINF line of double quotes", true}, quotes, nullptr},
    {{"nul", "hostile: NUL bytes only", true}, nul_bytes, nullptr},
};

}  // namespace

const std::vector<KindInfo> &kinds() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the language makes this first call safe from several threads.
    static const std::vector<KindInfo> list = [] {
        std::vector<KindInfo> v;
        for (const Row &row : kRows) v.push_back(row.info);
        return v;
    }();
    return list;
}

bool generate(std::string_view kind, size_t bytes, Generated &out) {
    for (const Row &row : kRows)
        if (kind == row.info.name) {
            // Replaces everything in out, but only once the text is complete: an unknown kind, or
            // a conversion that throws, leaves it as it was.
            out = row.make(bytes);
            return true;
        }
    return false;
}

bool generate_pieces(std::string_view kind, size_t bytes, size_t piece,
                     const std::function<void(std::string_view)> &sink, Generated &out) {
    for (const Row &row : kRows)
        if (kind == row.info.name && row.pieces != nullptr) {
            Pieces pieces{piece == 0 ? 1 : piece, sink};
            // The last take() has emptied the text by now, so out receives the counts and the
            // format only. A kind without a piece function never gets here and returns false, with
            // the sink not called.
            out = row.pieces(bytes, pieces);
            return true;
        }
    return false;
}

bool parse_size(std::string_view text, size_t &bytes) {
    // Needed before back(), which is undefined on an empty view.
    if (text.empty()) return false;
    size_t scale = 1;
    switch (text.back()) {
        case 'k': case 'K': scale = 1000; break;
        case 'm': case 'M': scale = 1000 * 1000; break;
        case 'g': case 'G': scale = 1000 * 1000 * 1000; break;
        default: break;
    }
    if (scale != 1) text.remove_suffix(1);
    // Refuses a suffix with no number, such as "M".
    if (text.empty()) return false;
    size_t value = 0;
    for (char c : text) {
        // Also turns away signs, spaces and fractions, so "1.5M" is malformed.
        if (c < '0' || c > '9') return false;
        // Leaves room for ten times the value plus any digit up to 9, so the next line cannot wrap
        // around.
        if (value > (SIZE_MAX - 9) / 10) return false;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    // Dividing the limit tests the product without computing it. bytes is written only after this,
    // so a failed parse leaves the caller's value alone.
    if (value > SIZE_MAX / scale) return false;
    bytes = value * scale;
    return true;
}

}  // namespace vokra_bench
