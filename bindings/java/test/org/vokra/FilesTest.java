package org.vokra;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertThrows;
import static org.junit.Assert.assertTrue;

import java.io.File;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.util.ArrayList;
import java.util.List;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
 * The file entry: a format and an encoding, files that cannot be read as
 * IOExceptions, and results that describe their own call only.
 */
public class FilesTest {
    @Rule
    public TemporaryFolder tmp = new TemporaryFolder();

    private static final byte[] GBK_M3U = {'#', 'E', 'X', 'T', 'M', '3', 'U', '\n', '#', 'E', 'X', 'T', 'I', 'N', 'F',
                                           ':', '1', ',', (byte) 0xD6, (byte) 0xD0, (byte) 0xCE, (byte) 0xC4, '\n',
                                           'a', '.', 'm', 'p', '3', '\n'};

    private File write(String name, byte[] bytes) throws IOException {
        File f = tmp.newFile(name);
        Files.write(f.toPath(), bytes);
        return f;
    }

    /** Every format and encoding reads a file exactly as the same bytes parse in memory. */
    @Test
    public void fileEntryWithFormatAndEncoding() throws Exception {
        File gbk = write("gbk.m3u", GBK_M3U);
        File stream = Fixtures.resource("stream.txt"), cue = Fixtures.resource("rich.cue");
        Object[][] cases = {
            // file, format, encoding, status, the result's format, first title (null: no items)
            {gbk, Format.M3U, "gbk", Status.OK, Format.M3U, "中文"},
            {gbk, Format.AUTO, "cp936", Status.OK, Format.M3U, "中文"},
            {gbk, Format.AUTO, "latin1", Status.OK, Format.M3U, "\u00D6\u00D0\u00CE\u00C4"},
            {stream, Format.M3U, null, Status.ERR_FORMAT, Format.M3U, null},
            {stream, Format.STREAMING_LIST, "utf-8", Status.OK, Format.STREAMING_LIST, "First Channel"},
            {cue, Format.AUTO, null, Status.OK, Format.CUE, "One"},
            {cue, Format.M3U8_HLS, null, Status.ERR_FORMAT, Format.M3U8_HLS, null},
            {cue, Format.UNKNOWN, null, Status.ERR_FORMAT, Format.UNKNOWN, null},
            {gbk, Format.M3U, "no-such-code", Status.ERR_DECODE, Format.M3U, null},
        };
        try (Parser p = new Parser()) {
            for (Object[] c : cases) {
                File f = (File) c[0];
                Format format = (Format) c[1];
                String encoding = (String) c[2], name = f.getName() + " as " + format + "/" + encoding;
                Result r = p.parseFile(f.getPath(), format, encoding);
                assertEquals(name, p.parse(Files.readAllBytes(f.toPath()), format, encoding), r);
                assertEquals(name, c[3], r.status());
                assertEquals(name, format, r.requestedFormat());
                assertEquals(name, c[4], r.format());
                if (c[5] == null) assertTrue(name, r.items().isEmpty());
                else assertEquals(name, c[5], r.items().get(0).title());
            }
        }
    }

    static final class Unreadable {
        final String name, path;
        final Class<? extends IOException> type;
        final String message;  // the exception's message, or its beginning when it ends in "..."

        Unreadable(String name, String path, Class<? extends IOException> type, String message) {
            this.name = name;
            this.path = path;
            this.type = type;
            this.message = message;
        }
    }

    private List<Unreadable> unreadable() throws IOException {
        String dir = tmp.getRoot().getPath(), missing = new File(dir, "none.m3u").getPath();
        String missingDir = new File(dir, "no-such-dir/none.m3u").getPath();
        String underFile = new File(write("plain.m3u", Fixtures.utf8("#EXTM3U\n")), "x.m3u").getPath();
        List<Unreadable> cases = new ArrayList<>();
        cases.add(new Unreadable("missing file", missing, NoSuchFileException.class, missing));
        cases.add(new Unreadable("missing folder", missingDir, NoSuchFileException.class, missingDir));
        cases.add(new Unreadable("a folder", dir, FileSystemException.class, dir + ": Is a directory"));
        cases.add(new Unreadable("a file as a folder", underFile, IOException.class, "io: ..."));
        File locked = write("locked.m3u", Fixtures.utf8("#EXTM3U\na.mp3\n"));
        // Root reads every file: the case needs a user the permission stops.
        if (locked.setReadable(false, false) && !Files.isReadable(locked.toPath()))
            cases.add(new Unreadable("no permission", locked.getPath(), AccessDeniedException.class, locked.getPath()));
        return cases;
    }

    /**
     * A file that cannot be read throws; the exception follows a rich result
     * on the same parser, and the next result holds nothing of either.
     */
    @Test
    public void unreadableFilesThrow() throws Exception {
        String rich = Fixtures.resource("attrs.m3u").getPath(), sheet = Fixtures.resource("rich.cue").getPath();
        try (Parser p = new Parser()) {
            for (Unreadable c : unreadable()) {
                for (String before : new String[] {rich, sheet}) {
                    Result earlier = p.parseFile(before);
                    assertTrue(c.name, !earlier.items().isEmpty());
                    IOException e = assertThrows(c.name, IOException.class, () -> p.parseFile(c.path, Format.M3U, null));
                    assertEquals(c.name, c.type, e.getClass());
                    if (c.message.endsWith("...")) {
                        String prefix = c.message.substring(0, c.message.length() - 3);
                        assertTrue(c.name + ": " + e.getMessage(), e.getMessage().startsWith(prefix));
                    } else {
                        assertEquals(c.name, c.message, e.getMessage());
                    }
                    Result next = p.parse(new byte[0]);
                    assertEquals(c.name, Status.ERR_FORMAT, next.status());
                    assertEquals(c.name, "unknown playlist format", next.lastError());
                    assertTrue(c.name, next.items().isEmpty() && next.warnings().isEmpty()
                                           && next.headerAttributes().isEmpty());
                    assertTrue(c.name, next.cueSheet().tracks().isEmpty());
                    assertNull(c.name, next.cueSheet().title());
                }
            }
        }
    }

    /** The exception of each kind, with java.nio.file and without it (Android below API 26). */
    @Test
    public void fileErrorKinds() {
        Object[][] cases = {
            // kind, java.nio.file present, class, message
            {FileErrors.MISSING, true, NoSuchFileException.class, "/x/a.m3u"},
            {FileErrors.DENIED, true, AccessDeniedException.class, "/x/a.m3u"},
            {FileErrors.DIRECTORY, true, FileSystemException.class, "/x/a.m3u: Is a directory"},
            {FileErrors.OTHER, true, IOException.class, "io: Input/output error"},
            {FileErrors.NONE, true, IOException.class, "seek"},
            {FileErrors.MISSING, false, FileNotFoundException.class, "/x/a.m3u (No such file or directory)"},
            {FileErrors.DENIED, false, FileNotFoundException.class, "/x/a.m3u (Permission denied)"},
            {FileErrors.DIRECTORY, false, FileNotFoundException.class, "/x/a.m3u (Is a directory)"},
            {FileErrors.OTHER, false, IOException.class, "io: Input/output error"},
        };
        for (Object[] c : cases) {
            String message = c[0].equals(FileErrors.NONE) ? "seek" : "io: Input/output error";
            IOException e = FileErrors.of((Integer) c[0], "/x/a.m3u", message, (Boolean) c[1]);
            assertEquals(c[2], e.getClass());
            assertEquals(c[3], e.getMessage());
        }
    }
}
