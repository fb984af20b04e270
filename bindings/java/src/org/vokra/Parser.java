package org.vokra;

import java.io.IOException;
import java.io.InputStream;
import java.lang.ref.PhantomReference;
import java.lang.ref.ReferenceQueue;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * Owns one native parser object. Each parse returns a {@link Result} that
 * holds a copy of everything that call produced, so results stay valid after
 * further parses and after {@link #close()}. Once copied, the native result
 * is cleared: between calls a parser holds no result, only small buffers.
 *
 * <p>Threads: use one parser per thread; different parsers run in parallel
 * with no locking. The methods are synchronized, so a call from a second
 * thread (such as a close while a parse runs) waits instead of corrupting
 * the object.
 *
 * <p>Streams: while an {@link ItemReader} from {@link #items} is open, the
 * parser is that reader's alone: every other call but {@link #close()}
 * throws IllegalStateException, until the reader reaches the end of its
 * input or is closed.
 *
 * <p>Errors: a file that cannot be read throws an IOException (see
 * {@link #parseFile(String, Format, String)}), as does an InputStream that
 * fails ({@link #parse(InputStream, Format, String)}; an {@link ItemReader}
 * wraps it in a {@link StreamReadException}); a null argument throws
 * NullPointerException; a call after close throws IllegalStateException; a
 * text argument with a NUL character, an unknown JSON mode or a refused
 * option throws IllegalArgumentException; no memory for the native object
 * or for the copied result, or a result past Java's array limit, throws
 * OutOfMemoryError. What the library reports about the input (refusals,
 * decode errors, its own out-of-memory status) comes back as a Result with
 * its status and message.
 *
 * <p>Release: close it (try-with-resources). A parser that becomes
 * unreachable unclosed is released by a daemon thread after the garbage
 * collector notices, through a PhantomReference and a ReferenceQueue (no
 * finalizer; java.lang.ref.Cleaner would need Android API 33).
 *
 * <p>No method returns null, and none takes null except where its
 * description says so.
 */
public final class Parser implements AutoCloseable {
    /** Results carry no JSON text (the default; building it costs a second pass). */
    public static final int JSON_NONE = 0;
    /** Results carry the library's JSON text (vokra_parser_result_json). */
    public static final int JSON_PLAIN = 1;
    /** Results carry the extended JSON text (vokra_parser_result_json_ext). */
    public static final int JSON_EXT = 2;

    /** The chunks a stream is read in, in bytes. */
    static final int CHUNK = 64 * 1024;

    private final NativeHandle handle;
    private final Transfer transfer = new Transfer();
    private int json = JSON_NONE;
    // The open item reader, which has the parser to itself; null when none.
    private ItemReader reader;

    /** Creates a parser with the default options. */
    public Parser() {
        Vokra.load();
        handle = NativeHandle.open(this);
    }

    /**
     * Parses {@code text} as {@code format} ({@link Format#AUTO} detects it),
     * the input being in {@code encoding} (null for none: byte-order marks,
     * UTF-8 and the fallback chain decide).
     */
    public Result parse(byte[] text, Format format, String encoding) {
        requireNonNull(format, "format");
        return parseCode(text, format.code(), encoding);
    }

    /** Parses {@code text} as {@code format}, with no encoding name. */
    public Result parse(byte[] text, Format format) {
        return parse(text, format, null);
    }

    /** Parses {@code text} with format detection and no encoding name. */
    public Result parse(byte[] text) {
        return parse(text, Format.AUTO, null);
    }

    /**
     * As {@link #parse(byte[], Format, String)} with a format code; a code
     * outside -1..3 is refused as unknown ({@link Status#ERR_FORMAT}).
     *
     * @deprecated use the {@link Format} overload.
     */
    @Deprecated
    public Result parse(byte[] text, int format, String encoding) {
        return parseCode(text, format, encoding);
    }

    /** @deprecated use {@link #parse(byte[], Format)}. */
    @Deprecated
    public Result parse(byte[] text, int format) {
        return parseCode(text, format, null);
    }

    private synchronized Result parseCode(byte[] text, int format, String encoding) {
        requireNonNull(text, "text");
        byte[] enc = Text.cStringOrNull(encoding, "encoding");
        return nParse(idle(), text, format, enc, json, transfer);
    }

    /**
     * Reads the file at {@code path} (handed to the C library as UTF-8) and
     * parses it as {@code format} ({@link Format#AUTO} detects it), in
     * {@code encoding} (null for none). The file is read whole.
     *
     * <p>A file that cannot be read is an exception, as with java.io and
     * java.nio.file: {@link java.nio.file.NoSuchFileException} when it does
     * not exist, {@link java.nio.file.AccessDeniedException} when it may not
     * be read, {@link java.nio.file.FileSystemException} ("Is a directory")
     * for a folder, and an IOException with the library's message for any
     * other failure. Android below API 26 has no java.nio.file: there the
     * first three are {@link java.io.FileNotFoundException}s. Everything
     * after the read (refusals, decode errors) is a Result.
     *
     * @throws IOException when the file cannot be opened, read or measured
     */
    public synchronized Result parseFile(String path, Format format, String encoding) throws IOException {
        requireNonNull(path, "path");
        requireNonNull(format, "format");
        byte[] name = Text.cString(path, "path");
        byte[] enc = Text.cStringOrNull(encoding, "encoding");
        Result r = nParseFile(idle(), name, format.code(), enc, json, transfer);
        if (r.statusCode() == Vokra.ERR_IO) throw FileErrors.of(r.fileError(), path, r.lastError());
        return r;
    }

    /** {@link #parseFile(String, Format, String)} with format detection. */
    public Result parseFile(String path, String encoding) throws IOException {
        return parseFile(path, Format.AUTO, encoding);
    }

    /** {@link #parseFile(String, Format, String)} with format detection and no encoding name. */
    public Result parseFile(String path) throws IOException {
        return parseFile(path, Format.AUTO, null);
    }

    /**
     * Reads {@code in} to its end in chunks of 64 KiB, each parsed as it
     * arrives (the input is never held whole), as {@code format}
     * ({@link Format#AUTO} detects it) in {@code encoding} (null for none),
     * and returns the Result of the whole input, every item in it: the one
     * {@link #parse(byte[], Format, String)} gives for the same bytes (an
     * input past 64 KiB whose later lines contradict the encoding its first
     * 64 KiB showed is the exception: docs/java.md, "Streaming"). A refusal
     * or decode failure is a Result, as there; reading stops once it is
     * known. {@code in} is read from where it stands and is not closed.
     *
     * @throws IOException what {@code in} throws; the native stream is then
     *     ended and the parser is ready for the next call
     */
    public synchronized Result parse(InputStream in, Format format, String encoding) throws IOException {
        requireNonNull(in, "in");
        requireNonNull(format, "format");
        byte[] enc = Text.cStringOrNull(encoding, "encoding");
        long p = idle();
        int status = nStreamBegin(p, format.code(), enc);
        boolean done = false;
        try {
            if (status == Vokra.OK) {
                byte[] chunk = new byte[CHUNK];
                for (int n; status == Vokra.OK && (n = read(in, chunk)) >= 0;)
                    status = nStreamFeed(p, chunk, 0, n);
                status = nStreamFinish(p);  // a failed stream's finish repeats its status
            }
            Result r = nStreamResult(p, status, format.code(), json, transfer);
            done = true;
            return r;
        } finally {
            if (!done) nStreamEnd(p);
        }
    }

    /** {@link #parse(InputStream, Format, String)} with format detection. */
    public Result parse(InputStream in, String encoding) throws IOException {
        return parse(in, Format.AUTO, encoding);
    }

    /** {@link #parse(InputStream, Format, String)} with format detection and no encoding name. */
    public Result parse(InputStream in) throws IOException {
        return parse(in, Format.AUTO, null);
    }

    /**
     * The items of {@code in}, read lazily as {@code format} in
     * {@code encoding} (as {@link #parse(InputStream, Format, String)} takes
     * them): the reader reads a chunk of 64 KiB only when the items it has
     * are used up, and the items it hands out are released natively, so
     * memory stays bounded whatever the length of the input. The parser is
     * the reader's alone until it reaches the end or is closed (see the
     * class description); {@link ItemReader#result()} then gives the
     * status, warnings and CUE sheet. {@code in} is not closed.
     */
    public synchronized ItemReader items(InputStream in, Format format, String encoding) {
        requireNonNull(in, "in");
        requireNonNull(format, "format");
        byte[] enc = Text.cStringOrNull(encoding, "encoding");
        long p = idle();
        ItemReader r = new ItemReader(this, in, format.code());
        int status = nStreamBegin(p, format.code(), enc);
        if (status == Vokra.OK)
            reader = r;
        else
            r.end(nStreamResult(p, status, format.code(), json, transfer));
        return r;
    }

    /** {@link #items(InputStream, Format, String)} with format detection. */
    public ItemReader items(InputStream in, String encoding) {
        return items(in, Format.AUTO, encoding);
    }

    /** {@link #items(InputStream, Format, String)} with format detection and no encoding name. */
    public ItemReader items(InputStream in) {
        return items(in, Format.AUTO, null);
    }

    /** One read into {@code chunk}: the bytes read, -1 at the end. */
    static int read(InputStream in, byte[] chunk) throws IOException {
        int n = in.read(chunk);
        // The native side reads what this answers.
        if (n < -1 || n > chunk.length)
            throw new IOException("InputStream.read answered " + n + " for " + chunk.length + " bytes");
        return n;
    }

    // --- the steps of an open ItemReader, for that reader alone ---

    private long owned(ItemReader r) {
        long p = handle.pointer();
        if (reader != r) throw new IllegalStateException("item reader is closed");
        return p;
    }

    /** Feeds the first {@code length} bytes of {@code chunk}; the stream's status. */
    synchronized int streamFeed(ItemReader r, byte[] chunk, int length) {
        return nStreamFeed(owned(r), chunk, 0, length);
    }

    /** Ends the input; the final status. */
    synchronized int streamFinish(ItemReader r) {
        return nStreamFinish(owned(r));
    }

    /** The ready items, released natively. */
    synchronized List<Item> streamTake(ItemReader r) {
        return nStreamTake(owned(r), transfer);
    }

    /** Bytes fed so far. */
    synchronized long streamBytes(ItemReader r) {
        return nStreamBytes(owned(r));
    }

    /** Items made ready so far, released ones included. */
    synchronized long streamItems(ItemReader r) {
        return nStreamItems(owned(r));
    }

    /** The result after the finish; the parser is free again. */
    synchronized Result streamResult(ItemReader r, int status, int format) {
        long p = owned(r);
        reader = null;  // the native side clears the object, whatever happens next
        return nStreamResult(p, status, format, json, transfer);
    }

    /** Ends the stream of {@code r} if it is still the parser's; the parser is free again. */
    synchronized void streamEnd(ItemReader r) {
        if (reader != r) return;  // ended, or the parser was closed
        reader = null;
        nStreamEnd(handle.pointer());
    }

    /** The format code of {@code bytes} without parsing them ({@link Format#fromCode} names it); never {@link Vokra#FORMAT_AUTO}. */
    public synchronized int detect(byte[] bytes) {
        requireNonNull(bytes, "bytes");
        return nDetect(idle(), bytes);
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
        String refused = nSetOption(idle(), Text.cString(name, "name"), Text.cString(value, "value"));
        if (refused != null) throw new IllegalArgumentException(refused);
    }

    /** Which JSON text the following results carry: JSON_NONE, JSON_PLAIN or JSON_EXT. */
    public synchronized void setJson(int mode) {
        if (mode < JSON_NONE || mode > JSON_EXT) throw new IllegalArgumentException("unknown JSON mode " + mode);
        idle();
        json = mode;
    }

    /**
     * Releases the native object; later calls do nothing. An open
     * {@link ItemReader} ends with it (its next step throws
     * IllegalStateException).
     */
    @Override
    public synchronized void close() {
        handle.release();
        reader = null;
    }

    /**
     * The number of native parser objects not yet released, closed or
     * collected: for leak checks in an application's own tests.
     */
    public static int openCount() {
        return NativeHandle.openCount();
    }

    /** The native pointer for a call of the parser's own, refused while an item reader has it. */
    private long idle() {
        long p = handle.pointer();
        if (reader != null) throw new IllegalStateException("parser is in use by an open ItemReader");
        return p;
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

    private native Result nParseFile(long pointer, byte[] path, int format, byte[] encoding, int json,
                                     Transfer transfer);

    private native int nStreamBegin(long pointer, int format, byte[] encoding);

    private native int nStreamFeed(long pointer, byte[] chunk, int offset, int length);

    private native int nStreamFinish(long pointer);

    private native List<Item> nStreamTake(long pointer, Transfer transfer);

    private native Result nStreamResult(long pointer, int status, int format, int json, Transfer transfer);

    private native void nStreamEnd(long pointer);

    private native long nStreamBytes(long pointer);

    private native long nStreamItems(long pointer);

    /** What the native object holds between calls: counts and last error of the library's record. */
    synchronized long heldRecord() {
        return nHeldRecord(handle.pointer());
    }

    /** The bytes of the native write buffers kept between calls. */
    synchronized long heldBuffers() {
        return nHeldBuffers(handle.pointer());
    }

    /** The Java transfer arrays kept between calls, in bytes. */
    synchronized long heldArrays() {
        return transfer.heldBytes();
    }

    private native long nHeldRecord(long pointer);

    private native long nHeldBuffers(long pointer);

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
