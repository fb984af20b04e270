package org.vokra;

/** A recoverable event of a parse, with its source prefix ("m3u: ", "cue: ", ...). */
public final class Warning {
    private final String text;
    private final int line;

    Warning(String text, int line) {
        this.text = text;
        this.line = line;
    }

    /** The message, cut at 511 bytes; null only when the library could not copy it. */
    public String text() {
        return text;
    }

    /** The 1-based input line that caused it; 0 when no line did. */
    public int line() {
        return line;
    }

    @Override
    public boolean equals(Object o) {
        return o instanceof Warning && Text.same(text, ((Warning) o).text) && line == ((Warning) o).line;
    }

    @Override
    public int hashCode() {
        return Text.hash(text) * 31 + line;
    }

    @Override
    public String toString() {
        return line + ": " + text;
    }
}
