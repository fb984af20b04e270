package org.vokra;

import java.io.IOException;

/**
 * The IOException of the InputStream an {@link ItemReader} reads, carried
 * out of {@code hasNext()} and {@code next()}, which may not throw checked
 * exceptions ({@code java.io.UncheckedIOException} would need Android API
 * 24). The reader is closed when it is thrown.
 */
public final class StreamReadException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    StreamReadException(IOException cause) {
        super(cause.getMessage(), cause);
    }

    /** The InputStream's exception; never null. */
    @Override
    public synchronized IOException getCause() {
        return (IOException) super.getCause();
    }
}
