// The masking of a database URI's password before it is shown: any text, no crash; in a
// URI built around a password, neither the password of the user part nor that of a
// "password=" parameter is left in what is shown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/pg/pg.h"
#include "fuzz_check.h"

namespace {

// The input's bytes that may stand in a URI's password (no delimiter of the authority
// or of a parameter, no blank).
std::string password_from(std::string_view input) {
    std::string out;
    for (char c : input) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) continue;
        if (std::string_view("@/?#:&;'=").find(c) != std::string_view::npos) continue;
        out.push_back(c);
    }
    return out;
}

bool shows(std::string_view shown, std::string_view secret, std::string_view around) {
    // A secret that is part of the surrounding text cannot be told from it.
    return shown.find(secret) != std::string_view::npos &&
           around.find(secret) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)tavro::commands::mask_uri_password(input);

    const std::string secret = password_from(input);
    if (secret.size() < 4) return 0;
    const std::string around =
        "postgres://app:****@db.internal:5432/main?sslmode=require&password=";
    const std::string uri = "postgres://app:" + secret + "@db.internal:5432/main?sslmode=require";
    FUZZ_CHECK(!shows(tavro::commands::mask_uri_password(uri), secret, around));
    const std::string with_param = uri + "&password=" + secret;
    FUZZ_CHECK(!shows(tavro::commands::mask_uri_password(with_param), secret, around));
    const std::string setting = "host=db.internal password=" + secret + " dbname=main";
    FUZZ_CHECK(!shows(tavro::commands::mask_uri_password(setting), secret,
                      "host=db.internal password=**** dbname=main"));
    return 0;
}
