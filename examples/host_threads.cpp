// A threaded C++ host of vokra_engine: every playlist named on the command
// line is parsed on a thread of its own, each thread with a parser object of
// its own, so nothing is shared and nothing needs a lock. The main thread
// waits for all and prints the results in the order of the command line.
//
//     ./build-examples/host_threads a.m3u b.cue c.txt
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <vokra_engine.h>

namespace {

// What one thread reports: copied out of its object before the object goes,
// since no text of an object may be used after vokra_parser_free.
std::string summarise(const char *path) {
    std::string name = path;
    name = name.substr(name.find_last_of('/') + 1);
    vokra_parser *parser = vokra_parser_new();
    if (parser == nullptr) return name + ": out of memory\n";
    int32_t status = vokra_parser_parse_file(parser, path);
    std::string out = name + ": " + vokra_format_name(vokra_parser_detected_format(parser));
    if (status != VOKRA_OK) {
        out += ", refused (status " + std::to_string(status) + "): " + vokra_parser_last_error(parser) + "\n";
    } else {
        int32_t items = vokra_parser_item_count(parser);
        out += ", " + std::to_string(items) + " items, " + std::to_string(vokra_parser_warning_count(parser)) +
               " warnings\n";
        for (int32_t i = 0; i < items; ++i) {
            const char *title = vokra_parser_item_title(parser, i);
            const char *location = vokra_parser_item_location(parser, i);
            out += "  " + std::to_string(i + 1) + ". " + (title != nullptr ? title : "") + " <" +
                   (location != nullptr ? location : "") + ">\n";
        }
    }
    vokra_parser_free(parser);
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: host_threads PLAYLIST...\n");
        return 2;
    }
    std::vector<std::string> results(static_cast<size_t>(argc - 1));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i, argv] { results[i] = summarise(argv[i + 1]); });
    for (std::thread &t : threads) t.join();
    for (const std::string &r : results) std::fputs(r.c_str(), stdout);
    return 0;
}
