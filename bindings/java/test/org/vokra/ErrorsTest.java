package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertThrows;
import static org.junit.Assert.assertTrue;

import org.junit.Test;
import org.junit.function.ThrowingRunnable;

/** What the library says about the input comes back as results; misuse of the Java interface throws. */
public class ErrorsTest {
    interface Parse {
        Result run(Parser p) throws Exception;
    }

    static final class Case {
        final String name;
        final Parse parse;
        final Status status;
        final String message;  // the last error, or its beginning when it ends in "..."

        Case(String name, Parse parse, Status status, String message) {
            this.name = name;
            this.parse = parse;
            this.status = status;
            this.message = message;
        }
    }

    @SuppressWarnings("deprecation")  // the int overloads take any code
    private static final Case[] STATUSES = {
        new Case("empty text", p -> p.parse(new byte[0]), Status.ERR_FORMAT, "unknown playlist format"),
        new Case("unknown format code", p -> p.parse(Fixtures.utf8("x"), 42), Status.ERR_FORMAT,
                 "unknown playlist format"),
        new Case("M3U without header", p -> p.parse(Fixtures.utf8("a.mp3\n"), Format.M3U),
                 Status.ERR_FORMAT, "Not a valid M3U file. Missing header."),
        new Case("odd UTF-16 after a byte-order mark",
                 p -> p.parse(new byte[] {(byte) 0xFF, (byte) 0xFE, 0x00, (byte) 0xD8, 'a'}),
                 Status.ERR_DECODE, "utf16le fail"),
        new Case("unknown encoding name", p -> p.parse(Fixtures.utf8("#EXTM3U\n"), Format.AUTO, "no-such-code"),
                 Status.ERR_DECODE, "iconv no-such-code fail"),
        new Case("HLS file", p -> p.parseFile(Fixtures.source("tests/cli/media.m3u8").getPath()),
                 Status.ERR_FORMAT, "HLS manifest detected; not parsed as playlist items"),
        new Case("unknown encoding name for a file",
                 p -> p.parseFile(Fixtures.resource("attrs.m3u").getPath(), "no-such-code"),
                 Status.ERR_DECODE, "iconv no-such-code fail"),
    };

    @Test
    public void failedParsesAreResults() throws Exception {
        try (Parser p = new Parser()) {
            for (Case c : STATUSES) {
                Result r = c.parse.run(p);
                assertEquals(c.name, c.status, r.status());
                assertEquals(c.name, c.status.code(), r.statusCode());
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
            assertEquals(Status.OK, p.parse(Fixtures.utf8("#EXTM3U\na.mp3\n")).status());
        }
    }

    @Test
    @SuppressWarnings("deprecation")
    public void formatCodeOfAnUnknownCodeStays() {
        try (Parser p = new Parser()) {
            Result r = p.parse(Fixtures.utf8("x"), 42);
            assertEquals(42, r.formatCode());
            assertEquals(42, r.detectedFormat());
            assertEquals(Format.UNKNOWN, r.format());
            assertEquals(Format.UNKNOWN, r.requestedFormat());
        }
    }

    @Test
    public void misuseThrows() {
        try (Parser p = new Parser()) {
            Object[][] cases = {
                {NullPointerException.class, (ThrowingRunnable) () -> p.parse((byte[]) null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parse((byte[]) null, Format.M3U, "gbk")},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parse(new byte[1], (Format) null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parseFile(null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parseFile(null, "gbk")},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parseFile("a.m3u", null, null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.detect(null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.setOption(null, "x")},
                {NullPointerException.class, (ThrowingRunnable) () -> p.setOption("title-comma", null)},
                {IllegalArgumentException.class, (ThrowingRunnable) () -> p.parseFile("a\0b")},
                {IllegalArgumentException.class, (ThrowingRunnable) () -> p.parse(new byte[1], Format.AUTO, "utf\0")},
                {IllegalArgumentException.class, (ThrowingRunnable) () -> p.parseFile("a.m3u", Format.CUE, "gb\0k")},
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
