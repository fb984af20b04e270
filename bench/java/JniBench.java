import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import org.vokra.Parser;
import org.vokra.Result;

/**
 * The Java binding end to end: the file's bytes, already in memory, parsed
 * into Java objects by Parser.parse (the crossing in, the native parse, the
 * result copied out and built into objects). Prints key=value pairs as
 * vokra_run does, so bench/java/ratio.sh can set them side by side.
 *
 *   java -Djava.library.path=DIR -cp vokra.jar:vokra_java_bench.jar JniBench FILE [RUNS] [WARMUP]
 */
public final class JniBench {
    public static void main(String[] args) throws IOException {
        if (args.length < 1) {
            System.err.println("usage: JniBench FILE [RUNS] [WARMUP]");
            System.exit(2);
        }
        byte[] bytes = Files.readAllBytes(Paths.get(args[0]));
        int runs = args.length > 1 ? Integer.parseInt(args[1]) : 15;
        int warmup = args.length > 2 ? Integer.parseInt(args[2]) : 10;
        try (Parser parser = new Parser()) {
            Result r = null;
            // The first parses run interpreted; the JIT compiles the result reader meanwhile.
            for (int i = 0; i < warmup; ++i) r = parser.parse(bytes);
            double[] samples = new double[runs];
            for (int i = 0; i < runs; ++i) {
                long t0 = System.nanoTime();
                r = parser.parse(bytes);
                samples[i] = (System.nanoTime() - t0) / 1e9;
            }
            Arrays.sort(samples);
            double median = runs % 2 == 1 ? samples[runs / 2] : (samples[runs / 2 - 1] + samples[runs / 2]) / 2;
            System.out.printf("bytes=%d items=%d status=%d format=%s median_s=%.9f min_s=%.9f runs=%d%n",
                              bytes.length, r.items().size(), r.statusCode(), r.format().label(),
                              median, samples[0], runs);
        }
    }
}
