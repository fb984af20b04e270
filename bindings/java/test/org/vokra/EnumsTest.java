package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertThrows;

import org.junit.Test;

/** Format and Status carry the library's codes and names; the int forms agree with them. */
public class EnumsTest {
    private static final Object[][] FORMATS = {
        {Format.AUTO, Vokra.FORMAT_AUTO},
        {Format.M3U, Vokra.FORMAT_M3U},
        {Format.M3U8_HLS, Vokra.FORMAT_M3U8_HLS},
        {Format.STREAMING_LIST, Vokra.FORMAT_STREAMING_LIST},
        {Format.CUE, Vokra.FORMAT_CUE},
        {Format.UNKNOWN, Vokra.FORMAT_UNKNOWN},
    };

    @Test
    public void formatsAreTheLibrarysCodesAndNames() {
        assertEquals(FORMATS.length, Format.values().length);
        for (Object[] c : FORMATS) {
            Format f = (Format) c[0];
            int code = (Integer) c[1];
            assertEquals(f.name(), code, f.code());
            assertEquals(f.name(), Vokra.formatName(code), f.label());
            assertEquals(f.name(), f, Format.fromCode(code));
            assertEquals(f.name(), f, Format.fromName(f.label()));
            assertEquals(f.name(), f, Format.fromName(f.label().toUpperCase(java.util.Locale.ROOT)));
        }
        for (int code : new int[] {-2, 5, 42, Integer.MIN_VALUE}) assertEquals(Format.UNKNOWN, Format.fromCode(code));
        // Whole names only, ASCII case folding only (U+0130 folds to "i" in Java's own rule).
        for (String name : new String[] {"m3u8", "", " m3u", "streaming_list", "\u0130"})
            assertThrows(name, IllegalArgumentException.class, () -> Format.fromName(name));
        assertThrows(NullPointerException.class, () -> Format.fromName(null));
    }

    @Test
    public void statusesAreTheLibrarysCodes() {
        Object[][] cases = {
            {Status.OK, Vokra.OK}, {Status.ERR_DECODE, Vokra.ERR_DECODE}, {Status.ERR_FORMAT, Vokra.ERR_FORMAT},
            {Status.ERR_ARG, Vokra.ERR_ARG}, {Status.ERR_IO, Vokra.ERR_IO}, {Status.ERR_NOMEM, Vokra.ERR_NOMEM},
        };
        assertEquals(cases.length, Status.values().length);
        for (Object[] c : cases) {
            assertEquals(c[0], Status.fromCode((Integer) c[1]));
            assertEquals(c[1], ((Status) c[0]).code());
        }
        for (int code : new int[] {2, -1, 7})
            assertThrows(IllegalArgumentException.class, () -> Status.fromCode(code));
    }

    /** Each Format parses as its int code does, and the result names the format asked for and the one used. */
    @Test
    @SuppressWarnings("deprecation")
    public void enumAndCodeParsesAgree() {
        byte[] text = Fixtures.utf8("#EXTM3U\n#EXTINF:1,a\nhttp://example.com/a\n");
        Object[][] cases = {
            // asked for, the result's format, status
            {Format.AUTO, Format.M3U, Status.OK},
            {Format.M3U, Format.M3U, Status.OK},
            {Format.M3U8_HLS, Format.M3U8_HLS, Status.ERR_FORMAT},
            {Format.STREAMING_LIST, Format.STREAMING_LIST, Status.OK},
            {Format.CUE, Format.CUE, Status.OK},
            {Format.UNKNOWN, Format.UNKNOWN, Status.ERR_FORMAT},
        };
        try (Parser p = new Parser()) {
            for (Object[] c : cases) {
                Format asked = (Format) c[0];
                Result r = p.parse(text, asked);
                assertEquals(asked.name(), p.parse(text, asked.code()), r);
                assertEquals(asked.name(), asked, r.requestedFormat());
                assertEquals(asked.name(), c[1], r.format());
                assertEquals(asked.name(), c[2], r.status());
                assertEquals(asked.name(), r.format().label(), r.detectedFormatName());
            }
        }
    }
}
