package org.vokra;

import java.util.AbstractList;
import java.util.Arrays;
import java.util.RandomAccess;

/**
 * Key/value pairs kept as one array (key, value, key, value, ...) and seen
 * as an unmodifiable list; a KeyValue is made only when one is asked for, so
 * a large result holds two strings per pair and nothing more.
 */
final class Pairs extends AbstractList<KeyValue> implements RandomAccess {
    private static final Pairs EMPTY = new Pairs(new String[0]);

    private final String[] kv;

    private Pairs(String[] kv) {
        this.kv = kv;
    }

    /** The list of `kv`, which the caller never changes afterwards. */
    static Pairs of(String[] kv) {
        return kv.length == 0 ? EMPTY : new Pairs(kv);
    }

    @Override
    public KeyValue get(int i) {
        if (i < 0 || i >= size()) throw new IndexOutOfBoundsException("index " + i + " of " + size());
        return new KeyValue(kv[2 * i], kv[2 * i + 1]);
    }

    @Override
    public int size() {
        return kv.length / 2;
    }

    /**
     * The value of the first pair whose key equals {@code key} as a whole
     * text, ASCII letters compared without regard to case; null when none.
     */
    String lookup(String key) {
        return lookup(kv, key);
    }

    static String lookup(String[] kv, String key) {
        if (key == null) throw new NullPointerException("key");
        for (int i = 0; i < kv.length; i += 2)
            if (kv[i] != null && Text.asciiEqualsIgnoreCase(kv[i], key)) return kv[i + 1];
        return null;
    }

    @Override
    public boolean equals(Object o) {
        return o instanceof Pairs ? Arrays.equals(kv, ((Pairs) o).kv) : super.equals(o);
    }

    @Override
    public int hashCode() {
        return super.hashCode();
    }
}
