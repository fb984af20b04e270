package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertThrows;
import static org.junit.Assert.assertTrue;

import java.io.File;
import org.junit.Test;
import org.junit.function.ThrowingRunnable;

/** Statuses come back as results; misuse of the Java interface throws. */
public class ErrorsTest {
    interface Parse {
        Result run(Parser p);
    }

    static final class Case {
        final String name;
        final Parse parse;
        final int status;
        final String message;  // the last error, or its beginning when it ends in "..."

        Case(String name, Parse parse, int status, String message) {
            this.name = name;
            this.parse = parse;
            this.status = status;
            this.message = message;
        }
    }

    private static final String MISSING = new File(System.getProperty("java.io.tmpdir"),
                                                   "vokra-no-such-dir/none.m3u").getPath();

    private static final Case[] STATUSES = {
        new Case("missing file", p -> p.parseFile(MISSING), Vokra.ERR_IO, "io: ..."),
        new Case("a folder", p -> p.parseFile(System.getProperty("java.io.tmpdir")), Vokra.ERR_IO, "..."),
        new Case("empty text", p -> p.parse(new byte[0]), Vokra.ERR_FORMAT, "unknown playlist format"),
        new Case("unknown format code", p -> p.parse(Fixtures.utf8("x"), 42), Vokra.ERR_FORMAT,
                 "unknown playlist format"),
        new Case("M3U without header", p -> p.parse(Fixtures.utf8("a.mp3\n"), Vokra.FORMAT_M3U),
                 Vokra.ERR_FORMAT, "Not a valid M3U file. Missing header."),
        new Case("odd UTF-16 after a byte-order mark",
                 p -> p.parse(new byte[] {(byte) 0xFF, (byte) 0xFE, 0x00, (byte) 0xD8, 'a'}),
                 Vokra.ERR_DECODE, "utf16le fail"),
        new Case("unknown encoding name", p -> p.parse(Fixtures.utf8("#EXTM3U\n"), Vokra.FORMAT_AUTO, "no-such-code"),
                 Vokra.ERR_DECODE, "iconv no-such-code fail"),
    };

    @Test
    public void failedParsesAreResults() {
        try (Parser p = new Parser()) {
            for (Case c : STATUSES) {
                Result r = c.parse.run(p);
                assertEquals(c.name, c.status, r.status());
                assertEquals(c.name, false, r.ok());
                if (c.message.endsWith("...")) {
                    String prefix = c.message.substring(0, c.message.length() - 3);
                    assertTrue(c.name + ": " + r.lastError(),
                               r.lastError().startsWith(prefix) && r.lastError().length() > prefix.length());
                } else {
                    assertEquals(c.name, c.message, r.lastError());
                }
            }
            // The parser is still good for the next parse.
            assertEquals(Vokra.OK, p.parse(Fixtures.utf8("#EXTM3U\na.mp3\n")).status());
        }
    }

    @Test
    public void detectedFormatOfAnUnknownCodeStays() {
        try (Parser p = new Parser()) {
            assertEquals(42, p.parse(Fixtures.utf8("x"), 42).detectedFormat());
        }
    }

    @Test
    public void misuseThrows() {
        try (Parser p = new Parser()) {
            Object[][] cases = {
                {NullPointerException.class, (ThrowingRunnable) () -> p.parse(null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parse(null, Vokra.FORMAT_M3U, "gbk")},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parseFile(null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parseFile(null, "gbk")},
                {NullPointerException.class, (ThrowingRunnable) () -> p.detect(null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.setOption(null, "x")},
                {NullPointerException.class, (ThrowingRunnable) () -> p.setOption("title-comma", null)},
                {IllegalArgumentException.class, (ThrowingRunnable) () -> p.parseFile("a\0b")},
                {IllegalArgumentException.class, (ThrowingRunnable) () -> p.parse(new byte[1], -1, "utf\0")},
                {IllegalArgumentException.class, (ThrowingRunnable) () -> p.setJson(3)},
            };
            for (Object[] c : cases) {
                @SuppressWarnings("unchecked")
                Class<? extends Throwable> type = (Class<? extends Throwable>) c[0];
                assertThrows(type, (ThrowingRunnable) c[1]);
            }
        }
    }

    @Test
    public void refusedOptionsCarryTheLibraryMessage() {
        String[][] cases = {
            {"no-such-option", "x", "unknown option no-such-option"},
            {"title-comma", "middle", "bad value for option title-comma"},
            {"streaming-schemes", "ht tp", "bad value for option streaming-schemes"},
        };
        try (Parser p = new Parser()) {
            for (String[] c : cases) {
                IllegalArgumentException e =
                    assertThrows(IllegalArgumentException.class, () -> p.setOption(c[0], c[1]));
                assertEquals(c[2], e.getMessage());
            }
        }
    }
}
