// The names Android's C library converter knows (API level 28 on): ASCII,
// UTF-8 and the UTF-16 and UTF-32 forms with a byte order, compared with
// case, '-' and '_' ignored. Shared by the interposed converters of this
// folder, which refuse every other name as that converter does.
#ifndef VOKRA_ANDROID_NAMES_H
#define VOKRA_ANDROID_NAMES_H

#include <cstring>
#include <string>

namespace android_names {

inline bool known(const char *name) {
    std::string folded;
    for (const char *p = name; *p != '\0' && std::strncmp(p, "//", 2) != 0; ++p)
        if (*p != '-' && *p != '_') folded += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    for (const char *k : {"utf8", "ascii", "usascii", "utf16le", "utf16be", "utf32le", "utf32be", "wchart"})
        if (folded == k) return true;
    return false;
}

}  // namespace android_names

#endif
