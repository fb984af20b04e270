package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertThrows;
import static org.junit.Assert.assertTrue;

import org.junit.Test;
import org.junit.function.ThrowingRunnable;

/** Closing, use after close, results outliving their parser, and the safety net. */
public class LifecycleTest {
    private static final byte[] TEXT = Fixtures.utf8("#EXTM3U\n#EXTINF:5,One\nhttp://example.com/1\n");

    @Test
    public void closeIsIdempotentAndLaterUseThrows() {
        Parser p = new Parser();
        Result before = p.parse(TEXT);
        p.close();
        p.close();
        ThrowingRunnable[] calls = {
            () -> p.parse(TEXT),
            () -> p.parse(TEXT, Format.M3U),
            () -> p.parse(TEXT, Format.M3U, "utf-8"),
            () -> p.parseFile("x.m3u"),
            () -> p.parseFile("x.m3u", "gbk"),
            () -> p.parseFile("x.m3u", Format.M3U, "gbk"),
            () -> p.detect(TEXT),
            () -> p.setOption("title-comma", "first"),
            () -> p.setJson(Parser.JSON_PLAIN),
        };
        for (ThrowingRunnable call : calls) assertThrows(IllegalStateException.class, call);
        // The result is a copy: it outlives the parser.
        assertEquals("One", before.items().get(0).title());
    }

    @Test
    public void resultsAreCopiesAndImmutable() {
        try (Parser p = new Parser()) {
            Result first = p.parse(TEXT);
            Result second = p.parse(Fixtures.utf8("#EXTM3U\nother.mp3\n"));
            assertEquals("http://example.com/1", first.items().get(0).location());
            assertEquals("other.mp3", second.items().get(0).location());
            assertEquals(first, p.parse(TEXT));
            assertThrows(UnsupportedOperationException.class, () -> first.items().clear());
            assertThrows(UnsupportedOperationException.class, () -> first.warnings().add(null));
        }
    }

    private static void leakParsers(int n) {
        for (int i = 0; i < n; ++i) new Parser().parse(TEXT);
    }

    @Test
    public void unclosedParsersAreReleasedAfterCollection() throws InterruptedException {
        int before = Parser.openCount();
        leakParsers(20);
        assertTrue(Parser.openCount() >= before + 20);
        // The reaper thread releases them once the collector has found them
        // unreachable; the loop bounds the wait, it measures nothing.
        for (int tries = 0; tries < 200 && Parser.openCount() > before; ++tries) {
            System.gc();
            Thread.sleep(20);
        }
        assertTrue("still open: " + Parser.openCount(), Parser.openCount() <= before);
    }
}
