// JWT expiry: the input as a whole token, and as the decoded payload of one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json.h"
#include "session/credentials.h"

namespace {

std::string b64url(std::string_view in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char c : in) {
        acc = ((acc << 8) | c) & 0xffffu;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += abc[(acc >> bits) & 63];
        }
    }
    if (bits > 0) out += abc[(acc << (6 - bits)) & 63];
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)tavro::jwt_exp(std::string(input));
    (void)tavro::seconds_left(std::string(input));

    // As a payload: an expiry is read only from one JSON object with an integer "exp"
    // that fits 64 bits, and nothing after it.
    auto exp = tavro::jwt_exp("h." + b64url(input) + ".s");
    if (exp) {
        auto doc = tavro::parse_json(input);
        if (!doc || !doc->is_object() || input.find('\0') != std::string_view::npos) std::abort();
        if (tavro::json_i64(*doc, "/exp") != exp) std::abort();
    }
    return 0;
}
