package org.vokra;

import java.io.FileNotFoundException;
import java.io.IOException;

/**
 * The IOException of a file that {@link Parser#parseFile} could not read,
 * by the kind the native side derives from the library's errno
 * (bindings/java/native/jni.cpp, file_error). java.nio.file's classes are
 * used where they exist (every JVM, Android from API 26); below that,
 * FileNotFoundException stands in, as java.io's streams throw it.
 */
final class FileErrors {
    static final int NONE = 0, MISSING = 1, DENIED = 2, DIRECTORY = 3, OTHER = 4;

    private static final boolean NIO = present("java.nio.file.FileSystemException");

    private FileErrors() {}

    private static boolean present(String name) {
        try {
            Class.forName(name);
            return true;
        } catch (ClassNotFoundException e) {
            return false;
        }
    }

    /** The exception for {@code kind}; {@code message} is the library's last error. */
    static IOException of(int kind, String path, String message) {
        return of(kind, path, message, NIO);
    }

    static IOException of(int kind, String path, String message, boolean nio) {
        String reason = kind == MISSING ? "No such file or directory"
                      : kind == DENIED ? "Permission denied"
                      : kind == DIRECTORY ? "Is a directory" : null;
        if (reason == null) return new IOException(message);
        return nio ? Nio.of(kind, path, reason) : new FileNotFoundException(path + " (" + reason + ")");
    }

    /**
     * Loaded only where java.nio.file exists, so Android's API check is
     * silenced here (it honours SuppressWarnings; javac ignores the name).
     */
    @SuppressWarnings("NewApi")
    private static final class Nio {
        static IOException of(int kind, String path, String reason) {
            if (kind == MISSING) return new java.nio.file.NoSuchFileException(path);
            if (kind == DENIED) return new java.nio.file.AccessDeniedException(path);
            return new java.nio.file.FileSystemException(path, null, reason);
        }
    }
}
