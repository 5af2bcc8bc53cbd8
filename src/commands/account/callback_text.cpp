// Decoding the callback request and building the page sent back.
#include <fmt/format.h>

#include "commands/account/callback.h"
#include "core/text.h"
#include "core/utf8.h"

namespace tavro::commands {

// '+' becomes a blank before percent-decoding, so "%2B" still yields a '+'. A '%' without two hex
// digits after it is kept as it is: "%zz" and a trailing "%4" stay unchanged, while "%41" gives
// "A".
std::string urldecode(std::string_view text) {
    std::string plus(text);
    for (char& c : plus) {
        if (c == '+') c = ' ';
    }
    std::string bytes;
    bytes.reserve(plus.size());
    for (std::size_t i = 0; i < plus.size();) {
        if (plus[i] == '%' && i + 2 < plus.size()) {
            int hi = hex_value(plus[i + 1]), lo = hex_value(plus[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        bytes.push_back(plus[i]);
        ++i;
    }
    // Decoded bytes may form invalid UTF-8; they are replaced only here, once the whole value is
    // known.
    return utf8_lossy(bytes);
}

std::string callback_reply(std::string_view message) {
    std::string body = fmt::format(
        "<!doctype html><meta charset=utf-8><title>tavro</title><body "
        "style=\"font-family:system-ui;max-width:32rem;"
        "margin:4rem auto;text-align:center\"><h2>tavro CLI</h2><p>{}</p></body>",
        message);
    // Content-Length counts the body's bytes, so a multi-byte character in `message` is counted
    // correctly. "Connection: close" matches the single connection served.
    return fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        "{}\r\nConnection: close\r\n\r\n{}",
        body.size(), body);
}

}  // namespace tavro::commands
