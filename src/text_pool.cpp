// The text pool: blocks of growing size, filled by bump copies, emptied into
// spares between parses and released by a clear.
#include <cstdlib>

#include "text_pool.h"

namespace vokra::detail {

struct TextBlock {
    TextBlock *next;
    size_t size;  // bytes of text room after the header
};

namespace {

constexpr size_t kFirstBlock = 64 * 1024;
constexpr size_t kLargestBlock = 4 * 1024 * 1024;

char *block_room(TextBlock *b) { return reinterpret_cast<char *>(b + 1); }

TextBlock *new_block(size_t room) {
    if (room > SIZE_MAX - sizeof(TextBlock)) return nullptr;
    auto *b = static_cast<TextBlock *>(std::malloc(sizeof(TextBlock) + room));
    if (b == nullptr) return nullptr;
    b->size = room;
    poison_memory(block_room(b), room);
    return b;
}

void free_blocks(TextBlock *b) {
    while (b != nullptr) {
        TextBlock *next = b->next;
        std::free(b);
        b = next;
    }
}

// A spare block with room for `room` bytes, unlinked, or null.
TextBlock *take_spare(TextPool &pool, size_t room) {
    for (TextBlock **link = &pool.spare; *link != nullptr; link = &(*link)->next) {
        TextBlock *b = *link;
        if (b->size >= room) {
            *link = b->next;
            return b;
        }
    }
    return nullptr;
}

}  // namespace

void release_pool(TextPool &pool) noexcept {
    free_blocks(pool.blocks);
    free_blocks(pool.spare);
    pool = TextPool{};
}

void empty_pool(TextPool &pool) noexcept {
    TextBlock *spare = pool.spare;
    for (TextBlock *b = pool.blocks; b != nullptr;) {
        TextBlock *next = b->next;
        poison_memory(block_room(b), b->size);
        b->next = spare;
        spare = b;
        b = next;
    }
    pool = TextPool{};
    pool.spare = spare;
}

// The first block is the one being filled. A text too large for a fresh block
// of the usual size gets a block of its own, kept behind the first so the
// room left there is not lost; otherwise a new block (twice the size of the
// last, up to 4 MiB) takes the first place.
char *store_bytes_slow(TextPool &pool, const char *s, size_t n) noexcept {
    if (n == SIZE_MAX) return nullptr;
    size_t last = pool.blocks != nullptr ? pool.blocks->size : kFirstBlock / 2;
    size_t usual = last >= kLargestBlock ? kLargestBlock : last * 2;
    if (n + 1 > usual / 4 && pool.blocks != nullptr) {
        TextBlock *own = new_block(n + 1);
        if (own == nullptr) return nullptr;
        own->next = pool.blocks->next;
        pool.blocks->next = own;
        char *d = block_room(own);
        unpoison_memory(d, n + 1);
        if (n != 0) std::memcpy(d, s, n);
        d[n] = '\0';
        return d;
    }
    TextBlock *b = take_spare(pool, n + 1 > kFirstBlock ? n + 1 : kFirstBlock);
    if (b == nullptr) b = new_block(n + 1 > usual ? n + 1 : usual);
    if (b == nullptr) return nullptr;
    b->next = pool.blocks;
    pool.blocks = b;
    pool.next = block_room(b);
    pool.left = b->size;
    return store_bytes(pool, s, n);
}

}  // namespace vokra::detail
