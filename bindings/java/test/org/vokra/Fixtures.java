package org.vokra;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;

/** Where the tests find their inputs: the repository (-Dvokra.source) and the corpus. */
final class Fixtures {
    private Fixtures() {}

    static File source(String relative) {
        return new File(System.getProperty("vokra.source"), relative);
    }

    /** A file of bindings/java/test/resources. */
    static File resource(String name) {
        return source("bindings/java/test/resources/" + name);
    }

    static byte[] bytes(File f) {
        try {
            return Files.readAllBytes(f.toPath());
        } catch (IOException e) {
            throw new AssertionError(e);
        }
    }

    static byte[] utf8(String s) {
        return s.getBytes(StandardCharsets.UTF_8);
    }

    /** The corpus folder (env VOKRA_CORPUS, else the build's setting); null when absent. */
    static File corpus() {
        String dir = System.getenv("VOKRA_CORPUS");
        if (dir == null || dir.isEmpty()) dir = System.getProperty("vokra.corpus");
        File f = dir == null ? null : new File(dir);
        return f != null && f.isDirectory() ? f : null;
    }

    /** One parse on a parser of its own. */
    static Result parse(byte[] text) {
        try (Parser p = new Parser()) {
            return p.parse(text);
        }
    }
}
