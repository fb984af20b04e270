package org.vokra;

/**
 * One key and its value as written: an attribute, a header attribute, a REM
 * line, or an option line (the tag as key). Either text is null only when
 * the library could not copy it.
 */
public final class KeyValue {
    private final String key;
    private final String value;

    KeyValue(String key, String value) {
        this.key = key;
        this.value = value;
    }

    /** The key (an option line's tag); null only when the library could not copy it. */
    public String key() {
        return key;
    }

    /** The value, "" when empty; null only when the library could not copy it. */
    public String value() {
        return value;
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof KeyValue)) return false;
        KeyValue other = (KeyValue) o;
        return Text.same(key, other.key) && Text.same(value, other.value);
    }

    @Override
    public int hashCode() {
        return Text.hash(key) * 31 + Text.hash(value);
    }

    @Override
    public String toString() {
        return key + "=" + value;
    }
}
