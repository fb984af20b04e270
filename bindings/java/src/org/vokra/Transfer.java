package org.vokra;

/**
 * The arrays a parser's results cross the JNI boundary in (see
 * bindings/java/native/jni.cpp). The native side writes into them and
 * replaces one only when it is too small, so a parser that parses again
 * allocates no new large arrays.
 */
final class Transfer {
    byte[] bytes = new byte[0];
    char[] chars = new char[0];
    int[] ints = new int[0];
    long[] longs = new long[0];

    /** Called by the native side once the arrays hold a result. */
    Result result() {
        return Result.fromNative(bytes, chars, ints, longs);
    }
}
