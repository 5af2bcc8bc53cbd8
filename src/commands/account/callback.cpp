// The one-shot loopback listener of the browser login.
#include "commands/account/callback.h"

#include <fmt/format.h>

#include <optional>

#include "core/text.h"
#include "core/utf8.h"
#include "platform/loopback.h"
#include "platform/random.h"

namespace tavro::commands {

namespace {

// Each random byte becomes two lowercase hex digits, so 16 bytes give a 32-character text; a
// failure of the random source is passed on as its error text alone.
Expected<std::string, std::string> random_hex(std::size_t bytes) {
    auto raw = platform::random_bytes(bytes);
    if (!raw) return Unexpected(std::move(raw).error().text);
    std::string hex;
    for (unsigned char c : *raw) hex += fmt::format("{:02x}", c);
    return hex;
}

// Length of the UTF-8 sequence at s[i] (1 for a stray byte).
std::size_t cp_len(std::string_view s, std::size_t i) {
    return utf8_sequence(s.substr(i)).size;
}

// The whole character at `i` is tested, not one byte of it, and it counts as white space when
// trimming leaves nothing of it.
bool is_space_at(std::string_view s, std::size_t i) {
    return trim(s.substr(i, cp_len(s, i))).empty();
}

// The second word of a line, words separated by runs of white space.
std::string second_word(std::string_view line) {
    // Each pass skips a run of white space and then reads one word. Example: "GET
    // /callback/ab?token=x HTTP/1.1" gives "/callback/ab?token=x". A line of fewer than two words
    // gives the empty text.
    std::size_t i = 0;
    int word = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space_at(line, i)) i += cp_len(line, i);
        if (i >= line.size()) break;
        std::size_t start = i;
        while (i < line.size() && !is_space_at(line, i)) i += cp_len(line, i);
        if (++word == 2) return std::string(line.substr(start, i - start));
    }
    return {};
}

// The query is split on '&', and each piece at its first '='. A piece without '=' is skipped, and
// a later key overwrites an earlier one: "token=a&x=1&token=b" ends with token "b".
CallbackQuery parse_query(std::string_view query) {
    CallbackQuery q;
    std::size_t pos = 0;
    for (;;) {
        std::size_t amp = query.find('&', pos);
        std::string_view piece =
            query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
        if (auto eq = piece.find('='); eq != std::string_view::npos) {
            std::string_view key = piece.substr(0, eq);
            std::string value = urldecode(piece.substr(eq + 1));
            if (key == "token")
                q.token = value;
            else if (key == "refresh")
                q.refresh = value;
            else if (key == "account")
                q.account = value;
            else if (key == "error")
                q.error = value;
        }
        // The last piece has no '&' after it, so npos ends the loop only once that piece is
        // handled. An empty query is one empty piece and yields no values.
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    return q;
}

}  // namespace

CallbackQuery read_callback_request(std::string_view request, std::string_view path) {
    // Only the request line matters: the text up to the first LF, without a trailing CR. Its
    // second word is the request target.
    const std::string text = utf8_lossy(request);
    std::string_view line = text;
    if (auto lf = line.find('\n'); lf != std::string_view::npos) line = line.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string target = second_word(line);
    // The part before '?' must equal `path` exactly: "/callback/N" with no '?', or
    // "/callback/Nx?token=t", yields no values.
    const auto qmark = target.find('?');
    // Tokens count only on the path carrying this login's nonce.
    if (qmark == std::string::npos || std::string_view(target).substr(0, qmark) != path) return {};
    return parse_query(std::string_view(target).substr(qmark + 1));
}

// Any failed step fails the whole bind. The nonce is 16 random bytes, so the path is "/callback/"
// followed by 32 hex digits.
Result<LoopbackListener> LoopbackListener::bind() {
    auto fd = platform::listen_on_loopback(16);
    if (!fd) {
        return fail(CliError::failure(fmt::format("cannot bind loopback: {}", fd.error().text)));
    }
    // The port is read back from the socket because the system chose it.
    auto port = platform::bound_port(fd->get());
    if (!port) return fail(CliError::failure(std::move(port).error().text));
    auto nonce = random_hex(16);
    if (!nonce) return fail(CliError::failure(nonce.error()));
    return LoopbackListener(std::move(*fd), *port, "/callback/" + *nonce);
}

std::string LoopbackListener::return_address() const {
    return fmt::format("http://127.0.0.1:{}{}", port_, path_);
}

Result<CallbackTokens> LoopbackListener::wait_for_callback() {
    // One connection is served; the listener closes whatever happens.
    platform::Fd listener = std::move(fd_);
    auto conn = platform::accept_connection(listener.get());
    if (!conn) {
        return fail(
            CliError::failure(fmt::format("callback accept failed: {}", conn.error().text)));
    }
    // One read of at most 8192 bytes is all that is parsed. A request line that has not fully
    // arrived by then is read as it stands.
    char buf[8192];
    auto n = platform::read_some(conn->get(), buf, sizeof buf);
    if (!n) {
        return fail(CliError::failure(fmt::format("callback read failed: {}", n.error().text)));
    }
    const CallbackQuery q = read_callback_request(std::string_view(buf, *n), path_);

    // An error outranks a token in the choice of page. A request on another path carries neither
    // and gets the "Unexpected callback" page.
    const char* message =
        q.error   ? "Login failed. You can close this tab and try again."
        : q.token ? "You're signed in to tavro. You can close this tab and return to the terminal."
                  : "Unexpected callback. You can close this tab.";
    // The browser may have gone: the outcome stands either way.
    (void)platform::send_all(conn->get(), callback_reply(message));
    conn->reset();
    listener.reset();

    // A reported error wins over a missing token. All three values are needed, so a reply with a
    // token and an account but no refresh token still fails as an auth error.
    if (q.error)
        return fail(
            CliError::auth(fmt::format("identity provider returned an error: {}", *q.error)));
    if (!q.token || !q.refresh || !q.account) {
        return fail(CliError::auth("login callback did not carry the expected tokens"));
    }
    return CallbackTokens{*q.token, *q.refresh, *q.account};
}

}  // namespace tavro::commands
