// JWT expiry: the input as a whole token, and as the decoded payload of one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "fuzz_check.h"
#include "harness/encode.h"
#include "session/credentials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)tavro::session::jwt_exp(std::string(input));
    (void)tavro::session::seconds_left(std::string(input));

    // As a payload: an expiry is read only from one JSON object with an integer "exp"
    // that fits 64 bits, and nothing after it.
    auto exp = tavro::session::jwt_exp("h." + tavro::test::b64url(input) + ".s");
    if (exp) {
        auto doc = tavro::parse_json(input);
        FUZZ_CHECK(doc && (*doc)->is_object() && input.find('\0') == std::string_view::npos);
        FUZZ_CHECK(tavro::json_i64(*doc, "/exp") == exp);
    }
    return 0;
}
