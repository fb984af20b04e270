package org.vokra;

/**
 * Format and status codes of the library (the enums {@link Format} and
 * {@link Status} carry the same codes), its version, and the loading of the
 * native code ({@code libvokra_jni.so}, which finds {@code libvokra_engine.so}
 * through its run path or the loader's path).
 */
public final class Vokra {
    /** Input only: detect the format. */
    public static final int FORMAT_AUTO = -1;
    /** M3U and extended M3U. */
    public static final int FORMAT_M3U = 0;
    /** HLS media manifest, always refused. */
    public static final int FORMAT_M3U8_HLS = 1;
    /** One "name,URL" entry per line. */
    public static final int FORMAT_STREAMING_LIST = 2;
    /** CUE sheet. */
    public static final int FORMAT_CUE = 3;
    /** Detection found nothing. */
    public static final int FORMAT_UNKNOWN = 4;

    /** Parsed; warnings may still have been recorded. */
    public static final int OK = 0;
    /** The input cannot be converted to UTF-8. */
    public static final int ERR_DECODE = 1;
    /** Refused: HLS manifest, unknown format, M3U without header. */
    public static final int ERR_FORMAT = 3;
    /** An argument the library refused. */
    public static final int ERR_ARG = 4;
    /** The file cannot be opened, read, sought or measured. */
    public static final int ERR_IO = 5;
    /** The library ran out of memory; what was read before stays in the result. */
    public static final int ERR_NOMEM = 6;

    static {
        System.loadLibrary("vokra_jni");
    }

    private Vokra() {}

    /** Makes sure the native code is loaded (the class initialiser does it). */
    static void load() {}

    /** "auto", "m3u", "m3u8-hls", "streaming-list", "cue" for -1 to 3, "unknown" for every other code; never null. */
    public static String formatName(int format) {
        return nFormatName(format);
    }

    /** The native library's version, such as "1.4.0"; never null. */
    public static String version() {
        return nVersion();
    }

    private static native String nFormatName(int format);

    private static native String nVersion();
}
