package org.vokra;

import java.util.List;

/** The CUE sheet of a CUE parse; empty (texts null, lists empty) after any other. */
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

    public String title() { return title; }
    public String performer() { return performer; }
    public String songwriter() { return songwriter; }
    public String catalog() { return catalog; }
    public String cdTextFile() { return cdTextFile; }
    /** The sheet's REM lines (before the first TRACK) in input order; unmodifiable. */
    public List<KeyValue> rems() { return rems; }
    /** The tracks in input order; unmodifiable. */
    public List<CueTrack> tracks() { return tracks; }

    /** The value of the first sheet REM line whose key matches (ASCII case-insensitive); null when none. */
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
