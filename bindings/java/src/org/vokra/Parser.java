package org.vokra;

import java.lang.ref.PhantomReference;
import java.lang.ref.ReferenceQueue;
import java.util.HashSet;
import java.util.Set;

/**
 * Owns one native parser object. Each parse returns a {@link Result} that
 * holds a copy of everything the parse produced, so results stay valid after
 * further parses and after {@link #close()}.
 *
 * <p>Threads: use one parser per thread; different parsers run in parallel
 * with no locking. The methods are synchronized, so a call from a second
 * thread (such as a close while a parse runs) waits instead of corrupting
 * the object.
 *
 * <p>Errors: a null argument throws NullPointerException; a call after close
 * throws IllegalStateException; a text argument with a NUL character, an
 * unknown JSON mode or a refused option throws IllegalArgumentException; no
 * memory for the native object or for the copied result throws
 * OutOfMemoryError. Everything the library itself reports (refusals, decode
 * and file errors, its own out-of-memory status) comes back as a Result with
 * its status and message.
 *
 * <p>Release: close it (try-with-resources). A parser that becomes
 * unreachable unclosed is released by a daemon thread after the garbage
 * collector notices, through a PhantomReference and a ReferenceQueue (no
 * finalizer; java.lang.ref.Cleaner would need Android API 33).
 */
public final class Parser implements AutoCloseable {
    /** Results carry no JSON text (the default; building it costs a second pass). */
    public static final int JSON_NONE = 0;
    /** Results carry the library's JSON text (vokra_parser_result_json). */
    public static final int JSON_PLAIN = 1;
    /** Results carry the extended JSON text (vokra_parser_result_json_ext). */
    public static final int JSON_EXT = 2;

    private final NativeHandle handle;
    private final Transfer transfer = new Transfer();
    private int json = JSON_NONE;

    /** Creates a parser with the default options. */
    public Parser() {
        Vokra.load();
        handle = NativeHandle.open(this);
    }

    /**
     * Parses {@code text} as {@code format} (a {@code Vokra.FORMAT_*} code),
     * the input being in {@code encoding} (null for none: byte-order marks,
     * UTF-8 and the fallback chain decide).
     */
    public synchronized Result parse(byte[] text, int format, String encoding) {
        requireNonNull(text, "text");
        byte[] enc = Text.cStringOrNull(encoding, "encoding");
        return nParse(handle.pointer(), text, format, enc, json, transfer);
    }

    /** Parses {@code text} as {@code format}, with no encoding name. */
    public Result parse(byte[] text, int format) {
        return parse(text, format, null);
    }

    /** Parses {@code text} with format detection and no encoding name. */
    public Result parse(byte[] text) {
        return parse(text, Vokra.FORMAT_AUTO, null);
    }

    /**
     * Reads the file at {@code path} (handed to the C library as UTF-8) and
     * parses it with format detection, in {@code encoding} (null for none).
     * A file that cannot be read is a result with status {@link Vokra#ERR_IO}.
     */
    public synchronized Result parseFile(String path, String encoding) {
        requireNonNull(path, "path");
        byte[] name = Text.cString(path, "path");
        byte[] enc = Text.cStringOrNull(encoding, "encoding");
        return nParseFile(handle.pointer(), name, enc, json, transfer);
    }

    /** Reads and parses the file at {@code path} with no encoding name. */
    public Result parseFile(String path) {
        return parseFile(path, null);
    }

    /** The format code of {@code bytes} without parsing them; never {@link Vokra#FORMAT_AUTO}. */
    public synchronized int detect(byte[] bytes) {
        requireNonNull(bytes, "bytes");
        return nDetect(handle.pointer(), bytes);
    }

    /**
     * Sets a parser option ("title-comma", "headerless-m3u",
     * "streaming-schemes", "cue-file"; see the library's header) for the
     * following parses. An unknown name or a value the option does not take
     * throws IllegalArgumentException with the library's message.
     */
    public synchronized void setOption(String name, String value) {
        requireNonNull(name, "name");
        requireNonNull(value, "value");
        String refused = nSetOption(handle.pointer(), Text.cString(name, "name"), Text.cString(value, "value"));
        if (refused != null) throw new IllegalArgumentException(refused);
    }

    /** Which JSON text the following results carry: JSON_NONE, JSON_PLAIN or JSON_EXT. */
    public synchronized void setJson(int mode) {
        if (mode < JSON_NONE || mode > JSON_EXT) throw new IllegalArgumentException("unknown JSON mode " + mode);
        handle.pointer();
        json = mode;
    }

    /** Releases the native object; later calls do nothing. */
    @Override
    public synchronized void close() {
        handle.release();
    }

    /**
     * The number of native parser objects not yet released, closed or
     * collected: for leak checks in an application's own tests.
     */
    public static int openCount() {
        return NativeHandle.openCount();
    }

    private static void requireNonNull(Object o, String what) {
        if (o == null) throw new NullPointerException(what);
    }

    private static native long nNew();

    private static native void nFree(long pointer);

    // Instance methods, so that the parser stays reachable (and its native
    // object alive) for the whole native call.
    private native Result nParse(long pointer, byte[] text, int format, byte[] encoding, int json,
                                 Transfer transfer);

    private native Result nParseFile(long pointer, byte[] path, byte[] encoding, int json, Transfer transfer);

    private native int nDetect(long pointer, byte[] bytes);

    private native String nSetOption(long pointer, byte[] name, byte[] value);

    /**
     * The native pointer, tracked by a phantom reference to its parser. The
     * set keeps every open handle reachable until it is released; a handle
     * whose parser was collected unclosed arrives on the queue, where the
     * reaper thread releases it.
     */
    private static final class NativeHandle extends PhantomReference<Parser> {
        private static final ReferenceQueue<Parser> QUEUE = new ReferenceQueue<Parser>();
        private static final Set<NativeHandle> OPEN = new HashSet<NativeHandle>();
        private static Thread reaper;

        private long pointer;

        private NativeHandle(Parser owner, long pointer) {
            super(owner, QUEUE);
            this.pointer = pointer;
        }

        static NativeHandle open(Parser owner) {
            NativeHandle h = new NativeHandle(owner, nNew());
            synchronized (OPEN) {
                OPEN.add(h);
                if (reaper == null) startReaper();
            }
            return h;
        }

        static int openCount() {
            synchronized (OPEN) {
                return OPEN.size();
            }
        }

        synchronized long pointer() {
            if (pointer == 0) throw new IllegalStateException("parser is closed");
            return pointer;
        }

        synchronized void release() {
            if (pointer == 0) return;
            nFree(pointer);
            pointer = 0;
            clear();
            synchronized (OPEN) {
                OPEN.remove(this);
            }
        }

        private static void startReaper() {
            reaper = new Thread("vokra-parser-reaper") {
                @Override
                public void run() {
                    for (;;) {
                        try {
                            ((NativeHandle) QUEUE.remove()).release();
                        } catch (InterruptedException e) {
                            // A daemon: keep serving until the process ends.
                        }
                    }
                }
            };
            reaper.setDaemon(true);
            reaper.start();
        }
    }
}
