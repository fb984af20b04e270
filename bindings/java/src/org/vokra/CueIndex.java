package org.vokra;

/** One INDEX entry of a CUE track. */
public final class CueIndex {
    private final int number;
    private final long frames;
    private final int ms;

    CueIndex(int number, long frames, int ms) {
        this.number = number;
        this.frames = frames;
        this.ms = ms;
    }

    /** The number written on the INDEX line. */
    public int number() {
        return number;
    }

    /** The position as a frame total, 75 to the second. */
    public long frames() {
        return frames;
    }

    /** The position in milliseconds, rounded down; Integer.MAX_VALUE at most. */
    public int ms() {
        return ms;
    }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof CueIndex)) return false;
        CueIndex x = (CueIndex) o;
        return number == x.number && frames == x.frames && ms == x.ms;
    }

    @Override
    public int hashCode() {
        return number * 31 + (int) frames;
    }

    @Override
    public String toString() {
        return "INDEX " + number + " " + frames;
    }
}
