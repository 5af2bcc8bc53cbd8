/*
 * Builds tar headers into 512-byte blocks with fixed mode 0644, zero owners and zero time, so only
 * names and sizes vary. tar_file_header emits a GNU "././@LongLink" entry holding the full name
 * when it exceeds 100 bytes, then the file's header with the name cut at a character boundary.
 * Each header is filled by base_header and the put helpers, then checksummed last.
 */
#include "oci/tar_writer.h"

#include <array>
#include <cstring>

#include "core/utf8.h"

namespace tavro::oci {

namespace {

using Block = std::array<char, kTarBlock>;

// Byte offsets of the header fields in a ustar block.
constexpr std::size_t kName = 0, kMode = 100, kUid = 108, kGid = 116, kSize = 124, kMtime = 136,
                      kChksum = 148, kType = 156, kMagic = 257, kVersion = 263;

void put(Block& b, std::size_t at, std::string_view text) {
    std::memcpy(b.data() + at, text.data(), text.size());
}

// Octal digits right-aligned and left-padded with "0" in a field of `len` bytes whose
// last byte is NUL. The caller guarantees that the value fits.
void put_octal(Block& b, std::size_t at, std::size_t len, std::uint64_t value) {
    // With len 8 and value 420 the field reads "0000644" then NUL: seven digits filled from the
    // right.
    b[at + len - 1] = '\0';
    for (std::size_t i = len - 1; i-- > 0;) {
        b[at + i] = static_cast<char>('0' + (value & 7));
        value >>= 3;
    }
}

// The size field: octal below 8^11, else base-256 (big-endian value in the last
// 8 bytes, high bit set in the first byte).
void put_size(Block& b, std::uint64_t size) {
    // A 12-byte field holds 11 octal digits plus NUL, so values from 8^11 = 2^33 up need the
    // binary form.
    constexpr std::uint64_t kOctalLimit = 1ULL << 33;  // 8^11
    if (size < kOctalLimit) {
        put_octal(b, kSize, 12, size);
        return;
    }
    for (std::size_t i = 0; i < 8; ++i)
        b[kSize + 4 + i] = static_cast<char>((size >> (8 * (7 - i))) & 0xff);
    // The first four bytes stay zero, so setting the high bit of byte 0 marks base-256 without
    // touching the value.
    b[kSize] = static_cast<char>(static_cast<unsigned char>(b[kSize]) | 0x80);
}

void put_checksum(Block& b) {
    // The checksum is summed with its own field counted as eight spaces, as tar readers recompute
    // it.
    std::memset(b.data() + kChksum, ' ', 8);
    std::uint64_t sum = 0;
    for (char c : b) sum += static_cast<unsigned char>(c);
    put_octal(b, kChksum, 8, sum);
}

Block base_header(std::uint64_t size) {
    Block b{};
    put(b, kMode, std::string_view("0000644\0", 8));
    put_size(b, size);
    put(b, kMtime, std::string_view("00000000000\0", 12));
    put(b, kMagic, "ustar ");
    put(b, kVersion, std::string_view(" \0", 2));
    return b;
}

void append_zeros(std::string& tar, std::size_t n) {
    tar.append(n, '\0');
}

}  // namespace

// Backs up while name[cut], the first dropped byte, is a continuation byte, so the kept part ends
// on a character boundary.
std::string_view utf8_prefix(std::string_view name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t cut = limit;
    while (cut > 0 && is_utf8_continuation(static_cast<unsigned char>(name[cut]))) --cut;
    return name.substr(0, cut);
}

void tar_file_header(std::string& tar, std::string_view name, std::uint64_t size) {
    if (name.size() > 100) {
        // The long-name entry's size counts the name plus its terminating NUL.
        Block l = base_header(name.size() + 1);
        put(l, kName, "././@LongLink");
        put(l, kUid, std::string_view("0000000\0", 8));
        put(l, kGid, std::string_view("0000000\0", 8));
        l[kType] = 'L';
        put_checksum(l);
        tar.append(l.data(), l.size());
        tar.append(name);
        tar += '\0';
        append_zeros(tar, tar_padding(name.size() + 1));
    }
    Block h = base_header(size);
    // The own header keeps only a prefix; readers take the full name from the long-name entry just
    // before it.
    put(h, kName, utf8_prefix(name, 100));
    h[kType] = '\0';
    put_checksum(h);
    tar.append(h.data(), h.size());
}

void tar_finish(std::string& tar) {
    append_zeros(tar, 2 * kTarBlock);
}

}  // namespace tavro::oci
