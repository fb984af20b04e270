package org.vokra;

import java.util.Arrays;
import java.util.List;

/**
 * One playlist entry: an M3U entry, a streaming-list entry, or one track of
 * a CUE sheet. Location and title are null only when the library could not
 * copy them; the group is null when the entry has none; lists are never null.
 */
public final class Item {
    private final String location;
    private final String title;
    private final String group;
    private final int durationMs;
    private final int extinfNumber;
    private final int releaseDate;
    private final long durationExactMs;
    // Key, value, key, value, ...: a list view is made when one is asked for.
    private final String[] attributes;
    private final String[] options;

    Item(String location, String title, String group, int durationMs, int extinfNumber,
         int releaseDate, long durationExactMs, String[] attributes, String[] options) {
        this.location = location;
        this.title = title;
        this.group = group;
        this.durationMs = durationMs;
        this.extinfNumber = extinfNumber;
        this.releaseDate = releaseDate;
        this.durationExactMs = durationExactMs;
        this.attributes = attributes;
        this.options = options;
    }

    /** The path or URL (for a CUE track the name of its FILE line, "" when none); see the class for null. */
    public String location() {
        return location;
    }

    /** The #EXTINF title, the streaming-list name or the CUE track's TITLE; "" when none; see the class for null. */
    public String title() {
        return title;
    }

    /** The streaming-list group heading before the entry; null when none. */
    public String group() {
        return group;
    }

    /** Milliseconds from the #EXTINF number, -1 when the entry has none. */
    public int durationMs() {
        return durationMs;
    }

    /** The #EXTINF number as written, -1 when none. */
    public int extinfNumber() {
        return extinfNumber;
    }

    /** The #EXTINF number of an entry of an IMDb date playlist, else 0. */
    public int releaseDate() {
        return releaseDate;
    }

    /** Milliseconds with the fraction of the #EXTINF number; -1 when none or negative. */
    public long durationExactMs() {
        return durationExactMs;
    }

    /** The attributes in input order, repeated keys kept; unmodifiable, never null. */
    public List<KeyValue> attributes() {
        return Pairs.of(attributes);
    }

    /**
     * The value of the first attribute whose key equals {@code key} as a whole
     * text, ASCII letters compared without regard to case; null when none.
     *
     * @throws NullPointerException for a null key
     */
    public String attr(String key) {
        return Pairs.lookup(attributes, key);
    }

    /** The #EXTVLCOPT:, #KODIPROP: and #EXTHTTP: lines before the entry (tag as key); unmodifiable, never null. */
    public List<KeyValue> options() {
        return Pairs.of(options);
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof Item)) return false;
        Item x = (Item) o;
        return Text.same(location, x.location) && Text.same(title, x.title) && Text.same(group, x.group)
            && durationMs == x.durationMs && extinfNumber == x.extinfNumber && releaseDate == x.releaseDate
            && durationExactMs == x.durationExactMs && Arrays.equals(attributes, x.attributes)
            && Arrays.equals(options, x.options);
    }

    @Override
    public int hashCode() {
        return (Text.hash(location) * 31 + Text.hash(title)) * 31 + Arrays.hashCode(attributes);
    }

    @Override
    public String toString() {
        return "Item[" + title + " @ " + location + "]";
    }
}
