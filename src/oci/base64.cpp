/*
 * Encodes bytes as standard base64. Each full group of three bytes becomes four alphabet
 * characters, and one or two trailing bytes become two or three characters padded with = to four.
 */
#include "oci/base64.h"

namespace tavro::oci {

std::string base64_encode(std::string_view bytes) {
    static constexpr char abc[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto at = [&](std::size_t k) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[k]));
    };
    for (; i + 3 <= bytes.size(); i += 3) {
        // The three bytes form a 24-bit value, read out as four 6-bit indices, highest first.
        unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += abc[v >> 18 & 63];
        out += abc[v >> 12 & 63];
        out += abc[v >> 6 & 63];
        out += abc[v & 63];
    }
    // Five bytes give one full group and a rest of 2: eight characters in all.
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        unsigned v = at(i) << 16;
        out += abc[v >> 18 & 63];
        out += abc[v >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned v = at(i) << 16 | at(i + 1) << 8;
        out += abc[v >> 18 & 63];
        out += abc[v >> 12 & 63];
        out += abc[v >> 6 & 63];
        out += '=';
    }
    return out;
}

}  // namespace tavro::oci
