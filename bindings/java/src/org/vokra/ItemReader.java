package org.vokra;

import java.io.Closeable;
import java.io.IOException;
import java.io.InputStream;
import java.util.Collections;
import java.util.Iterator;
import java.util.List;
import java.util.NoSuchElementException;

/**
 * The items of a playlist read from an InputStream as they arrive, from
 * {@link Parser#items(InputStream, Format, String)}: an Iterator of its
 * items, and an Iterable that hands out that one iterator, so that it fits
 * a for-each loop inside try-with-resources.
 *
 * <pre>
 * try (ItemReader items = parser.items(in)) {
 *     for (Item item : items) show(item);
 *     Result end = items.result();   // status, warnings, CUE sheet
 * }
 * </pre>
 *
 * <p>{@link #hasNext()} reads the next chunk of 64 KiB only when the items
 * already handed over are used up, and takes the items it made ready out of
 * the native parser, so neither side holds more than a chunk's items,
 * whatever the length of the input. The first items come once the first
 * 64 KiB (or the whole of a shorter input) have arrived: the encoding and
 * the format are decided on them.
 *
 * <p>The end: once the input is read to its end, {@link #hasNext()} answers
 * false, the parser is free again and {@link #result()} gives the final
 * Result without items (they came through the iterator): its status,
 * format, warnings, header attributes, CUE sheet (every track) and the
 * JSON text asked for, which describes no items. A refusal or decode
 * failure also ends the items early and is that Result's status, not an
 * exception. An IOException of the InputStream ends the reader too, thrown
 * as a {@link StreamReadException}.
 *
 * <p>Close it (try-with-resources) to stop early: the native stream ends,
 * the parser is free again, and {@link #hasNext()} answers false. Closing
 * after the end does nothing. The InputStream is never closed here. A
 * reader serves one thread at a time, as any Iterator; its parser must not
 * be used for anything else while it is open (IllegalStateException).
 */
public final class ItemReader implements Iterable<Item>, Iterator<Item>, Closeable {
    private final Parser parser;
    private final InputStream in;
    private final int format;
    private byte[] chunk;
    private List<Item> ready = Collections.emptyList();
    private int next;
    private int status = Vokra.OK;
    private boolean open = true;  // the native stream is under way
    private boolean iterated;
    private Result result;
    private long bytesRead, itemsParsed;

    ItemReader(Parser parser, InputStream in, int format) {
        this.parser = parser;
        this.in = in;
        this.format = format;
        chunk = new byte[Parser.CHUNK];
    }

    /** The end: its result, the native stream over. */
    void end(Result r) {
        result = r;
        open = false;
        chunk = null;
    }

    /**
     * This reader as its own iterator, for a for-each loop; it may be asked
     * for once.
     *
     * @throws IllegalStateException when asked a second time
     */
    @Override
    public Iterator<Item> iterator() {
        if (iterated) throw new IllegalStateException("an ItemReader is iterated once");
        iterated = true;
        return this;
    }

    /**
     * True while items remain; reads the input as far as the next ready item.
     *
     * @throws StreamReadException when the InputStream throws (the reader is then closed)
     * @throws IllegalStateException when the parser was closed meanwhile
     */
    @Override
    public boolean hasNext() {
        while (next == ready.size()) {
            if (!open) return false;
            step();
        }
        return true;
    }

    /** The next item, in input order. @throws NoSuchElementException after the last */
    @Override
    public Item next() {
        if (!hasNext()) throw new NoSuchElementException();
        return ready.get(next++);
    }

    /** @throws UnsupportedOperationException always: the input is read, not changed */
    @Override
    public void remove() {
        throw new UnsupportedOperationException("remove");
    }

    /**
     * The final Result once the input has been read to its end (status,
     * warnings, CUE sheet; no items).
     *
     * @throws IllegalStateException before the end, or when the reader was
     *     closed before it
     */
    public Result result() {
        if (result == null)
            throw new IllegalStateException(open ? "the input is not read to its end yet"
                                                 : "the reader was closed before the end of its input");
        return result;
    }

    /** Bytes read from the InputStream and parsed so far. */
    public long bytesRead() {
        return bytesRead;
    }

    /** Items the parser has made ready so far: handed out, or waiting in this reader. */
    public long itemsParsed() {
        return itemsParsed;
    }

    /** Ends the native stream (if still under way) and frees the parser; idempotent. */
    @Override
    public void close() {
        if (open) parser.streamEnd(this);
        open = false;
        chunk = null;
        ready = Collections.emptyList();
        next = 0;
    }

    /**
     * One chunk fed (or the end when the input is over or the stream has
     * failed), and the items it made ready taken. Whatever goes wrong
     * closes the reader.
     */
    private void step() {
        boolean stepped = false;
        try {
            int n = -1;
            if (status == Vokra.OK) {
                try {
                    n = Parser.read(in, chunk);
                } catch (IOException e) {
                    throw new StreamReadException(e);
                }
            }
            status = n >= 0 ? parser.streamFeed(this, chunk, n) : parser.streamFinish(this);
            // Most small chunks complete no item: then nothing crosses.
            long made = parser.streamItems(this);
            ready = made > itemsParsed ? parser.streamTake(this) : Collections.<Item>emptyList();
            next = 0;
            itemsParsed = made;
            bytesRead = parser.streamBytes(this);
            if (n < 0) end(parser.streamResult(this, status, format));
            stepped = true;
        } finally {
            if (!stepped) close();
        }
    }
}
