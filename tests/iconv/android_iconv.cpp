// A preloaded iconv_open that gives the library only the names Android's
// converter knows, and the rest of the process (the tests' own reference
// conversions) glibc's whole converter. Run a test binary with it in
// LD_PRELOAD; it says on stderr that it is in force and, at exit, which
// names it refused the library.
#include <dlfcn.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "android_names.h"

namespace {

std::set<std::string> *g_refused = nullptr;  // leaked on purpose: used until exit

bool called_from_library(void *address) {
    Dl_info info;
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libvokra_engine") != nullptr;
}

__attribute__((constructor)) void announce() {
    std::fprintf(stderr, "android-converter: in force\n");
}

__attribute__((destructor)) void report() {
    if (g_refused == nullptr) return;
    for (const std::string &name : *g_refused) std::fprintf(stderr, "android-converter: refused %s\n", name.c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) iconv_t iconv_open(const char *to, const char *from) {
    using Fn = iconv_t (*)(const char *, const char *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "iconv_open"));
    if (called_from_library(__builtin_return_address(0)) &&
        (!android_names::known(to) || !android_names::known(from))) {
        if (g_refused == nullptr) g_refused = new std::set<std::string>;
        g_refused->insert(from);
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return real(to, from);
}
