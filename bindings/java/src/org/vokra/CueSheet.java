package org.vokra;

import java.util.List;

/**
 * The CUE sheet of a CUE parse; empty (texts null, lists empty) after any
 * other. The texts are null when the sheet has no such line; lists are never
 * null.
 */
public final class CueSheet {
    private final String title, performer, songwriter, catalog, cdTextFile;
    private final Pairs rems;
    private final List<CueTrack> tracks;

    /** {@code texts}: by the library's sheet keys, in vokra_cue_meta_name's order. */
    CueSheet(String[] texts, Pairs rems, List<CueTrack> tracks) {
        this.title = texts[0];
        this.performer = texts[1];
        this.songwriter = texts[2];
        this.catalog = texts[3];
        this.cdTextFile = texts[4];
        this.rems = rems;
        this.tracks = tracks;
    }

    /** The sheet's TITLE; null when none. */
    public String title() { return title; }
    /** The sheet's PERFORMER; null when none. */
    public String performer() { return performer; }
    /** The sheet's SONGWRITER; null when none. */
    public String songwriter() { return songwriter; }
    /** The CATALOG number; null when none. */
    public String catalog() { return catalog; }
    /** The CDTEXTFILE name; null when none. */
    public String cdTextFile() { return cdTextFile; }
    /** The sheet's REM lines (before the first TRACK) in input order; unmodifiable, never null. */
    public List<KeyValue> rems() { return rems; }
    /** The tracks in input order; unmodifiable, never null. */
    public List<CueTrack> tracks() { return tracks; }

    /**
     * The value of the first sheet REM line whose key matches (ASCII
     * case-insensitive); null when none.
     *
     * @throws NullPointerException for a null key
     */
    public String rem(String key) {
        return rems.lookup(key);
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof CueSheet)) return false;
        CueSheet x = (CueSheet) o;
        return Text.same(title, x.title) && Text.same(performer, x.performer)
            && Text.same(songwriter, x.songwriter) && Text.same(catalog, x.catalog)
            && Text.same(cdTextFile, x.cdTextFile) && rems.equals(x.rems) && tracks.equals(x.tracks);
    }

    @Override
    public int hashCode() {
        return Text.hash(title) * 31 + tracks.hashCode();
    }
}
