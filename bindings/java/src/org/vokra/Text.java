package org.vokra;

import java.nio.charset.Charset;

/** The text rules the Java side shares. */
final class Text {
    private static final Charset UTF_8 = Charset.forName("UTF-8");

    private Text() {}

    static boolean same(Object a, Object b) {
        return a == null ? b == null : a.equals(b);
    }

    static int hash(Object o) {
        return o == null ? 0 : o.hashCode();
    }

    /**
     * Whole-text comparison folding only ASCII letters, as the library's key
     * lookups do (String.equalsIgnoreCase folds far more, the Kelvin sign
     * among them).
     */
    static boolean asciiEqualsIgnoreCase(String a, String b) {
        if (a.length() != b.length()) return false;
        for (int i = 0; i < a.length(); ++i) {
            char x = a.charAt(i), y = b.charAt(i);
            if (x == y) continue;
            if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
            if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
            if (x != y || x < 'a' || x > 'z') return false;
        }
        return true;
    }

    /** NUL-terminated UTF-8 for the native side; a NUL inside is refused. */
    static byte[] cString(String s, String what) {
        if (s.indexOf('\0') >= 0) throw new IllegalArgumentException(what + " contains a NUL character");
        byte[] utf8 = s.getBytes(UTF_8);
        byte[] out = new byte[utf8.length + 1];
        System.arraycopy(utf8, 0, out, 0, utf8.length);
        return out;
    }

    static byte[] cStringOrNull(String s, String what) {
        return s == null ? null : cString(s, what);
    }
}
