import java.nio.file.Files;
import java.nio.file.Paths;
import org.vokra.Parser;
import org.vokra.Result;

/**
 * Run by run_install.cmake with the installed jar and JNI library alone:
 * parses the file it is given and prints what it found, then the files the
 * process mapped for the two native libraries.
 */
public final class InstalledHost {
    public static void main(String[] args) throws Exception {
        try (Parser p = new Parser()) {
            Result r = p.parseFile(args[0]);
            System.out.println("status=" + r.status() + " format=" + r.format().label() + " items="
                               + r.items().size() + " first=" + r.items().get(0).title());
        }
        for (String line : Files.readAllLines(Paths.get("/proc/self/maps"))) {
            int at = line.indexOf('/');
            if (at >= 0 && line.matches(".*/libvokra_(jni|engine)\\.so[.0-9]*$")) System.out.println("mapped=" + line.substring(at));
        }
    }
}
