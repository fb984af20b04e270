package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assume.assumeTrue;

import org.junit.Test;

/**
 * Bytes that are not UTF-8 reach Java as U+FFFD, one per maximal ill-formed
 * subpart. The library passes such bytes on only when every converter of
 * the fallback chain is refused, so this runs in a JVM of its own where
 * iconv_open always fails (-Dvokra.iconv.refused=1, see CMakeLists.txt).
 */
public class RawBytesTest {
    @Test
    public void invalidSequencesBecomeReplacementCharacters() {
        assumeTrue("needs a JVM with iconv refused", System.getProperty("vokra.iconv.refused") != null);
        Object[][] cases = {
            {StringsTest.bytes('a', 0x80, 'b'), "a\uFFFDb"},
            {StringsTest.bytes(0xE4, 0xB8, 'x'), "\uFFFDx"},
            {StringsTest.bytes(0xF0, 0x9F, 0x8E, 0xB5, 0xFF), "\uD83C\uDFB5\uFFFD"},
            {StringsTest.bytes(0xD0, 0x96, 0xE9), "Ж\uFFFD"},
        };
        try (Parser p = new Parser()) {
            for (Object[] c : cases) {
                Result r = p.parse(StringsTest.m3u((byte[]) c[0]));
                assertEquals(Vokra.OK, r.status());
                assertEquals("encoding: copied bytes as-is", r.warnings().get(0).text());
                assertEquals((String) c[1], r.items().get(0).title());
            }
        }
    }
}
