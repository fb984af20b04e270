// The vokra tool run as a user runs it: arguments, standard input (text, a
// fixture, a pipe or a terminal), standard output (captured, a full disk or
// a closed pipe), and what comes back on standard output, standard error and
// as the exit status. JSON output is read back and compared member by member.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <yyjson.h>

#include "test_util.h"
#include "vokra_engine.h"

namespace {

enum class In { kText, kFixture, kPipe, kTerminal };
// kFull writes to /dev/full, where each write fails with ENOSPC. The two pipe kinds have no reader
// left; they differ only in SIGPIPE, which ends the tool by default and, when ignored, leaves it a
// failed write with EPIPE.
enum class Out { kCapture, kFull, kClosedPipe, kClosedPipeIgnored };

struct Input {
    In kind = In::kText;
    std::string value;  // the text (also of the pipe), or the fixture's name
};

// `out` is filled only for Out::kCapture. A status still at -1 means the pseudo-terminal, the fork
// or the wait failed; no case expects that value, so it shows up as a failed comparison.
struct Outcome {
    std::string out, err;
    int status = -1;  // the exit status, or 128 + the signal that ended it
};

std::string slurp(const std::string &path) { return vokra_test::read_file(path); }

// Writes the whole text; false when the reader went away.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Each run gets its own folder for the standard streams it keeps in files, and the destructor
// removes the folder with all it holds.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string that is
        // kept, not a literal.
        std::string pattern = std::filesystem::temp_directory_path().string() + "/vokra-cli.XXXXXX";
        // An empty path records that no folder was made, and the destructor then removes nothing.
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempDir() {
        // The error_code overload reports a failed removal through `ec` instead of throwing, which
        // would end the process from inside a destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string file(const char *name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs the tool in the fixtures' folder. Everything the child needs is made
// before the fork, so that the child only opens, duplicates and executes.
Outcome run_tool(const std::vector<std::string> &args, const Input &in = {}, Out out = Out::kCapture) {
    TempDir dir;
    std::string in_path = in.kind == In::kFixture ? in.value : dir.file("stdin");
    if (in.kind == In::kText) std::ofstream(in_path, std::ios::binary) << in.value;
    int terminal = -1, in_pipe[2] = {-1, -1};
    // A thread writes the pipe's text while the tool reads it, so that a
    // text of any length fits; a tool that stops reading early ends it.
    signal(SIGPIPE, SIG_IGN);
    if (in.kind == In::kPipe && pipe(in_pipe) != 0) return {};
    if (in.kind == In::kTerminal) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return {};
        in_path = ptsname(terminal);
    }
    std::string out_path = out == Out::kFull ? "/dev/full" : dir.file("stdout"), err_path = dir.file("stderr");
    int pipe_fds[2] = {-1, -1};
    if ((out == Out::kClosedPipe || out == Out::kClosedPipeIgnored) && pipe(pipe_fds) == 0) close(pipe_fds[0]);
#ifndef VOKRA_TOOL_RUNNER
#define VOKRA_TOOL_RUNNER  // the emulator's words before the tool in a cross build
#endif
    std::vector<std::string> words = {VOKRA_TOOL_RUNNER VOKRA_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        if (in_pipe[1] >= 0) close(in_pipe[1]);
        int fd_in = in_pipe[0] >= 0 ? in_pipe[0] : open(in_path.c_str(), O_RDONLY | O_NOCTTY);
        int fd_out = pipe_fds[1] >= 0 ? pipe_fds[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fd_err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd_in < 0 || fd_out < 0 || fd_err < 0 || chdir(VOKRA_CLI_DATA) != 0) _exit(126);
        dup2(fd_in, 0);
        dup2(fd_out, 1);
        dup2(fd_err, 2);
        signal(SIGPIPE, out == Out::kClosedPipeIgnored ? SIG_IGN : SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pipe_fds[1] >= 0) close(pipe_fds[1]);
    if (in_pipe[0] >= 0) close(in_pipe[0]);
    std::thread writer;
    if (in_pipe[1] >= 0)
        writer = std::thread([fd = in_pipe[1], &text = in.value] {
            write_all(fd, text);
            close(fd);
        });
    Outcome o;
    int wstatus = 0;
    if (writer.joinable()) writer.join();
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid)
        o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (terminal >= 0) close(terminal);
    if (out == Out::kCapture) o.out = slurp(out_path);
    o.err = slurp(err_path);
    return o;
}

// --- JSON comparison -----------------------------------------------------------

struct Doc {
    // Owned by this object, and null when the text is not valid JSON. yyjson accepts a null
    // document both when asked for its root and when freeing it, so bad text simply gives a null
    // root.
    yyjson_doc *doc;
    explicit Doc(const std::string &text) : doc(yyjson_read(text.data(), text.size(), 0)) {}
    ~Doc() { yyjson_doc_free(doc); }
    // A copy would free the same document a second time.
    Doc(const Doc &) = delete;
    Doc &operator=(const Doc &) = delete;
    yyjson_val *root() const { return yyjson_doc_get_root(doc); }
};

// Every member of an object in `want` is in `got` with a value that holds
// it, arrays hold as many elements each holding its counterpart, and other
// values are equal.
bool holds(yyjson_val *got, yyjson_val *want) {
    // The yyjson type tests are false for null, so a missing member or an unparsed document needs
    // no check of its own before this point.
    if (yyjson_is_obj(want)) {
        if (!yyjson_is_obj(got)) return false;
        size_t index, count;
        yyjson_val *key, *value;
        yyjson_obj_foreach(want, index, count, key, value) {
            // yyjson_obj_get gives null for a member that `got` lacks, and the recursive call
            // turns that into false. Extra members of `got` are never visited, so they do no harm.
            if (!holds(yyjson_obj_get(got, yyjson_get_str(key)), value)) return false;
        }
        return true;
    }
    if (yyjson_is_arr(want)) {
        // The sizes have to agree, so an empty object in the expectation works as a placeholder.
        // The items `[{"title":"Example News"},{},{}]` demand three objects but look only inside
        // the first.
        if (!yyjson_is_arr(got) || yyjson_arr_size(got) != yyjson_arr_size(want)) return false;
        for (size_t i = 0; i < yyjson_arr_size(want); ++i)
            if (!holds(yyjson_arr_get(got, i), yyjson_arr_get(want, i))) return false;
        return true;
    }
    return got != nullptr && yyjson_equals(got, want);
}

// Where the document does not hold the expectation, or its top-level
// members come in another order than the expectation's; "" when it does.
std::string json_mismatch(const std::string &want_text, const std::string &got_text) {
    Doc want(want_text), got(got_text);
    // A slip in the table's own JSON is reported as such and cannot pass as a match.
    if (!yyjson_is_obj(want.root())) return "bad expectation " + want_text;
    if (!holds(got.root(), want.root())) return "does not hold " + want_text + ": " + got_text;
    std::vector<std::string> got_keys;
    size_t index, count;
    yyjson_val *key, *value;
    yyjson_obj_foreach(got.root(), index, count, key, value) { got_keys.push_back(yyjson_get_str(key)); }
    // The search for each wanted key starts where the previous one was found. With output keys
    // file, status, format, item_count, the wanted format and item_count are found at 2 and then
    // 3. Wanted in reverse order, format would be sought from 3 onwards and missed. holds() has
    // already shown that the key exists, so a miss can only mean the order.
    auto at = got_keys.begin();
    yyjson_obj_foreach(want.root(), index, count, key, value) {
        at = std::find(at, got_keys.end(), yyjson_get_str(key));
        if (at == got_keys.end()) return std::string("member ") + yyjson_get_str(key) + " out of order: " + got_text;
    }
    return "";
}

// A final newline adds no empty line, and a last line without one still counts. The caller
// therefore has to check the closing newline itself.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// --- the table -----------------------------------------------------------------

// kExact: standard output as written. kContains: it holds the text.
// kJsonLines: one compact JSON object a line, each holding the members of
// the matching line of the expectation. kPrettyJson: one indented document
// holding the members of the expectation.
enum class Expect { kExact, kContains, kJsonLines, kPrettyJson };

// The table fills these by position, so the order of the fields must match its rows. `name`
// becomes part of the test's name and has to be unique, made of letters, digits and underscores.
struct Case {
    const char *name;
    std::vector<std::string> args;
    Input in;
    Out out;
    Expect expect;
    std::string want_out;
    std::string want_err;
    int want_status;
};

// This and the strings below must stay above kCases. Objects of one source file are constructed in
// the order of their definitions, and the table copies these strings while it is built.
const std::string kUsageTail = "; try 'vokra --help'\n";
const std::string kExampleJson = R"({"format":"m3u","item_count":3,"items":[{"title":"Example News"},{},{}]})";
const std::string kExampleLine = R"({"format":"m3u","item_count":3})";
const std::string kCueLine = R"({"format":"cue","item_count":2})";
// Cases also paste this text between the quotes of raw JSON, so it must hold no character that
// JSON would need escaped.
const std::string kHlsError = "HLS manifest detected; not parsed as playlist items";
// CUE times count 75 frames a second, and the milliseconds are rounded down: 04:59:70 is 299 s +
// 70/75 s = 299933.3 ms, printed as 299933, and 05:01:02 is 301 s + 2/75 s = 301026.7 ms, printed
// as 301026.
const std::string kCueListing =
    "track 1: number 2\n    TITLE: Second\n    PERFORMER: Band\n    FILE: album.wav\n    DATATYPE: AUDIO\n"
    "    INDEX 00 04:59:70 (299933 ms)\n    INDEX 01 05:01:02 (301026 ms)\n";

std::string repeated(const std::string &line, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += line;
    return out;
}

const Input kTerminal{In::kTerminal, ""};
Input fixture(const char *name) { return {In::kFixture, std::string(VOKRA_CLI_DATA) + "/" + name}; }

// A --max-input value refused as a usage error.
Case bad_max_input(const char *name, const std::string &value) {
    return {name, {"--max-input=" + value}, {}, Out::kCapture, Expect::kExact, "",
            "vokra: --max-input takes a size such as 4096, 512K, 64M or 1G, not '" + value + "'" + kUsageTail, 2};
}

// The members of the example's JSON are compared in depth by the library's
// own tests; these cases check that the tool hands on the right document.
const std::vector<Case> kCases = {
    // Where the input comes from.
    {"no_file_on_terminal_parses_example", {}, kTerminal, Out::kCapture, Expect::kJsonLines, kExampleLine, "", 0},
    {"no_file_reads_piped_stdin", {}, fixture("album.cue"), Out::kCapture, Expect::kJsonLines, kCueLine, "", 0},
    {"dash_reads_stdin", {"-"}, fixture("album.cue"), Out::kCapture, Expect::kJsonLines, kCueLine, "", 0},
    {"file_ignores_stdin", {"album.cue"}, fixture("warn.m3u"), Out::kCapture, Expect::kJsonLines, kCueLine, "", 0},
    {"stdin_named_twice", {"-", "-"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: standard input (-) can be read only once" + kUsageTail, 2},
    {"empty_stdin_is_refused", {}, {}, Out::kCapture, Expect::kJsonLines, R"({"format":"unknown","item_count":0})",
     "vokra: <stdin>: unknown playlist format\n", 3},

    // Single-file output as before.
    {"json_is_the_library_text", {"album.cue"}, {}, Out::kCapture, Expect::kJsonLines, kCueLine, "", 0},
    {"pretty", {"--pretty"}, kTerminal, Out::kCapture, Expect::kPrettyJson, kExampleJson, "", 0},
    {"list", {"--list"}, kTerminal, Out::kCapture, Expect::kContains,
     "file: (built-in example)\nformat: m3u (0)\nstatus: 0\nitems: 3\n"
     "[0] https://example.com/live/news.m3u8\n    title: Example News\n",
     "", 0},
    {"list_cue_sheet", {"--list", "album.cue"}, {}, Out::kCapture, Expect::kContains, kCueListing, "", 0},
    {"refused_manifest", {"media.m3u8"}, {}, Out::kCapture, Expect::kJsonLines, R"({"format":"m3u8-hls"})",
     "vokra: media.m3u8: " + kHlsError + "\n", 3},

    // Files that cannot be read: the message names them, nothing on standard output.
    {"missing_file", {"no-such.m3u"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: no-such.m3u: No such file or directory\n", 5},
    {"missing_file_chosen_format", {"--format=m3u", "no-such.m3u"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: no-such.m3u: No such file or directory\n", 5},
    {"folder", {"--format=cue", "."}, {}, Out::kCapture, Expect::kExact, "", "vokra: .: Is a directory\n", 5},

    // Several files print as one does: the library's text a line; with --ext,
    // the extended JSON with "file" first. The first failure is the status.
    {"several_files", {"album.cue", "media.m3u8", "no-such.m3u", "warn.m3u"}, {}, Out::kCapture, Expect::kJsonLines,
     kCueLine + "\n" + R"({"format":"m3u8-hls","item_count":0})" + "\n" + R"({"format":"m3u","item_count":2})",
     "vokra: media.m3u8: " + kHlsError + "\nvokra: no-such.m3u: No such file or directory\n", 3},
    {"several_files_ext",
     {"--ext", "album.cue", "media.m3u8", "no-such.m3u", "warn.m3u"},
     {},
     Out::kCapture,
     Expect::kJsonLines,
     R"({"file":"album.cue","status":0,"format":"cue","detected_format":3,"last_error":"","item_count":2})"
     "\n"
     R"({"file":"media.m3u8","status":3,"detected_format":1,"last_error":")" +
         kHlsError + R"("})" + "\n" + R"({"file":"warn.m3u","status":0,"item_count":2})",
     "vokra: media.m3u8: " + kHlsError + "\nvokra: no-such.m3u: No such file or directory\n",
     3},
    {"several_files_jobs",
     {"--ext", "--jobs", "3", "no-such.m3u", "album.cue", "media.m3u8", "warn.m3u"},
     {},
     Out::kCapture,
     Expect::kJsonLines,
     R"({"file":"album.cue"})"
     "\n"
     R"({"file":"media.m3u8","status":3})"
     "\n"
     R"({"file":"warn.m3u"})",
     "vokra: no-such.m3u: No such file or directory\nvokra: media.m3u8: " + kHlsError + "\n",
     5},
    {"several_files_list", {"--list", "album.cue", "warn.m3u"}, {}, Out::kCapture, Expect::kContains,
     "warnings: 0\nfile: warn.m3u\nformat: m3u (0)\n", "", 0},
    {"ext_single_file", {"--ext", "album.cue"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"file":"album.cue","status":0,"format":"cue","detected_format":3,"last_error":""})", "", 0},
    {"ext_stdin", {"--ext"}, fixture("album.cue"), Out::kCapture, Expect::kJsonLines,
     R"({"file":"-","status":0})", "", 0},
    {"ext_pretty", {"--ext", "--pretty", "media.m3u8"}, {}, Out::kCapture, Expect::kPrettyJson,
     R"({"file":"media.m3u8","status":3,"last_error":")" + kHlsError + R"("})", "vokra: media.m3u8: " + kHlsError + "\n",
     3},

    // Standard output that cannot be written.
    {"full_disk", {"album.cue"}, {}, Out::kFull, Expect::kExact, "", "vokra: standard output: No space left on device\n",
     7},
    {"closed_pipe_ends_by_sigpipe", {"album.cue"}, {}, Out::kClosedPipe, Expect::kExact, "", "", 128 + SIGPIPE},
    {"closed_pipe_ignored_sigpipe_is_quiet", {"album.cue"}, {}, Out::kClosedPipeIgnored, Expect::kExact, "", "", 7},

    // Options: the forms, the values, the errors.
    {"format_name", {"--format=cue", "album.cue"}, {}, Out::kCapture, Expect::kJsonLines, kCueLine, "", 0},
    {"format_code_separate", {"--format", "3", "album.cue"}, {}, Out::kCapture, Expect::kJsonLines, kCueLine, "", 0},
    {"format_streaming_list", {"--format=streaming-list", "schemes.txt"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"format":"streaming-list","item_count":1})", "", 0},
    {"format_hls_refused", {"--format=m3u8-hls", "album.cue"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"format":"m3u8-hls"})", "vokra: album.cue: " + kHlsError + "\n", 3},
    {"format_code_out_of_range", {"--format=9", "album.cue"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: unknown format '9'" + kUsageTail, 2},
    {"format_unknown_name", {"--format=hls", "album.cue"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: unknown format 'hls'" + kUsageTail, 2},
    {"missing_value", {"album.cue", "--format"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: option '--format' needs a value (NAME|CODE)" + kUsageTail, 2},
    {"value_on_flag", {"--pretty=yes"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: option '--pretty' takes no value" + kUsageTail, 2},
    {"unknown_option", {"--colour"}, {}, Out::kCapture, Expect::kExact, "", "vokra: unknown option '--colour'" + kUsageTail,
     2},
    {"unknown_short_option", {"-x"}, {}, Out::kCapture, Expect::kExact, "", "vokra: unknown option '-x'" + kUsageTail, 2},
    {"outputs_exclude", {"--pretty", "--list"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: --pretty and --list exclude each other" + kUsageTail, 2},
    {"ext_with_lint", {"--lint", "--ext"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: --ext and --lint exclude each other" + kUsageTail, 2},
    {"items_with_pretty", {"--pretty", "--items"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: --items and --pretty exclude each other" + kUsageTail, 2},
    {"items_with_jobs", {"--items", "--jobs=2", "album.cue"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: --items and --jobs exclude each other" + kUsageTail, 2},
    {"items_of_example", {"--items"}, kTerminal, Out::kCapture, Expect::kJsonLines,
     R"({"title":"Example News"})" "\n{}\n{}\n" R"({"format":"m3u","item_count":3})", "", 0},
    {"items_refused", {"--items", "--ext", "media.m3u8"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"file":"media.m3u8","status":3,"item_count":0})", "vokra: media.m3u8: " + kHlsError + "\n", 3},
    {"items_missing_file", {"--items", "no-such.m3u", "album.cue"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"title":"First"})" "\n" R"({"title":"Second"})" "\n" R"({"format":"cue","item_count":2})",
     "vokra: no-such.m3u: No such file or directory\n", 5},
    {"items_closed_pipe_ignored_sigpipe_is_quiet", {"--items", "album.cue"}, {}, Out::kClosedPipeIgnored,
     Expect::kExact, "", "", 7},
    {"jobs_zero", {"--jobs=0", "album.cue"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: --jobs takes a number from 1 to 256, not '0'" + kUsageTail, 2},
    {"double_dash_ends_options", {"--", "--pretty"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: --pretty: No such file or directory\n", 5},
    {"encoding", {"--encoding=latin1", "commas.m3u"}, {}, Out::kCapture, Expect::kJsonLines, R"({"item_count":1})", "",
     0},
    // The bytes C4 E3 are one GBK character (the unnamed chain's first
    // step) and two Latin-1 ones: the named encoding reaches the file entry.
    {"format_and_encoding_of_a_file", {"--headerless", "--format=m3u", "--encoding=latin1", "latin1.m3u"}, {},
     Out::kCapture, Expect::kJsonLines, R"({"items":[{"title":"\u00c4\u00e3"}]})", "", 0},
    {"format_and_encoding_of_a_pipe", {"--headerless", "--format=m3u", "--encoding=latin1", "/dev/stdin"},
     {In::kPipe, "#EXTINF:1,\xC4\xE3\nsong.mp3\n"}, Out::kCapture, Expect::kJsonLines,
     R"({"items":[{"title":"\u00c4\u00e3"}]})", "", 0},

    // --max-input: an endless stream stops one byte past the cap, as stdin
    // and as a device named as a FILE; the sizes around the cap are in
    // CliMaxInput below.
    {"max_input_endless_stdin", {"--max-input=64k"}, {In::kFixture, "/dev/zero"}, Out::kCapture, Expect::kExact, "",
     "vokra: <stdin>: larger than --max-input (65536 bytes)\n", 9},
    {"max_input_endless_device", {"--max-input", "1M", "/dev/zero"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: /dev/zero: larger than --max-input (1048576 bytes)\n", 9},
    bad_max_input("max_input_zero", "0"),
    bad_max_input("max_input_fraction", "1.5M"),
    bad_max_input("max_input_suffix_alone", "K"),
    bad_max_input("max_input_negative", "-1"),
    bad_max_input("max_input_overflows", "99999999999999999999"),
    bad_max_input("max_input_suffix_overflows", "17179869184G"),

    // Parser options.
    {"title_comma_last", {"commas.m3u"}, {}, Out::kCapture, Expect::kJsonLines, R"({"items":[{"title":"Title"}]})", "",
     0},
    {"title_comma_first", {"--title-comma=first", "commas.m3u"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"items":[{"title":"Artist, Title"}]})", "", 0},
    {"title_comma_bad", {"--title-comma=middle", "commas.m3u"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: bad value 'middle' for --title-comma" + kUsageTail, 2},
    {"headerless_refused", {"--format=m3u", "headerless.m3u"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"item_count":0})", "vokra: headerless.m3u: Not a valid M3U file. Missing header.\n", 3},
    {"headerless_accepted", {"--headerless", "--format=m3u", "headerless.m3u"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"item_count":1})", "", 0},
    // --headerless detects as leniently: a FILE of paths is M3U without --format.
    {"headerless_detected", {"--headerless", "headerless.m3u"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"format":"m3u","item_count":1})", "", 0},
    {"headerless_strict_detection", {"--headerless", "--detection=strict", "headerless.m3u"}, {}, Out::kCapture,
     Expect::kJsonLines, R"({"item_count":0})", "vokra: headerless.m3u: unknown playlist format\n", 3},
    {"detection_lenient_blank", {"--detection=lenient", "-"}, {In::kPipe, "\n  \n"}, Out::kCapture,
     Expect::kJsonLines, R"({"format":"m3u","item_count":0})", "", 0},
    {"detection_bad", {"--detection=loose", "headerless.m3u"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: bad value 'loose' for --detection" + kUsageTail, 2},
    {"title_comma_after_attributes", {"--title-comma=after-attributes", "-"},
     {In::kPipe, "#EXTM3U\n#EXTINF:-1,tvg-id=\"a\" tvg-name=\"A\",News, Weather\nhttp://x/a\n"}, Out::kCapture,
     Expect::kJsonLines, R"({"items":[{"title":"News, Weather","attrs":{"tvg-id":"a","tvg-name":"A"}}]})", "", 0},
    {"schemes_default", {"schemes.txt"}, {}, Out::kCapture, Expect::kJsonLines, R"({"item_count":1})", "", 0},
    {"schemes_any", {"--schemes=*", "schemes.txt"}, {}, Out::kCapture, Expect::kJsonLines, R"({"item_count":2})", "", 0},
    {"schemes_list", {"--schemes", "mms", "schemes.txt"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"items":[{"location":"mms://b.example/radio"}]})", "", 0},
    {"schemes_bad", {"--schemes=a b", "schemes.txt"}, {}, Out::kCapture, Expect::kExact, "",
     "vokra: bad value 'a b' for --schemes" + kUsageTail, 2},
    {"cue_file_track", {"cuefile.cue"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"items":[{"location":"a.wav"},{"location":"a.wav"}]})", "", 0},
    {"cue_file_index", {"--cue-file=index", "cuefile.cue"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"items":[{"location":"a.wav"},{"location":"b.wav"}]})", "", 0},

    // --lint: compiler-style lines for what the input is at fault for, each
    // naming its tag, and a status that says whether there were any. Lines
    // the result keeps (options, a bare path, another player's tag) draw none.
    {"lint_warnings", {"--lint", "defects.m3u", "warn.m3u", "album.cue"}, {}, Out::kCapture, Expect::kExact,
     "defects.m3u:6: warning: m3u: ignored tag #EXTVLCOPT without colon\n"
     "defects.m3u:7: warning: m3u: invalid EXTINF\n",
     "", 8},
    {"lint_clean", {"--lint", "warn.m3u", "album.cue"}, {}, Out::kCapture, Expect::kExact, "", "", 0},
    {"lint_stdin", {"--lint"}, fixture("defects.m3u"), Out::kCapture, Expect::kContains,
     "<stdin>:7: warning: m3u: invalid EXTINF\n", "", 8},
    {"lint_failure", {"--lint", "media.m3u8", "defects.m3u"}, {}, Out::kCapture, Expect::kContains,
     "media.m3u8: error: " + kHlsError + "\ndefects.m3u:6: warning:", "", 3},
    // Past the 512 warnings kept, the rest are counted.
    {"lint_dropped", {"--lint"}, Input{In::kText, "#EXTM3U\n" + repeated("#EXTINF\n", 515)}, Out::kCapture,
     Expect::kContains, "<stdin>:513: warning: m3u: invalid EXTINF\n<stdin>: warning: 3 more warnings not kept\n",
     "", 8},
    // The default JSON keeps today's texts.
    {"json_keeps_all_warnings", {"warn.m3u"}, {}, Out::kCapture, Expect::kJsonLines,
     R"({"warnings":["m3u: unknown tag","m3u: bare path accepted"]})", "", 0},

    // --help and --version.
    {"help", {"--help"}, {}, Out::kCapture, Expect::kContains,
     "Exit status:\n  0  every input parsed (with --lint: and gave no warning)\n", "", 0},
    {"help_short", {"-h", "--jobs=2"}, {}, Out::kCapture, Expect::kContains,
     "Formats: auto (-1), m3u (0), m3u8-hls (1), streaming-list (2), cue (3)\n", "", 0},
    {"version", {"--version"}, {}, Out::kCapture, Expect::kExact,
     "vokra " VOKRA_VERSION_STRING "\nlibrary: vokra_engine " VOKRA_VERSION_STRING "\nyyjson: " YYJSON_VERSION_STRING
     "\ndetector: " VOKRA_TEST_DETECTOR "\n",
     "", 0},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Failure messages then show the case's name.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

bool have_terminal() {
    int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

class Cli : public ::testing::TestWithParam<Case> {};

TEST_P(Cli, Run) {
    const Case &c = GetParam();
    // Where no pseudo-terminal can be opened, run_tool would return status -1 and the case would
    // fail for a reason that has nothing to do with the tool.
    if (c.in.kind == In::kTerminal && !have_terminal()) GTEST_SKIP() << "no terminal device";
    Outcome o = run_tool(c.args, c.in, c.out);
    EXPECT_EQ(o.status, c.want_status);
    EXPECT_EQ(o.err, c.want_err);
    switch (c.expect) {
    case Expect::kExact: EXPECT_EQ(o.out, c.want_out); break;
    case Expect::kContains: EXPECT_NE(o.out.find(c.want_out), std::string::npos) << o.out; break;
    case Expect::kJsonLines: {
        std::vector<std::string> want = lines_of(c.want_out), got = lines_of(o.out);
        // This has to stop the test on a mismatch, because the loop below indexes `got` by the
        // size of `want`. Each kJsonLines case expects at least one line, so equal counts also
        // mean that `o.out` is not empty when back() is called.
        ASSERT_EQ(got.size(), want.size()) << o.out;
        EXPECT_EQ(o.out.back(), '\n');
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(json_mismatch(want[i], got[i]), "") << "line " << i;
        break;
    }
    case Expect::kPrettyJson:
        // The line break and four spaces before the member show that the document is indented,
        // which the parsed comparison below cannot see. A case of this kind thus needs output with
        // a top-level item_count.
        EXPECT_NE(o.out.find("\n    \"item_count\": "), std::string::npos) << o.out;
        EXPECT_EQ(json_mismatch(c.want_out, o.out), "");
        break;
    }
}

// The case's name replaces the running number, giving test names such as Table/Cli.Run/lint_clean.
INSTANTIATE_TEST_SUITE_P(Table, Cli, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

// --max-input=1K around its cap, for each way an input comes: an input of
// the cap's size is parsed, one a byte larger is refused with nothing on
// standard output.
enum class Way { kStdinFile, kStdinPipe, kFile, kFileWithFormat };

struct MaxInputCase {
    const char *name;
    Way way;
    size_t size;
};

const MaxInputCase kMaxInputCases[] = {
    {"stdin_under", Way::kStdinFile, 1023},       {"stdin_at", Way::kStdinFile, 1024},
    {"stdin_over", Way::kStdinFile, 1025},        {"pipe_at", Way::kStdinPipe, 1024},
    {"pipe_over", Way::kStdinPipe, 1025},         {"file_under", Way::kFile, 1023},
    {"file_at", Way::kFile, 1024},                {"file_over", Way::kFile, 1025},
    {"file_format_at", Way::kFileWithFormat, 1024}, {"file_format_over", Way::kFileWithFormat, 1025},
};

void PrintTo(const MaxInputCase &c, std::ostream *os) { *os << c.name; }

class CliMaxInput : public ::testing::TestWithParam<MaxInputCase> {};

TEST_P(CliMaxInput, RefusesOneByteBeyond) {
    const MaxInputCase &c = GetParam();
    std::string text = "#EXTM3U\n#EXTINF:1,t\nhttp://h/a\n";
    text.resize(c.size, '\n');
    TempDir dir;
    std::string path = dir.file("list.m3u");
    std::ofstream(path, std::ios::binary) << text;
    std::vector<std::string> args = {"--max-input=1K"};
    if (c.way == Way::kFileWithFormat) args.push_back("--format=m3u");
    Input in = {In::kText, text};
    if (c.way == Way::kStdinPipe) in.kind = In::kPipe;
    if (c.way == Way::kFile || c.way == Way::kFileWithFormat) {
        args.push_back(path);
        in = {};
    }
    Outcome o = run_tool(args, in);
    if (c.size <= 1024) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(json_mismatch(R"({"format":"m3u","item_count":1})", o.out), "");
        EXPECT_EQ(o.err, "");
    } else {
        std::string name = args.back() == path ? path : "<stdin>";
        EXPECT_EQ(o.status, 9);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "vokra: " + name + ": larger than --max-input (1024 bytes)\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliMaxInput, ::testing::ValuesIn(kMaxInputCases),
                         [](const ::testing::TestParamInfo<MaxInputCase> &param) {
                             return std::string(param.param.name);
                         });

// --max-input on a pipe past the first window: the bytes up to the cap are
// fed, so --items prints the items they complete, and nothing more.
struct MaxPipeCase {
    const char *name;
    bool items;
};

const MaxPipeCase kMaxPipeCases[] = {{"json", false}, {"items", true}};

void PrintTo(const MaxPipeCase &c, std::ostream *os) { *os << c.name; }

class CliMaxInputPipe : public ::testing::TestWithParam<MaxPipeCase> {};

TEST_P(CliMaxInputPipe, StopsAtTheCap) {
    const MaxPipeCase &c = GetParam();
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) text += "#EXTINF:1,t" + std::to_string(i) + "\nhttp://h/" + std::to_string(i) + "\n";
    text = "#EXTM3U\n" + text;
    constexpr size_t kCap = 200 * 1024;
    std::vector<std::string> args = {"--max-input=200K"};
    if (c.items) args.push_back("--items");
    Outcome o = run_tool(args, {In::kPipe, text});
    EXPECT_EQ(o.status, 9);
    EXPECT_EQ(o.err, "vokra: <stdin>: larger than --max-input (204800 bytes)\n");
    size_t complete = 0;  // items whose location line ends within the cap
    for (size_t at = text.find("\nhttp"); at != std::string::npos; at = text.find("\nhttp", at + 1))
        if (text.find('\n', at + 1) < kCap) ++complete;
    std::vector<std::string> lines = lines_of(o.out);
    ASSERT_EQ(lines.size(), c.items ? complete : 0u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(json_mismatch(R"({"title":"t)" + std::to_string(i) + R"("})", lines[i]), "") << lines[i];
}

INSTANTIATE_TEST_SUITE_P(Table, CliMaxInputPipe, ::testing::ValuesIn(kMaxPipeCases),
                         [](const ::testing::TestParamInfo<MaxPipeCase> &param) {
                             return std::string(param.param.name);
                         });

// What an input prints follows the options alone: the same inputs in one run
// and split over runs in every way (each run given the same standard
// input, which only the run naming "-" reads) print the same bytes, on
// standard output and on standard error.
const std::vector<std::string> kBatch = {"warn.m3u", "-", "no-such.m3u", "media.m3u8"};

struct SplitCase {
    const char *name;
    std::vector<std::string> flags;
};

const SplitCase kSplitCases[] = {
    {"json", {}},
    {"pretty", {"--pretty"}},
    {"ext", {"--ext"}},
    {"ext_pretty", {"--ext", "--pretty"}},
    {"list", {"--list"}},
    {"lint", {"--lint"}},
    {"ext_jobs", {"--ext", "--jobs=3"}},
};

void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }

class CliSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CliSplit, EveryWayOfSplittingPrintsTheSame) {
    const SplitCase &c = GetParam();
    auto run_part = [&](size_t from, size_t to) {
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), kBatch.begin() + from, kBatch.begin() + to);
        return run_tool(args, fixture("album.cue"));
    };
    Outcome whole = run_part(0, kBatch.size());
    ASSERT_FALSE(whole.out.empty());
    ASSERT_NE(whole.err.find("no-such.m3u"), std::string::npos) << whole.err;
    // Bit i of `cuts` set: a run ends after input i.
    for (unsigned cuts = 1; cuts < 1u << (kBatch.size() - 1); ++cuts) {
        std::string out, err;
        for (size_t from = 0, i = 0; i < kBatch.size(); ++i)
            if (i + 1 == kBatch.size() || (cuts >> i & 1u) != 0) {
                Outcome part = run_part(from, i + 1);
                out += part.out;
                err += part.err;
                from = i + 1;
            }
        EXPECT_EQ(out, whole.out) << "cuts " << cuts;
        EXPECT_EQ(err, whole.err) << "cuts " << cuts;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliSplit, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase> &param) { return std::string(param.param.name); });

// Every option --help lists is in the manual page and none is missing from
// --help: the options as `--name` words of each text.
std::set<std::string> option_words(const std::string &text) {
    std::set<std::string> words;
    // A match ends at the first character that is neither a lower-case letter nor a dash, so
    // `--format=cue` yields `--format`. The set drops repeated mentions.
    std::regex word("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        words.insert(it->str());
    return words;
}

TEST(CliDocs, ManualPageNamesTheOptionsOfHelp) {
    std::string help = run_tool({"--help"}).out;
    std::string page = slurp(std::string(VOKRA_TOOLS_SOURCE) + "/vokra.1");
    // Has to come before the search for options: the page may write `\-\-list`, in which the
    // pattern would find no `--`.
    page.erase(std::remove(page.begin(), page.end(), '\\'), page.end());  // troff's \- is a dash
    std::set<std::string> in_help = option_words(help), in_page = option_words(page);
    // Two empty sets would compare equal, so this lower bound makes the test fail if the tool did
    // not run or printed no help.
    EXPECT_GE(in_help.size(), 13u);
    EXPECT_EQ(in_help, in_page);
    EXPECT_NE(page.find("\"vokra_engine " VOKRA_VERSION_STRING "\""), std::string::npos) << "the page's version";
}

// --- the JSON bytes ------------------------------------------------------------

// What the tool prints for one file, built here from the library's own text:
// read back, the "file" member inserted first, written again (indented with
// --pretty); a name that is not UTF-8 goes with its stray bytes as U+FFFD and
// every character beyond ASCII escaped. Without a name (no --ext)
// the compact text is the library's as it stands.
std::string reference_output(const std::string &path, const char *name, bool ext, bool pretty) {
    vokra_parser *p = vokra_parser_new();
    if (p == nullptr) return "no parser";
    vokra_parser_parse_file(p, path.c_str());
    std::string json = ext ? vokra_parser_result_json_ext(p) : vokra_parser_result_json(p);
    vokra_parser_free(p);
    if (name == nullptr && !pretty) return json + "\n";
    yyjson_doc *doc = yyjson_read(json.data(), json.size(), 0);
    yyjson_mut_doc *m = yyjson_doc_mut_copy(doc, nullptr);
    yyjson_doc_free(doc);
    yyjson_mut_val *root = yyjson_mut_doc_get_root(m);
    if (name != nullptr) yyjson_mut_obj_insert(root, yyjson_mut_str(m, "file"), yyjson_mut_strcpy(m, name), 0);
    yyjson_write_flag flags = pretty ? YYJSON_WRITE_PRETTY : 0;
    char *text = yyjson_mut_write(m, flags, nullptr);
    if (text == nullptr)
        text = yyjson_mut_write(m, flags | YYJSON_WRITE_ALLOW_INVALID_UNICODE | YYJSON_WRITE_ESCAPE_UNICODE, nullptr);
    yyjson_mut_doc_free(m);
    std::string out = text != nullptr ? std::string(text) + "\n" : "unwritable";
    std::free(text);
    return out;
}

// Inputs under names that take every path of the "file" member: quotes,
// backslashes and control bytes to escape, a name beyond ASCII, a name that
// is not UTF-8, and results whose document is "{}" (a text that is not
// strict UTF-8) or carries texts beyond ASCII.
struct NamedInput {
    const char *name;
    std::string bytes;
};

const NamedInput kNamedInputs[] = {
    {"plain.m3u", "#EXTM3U\n#EXTINF:5 a=\"1\",Title\nhttp://h/a\n"},
    {"q\"u\\o\tte\x01.m3u", "#EXTM3U\n#EXTINF:1,t\nhttp://h/b\n"},
    {"caf\xC3\xA9.cue", "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"\xC3\xA9t\xC3\xA9\"\n    INDEX 01 00:00:00\n"},
    {"bad\xFFname.m3u", "#EXTM3U\n#EXTINF:1,t\xC3\xA9\xE2\x82\xAC\nhttp://h/\xF0\x9F\x98\x80\n"},
    {"refused.m3u", "#EXTM3U\n#EXTINF:1,t\xC3\xA9\nhttp://h/\xC0\x80\n"},
    {"bad\xFE" "refused.m3u", "#EXTM3U\n#EXTINF:1,t\nhttp://h/\xC0\x80\n"},
    {"media.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\nseg.ts\n"},
    {"empty.m3u", ""},
};

struct BytesCase {
    const char *name;
    std::vector<std::string> flags;
    bool several;  // every input in one run, else one run each: the same bytes
};

const BytesCase kBytesCases[] = {
    {"one_compact", {}, false},
    {"one_pretty", {"--pretty"}, false},
    {"one_ext", {"--ext"}, false},
    {"one_ext_pretty", {"--ext", "--pretty"}, false},
    {"several", {}, true},
    {"several_pretty", {"--pretty"}, true},
    {"several_ext", {"--ext"}, true},
    {"several_ext_jobs", {"--ext", "--jobs=3"}, true},
    {"several_ext_jobs_pretty", {"--ext", "--jobs=2", "--pretty"}, true},
};

void PrintTo(const BytesCase &c, std::ostream *os) { *os << c.name; }

class CliJsonBytes : public ::testing::TestWithParam<BytesCase> {};

// Standard output byte for byte as the reference gives it.
TEST_P(CliJsonBytes, AsTheLibraryTextWithTheFileMember) {
    const BytesCase &c = GetParam();
    TempDir dir;
    std::vector<std::string> paths;
    for (const NamedInput &in : kNamedInputs) {
        paths.push_back(dir.file(in.name));
        std::ofstream(paths.back(), std::ios::binary) << in.bytes;
    }
    bool ext = std::find(c.flags.begin(), c.flags.end(), "--ext") != c.flags.end();
    bool pretty = std::find(c.flags.begin(), c.flags.end(), "--pretty") != c.flags.end();
    std::string want, got;
    for (const std::string &path : paths) want += reference_output(path, ext ? path.c_str() : nullptr, ext, pretty);
    if (c.several) {
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), paths.begin(), paths.end());
        got = run_tool(args).out;
    } else {
        for (const std::string &path : paths) {
            std::vector<std::string> args = c.flags;
            args.push_back(path);
            got += run_tool(args).out;
        }
    }
    EXPECT_EQ(got, want);
    if (ext) {
        EXPECT_NE(got.find("\\uFFFD"), std::string::npos) << "a name that is not UTF-8 was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliJsonBytes, ::testing::ValuesIn(kBytesCases),
                         [](const ::testing::TestParamInfo<BytesCase> &param) { return std::string(param.param.name); });

// A batch through --jobs prints, line by line, what each file prints alone,
// and ends with the status of the first file that failed.
TEST(CliCorpus, JobsEqualsOneByOne) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files;
    for (const char *folder : {"m3u", "hls", "streaming", "cue"})
        for (const std::string &f : vokra_test::corpus_files(folder)) files.push_back(f);
    std::string want_out, want_err;
    int want_status = 0;
    for (const std::string &f : files) {
        Outcome one = run_tool({"--ext", f});
        want_out += one.out;
        want_err += one.err;
        if (want_status == 0) want_status = one.status;
    }
    std::vector<std::string> args = {"--ext", "--jobs=4"};
    args.insert(args.end(), files.begin(), files.end());
    Outcome batch = run_tool(args);
    EXPECT_EQ(lines_of(batch.out).size(), files.size());
    EXPECT_EQ(batch.out, want_out);
    EXPECT_EQ(batch.err, want_err);
    EXPECT_EQ(batch.status, want_status);
}

// --- inputs read as streams ------------------------------------------------------

// Generated inputs, several past the 64 KiB a stream decides on: an M3U and
// a streaming list of `n` entries, and an M3U whose line past the first
// window is not UTF-8 (a whole-text parse reads it all another way).
std::string m3u_of(int n) {
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < n; ++i)
        text += "#EXTINF:-1 tvg-id=\"c" + std::to_string(i) + "\",Channel " + std::to_string(i) + "\nhttp://h/" +
                std::to_string(i) + ".ts\n";
    return text;
}

std::string streaming_list_of(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "Radio " + std::to_string(i) + ",http://h/" + std::to_string(i) + "\n";
    return text;
}

std::string late_latin1() { return m3u_of(2500) + "#EXTINF:1,Caf\xE9\nhttp://h/cafe\n"; }

// The library's items of a whole-text parse of the file, each element
// written alone (extended with `ext`), and its item count.
std::vector<std::string> library_items(const std::string &path, bool ext) {
    vokra_parser *p = vokra_parser_new();
    vokra_parser_parse_file(p, path.c_str());
    std::string json = ext ? vokra_parser_result_json_ext(p) : vokra_parser_result_json(p);
    vokra_parser_free(p);
    Doc doc(json);
    std::vector<std::string> items;
    size_t index, count;
    yyjson_val *item;
    yyjson_arr_foreach(yyjson_obj_get(doc.root(), "items"), index, count, item) {
        char *text = yyjson_val_write(item, 0, nullptr);
        items.push_back(text != nullptr ? text : "unwritable");
        std::free(text);
    }
    return items;
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

struct StreamCase {
    const char *name;
    std::string text;
    std::vector<std::string> flags;
    bool same_on_pipe;  // else the pipe's stream reads the late line as the warning says
};

const std::vector<StreamCase> kStreamCases = {
    {"small_m3u", m3u_of(3), {}, true},
    {"large_m3u", m3u_of(3000), {}, true},
    {"large_m3u_list", m3u_of(3000), {"--list"}, true},
    {"large_streaming_list", streaming_list_of(5000), {}, true},
    {"large_m3u_items", m3u_of(3000), {"--items"}, true},
    {"late_latin1", late_latin1(), {}, false},
    {"late_latin1_lint", late_latin1(), {"--lint"}, false},
};

void PrintTo(const StreamCase &c, std::ostream *os) { *os << c.name; }

class CliStream : public ::testing::TestWithParam<StreamCase> {};

// A file prints what a whole-text parse gives, and so does standard input
// from that file; a pipe and a FIFO named as a FILE print the same (the
// name aside), but for a late line that they cannot read again.
TEST_P(CliStream, PipeAndFifoPrintAsTheFile) {
    const StreamCase &c = GetParam();
    TempDir dir;
    std::string path = dir.file("list.m3u"), fifo = dir.file("fifo.m3u");
    std::ofstream(path, std::ios::binary) << c.text;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto with = [&](std::vector<std::string> args, const Input &in) {
        args.insert(args.begin(), c.flags.begin(), c.flags.end());
        return run_tool(args, in);
    };
    Outcome file = with({path}, {});
    Outcome stdin_file = with({}, {In::kFixture, path});
    Outcome piped = with({}, {In::kPipe, c.text});
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) {
            write_all(fd, c.text);
            close(fd);
        }
    });
    Outcome fifo_run = with({fifo}, {});
    writer.join();
    if (c.flags.empty()) {
        EXPECT_EQ(file.out, reference_output(path, nullptr, false, false));
    }
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(replaced(stdin_file.out, "<stdin>", path), file.out);
    EXPECT_EQ(replaced(fifo_run.out, fifo, "<stdin>"), piped.out);
    EXPECT_EQ(fifo_run.status, piped.status);
    if (c.same_on_pipe) {
        EXPECT_EQ(piped.out, stdin_file.out);
        EXPECT_EQ(piped.status, stdin_file.status);
    } else {
        EXPECT_EQ(file.out.find("line is not"), std::string::npos) << "the file was parsed whole";
        EXPECT_NE(piped.out.find("encoding: line is not UTF-8"), std::string::npos) << piped.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliStream, ::testing::ValuesIn(kStreamCases),
                         [](const ::testing::TestParamInfo<StreamCase> &param) { return std::string(param.param.name); });

// --items: each item of the whole-text parse once, in order, as the element
// of the library's document, then one line: the result without its items,
// counting them all.
struct ItemsCase {
    const char *name;
    std::string text;  // empty: the fixture
    const char *fixture;
    bool ext;
    std::string want_last;
};

const std::vector<ItemsCase> kItemsCases = {
    {"m3u", m3u_of(3000), nullptr, false, R"({"format":"m3u","item_count":3000})"},
    {"m3u_ext", m3u_of(3000), nullptr, true, R"({"status":0,"format":"m3u","item_count":3000})"},
    {"streaming_list", streaming_list_of(5000), nullptr, false, R"({"format":"streaming-list","item_count":5000})"},
    {"cue", "", "album.cue", false, R"({"format":"cue","item_count":2,"cue":{"title":"Album","tracks":[{},{}]}})"},
    {"cue_ext", "", "album.cue", true, R"({"format":"cue","cue":{"tracks":[{"number":1},{"number":2}]}})"},
};

void PrintTo(const ItemsCase &c, std::ostream *os) { *os << c.name; }

class CliItems : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(CliItems, EachItemOnceInOrderThenTheResult) {
    const ItemsCase &c = GetParam();
    TempDir dir;
    std::string path = c.fixture != nullptr ? std::string(VOKRA_CLI_DATA) + "/" + c.fixture : dir.file("list");
    if (c.fixture == nullptr) std::ofstream(path, std::ios::binary) << c.text;
    std::vector<std::string> want = library_items(path, c.ext);
    ASSERT_FALSE(want.empty());
    std::vector<std::string> args = {"--items"};
    if (c.ext) args.push_back("--ext");
    for (const Input &in : {Input{In::kFixture, path}, Input{In::kPipe, slurp(path)}}) {
        Outcome o = run_tool(args, in);
        EXPECT_EQ(o.status, 0) << o.err;
        std::vector<std::string> got = lines_of(o.out);
        ASSERT_EQ(got.size(), want.size() + 1);
        for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "item " << i;
        EXPECT_EQ(json_mismatch(c.want_last, got.back()), "");
        EXPECT_EQ(got.back().find("\"items\""), std::string::npos) << got.back();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliItems, ::testing::ValuesIn(kItemsCases),
                         [](const ::testing::TestParamInfo<ItemsCase> &param) { return std::string(param.param.name); });

// --items on a pipe whose writer sends a first part and waits for the
// tool's first line before it sends the rest: the line comes while the
// input is still open. The reader then reads on, or stops as `head` does,
// when the tool ends quietly, by SIGPIPE or (SIGPIPE ignored) with 7.
struct LiveCase {
    const char *name;
    bool reader_stops;
    bool ignore_sigpipe;
    int want_status;
};

const LiveCase kLiveCases[] = {
    {"reads_to_the_end", false, false, 0},
    {"reader_stops", true, false, 128 + SIGPIPE},
    {"reader_stops_sigpipe_ignored", true, true, 7},
};

void PrintTo(const LiveCase &c, std::ostream *os) { *os << c.name; }

class CliItemsLive : public ::testing::TestWithParam<LiveCase> {};

// One line from the descriptor, or "" when none came in a minute (a guard
// against a hang only).
std::string first_line(int fd, std::string *rest) {
    std::string got;
    char buffer[4096];
    while (got.find('\n') == std::string::npos) {
        pollfd waiting = {fd, POLLIN, 0};
        if (poll(&waiting, 1, 60000) != 1) return "";
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return "";
        got.append(buffer, static_cast<size_t>(n));
    }
    *rest = got.substr(got.find('\n') + 1);
    return got.substr(0, got.find('\n'));
}

TEST_P(CliItemsLive, FirstItemBeforeTheInputEnds) {
    const LiveCase &c = GetParam();
    std::string text = m3u_of(6000);
    size_t cut = text.find("#EXTINF", 70000);  // past the first window, at a line's start
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    signal(SIGPIPE, SIG_IGN);
    // Under the emulator in a cross build, as run_tool runs the tool.
    std::vector<std::string> words = {VOKRA_TOOL_RUNNER VOKRA_TOOL, "--items"};
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        signal(SIGPIPE, c.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    ASSERT_GT(pid, 0);
    std::thread first_part([&] { write_all(in[1], std::string_view(text).substr(0, cut)); });
    std::string rest;
    std::string line = first_line(out[0], &rest);
    first_part.join();
    EXPECT_EQ(json_mismatch(R"({"title":"Channel 0","location":"http://h/0.ts"})", line), "") << line;
    if (c.reader_stops) close(out[0]);
    std::thread second_part([&] {
        write_all(in[1], std::string_view(text).substr(cut));
        close(in[1]);
    });
    if (!c.reader_stops) {
        char buffer[65536];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        EXPECT_EQ(lines_of(rest).size(), 6000u);  // the other items and the result
    }
    second_part.join();
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    EXPECT_EQ(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus), c.want_status);
}

INSTANTIATE_TEST_SUITE_P(Table, CliItemsLive, ::testing::ValuesIn(kLiveCases),
                         [](const ::testing::TestParamInfo<LiveCase> &param) { return std::string(param.param.name); });

}  // namespace
