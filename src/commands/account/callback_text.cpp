// Decoding the callback request and building the page sent back.
#include <fmt/format.h>

#include "commands/account/callback.h"

namespace tavro {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid.
std::size_t utf8_seq(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) len = 2;
    else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    if (i + 1 >= s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if (i + k >= s.size() || b(i + k) < 0x80 || b(i + k) > 0xbf) return 0;
    }
    return len;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (std::size_t n = utf8_seq(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
            continue;
        }
        // One replacement per maximal invalid prefix: skip the lead and its continuation
        // bytes that could still have belonged to it.
        out += "\xEF\xBF\xBD";
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t want = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xc2 && c <= 0xdf ? 2 : 1;
        ++i;
        unsigned char lo = 0x80, hi = 0xbf;
        if (c == 0xe0) lo = 0xa0;
        if (c == 0xed) hi = 0x9f;
        if (c == 0xf0) lo = 0x90;
        if (c == 0xf4) hi = 0x8f;
        for (std::size_t k = 1; k < want && i < bytes.size(); ++k) {
            auto n = static_cast<unsigned char>(bytes[i]);
            if (k == 1 ? (n < lo || n > hi) : (n < 0x80 || n > 0xbf)) break;
            ++i;
        }
    }
    return out;
}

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
    return utf8_lossy(bytes);
}

std::string callback_reply(std::string_view message) {
    std::string body = fmt::format(
        "<!doctype html><meta charset=utf-8><title>tavro</title><body style=\"font-family:system-ui;max-width:32rem;"
        "margin:4rem auto;text-align:center\"><h2>tavro CLI</h2><p>{}</p></body>",
        message);
    return fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
        body.size(), body);
}

}  // namespace tavro
