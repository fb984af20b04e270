package org.vokra;

/** The status of a parse: the library's status codes as constants. */
public enum Status {
    /** Parsed; warnings may still have been recorded. */
    OK(Vokra.OK),
    /** The input cannot be converted to UTF-8. */
    ERR_DECODE(Vokra.ERR_DECODE),
    /** Refused: HLS manifest, unknown format, M3U without header. */
    ERR_FORMAT(Vokra.ERR_FORMAT),
    /** An argument the library refused. */
    ERR_ARG(Vokra.ERR_ARG),
    /** The file cannot be opened, read, sought or measured ({@link Parser#parseFile} throws instead). */
    ERR_IO(Vokra.ERR_IO),
    /** The library ran out of memory; what was read before stays in the result. */
    ERR_NOMEM(Vokra.ERR_NOMEM);

    private final int code;

    Status(int code) {
        this.code = code;
    }

    /** The library's status code ({@code VOKRA_OK}, {@code VOKRA_ERR_*}). */
    public int code() {
        return code;
    }

    /**
     * The status of a library code; never null.
     *
     * @throws IllegalArgumentException for a code the library never returns
     */
    public static Status fromCode(int code) {
        for (Status s : values())
            if (s.code == code) return s;
        throw new IllegalArgumentException("unknown status code " + code);
    }
}
