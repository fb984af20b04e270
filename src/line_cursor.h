// The line cursor, and a loop over the lines for a parser to run.
//
// lines.h includes this file twice inside its namespace: once for every
// machine, and once as `avx2::` in a region compiled for AVX2 with
// VOKRA_CURSOR_AVX2 defined, which for_each_line takes where the machine has
// it. So it has no include guard and includes nothing itself; everything it
// uses comes from lines.h and scan.h.

// Walks the working copy line by line. The cursor keeps a bit mask of the
// bytes of one 64-byte block at a time that may end a line or its content
// (LF, CR, NUL; with vectors every byte <= 0x0D, the few others passed
// over) and steps from one to the next, so a line costs a bit scan;
// after a NUL (which ends the line's content) the terminator is sought
// sixteen bytes at a time. Every block is classified once, however the lines
// end, so a text with CR-only line ends, NULs or without any line end stays
// linear.
class LineCursor {
public:
    LineCursor(char *text, size_t length) noexcept : pos_(text), end_(text + length), block_(text) {
        if (length != 0) mask_ = end_mask(block_);
    }

    // Cuts the next line and returns true, or returns false at the end.
    bool next(Line &line) noexcept {
        if (pos_ >= end_) return false;
        if (number_ < INT32_MAX) ++number_;
        line.text = pos_;
        char *c = take_end_byte();
        if (c < end_ && (*c == '\n' || *c == '\r')) {  // the usual line: its terminator comes first
            line.length = static_cast<size_t>(c - pos_);
            return cut(c);
        }
        while (c < end_ && *c != '\n' && *c != '\r' && *c != '\0') c = take_end_byte();  // TAB, VT, FF, ...
        line.length = static_cast<size_t>(c - pos_);
        if (c < end_ && *c == '\0') c = skip_to_terminator(c + 1);
        return cut(c);
    }

    // The 1-based number of the line cut last (INT32_MAX at most).
    int32_t number() const noexcept { return number_; }

private:
    static constexpr size_t kBlock = 64;
    static constexpr char kLift = 0x80 - 0x0E;  // takes 0x0E and above to 0x80 and above

    // Ends the line at its terminator `c` (or at the end): CR LF ends it
    // together; the terminator becomes NUL.
    bool cut(char *c) noexcept {
        char *after = c;
        if (c < end_) {
            after = c + 1;
            if (*c == '\r' && after < end_ && *after == '\n') {
                take_end_byte();  // that LF, in this block or the next
                ++after;
            }
            *c = '\0';
        }
        pos_ = after;
        return true;
    }

    // Bit i: byte i of the block at `block` may end a line (see above). A
    // block that would reach past the end holds only the bytes before it.
    uint64_t end_mask(const char *block) const noexcept {
        auto n = static_cast<size_t>(end_ - block);
        uint64_t mask = 0;
        if (n >= kBlock) {
            // With vectors the bytes <= 0x0D: LF, CR and NUL among them,
            // and the few other control bytes, which the walk passes over.
            // Under AVX2 adding kLift with saturation sets the top bit of
            // every other byte, so one add a vector and the inverted top
            // bits give them; the 16-byte forms do the same (at_most64).
#if defined(VOKRA_CURSOR_AVX2)
            const __m256i lift = _mm256_set1_epi8(kLift);
            const auto *in = reinterpret_cast<const __m256i *>(block);
            __m256i a = _mm256_adds_epu8(_mm256_loadu_si256(in), lift);
            __m256i b = _mm256_adds_epu8(_mm256_loadu_si256(in + 1), lift);
            mask = ~(uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(a))} |
                     uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(b))} << 32);
#elif defined(VOKRA_SCAN_VECTOR)
            Bytes v[4];
            load64(block, v);
            mask = at_most64<0x0D>(v);
#else
            for (int k = 0; k < 8; ++k) mask |= uint64_t{line_end_bits8(load_le64(block + 8 * k))} << (8 * k);
#endif
            return mask;
        }
        for (size_t i = 0; i < n; ++i)
            if (block[i] == '\n' || block[i] == '\r' || block[i] == '\0') mask |= uint64_t{1} << i;
        return mask;
    }

    // The next byte of the mask not taken yet, or end_; the bytes before it
    // are never asked for again.
    char *take_end_byte() noexcept {
        while (mask_ == 0) {
            if (static_cast<size_t>(end_ - block_) <= kBlock) return end_;
            block_ += kBlock;
            mask_ = end_mask(block_);
        }
        char *c = block_ + __builtin_ctzll(mask_);
        mask_ &= mask_ - 1;
        return c;
    }

    // The first LF or CR at or after `from`, or end_, found sixteen bytes
    // at a time past the NULs before it; the block mask then starts after it.
    char *skip_to_terminator(char *from) noexcept {
        char *term = find_first_of3(from, end_, '\n', '\r', '\r');
        if (term >= end_) {
            block_ = end_;
            mask_ = 0;
            return end_;
        }
        block_ += (static_cast<size_t>(term - block_) / kBlock) * kBlock;
        auto at = static_cast<unsigned>(term - block_);
        mask_ = at == kBlock - 1 ? 0 : end_mask(block_) & (~uint64_t{0} << (at + 1));
        return term;
    }

    char *pos_;
    char *end_;
    char *block_;        // the block mask_ describes
    uint64_t mask_ = 0;  // its bytes that may end a line, not taken yet
    int32_t number_ = 0;
};

// Calls on_line(line, number) for every line in turn, `number` the 1-based
// line number (INT32_MAX at most), until it returns false. Everything the
// loop calls from the parser's file is inlined into it (flatten): the AVX2
// form then parses with code compiled for AVX2 too, and each form keeps the
// parse in one function, as a single loop would be.
template <class OnLine>
[[gnu::flatten]] inline void each_line(char *text, size_t length, OnLine &on_line) noexcept {
    LineCursor lines(text, length);
    Line line;
    while (lines.next(line))
        if (!on_line(line, lines.number())) return;
}
