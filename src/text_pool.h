// The record's text storage: every text of a result is a bump copy into
// blocks of one pool, and clearing releases the blocks, not the texts one by
// one. A text that cannot be stored is absent (null), as for any failed copy.
#ifndef VOKRA_TEXT_POOL_H
#define VOKRA_TEXT_POOL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "poison.h"

namespace vokra::detail {

struct TextBlock;

struct TextPool {
    TextBlock *blocks;  // newest first; the first one is being filled
    char *next;         // free room of the first block
    size_t left;
    TextBlock *spare;   // emptied blocks of the last parse, filled again first
};

// The slow path of store_bytes: a new or spare block, or a block of its own.
char *store_bytes_slow(TextPool &pool, const char *s, size_t n) noexcept;

// Stores a NUL-terminated copy of n bytes and returns it; null when memory
// runs out. Valid until the pool is emptied or released.
inline char *store_bytes(TextPool &pool, const char *s, size_t n) noexcept {
    if (n < pool.left) {
        char *d = pool.next;
        unpoison_memory(d, n + 1);
        if (n != 0) std::memcpy(d, s, n);
        d[n] = '\0';
        pool.next += n + 1;
        pool.left -= n + 1;
        return d;
    }
    return store_bytes_slow(pool, s, n);
}

// Empties the pool, keeping its blocks as spares for the next parse.
void empty_pool(TextPool &pool) noexcept;

// Frees every block.
void release_pool(TextPool &pool) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_TEXT_POOL_H
