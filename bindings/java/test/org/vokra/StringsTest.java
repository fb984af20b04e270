package org.vokra;

import static org.junit.Assert.assertEquals;

import java.io.ByteArrayOutputStream;
import org.junit.Test;

/** The library's UTF-8 texts arrive as the same characters in Java's UTF-16. */
public class StringsTest {
    /** An M3U text whose one entry has `title` (bytes as given) and a fixed location. */
    static byte[] m3u(byte[] title) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] head = Fixtures.utf8("#EXTM3U\n#EXTINF:1,");
        out.write(head, 0, head.length);
        out.write(title, 0, title.length);
        byte[] tail = Fixtures.utf8("\nhttp://example.com/a\n");
        out.write(tail, 0, tail.length);
        return out.toByteArray();
    }

    static byte[] bytes(int... b) {
        byte[] out = new byte[b.length];
        for (int i = 0; i < b.length; ++i) out[i] = (byte) b[i];
        return out;
    }

    @Test
    public void validUtf8() {
        String[] titles = {
            "plain ascii",
            "Café crème",
            "Первый канал",
            "中文频道 日本語 한국어",
            "🎵 music 🎶 \uD83D\uDC4D",    // supplementary characters: surrogate pairs
            "\uD800\uDC00 \uDBFF\uDFFF",   // U+10000 and U+10FFFF
            "mixed Ж中🎵e\u0301",
        };
        try (Parser p = new Parser()) {
            for (String t : titles) {
                assertEquals(t, p.parse(m3u(Fixtures.utf8(t))).items().get(0).title());
            }
        }
    }

    @Test
    public void inputsInOtherEncodings() {
        Object[][] cases = {
            // bytes of the title, encoding name, expected title
            {bytes(0xD6, 0xD0, 0xCE, 0xC4), null, "中文"},                   // GBK by the fallback chain
            {bytes(0xD6, 0xD0, 0xCE, 0xC4), "gbk", "中文"},
            {bytes(0x93, 'q', 0x94, 0x80), "cp1252", "\u201Cq\u201D\u20AC"},
            {bytes(0xE9, 't', 0xE9), "latin1", "été"},
        };
        try (Parser p = new Parser()) {
            for (Object[] c : cases) {
                Result r = p.parse(m3u((byte[]) c[0]), Format.AUTO, (String) c[1]);
                assertEquals((String) c[2], Status.OK, r.status());
                assertEquals((String) c[2], r.items().get(0).title());
            }
        }
    }

    /**
     * Byte forms that the library's UTF-8 test lets through as they are
     * (overlong forms, encoded surrogates): they reach Java as U+FFFD, one
     * per maximal ill-formed subpart. The other invalid forms are decoded by
     * the fallback chain, whose last step (ISO-8859-1) takes every byte; the
     * converter's handling of them is tested in native/test_utf16.cpp.
     */
    @Test
    public void byteFormsTheLibraryPassesOn() {
        Object[][] cases = {
            {bytes(0xC0, 0xAF), "\uFFFD\uFFFD"},
            {bytes('<', 0xC1, 0xBF, '>'), "<\uFFFD\uFFFD>"},
            {bytes(0xED, 0xA0, 0x80), "\uFFFD\uFFFD\uFFFD"},
            {bytes(0xED, 0xB0, 0x80, 0xF0, 0x9F, 0x8E, 0xB5), "\uFFFD\uFFFD\uFFFD\uD83C\uDFB5"},
        };
        try (Parser p = new Parser()) {
            for (Object[] c : cases) {
                Result r = p.parse(m3u((byte[]) c[0]));
                assertEquals(Status.OK, r.status());
                assertEquals((String) c[1], r.items().get(0).title());
            }
        }
    }
}
