package org.vokra;

/** A playlist format: the library's format codes and names as constants. */
public enum Format {
    /** Input only: detect the format. */
    AUTO(Vokra.FORMAT_AUTO, "auto"),
    /** M3U and extended M3U. */
    M3U(Vokra.FORMAT_M3U, "m3u"),
    /** HLS media manifest, always refused. */
    M3U8_HLS(Vokra.FORMAT_M3U8_HLS, "m3u8-hls"),
    /** One "name,URL" entry per line. */
    STREAMING_LIST(Vokra.FORMAT_STREAMING_LIST, "streaming-list"),
    /** CUE sheet. */
    CUE(Vokra.FORMAT_CUE, "cue"),
    /** Detection found nothing, or a code the library does not know. */
    UNKNOWN(Vokra.FORMAT_UNKNOWN, "unknown");

    private final int code;
    private final String label;

    Format(int code, String label) {
        this.code = code;
        this.label = label;
    }

    /** The library's format code ({@code VOKRA_FORMAT_*}). */
    public int code() {
        return code;
    }

    /** The library's name of the format, as {@link Vokra#formatName} gives it; never null. */
    public String label() {
        return label;
    }

    /** The format of a library code; {@link #UNKNOWN} for every code outside -1..3, as the library names them. */
    public static Format fromCode(int code) {
        for (Format f : values())
            if (f.code == code) return f;
        return UNKNOWN;
    }

    /**
     * The format of a library name ("m3u", "CUE", ...), ASCII letters
     * compared without regard to case; never null.
     *
     * @throws NullPointerException for a null name
     * @throws IllegalArgumentException for a name that is not one of the labels
     */
    public static Format fromName(String name) {
        if (name == null) throw new NullPointerException("name");
        for (Format f : values())
            if (Text.asciiEqualsIgnoreCase(f.label, name)) return f;
        throw new IllegalArgumentException("unknown format name " + name);
    }
}
