package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.nio.file.Files;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** Between calls a parser holds no result: the native record is cleared and large buffers are dropped. */
public class MemoryTest {
    @Rule
    public TemporaryFolder tmp = new TemporaryFolder();

    /** What the four native buffers and the four Java arrays may keep: 64 KiB each. */
    private static final long KEEP = 4L * 64 * 1024;

    interface Call {
        Result run(Parser p) throws Exception;
    }

    /** Reads the large list through an ItemReader; its result, which has no items. */
    private static Result drain(Parser p) {
        try (ItemReader items = p.items(new ByteArrayInputStream(LargeTest.iptv(20_000)))) {
            int n = 0;
            for (Item item : items) ++n;
            assertEquals(20_000, n);
            return items.result();
        }
    }

    @Test
    public void nothingLargeIsHeldAfterACall() throws Exception {
        byte[] large = LargeTest.iptv(20_000);
        File largeFile = tmp.newFile("large.m3u");
        Files.write(largeFile.toPath(), large);
        byte[] cue = Fixtures.bytes(Fixtures.resource("rich.cue"));
        Object[][] cases = {
            // name, call, items in the result
            {"small list", (Call) p -> p.parse(Fixtures.bytes(Fixtures.resource("attrs.m3u"))), 3},
            {"large list", (Call) p -> p.parse(large), 20_000},
            {"large file", (Call) p -> p.parseFile(largeFile.getPath()), 20_000},
            {"large file as M3U", (Call) p -> p.parseFile(largeFile.getPath(), Format.M3U, "utf-8"), 20_000},
            {"cue sheet", (Call) p -> p.parse(cue), 2},
            {"refusal", (Call) p -> p.parse(cue, Format.M3U8_HLS), 0},
            {"large stream", (Call) p -> p.parse(new ByteArrayInputStream(large)), 20_000},
            {"large stream read item by item", (Call) MemoryTest::drain, 0},
        };
        for (int json : new int[] {Parser.JSON_NONE, Parser.JSON_EXT}) {
            try (Parser p = new Parser()) {
                p.setJson(json);
                for (Object[] c : cases) {
                    String name = c[0] + " json " + json;
                    Result r = ((Call) c[1]).run(p);
                    assertEquals(name, c[2], r.items().size());
                    assertEquals(name, 0, p.heldRecord());
                    assertTrue(name + ": " + p.heldBuffers(), p.heldBuffers() <= KEEP);
                    assertTrue(name + ": " + p.heldArrays(), p.heldArrays() <= KEEP);
                }
                // A small result's buffers stay for the next parse.
                p.parse(cue);
                assertTrue(p.heldBuffers() > 0 && p.heldArrays() > 0);
            }
        }
    }
}
