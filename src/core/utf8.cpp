/*
 * Checks UTF-8 and converts bytes to text lossily by stepping over the sequences that
 * utf8_sequence measures. Each invalid prefix stands for one U+FFFD, and utf8_lossy_size counts
 * that same result without building it.
 */
#include "core/utf8.h"

#include <cstdint>
#include <cstring>

namespace tavro {

bool valid_utf8(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, the bulk of most texts, are checked eight bytes at a time.
        std::uint64_t word = 0;
        // The word step runs only while eight whole bytes remain. A tail, or a word with any high
        // bit set, is checked sequence by sequence from i.
        if (i + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & kHighBits) == 0) {
                i += sizeof word;
                continue;
            }
        }
        const Utf8Sequence seq = utf8_sequence(text.substr(i));
        if (!seq.valid) return false;
        i += seq.size;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Valid bytes are copied in runs. For "a", then a lone C3 byte, then "b": the invalid prefix
    // at i=1 has size 1, so "a" is flushed, U+FFFD follows and the final append adds "b".
    std::size_t run = 0;  // start of the valid bytes not yet copied
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence seq = utf8_sequence(bytes.substr(i));
        if (!seq.valid) {
            out.append(bytes.substr(run, i - run));
            out += kReplacementCharacter;
            run = i + seq.size;
        }
        i += seq.size;
    }
    out.append(bytes.substr(run));
    return out;
}

std::size_t utf8_lossy_size(std::string_view bytes) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Sequence seq = utf8_sequence(bytes.substr(i));
        // 3 is the byte length of U+FFFD, which replaces each invalid prefix.
        size += seq.valid ? seq.size : 3;
        i += seq.size;
    }
    return size;
}

}  // namespace tavro
