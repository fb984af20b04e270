package org.vokra;

import java.util.List;

/**
 * The arrays a parser's results cross the JNI boundary in (see
 * bindings/java/native/jni.cpp). The native side writes into them and
 * replaces one only when it is too small. Arrays up to KEEP bytes are kept
 * for the next parse; larger ones are dropped once the result is built, so
 * that a parser holds no large array between calls (the native buffers
 * follow the same rule, Writer::kKeep).
 */
final class Transfer {
    static final int KEEP = 64 * 1024;

    byte[] bytes = new byte[0];
    char[] chars = new char[0];
    int[] ints = new int[0];
    long[] longs = new long[0];

    /** Called by the native side once the arrays hold a result. */
    Result result() {
        Result r = Result.fromNative(bytes, chars, ints, longs);
        trim();
        return r;
    }

    /** Called by the native side once the arrays hold a stream's ready items. */
    List<Item> items() {
        List<Item> items = Result.itemsFromNative(bytes, chars, ints, longs);
        trim();
        return items;
    }

    private void trim() {
        if (bytes.length > KEEP) bytes = new byte[0];
        if (2L * chars.length > KEEP) chars = new char[0];
        if (4L * ints.length > KEEP) ints = new int[0];
        if (8L * longs.length > KEEP) longs = new long[0];
    }

    long heldBytes() {
        return bytes.length + 2L * chars.length + 4L * ints.length + 8L * longs.length;
    }
}
