package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.util.Arrays;
import java.util.List;
import org.junit.Test;

/** Every field of a result reaches Java intact, format by format. */
public class FieldsTest {
    private static Result parseResource(String name) {
        return Fixtures.parse(Fixtures.bytes(Fixtures.resource(name)));
    }

    private static List<KeyValue> pairs(String... kv) {
        KeyValue[] out = new KeyValue[kv.length / 2];
        for (int i = 0; i < out.length; ++i) out[i] = new KeyValue(kv[2 * i], kv[2 * i + 1]);
        return Arrays.asList(out);
    }

    private static void assertItem(Item it, String location, String title, int durationMs, int extinf) {
        assertEquals(location, it.location());
        assertEquals(title, it.title());
        assertEquals(durationMs, it.durationMs());
        assertEquals(extinf, it.extinfNumber());
    }

    @Test
    public void sampleM3u() {
        Result r = Fixtures.parse(Fixtures.bytes(Fixtures.source("examples/sample.m3u")));
        assertEquals(Status.OK, r.status());
        assertEquals(Format.AUTO, r.requestedFormat());
        assertEquals(Format.M3U, r.format());
        assertEquals(Vokra.FORMAT_M3U, r.formatCode());
        assertEquals("", r.lastError());
        assertEquals(false, r.imdbDatePlaylist());
        assertEquals(3, r.items().size());
        Item news = r.items().get(0), song = r.items().get(1), radio = r.items().get(2);
        assertItem(news, "https://example.com/live/news.m3u8", "Example News", -1, -1);
        assertEquals(pairs("tvg-id", "news.example", "tvg-logo", "https://example.com/logos/news.png",
                           "group-title", "News"), news.attributes());
        assertItem(song, "music/first-song.mp3", "Artist - First Song", 215000, 215);
        assertEquals(215000, song.durationExactMs());
        assertEquals("Music", song.attr("GROUP-TITLE"));  // from #EXTGRP:
        assertItem(radio, "http://radio.example.net:8000/stream", "Café Radio", 187000, 187);
        assertEquals("Radio", radio.attr("tvg-name"));
        assertNull(radio.attr("tvg-id"));
        assertEquals(0, radio.releaseDate());
        assertTrue(r.cueSheet().tracks().isEmpty());
        assertNull(r.json());
    }

    @Test
    public void m3uWithRepeatedKeysHeaderAndOptions() {
        Result r = parseResource("attrs.m3u");
        assertEquals(Status.OK, r.status());
        assertEquals(pairs("url-tvg", "http://epg.example/guide.xml", "x-tvg-url", "b"), r.headerAttributes());
        assertEquals("b", r.headerAttr("X-TVG-URL"));
        assertEquals(3, r.items().size());
        Item first = r.items().get(0);
        assertItem(first, "http://example.com/one", "Первый 🎵 中文", 10000, 10);
        assertEquals(10500, first.durationExactMs());
        assertEquals(pairs("tvg-id", "one", "Group-Title", "Новости", "tvg-id", "dup"), first.attributes());
        assertEquals("one", first.attr("TVG-ID"));  // the first of the repeated key
        assertEquals("Новости", first.attr("group-title"));
        assertNull(first.attr("group"));            // whole keys only
        assertEquals(pairs("EXTVLCOPT", "http-user-agent=Player/1.0", "KODIPROP", "inputstream=adaptive"),
                     first.options());
        assertNull(first.group());
        assertItem(r.items().get(1), "http://example.com/two", "with comma", -1, -1);
        assertEquals(-1, r.items().get(1).durationExactMs());
        assertTrue(r.items().get(1).options().isEmpty());
        assertItem(r.items().get(2), "bare.mp3", "", -1, -1);
        assertTrue(r.warnings().contains(new Warning("m3u: bare path accepted", 8)));
    }

    @Test
    public void streamingList() {
        Result r = parseResource("stream.txt");
        assertEquals(Status.OK, r.status());
        assertEquals(Format.STREAMING_LIST, r.format());
        String[][] expected = {
            {"http://example.com/1", "First Channel", "News"},
            {"https://example.com/2", "Второй", "News"},
            {"rtsp://example.com/3", "rtsp://example.com/3", "Music"},
        };
        assertEquals(expected.length, r.items().size());
        for (int i = 0; i < expected.length; ++i) {
            Item it = r.items().get(i);
            assertItem(it, expected[i][0], expected[i][1], -1, -1);
            assertEquals(expected[i][2], it.group());
            assertTrue(it.attributes().isEmpty());
        }
        assertTrue(r.headerAttributes().isEmpty());
    }

    @Test
    public void albumCue() {
        Result r = Fixtures.parse(Fixtures.bytes(Fixtures.source("tests/cli/album.cue")));
        assertEquals(Status.OK, r.status());
        assertEquals(Format.CUE, r.format());
        CueSheet sheet = r.cueSheet();
        assertEquals("Album", sheet.title());
        assertEquals("Band", sheet.performer());
        assertNull(sheet.catalog());
        assertEquals(2, sheet.tracks().size());
        CueTrack one = sheet.tracks().get(0), two = sheet.tracks().get(1);
        assertEquals(1, one.number());
        assertEquals("First", one.title());
        assertNull(one.performer());
        assertEquals("album.wav", one.file());
        assertEquals("AUDIO", one.dataType());
        assertEquals(Arrays.asList(new CueIndex(1, 0, 0)), one.indices());
        assertEquals(22577, one.lengthFrames());  // to track 2's INDEX 01 at 05:01:02
        assertEquals(301026, one.lengthMs());
        assertEquals("Band", two.performer());
        assertEquals(Arrays.asList(new CueIndex(0, 22495, 299933), new CueIndex(1, 22577, 301026)),
                     two.indices());
        assertEquals(-1, two.lengthFrames());  // the last track of its file
        assertEquals(-1, two.pregapFrames());
        // One playlist entry per track.
        assertEquals(2, r.items().size());
        assertItem(r.items().get(1), "album.wav", "Second", -1, -1);
    }

    @Test
    public void cueWithRemLinesGapsAndTexts() {
        Result r = parseResource("rich.cue");
        CueSheet sheet = r.cueSheet();
        assertEquals("专辑 🎵", sheet.title());
        assertEquals("Группа", sheet.performer());
        assertEquals("Writer", sheet.songwriter());
        assertEquals("1234567890123", sheet.catalog());
        assertEquals(pairs("GENRE", "Electronic", "DATE", "1999"), sheet.rems());
        assertEquals("1999", sheet.rem("date"));
        CueTrack one = sheet.tracks().get(0), two = sheet.tracks().get(1);
        assertEquals("DCP", one.flags());
        assertEquals("ABCDE1234567", one.isrc());
        assertEquals("disc.flac", one.file());
        assertEquals(150, one.pregapFrames());
        assertEquals(-1, one.postgapFrames());
        assertEquals("Someone", one.rem("composer"));
        assertEquals(13660, one.lengthFrames());
        assertEquals(182133, one.lengthMs());
        assertEquals(75, two.postgapFrames());
        assertEquals(2, two.number());
        assertTrue(two.rems().isEmpty());
        assertEquals(Arrays.asList(new CueIndex(0, 13500, 180000), new CueIndex(1, 13660, 182133)),
                     two.indices());
    }

    @Test
    public void hlsIsRefusedAsAResult() {
        Result r = Fixtures.parse(Fixtures.bytes(Fixtures.source("tests/cli/media.m3u8")));
        assertEquals(Status.ERR_FORMAT, r.status());
        assertEquals(Format.M3U8_HLS, r.format());
        assertEquals("HLS manifest detected; not parsed as playlist items", r.lastError());
        assertTrue(r.items().isEmpty());
    }

    @Test
    public void warningsPastTheCapAreCounted() {
        StringBuilder text = new StringBuilder("#EXTM3U\n");
        for (int i = 0; i < 600; ++i) text.append("#EXTINF\nhttp://x/").append(i).append('\n');
        Result r = Fixtures.parse(Fixtures.utf8(text.toString()));
        assertEquals(512, r.warnings().size());
        assertEquals(88, r.warningsDropped());
        assertEquals(0, Fixtures.parse(Fixtures.utf8("#EXTM3U\n/a.mp3\n")).warningsDropped());
    }

    @Test
    public void jsonTextsWhenAskedFor() {
        byte[] text = Fixtures.bytes(Fixtures.source("examples/sample.m3u"));
        try (Parser p = new Parser()) {
            p.setJson(Parser.JSON_PLAIN);
            String plain = p.parse(text).json();
            assertTrue(plain, plain.startsWith("{\"format\":\"m3u\",\"item_count\":3,"));
            assertTrue(plain, plain.contains("\"title\":\"Café Radio\""));
            p.setJson(Parser.JSON_EXT);
            String ext = p.parse(text).json();
            assertTrue(ext, ext.startsWith("{") && ext.contains("Café Radio") && !ext.equals(plain));
            p.setJson(Parser.JSON_NONE);
            assertNull(p.parse(text).json());
        }
    }

    @Test
    public void detectionWithoutParsing() {
        String[][] cases = {
            {"#EXTM3U\n#EXTINF:1,a\na\n", "0"},
            {"#EXTM3U\n#EXT-X-TARGETDURATION:10\n", "1"},
            {"a,http://example.com/a\n", "2"},
            {"FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "3"},
            {"nothing here", "4"},
        };
        try (Parser p = new Parser()) {
            for (String[] c : cases) assertEquals(c[0], Integer.parseInt(c[1]), p.detect(Fixtures.utf8(c[0])));
        }
    }

    @Test
    public void optionsChangeTheRules() {
        byte[] text = Fixtures.utf8("#EXTINF:1,Two, with comma\nhttp://example.com/two\n");
        try (Parser p = new Parser()) {
            assertEquals(Status.ERR_FORMAT, p.parse(text, Format.M3U).status());
            p.setOption("headerless-m3u", "accept");
            p.setOption("title-comma", "first");
            Result r = p.parse(text, Format.M3U);
            assertEquals(Status.OK, r.status());
            assertEquals("Two, with comma", r.items().get(0).title());
        }
    }

    @Test
    public void versionAndFormatNames() {
        assertTrue(Vokra.version().matches("[0-9]+\\.[0-9]+\\.[0-9]+"));
        String[] names = {"auto", "m3u", "m3u8-hls", "streaming-list", "cue", "unknown", "unknown"};
        for (int code = -1; code <= 5; ++code) assertEquals(names[code + 1], Vokra.formatName(code));
    }
}
