package org.vokra;

import static org.junit.Assert.assertEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.junit.Test;

/** One parser per thread, in parallel, gives exactly the serial results. */
public class ThreadsTest {
    private static byte[][] inputs() {
        List<byte[]> in = new ArrayList<>();
        String[] files = {"examples/sample.m3u", "tests/cli/album.cue", "tests/cli/media.m3u8",
                          "bindings/java/test/resources/attrs.m3u", "bindings/java/test/resources/stream.txt",
                          "bindings/java/test/resources/rich.cue"};
        for (String f : files) in.add(Fixtures.bytes(Fixtures.source(f)));
        in.add(LargeTest.iptv(5000));
        return in.toArray(new byte[0][]);
    }

    private static List<Result> parseAll(Parser p, byte[][] inputs) {
        List<Result> out = new ArrayList<>();
        for (byte[] text : inputs) out.add(p.parse(text));
        return out;
    }

    @Test
    public void parallelParsesEqualSerialOnes() throws Exception {
        byte[][] inputs = inputs();
        List<Result> serial;
        try (Parser p = new Parser()) {
            p.setJson(Parser.JSON_PLAIN);
            serial = parseAll(p, inputs);
        }
        int threads = 8, rounds = 10;
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            List<Future<List<List<Result>>>> futures = new ArrayList<>();
            for (int t = 0; t < threads; ++t) {
                Callable<List<List<Result>>> job = () -> {
                    List<List<Result>> mine = new ArrayList<>();
                    try (Parser p = new Parser()) {
                        p.setJson(Parser.JSON_PLAIN);
                        for (int r = 0; r < rounds; ++r) mine.add(parseAll(p, inputs));
                    }
                    return mine;
                };
                futures.add(pool.submit(job));
            }
            for (Future<List<List<Result>>> f : futures)
                for (List<Result> round : f.get()) assertEquals(serial, round);
        } finally {
            pool.shutdown();
        }
    }
}
