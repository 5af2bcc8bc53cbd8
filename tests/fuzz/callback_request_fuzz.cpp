// The request the browser login's loopback listener reads: any bytes a local process may
// send. No crash; tokens only from the request line's target on the login's own path;
// every value is valid UTF-8; a query value encoded and sent back decodes to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/account/callback.h"
#include "core/url.h"
#include "core/utf8.h"
#include "fuzz_check.h"

namespace {

constexpr std::string_view kPath = "/callback/0123456789abcdef0123456789abcdef";

void check_values(const tavro::commands::CallbackQuery& q) {
    for (const auto* v : {&q.token, &q.refresh, &q.account, &q.error}) {
        if (*v) FUZZ_CHECK(tavro::valid_utf8(**v));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // As a whole request: values come only when the first line names the login's path.
    const auto q = tavro::commands::read_callback_request(input, kPath);
    check_values(q);
    if (q.token || q.refresh || q.account || q.error) {
        FUZZ_CHECK(input.find(std::string(kPath) + "?") != std::string_view::npos);
    }

    // As a query on the right path: the reader takes what a browser sends.
    const std::string request = "GET " + std::string(kPath) + "?" + std::string(input) +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    check_values(tavro::commands::read_callback_request(request, kPath));

    // A value percent-encoded as a form value comes back as its text.
    const std::string value = tavro::utf8_lossy(input);
    const std::string sent = "GET " + std::string(kPath) + "?token=" + tavro::urlencode(value) +
                             "&refresh=r&account=a HTTP/1.1\r\n\r\n";
    const auto back = tavro::commands::read_callback_request(sent, kPath);
    FUZZ_CHECK(back.token && *back.token == value);
    FUZZ_CHECK(tavro::commands::urldecode(tavro::urlencode(value)) == value);
    return 0;
}
