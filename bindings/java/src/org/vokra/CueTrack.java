package org.vokra;

import java.util.List;

/** One TRACK of a CUE sheet. Absent texts are null. */
public final class CueTrack {
    private final int number;
    private final String title, performer, songwriter, isrc, file, flags, dataType;
    private final long pregapFrames, postgapFrames, lengthFrames;
    private final int lengthMs;
    private final List<CueIndex> indexes;
    private final Pairs rems;

    /** {@code texts}: by the library's track keys, in vokra_cue_track_field_name's order. */
    CueTrack(int number, String[] texts, long pregapFrames, long postgapFrames, long lengthFrames,
             int lengthMs, List<CueIndex> indexes, Pairs rems) {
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
        this.indexes = indexes;
        this.rems = rems;
    }

    /** The number on the TRACK line. */
    public int number() { return number; }
    public String title() { return title; }
    public String performer() { return performer; }
    public String songwriter() { return songwriter; }
    public String isrc() { return isrc; }
    /** The name of the FILE line the track belongs to, without its type word. */
    public String file() { return file; }
    public String flags() { return flags; }
    /** The rest of the TRACK line ("AUDIO", ...), "" when none. */
    public String dataType() { return dataType; }
    /** PREGAP as a frame total; -1 when none. */
    public long pregapFrames() { return pregapFrames; }
    /** POSTGAP as a frame total; -1 when none. */
    public long postgapFrames() { return postgapFrames; }
    /** Frames from this track's INDEX 01 to the next one's in the same FILE; -1 when unknown. */
    public long lengthFrames() { return lengthFrames; }
    /** {@link #lengthFrames} in milliseconds; -1 when unknown. */
    public int lengthMs() { return lengthMs; }
    /** The INDEX entries in input order; unmodifiable. */
    public List<CueIndex> indexes() { return indexes; }
    /** The track's REM lines in input order; unmodifiable. */
    public List<KeyValue> rems() { return rems; }

    /** The value of the first REM line whose key matches (ASCII case-insensitive); null when none. */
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
            && indexes.equals(x.indexes) && rems.equals(x.rems);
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
