// Replays saved inputs through a fuzz target without libFuzzer:
//
//   vokra_fuzz_replay TARGET [--playlists] PATH...
//   vokra_fuzz_replay TARGET --wrap DIR FILE...
//
// The second form runs nothing: it writes each FILE, a plain playlist,
// wrapped as an input of TARGET into DIR (seed-1, seed-2, ... after the
// seeds already there): the fuzz scripts seed libFuzzer so.
//
// Each PATH is a file or a folder (its regular files, sorted, not recursed).
// Inputs are run as they are; after --playlists, the files that follow are
// plain playlists, wrapped as the fuzz scripts wrap their seeds
// (wrap_playlist). A folder that does not exist is skipped with a note, so
// that the corpus may be absent; the word "corpus" stands for the corpus
// folders ($VOKRA_CORPUS, else the configured one). A broken rule aborts
// inside the target, which fails the run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

#ifndef VOKRA_DEFAULT_CORPUS
#define VOKRA_DEFAULT_CORPUS ""
#endif

namespace {

std::vector<std::string> files_of(const std::filesystem::path &path) {
    std::vector<std::string> files;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        files.push_back(path.string());
    } else if (std::filesystem::is_directory(path, ec)) {
        for (const auto &e : std::filesystem::directory_iterator(path, ec))
            if (e.is_regular_file()) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
    } else {
        std::printf("skipped (absent): %s\n", path.string().c_str());
    }
    return files;
}

std::vector<std::string> corpus_folders() {
    const char *env = std::getenv("VOKRA_CORPUS");
    std::string dir = env != nullptr && env[0] != '\0' ? env : VOKRA_DEFAULT_CORPUS;
    std::vector<std::string> out;
    for (const char *sub : {"m3u", "hls", "streaming", "cue"}) out.push_back(dir + "/" + sub);
    return out;
}

std::vector<uint8_t> read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the wrapped copies of files[] into dir, numbered after its files.
int write_seeds(const char *target, const std::filesystem::path &dir, char **files, int count) {
    std::error_code ec;
    size_t n = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec)) n += e.is_regular_file() ? 1 : 0;
    if (ec) {
        std::fprintf(stderr, "cannot read %s\n", dir.string().c_str());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes = vokra_fuzz::wrap_playlist(target, read_bytes(files[i]));
        std::filesystem::path out;
        do out = dir / ("seed-" + std::to_string(++n));
        while (std::filesystem::exists(out, ec));
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", out.string().c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET [--playlists] PATH...\n", argv[0]);
        return 2;
    }
    const char *name = argv[1];
    vokra_fuzz::Target target = vokra_fuzz::target_named(name);
    if (target == nullptr) {
        std::fprintf(stderr, "unknown target %s\n", name);
        return 2;
    }
    if (std::strcmp(argv[2], "--wrap") == 0) {
        if (argc < 4) {
            std::fprintf(stderr, "usage: %s TARGET --wrap DIR FILE...\n", argv[0]);
            return 2;
        }
        return write_seeds(name, argv[3], argv + 4, argc - 4);
    }
    size_t count = 0;
    bool playlists = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--playlists") == 0) {
            playlists = true;
            continue;
        }
        std::vector<std::string> paths{argv[i]};
        if (std::strcmp(argv[i], "corpus") == 0) paths = corpus_folders();
        for (const std::string &path : paths) {
            for (const std::string &file : files_of(path)) {
                std::vector<uint8_t> bytes = read_bytes(file);
                if (playlists) bytes = vokra_fuzz::wrap_playlist(name, bytes);
                std::printf("%s\n", file.c_str());
                std::fflush(stdout);
                target(bytes.data(), bytes.size());
                ++count;
            }
        }
    }
    std::printf("%s: %zu inputs replayed\n", name, count);
    return 0;
}
