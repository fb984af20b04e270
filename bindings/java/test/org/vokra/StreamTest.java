package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertThrows;
import static org.junit.Assert.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.NoSuchElementException;
import java.util.Random;
import org.junit.Test;
import org.junit.function.ThrowingRunnable;

/** Parser.parse(InputStream) and Parser.items: the same answers as a parse of the bytes, for any chunking. */
public class StreamTest {
    /** Hands out at most `most` bytes a read (sizes drawn from a seeded Random), and fails at `failAt`. */
    static final class Trickle extends InputStream {
        private final byte[] data;
        private final int most, failAt;
        private final IOException failure;
        private final Random sizes = new Random(7);
        private int at;

        Trickle(byte[] data, int most, int failAt, IOException failure) {
            this.data = data;
            this.most = most;
            this.failAt = failAt;
            this.failure = failure;
        }

        Trickle(byte[] data, int most) {
            this(data, most, -1, null);
        }

        @Override
        public int read() throws IOException {
            byte[] one = new byte[1];
            return read(one, 0, 1) < 0 ? -1 : one[0] & 0xFF;
        }

        @Override
        public int read(byte[] b, int off, int len) throws IOException {
            if (at == failAt) throw failure;
            if (at == data.length) return -1;
            int n = Math.min(Math.min(len, 1 + sizes.nextInt(most)), data.length - at);
            if (failAt >= 0) n = Math.min(n, failAt - at);
            System.arraycopy(data, at, b, off, n);
            at += n;
            return n;
        }
    }

    static byte[] streamingList(int n) {
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < n; ++i) {
            if (i % 50 == 0) sb.append("Group ").append(i / 50).append(",#genre#\n");
            sb.append("Канал ").append(i).append(",http://example.com/live/").append(i).append(".m3u8\n");
        }
        return sb.toString().getBytes(StandardCharsets.UTF_8);
    }

    static byte[] cueSheet(int tracks) {
        StringBuilder sb = new StringBuilder("PERFORMER \"Artist\"\nTITLE \"Album\"\nFILE \"album.flac\" WAVE\n");
        for (int t = 1; t <= tracks; ++t)
            sb.append(String.format("  TRACK %02d AUDIO\n    TITLE \"Track %d, a title of some length\"\n"
                                    + "    PERFORMER \"Исполнитель %d\"\n    INDEX 01 %02d:%02d:00\n",
                                    t, t, t, t * 3 / 60, t * 3 % 60));
        return sb.toString().getBytes(StandardCharsets.UTF_8);
    }

    /** UTF-16LE with its byte-order mark. */
    static byte[] utf16le(byte[] utf8) {
        byte[] body = new String(utf8, StandardCharsets.UTF_8).getBytes(StandardCharsets.UTF_16LE);
        byte[] out = new byte[body.length + 2];
        out[0] = (byte) 0xFF;
        out[1] = (byte) 0xFE;
        System.arraycopy(body, 0, out, 2, body.length);
        return out;
    }

    static final class Input {
        final String name;
        final byte[] bytes;
        final Format format;
        final String encoding;

        Input(String name, byte[] bytes, Format format, String encoding) {
            this.name = name;
            this.bytes = bytes;
            this.format = format;
            this.encoding = encoding;
        }

        Input(String name, byte[] bytes) {
            this(name, bytes, Format.AUTO, null);
        }
    }

    private static final byte[] LARGE_M3U = LargeTest.iptv(3000);

    private static final Input[] INPUTS = {
        new Input("small m3u", Fixtures.bytes(Fixtures.resource("attrs.m3u"))),
        new Input("small streaming list", Fixtures.bytes(Fixtures.resource("stream.txt"))),
        new Input("small cue", Fixtures.bytes(Fixtures.resource("rich.cue"))),
        new Input("warnings", Fixtures.bytes(Fixtures.source("tests/cli/warn.m3u"))),
        new Input("large m3u", LARGE_M3U),
        new Input("large m3u as M3U in UTF-8", LARGE_M3U, Format.M3U, "utf-8"),
        new Input("large m3u in UTF-16LE", utf16le(LARGE_M3U)),
        new Input("large streaming list", streamingList(4000)),
        new Input("large cue", cueSheet(1500)),
        // Failures: results, as from bytes.
        new Input("empty", new byte[0]),
        new Input("M3U without header", Fixtures.utf8("a.mp3\nb.mp3\n"), Format.M3U, null),
        new Input("HLS", Fixtures.bytes(Fixtures.source("tests/cli/media.m3u8"))),
        new Input("unknown encoding name", LARGE_M3U, Format.AUTO, "no-such-code"),
        new Input("format UNKNOWN", LARGE_M3U, Format.UNKNOWN, null),
        new Input("odd UTF-16", new byte[] {(byte) 0xFF, (byte) 0xFE, 0x00, (byte) 0xD8, 'a'}),
    };

    /** Most bytes a read hands out: 1 (one-byte reads), random sizes, whole chunks. */
    private static final int[] CHUNKINGS = {1, 700, 100_000, Integer.MAX_VALUE - 1};

    @Test
    public void largeInputsPassTheFirstWindow() {
        for (byte[] b : new byte[][] {LARGE_M3U, streamingList(4000), cueSheet(1500)})
            assertTrue(b.length > 2 * Parser.CHUNK);
    }

    @Test
    public void streamParseEqualsBytesParse() throws IOException {
        try (Parser p = new Parser()) {
            p.setJson(Parser.JSON_EXT);
            for (Input in : INPUTS) {
                Result whole = p.parse(in.bytes, in.format, in.encoding);
                for (int most : CHUNKINGS) {
                    String name = in.name + ", reads of up to " + most;
                    assertEquals(name, whole, p.parse(new Trickle(in.bytes, most), in.format, in.encoding));
                    assertEquals(name, 0, p.heldRecord());
                }
            }
            // The shorter overloads: detection, no encoding name.
            assertEquals(p.parse(LARGE_M3U), p.parse(new ByteArrayInputStream(LARGE_M3U)));
            assertEquals(p.parse(LARGE_M3U, Format.AUTO, "utf-8"),
                         p.parse(new ByteArrayInputStream(LARGE_M3U), "utf-8"));
        }
    }

    @Test
    public void itemReaderHandsOutTheItemsOfABytesParse() {
        try (Parser p = new Parser()) {
            for (Input in : INPUTS) {
                Result whole = p.parse(in.bytes, in.format, in.encoding);
                // What the object may hold while items are handed out: never
                // the items themselves, which are released as they are taken.
                long bound = whole.warnings().size() + whole.cueSheet().tracks().size()
                             + whole.headerAttributes().size() + whole.lastError().length();
                for (int most : CHUNKINGS) {
                    String name = in.name + ", reads of up to " + most;
                    List<Item> items = new ArrayList<Item>();
                    long fed = 0;
                    try (ItemReader reader = p.items(new Trickle(in.bytes, most), in.format, in.encoding)) {
                        for (Item item : reader) {
                            items.add(item);
                            assertTrue(name, p.heldRecord() <= bound);
                            assertTrue(name, reader.bytesRead() >= fed && reader.bytesRead() <= in.bytes.length);
                            assertTrue(name, reader.itemsParsed() >= items.size());
                            fed = reader.bytesRead();
                        }
                        Result end = reader.result();
                        assertEquals(name, whole.items(), items);
                        assertEquals(name, whole.items().size(), reader.itemsParsed());
                        assertEquals(name, whole.status(), end.status());
                        assertEquals(name, whole.lastError(), end.lastError());
                        assertEquals(name, whole.format(), end.format());
                        assertEquals(name, whole.warnings(), end.warnings());
                        assertEquals(name, whole.headerAttributes(), end.headerAttributes());
                        assertEquals(name, whole.cueSheet(), end.cueSheet());
                        assertEquals(name, 0, end.items().size());
                        if (whole.ok()) assertEquals(name, in.bytes.length, reader.bytesRead());
                    }
                }
            }
        }
    }

    @Test
    public void itemReaderReadsLazily() {
        try (Parser p = new Parser(); ItemReader reader = p.items(new ByteArrayInputStream(LARGE_M3U))) {
            assertEquals(0, reader.bytesRead());
            assertTrue(reader.hasNext());
            assertTrue(reader.bytesRead() < LARGE_M3U.length);
            assertEquals("http://example.com/0.m3u8", reader.next().location());
        }
    }

    @Test
    public void earlyCloseFreesTheParser() {
        byte[] small = Fixtures.bytes(Fixtures.resource("attrs.m3u"));
        try (Parser p = new Parser()) {
            Result expected = p.parse(small);
            ItemReader reader = p.items(new Trickle(LARGE_M3U, 5000));
            for (int i = 0; i < 10; ++i) reader.next();
            assertThrows(IllegalStateException.class, () -> p.parse(small));
            reader.close();
            reader.close();
            assertEquals(0, p.heldRecord());
            assertFalse(reader.hasNext());
            assertThrows(NoSuchElementException.class, reader::next);
            assertThrows(IllegalStateException.class, reader::result);
            assertEquals(expected, p.parse(small));
        }
    }

    @Test
    public void readFailuresPropagateAndEndTheStream() throws IOException {
        byte[] small = Fixtures.bytes(Fixtures.resource("attrs.m3u"));
        try (Parser p = new Parser()) {
            Result expected = p.parse(small);
            for (int failAt : new int[] {0, 10, Parser.CHUNK + 3, 2 * Parser.CHUNK + 1}) {
                String name = "failing at " + failAt;
                IOException failure = new IOException("gone at " + failAt);
                IOException thrown = assertThrows(name, IOException.class,
                                                  () -> p.parse(new Trickle(LARGE_M3U, 3000, failAt, failure)));
                assertSame(name, failure, thrown);
                assertEquals(name, 0, p.heldRecord());

                ItemReader reader = p.items(new Trickle(LARGE_M3U, 3000, failAt, failure));
                StreamReadException wrapped = assertThrows(name, StreamReadException.class, () -> {
                    while (reader.hasNext()) reader.next();
                });
                assertSame(name, failure, wrapped.getCause());
                assertFalse(name, reader.hasNext());
                assertThrows(name, IllegalStateException.class, reader::result);
                assertEquals(name, 0, p.heldRecord());
                assertEquals(name, expected, p.parse(small));
            }
            // A stream that answers more bytes than it was given room for fails as a read.
            InputStream liar = new InputStream() {
                @Override
                public int read() {
                    return 'x';
                }

                @Override
                public int read(byte[] b, int off, int len) {
                    return len + 1;
                }
            };
            assertThrows(IOException.class, () -> p.parse(liar));
            ItemReader reader = p.items(liar);
            assertThrows(StreamReadException.class, reader::hasNext);
            assertEquals(expected, p.parse(small));
        }
    }

    @Test
    public void theReaderHasTheParserToItself() throws IOException {
        byte[] small = Fixtures.bytes(Fixtures.resource("attrs.m3u"));
        try (Parser p = new Parser()) {
            ItemReader reader = p.items(new ByteArrayInputStream(small));
            ThrowingRunnable[] refused = {
                () -> p.parse(small),
                () -> p.parse(new ByteArrayInputStream(small)),
                () -> p.parseFile(Fixtures.resource("attrs.m3u").getPath()),
                () -> p.items(new ByteArrayInputStream(small)),
                () -> p.detect(small),
                () -> p.setOption("title-comma", "first"),
                () -> p.setJson(Parser.JSON_PLAIN),
            };
            for (ThrowingRunnable call : refused) assertThrows(IllegalStateException.class, call);
            // The reader is its own iterator, handed out once; it changes nothing.
            assertSame(reader, reader.iterator());
            assertThrows(IllegalStateException.class, reader::iterator);
            assertThrows(UnsupportedOperationException.class, reader::remove);
            assertThrows(IllegalStateException.class, reader::result);
            int n = 0;
            while (reader.hasNext()) {
                reader.next();
                ++n;
            }
            assertEquals(3, n);
            assertThrows(NoSuchElementException.class, reader::next);
            // At the end the parser is free again, unclosed reader or not.
            assertEquals(Status.OK, reader.result().status());
            assertEquals(3, p.parse(small).items().size());
        }
    }

    @Test
    public void closingTheParserEndsAnOpenReader() {
        Parser p = new Parser();
        ItemReader reader = p.items(new Trickle(LARGE_M3U, 5000));
        reader.next();
        p.close();
        // The items already taken remain; the next read finds the parser closed.
        assertThrows(IllegalStateException.class, () -> {
            while (reader.hasNext()) reader.next();
        });
        assertFalse(reader.hasNext());
        reader.close();
    }

    @Test
    public void misuseThrows() {
        try (Parser p = new Parser()) {
            InputStream in = new ByteArrayInputStream(new byte[1]);
            Object[][] cases = {
                {NullPointerException.class, (ThrowingRunnable) () -> p.parse((InputStream) null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parse((InputStream) null, "gbk")},
                {NullPointerException.class, (ThrowingRunnable) () -> p.parse(in, null, null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.items(null)},
                {NullPointerException.class, (ThrowingRunnable) () -> p.items(in, null, null)},
                {IllegalArgumentException.class, (ThrowingRunnable) () -> p.parse(in, Format.AUTO, "utf\0")},
                {IllegalArgumentException.class, (ThrowingRunnable) () -> p.items(in, "utf\0")},
            };
            for (Object[] c : cases) {
                @SuppressWarnings("unchecked")
                Class<? extends Throwable> expected = (Class<? extends Throwable>) c[0];
                assertThrows(expected, (ThrowingRunnable) c[1]);
            }
            // None of them took the parser.
            assertEquals(Status.OK, p.parse(Fixtures.utf8("#EXTM3U\na.mp3\n")).status());
        }
    }
}
