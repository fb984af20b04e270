// A small C++ host of vokra_engine: reads a playlist file itself, hands the
// bytes to the library with format detection (and an optional encoding name),
// and prints the detected format and the whole result as JSON.
//
// Build against an installed vokra_engine through its CMake package (see
// CMakeLists.txt beside this file):
//
//     cmake -S examples -B build-examples -DCMAKE_PREFIX_PATH=/path/to/prefix
//     cmake --build build-examples
//     ./build-examples/host_cpp examples/sample.m3u
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <vokra_engine.h>

namespace {

// The library keeps one result for the whole process; this guard releases it
// when the host is done with it. No text read from the library may be used
// after that.
struct ResultGuard {
    ResultGuard() = default;
    ResultGuard(const ResultGuard &) = delete;
    ResultGuard &operator=(const ResultGuard &) = delete;
    ~ResultGuard() { vokra_clear(); }
};

bool read_whole(const char *path, std::string &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: host_cpp PLAYLIST [ENCODING]\n");
        return 2;
    }
    std::string bytes;
    if (!read_whole(argv[1], bytes)) {
        std::fprintf(stderr, "host_cpp: cannot read %s\n", argv[1]);
        return 1;
    }
    const char *encoding = argc == 3 ? argv[2] : nullptr;

    ResultGuard guard;
    int32_t status = vokra_parse_enc(bytes.data(), bytes.size(), VOKRA_FORMAT_AUTO, encoding);
    if (status != VOKRA_OK) {
        std::fprintf(stderr, "host_cpp: status %d: %s\n", static_cast<int>(status), vokra_last_error());
        return 1;
    }
    std::printf("vokra_engine %s (header version %d)\n", VOKRA_VERSION_STRING, VOKRA_VERSION);
    std::printf("format: %s\n", vokra_format_name(vokra_detected_format()));
    std::printf("%s\n", vokra_result_json());
    return 0;
}
