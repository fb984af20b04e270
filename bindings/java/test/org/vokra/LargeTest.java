package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.Assume;
import org.junit.Test;

/** Large results (run under -Xcheck:jni: no local reference per item) and the corpus. */
public class LargeTest {
    /** An IPTV list of `n` entries, each with attributes. */
    static byte[] iptv(int n) {
        StringBuilder sb = new StringBuilder("#EXTM3U\n");
        for (int i = 0; i < n; ++i)
            sb.append("#EXTINF:-1 tvg-id=\"ch").append(i).append("\" group-title=\"G").append(i % 7)
              .append("\",Канал ").append(i).append(" 🎵\nhttp://example.com/").append(i).append(".m3u8\n");
        return sb.toString().getBytes(StandardCharsets.UTF_8);
    }

    @Test
    public void hundredThousandItems() {
        int n = 100_000;
        Result r = Fixtures.parse(iptv(n));
        assertEquals(Status.OK, r.status());
        assertEquals(n, r.items().size());
        for (int i : new int[] {0, 1, n / 2, n - 1}) {
            Item it = r.items().get(i);
            assertEquals("Канал " + i + " 🎵", it.title());
            assertEquals("http://example.com/" + i + ".m3u8", it.location());
            assertEquals("ch" + i, it.attr("tvg-id"));
            assertEquals("G" + (i % 7), it.attr("group-title"));
        }
    }

    private static final Pattern ITEM_COUNT = Pattern.compile("\"item_count\":([0-9]+)");

    /** Every corpus file: from bytes and from its path alike, and as many items as the JSON text says. */
    @Test
    public void corpusFiles() throws Exception {
        File corpus = Fixtures.corpus();
        Assume.assumeTrue("no corpus", corpus != null);
        int seen = 0;
        try (Parser p = new Parser()) {
            p.setJson(Parser.JSON_PLAIN);
            for (String kind : new String[] {"m3u", "hls", "streaming", "cue"}) {
                File[] files = new File(corpus, kind).listFiles();
                if (files == null) continue;
                for (File f : files) {
                    Result fromBytes = p.parse(Fixtures.bytes(f));
                    Result fromFile = p.parseFile(f.getPath());
                    assertEquals(f.getName(), fromBytes, fromFile);
                    Matcher m = ITEM_COUNT.matcher(fromBytes.json());
                    if (!fromBytes.json().equals("{}")) {
                        assertTrue(f.getName(), m.find());
                        assertEquals(f.getName(), Integer.parseInt(m.group(1)), fromBytes.items().size());
                    }
                    ++seen;
                }
            }
        }
        assertTrue(seen > 0);
    }
}
