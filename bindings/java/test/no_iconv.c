/* Preloaded into the JVM of the raw-bytes test: every converter is refused,
 * so the library's fallback chain ends in the plain copy of the bytes. */
#include <errno.h>
#include <stddef.h>

void *iconv_open(const char *to, const char *from);

void *iconv_open(const char *to, const char *from) {
    (void)to;
    (void)from;
    errno = EINVAL;
    return (void *)-1;
}
