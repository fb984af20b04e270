package org.vokra;

import java.nio.charset.Charset;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * Everything one call produced, copied out of the native parser: a plain
 * immutable object that any thread may read and that outlives its parser.
 * It describes that call alone: nothing of an earlier call is in it. A
 * refused or failed parse is a result too: see {@link #status()} and
 * {@link #lastError()}; what was read before a failure is kept.
 *
 * <p>No accessor returns null except where its description says so.
 */
public final class Result {
    private final int status;
    private final int requestedFormat;
    private final int format;
    private final boolean imdbDatePlaylist;
    private final int fileError;
    private final String lastError;
    private final List<Item> items;
    private final Pairs headerAttributes;
    private final List<Warning> warnings;
    private final long warningsDropped;
    private final CueSheet cueSheet;
    private final String json;

    private Result(Reader r) {
        status = r.num();
        requestedFormat = r.num();
        format = r.num();
        imdbDatePlaylist = r.num() != 0;
        fileError = r.num();
        lastError = r.text();
        items = r.items();
        headerAttributes = r.pairs();
        warnings = r.warnings();
        warningsDropped = r.wide();
        cueSheet = r.sheet();
        json = r.text();
    }

    /** Reads a result from the arrays the native side wrote (Transfer). */
    static Result fromNative(byte[] bytes, char[] chars, int[] ints, long[] longs) {
        return new Result(new Reader(bytes, chars, ints, longs));
    }

    /** Reads a list of items alone from the arrays (a stream's ready items). */
    static List<Item> itemsFromNative(byte[] bytes, char[] chars, int[] ints, long[] longs) {
        return new Reader(bytes, chars, ints, longs).items();
    }

    /** The parse's status; never null. */
    public Status status() { return Status.fromCode(status); }
    /** The parse's status code: {@link Vokra#OK} or one of the {@code Vokra.ERR_*} codes. */
    public int statusCode() { return status; }
    /** True when the status is {@link Status#OK}. */
    public boolean ok() { return status == Vokra.OK; }
    /**
     * The format of the result: the one asked for, or what detection found
     * ({@link Format#UNKNOWN} when it found nothing, {@link Format#M3U8_HLS}
     * after an HLS refusal); never null, never {@link Format#AUTO}.
     */
    public Format format() { return Format.fromCode(format); }
    /** The code of {@link #format()}; a code outside -1..3 that was asked for stays as it was. */
    public int formatCode() { return format; }
    /** The format asked for ({@link Format#AUTO} for detection); never null. */
    public Format requestedFormat() { return Format.fromCode(requestedFormat); }
    /** @deprecated the same as {@link #formatCode()}. */
    @Deprecated
    public int detectedFormat() { return format; }
    /** @deprecated the same as {@code format().label()}. */
    @Deprecated
    public String detectedFormatName() { return Format.fromCode(format).label(); }
    /** True for an IMDb date playlist (the #EXTINF numbers are then release dates). */
    public boolean imdbDatePlaylist() { return imdbDatePlaylist; }
    /** The text of the call's failure, "" when none; never null. */
    public String lastError() { return lastError; }
    /** The playlist entries in input order; unmodifiable, never null. */
    public List<Item> items() { return items; }
    /** The key=value attributes of the #EXTM3U line; unmodifiable, never null. */
    public List<KeyValue> headerAttributes() { return headerAttributes; }
    /** The warnings in order; unmodifiable, never null. */
    public List<Warning> warnings() { return warnings; }
    /** How many warnings past the 512 kept were counted but not stored; 0 when none. */
    public long warningsDropped() { return warningsDropped; }
    /** The CUE sheet; never null, empty unless the parse read one. */
    public CueSheet cueSheet() { return cueSheet; }
    /** The JSON text asked for with {@link Parser#setJson}; null when none was asked for. */
    public String json() { return json; }

    /** The kind of file failure behind an ERR_IO status (FileErrors). */
    int fileError() { return fileError; }

    /**
     * The value of the first header attribute whose key matches (ASCII
     * case-insensitive); null when none.
     *
     * @throws NullPointerException for a null key
     */
    public String headerAttr(String key) {
        return headerAttributes.lookup(key);
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof Result)) return false;
        Result x = (Result) o;
        return status == x.status && requestedFormat == x.requestedFormat && format == x.format
            && imdbDatePlaylist == x.imdbDatePlaylist && Text.same(lastError, x.lastError)
            && items.equals(x.items) && headerAttributes.equals(x.headerAttributes)
            && warnings.equals(x.warnings) && warningsDropped == x.warningsDropped && cueSheet.equals(x.cueSheet) && Text.same(json, x.json);
    }

    @Override
    public int hashCode() {
        return (status * 31 + format) * 31 + items.hashCode();
    }

    @Override
    public String toString() {
        return "Result[" + status() + ", " + format().label() + ", " + items.size() + " items]";
    }

    /** Reads the arrays in the order bindings/java/native/jni.cpp writes them. */
    private static final class Reader {
        // A text's entry in ints: its length in chars, NULL, SAME (a slot key
        // equal to the one of the item before), or ASCII minus its length in bytes.
        private static final int NULL = -1;
        private static final int SAME = -2;
        private static final int ASCII = -3;
        private static final String[] NONE = new String[0];
        private static final Charset LATIN_1 = Charset.forName("ISO-8859-1");

        private final byte[] bytes;
        private final char[] chars;
        private final int[] ints;
        private final long[] longs;
        private int b, c, i, l;
        // The attribute and option slots of the item before.
        private String[] attributesBefore = NONE, optionsBefore = NONE;

        Reader(byte[] bytes, char[] chars, int[] ints, long[] longs) {
            this.bytes = bytes;
            this.chars = chars;
            this.ints = ints;
            this.longs = longs;
        }

        int num() { return ints[i++]; }
        long wide() { return longs[l++]; }

        String text() {
            return text(num());
        }

        String text(int n) {
            if (n == NULL) return null;
            if (n >= 0) {
                String s = new String(chars, c, n);
                c += n;
                return s;
            }
            int length = ASCII - n;
            String s = new String(bytes, b, length, LATIN_1);
            b += length;
            return s;
        }

        String[] texts(int n) {
            String[] out = new String[n];
            for (int k = 0; k < n; ++k) out[k] = text();
            return out;
        }

        static <T> List<T> frozen(List<T> list) {
            return list.isEmpty() ? Collections.<T>emptyList() : Collections.unmodifiableList(list);
        }

        Pairs pairs() {
            return Pairs.of(texts(2 * num()));
        }

        /** An item's slots; a SAME key is the one in the same slot of the item before. */
        String[] slots(String[] before) {
            int n = num();
            if (n == 0) return NONE;
            String[] kv = new String[2 * n];
            for (int k = 0; k < kv.length; ++k) {
                int code = num();
                kv[k] = code == SAME ? before[k] : text(code);
            }
            return kv;
        }

        List<Item> items() {
            int n = num();
            List<Item> out = new ArrayList<Item>(n);
            for (int k = 0; k < n; ++k) {
                String location = text(), title = text(), group = text();
                int durationMs = num(), extinf = num(), releaseDate = num();
                long exact = wide();
                attributesBefore = slots(attributesBefore);
                optionsBefore = slots(optionsBefore);
                out.add(new Item(location, title, group, durationMs, extinf, releaseDate, exact,
                                 attributesBefore, optionsBefore));
            }
            return frozen(out);
        }

        List<Warning> warnings() {
            int n = num();
            List<Warning> out = new ArrayList<Warning>(n);
            for (int k = 0; k < n; ++k) out.add(new Warning(text(), num()));
            return frozen(out);
        }

        List<CueIndex> indices() {
            int n = num();
            List<CueIndex> out = new ArrayList<CueIndex>(n);
            for (int k = 0; k < n; ++k) out.add(new CueIndex(num(), wide(), num()));
            return frozen(out);
        }

        CueTrack track() {
            int number = num();
            String[] texts = texts(num());
            long pregap = wide(), postgap = wide(), length = wide();
            int lengthMs = num();
            List<CueIndex> indices = indices();
            return new CueTrack(number, texts, pregap, postgap, length, lengthMs, indices, pairs());
        }

        CueSheet sheet() {
            String[] texts = texts(num());
            Pairs rems = pairs();
            int n = num();
            List<CueTrack> tracks = new ArrayList<CueTrack>(n);
            for (int k = 0; k < n; ++k) tracks.add(track());
            return new CueSheet(texts, rems, frozen(tracks));
        }
    }
}
