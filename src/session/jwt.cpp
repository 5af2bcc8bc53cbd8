// The expiry claim of a session token.
#include "core/json.h"
#include "session/credentials.h"

namespace tavro::session {

namespace {

// Maps one base64url character to its 6-bit value (0 to 63), or to -1 for any other character, '='
// padding included, which makes the whole decode fail.
int b64url_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// Strict base64url without padding: unused bits of the last character must be zero.
std::optional<std::string> b64url_decode(std::string_view text) {
    // A lone final character holds only 6 bits, too few for a byte; a final group of 2 or 3
    // characters gives 1 or 2 bytes.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = b64url_value(c);
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // A byte is emitted once 8 bits are buffered, and the leftover bits stay in the low
            // end of acc. Example: "QQ" is 12 bits, giving byte 0x41 with 4 zero bits left over.
            out.push_back(static_cast<char>((acc >> bits) & 0xffu));
        }
    }
    // Nonzero leftover bits mean a non-canonical encoding, so the text is refused.
    if (bits > 0 && (acc & ((1u << bits) - 1u)) != 0) return std::nullopt;
    return out;
}

}  // namespace

// Only the second dot-separated part is decoded. A token without a second dot uses everything
// after the first dot.
std::optional<std::int64_t> jwt_exp(const std::string& token) {
    auto first = token.find('.');
    if (first == std::string::npos) return std::nullopt;
    auto second = token.find('.', first + 1);
    std::string_view payload = std::string_view(token).substr(
        first + 1, second == std::string::npos ? std::string_view::npos : second - first - 1);
    auto decoded = b64url_decode(payload);
    if (!decoded) return std::nullopt;
    auto doc = parse_json(*decoded);
    // A payload that is not a JSON object gives nothing; otherwise json_i64 decides the result.
    if (!doc || !(*doc)->is_object()) return std::nullopt;
    return json_i64(*doc, "/exp");
}

}  // namespace tavro::session
