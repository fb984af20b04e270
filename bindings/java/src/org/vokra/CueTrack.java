package org.vokra;

import java.util.List;

/** One TRACK of a CUE sheet. The texts are null when the track has no such line; lists are never null. */
public final class CueTrack {
    private final int number;
    private final String title, performer, songwriter, isrc, file, flags, dataType;
    private final long pregapFrames, postgapFrames, lengthFrames;
    private final int lengthMs;
    private final List<CueIndex> indices;
    private final Pairs rems;

    /** {@code texts}: by the library's track keys, in vokra_cue_track_field_name's order. */
    CueTrack(int number, String[] texts, long pregapFrames, long postgapFrames, long lengthFrames,
             int lengthMs, List<CueIndex> indices, Pairs rems) {
        this.number = number;
        this.title = texts[0];
        this.performer = texts[1];
        this.songwriter = texts[2];
        this.isrc = texts[3];
        this.file = texts[4];
        this.flags = texts[5];
        this.dataType = texts[6];
        this.pregapFrames = pregapFrames;
        this.postgapFrames = postgapFrames;
        this.lengthFrames = lengthFrames;
        this.lengthMs = lengthMs;
        this.indices = indices;
        this.rems = rems;
    }

    /** The number on the TRACK line. */
    public int number() { return number; }
    /** The TITLE; null when none. */
    public String title() { return title; }
    /** The PERFORMER; null when none. */
    public String performer() { return performer; }
    /** The SONGWRITER; null when none. */
    public String songwriter() { return songwriter; }
    /** The ISRC; null when none. */
    public String isrc() { return isrc; }
    /** The name of the FILE line the track belongs to, without its type word; null when none came before it. */
    public String file() { return file; }
    /** The FLAGS line's words; null when none. */
    public String flags() { return flags; }
    /** The rest of the TRACK line ("AUDIO", ...), "" when none; null only when the library could not copy it. */
    public String dataType() { return dataType; }
    /** PREGAP as a frame total; -1 when none. */
    public long pregapFrames() { return pregapFrames; }
    /** POSTGAP as a frame total; -1 when none. */
    public long postgapFrames() { return postgapFrames; }
    /** Frames from this track's INDEX 01 to the next one's in the same FILE; -1 when unknown. */
    public long lengthFrames() { return lengthFrames; }
    /** {@link #lengthFrames} in milliseconds; -1 when unknown. */
    public int lengthMs() { return lengthMs; }
    /** The INDEX entries in input order; unmodifiable, never null. */
    public List<CueIndex> indices() { return indices; }
    /** @deprecated the same as {@link #indices()}. */
    @Deprecated
    public List<CueIndex> indexes() { return indices; }
    /** The track's REM lines in input order; unmodifiable, never null. */
    public List<KeyValue> rems() { return rems; }

    /**
     * The value of the first REM line whose key matches (ASCII
     * case-insensitive); null when none.
     *
     * @throws NullPointerException for a null key
     */
    public String rem(String key) {
        return rems.lookup(key);
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof CueTrack)) return false;
        CueTrack x = (CueTrack) o;
        return number == x.number && Text.same(title, x.title) && Text.same(performer, x.performer)
            && Text.same(songwriter, x.songwriter) && Text.same(isrc, x.isrc) && Text.same(file, x.file)
            && Text.same(flags, x.flags) && Text.same(dataType, x.dataType)
            && pregapFrames == x.pregapFrames && postgapFrames == x.postgapFrames
            && lengthFrames == x.lengthFrames && lengthMs == x.lengthMs
            && indices.equals(x.indices) && rems.equals(x.rems);
    }

    @Override
    public int hashCode() {
        return number * 31 + Text.hash(title);
    }

    @Override
    public String toString() {
        return "TRACK " + number + " " + title;
    }
}
