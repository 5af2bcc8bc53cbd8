// The one-shot loopback listener of the browser login.
#include "commands/account/callback.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "core/text.h"
#include "core/utf8.h"

namespace tavro {

namespace {

std::string sys_error() {
    return std::strerror(errno);
}

Expected<std::string, std::string> random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    while (got < bytes) {
        ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unexpected(sys_error());
        }
        got += static_cast<std::size_t>(n);
    }
    std::string hex;
    for (unsigned char c : raw) hex += fmt::format("{:02x}", c);
    return hex;
}

// Length of the UTF-8 sequence at s[i] (1 for a stray byte).
std::size_t cp_len(std::string_view s, std::size_t i) {
    return utf8_sequence(s.substr(i)).size;
}

bool is_space_at(std::string_view s, std::size_t i) {
    return trim(s.substr(i, cp_len(s, i))).empty();
}

// The second word of a line, words separated by runs of white space.
std::string second_word(std::string_view line) {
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
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    return q;
}

void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

CallbackQuery read_callback_request(std::string_view request, std::string_view path) {
    const std::string text = utf8_lossy(request);
    std::string_view line = text;
    if (auto lf = line.find('\n'); lf != std::string_view::npos) line = line.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string target = second_word(line);
    const auto qmark = target.find('?');
    // Tokens count only on the path carrying this login's nonce.
    if (qmark == std::string::npos || std::string_view(target).substr(0, qmark) != path) return {};
    return parse_query(std::string_view(target).substr(qmark + 1));
}

Result<LoopbackListener> LoopbackListener::bind() {
    platform::Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return fail(CliError::failure(fmt::format("cannot bind loopback: {}", sys_error())));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd.get(), 16) != 0) {
        return fail(CliError::failure(fmt::format("cannot bind loopback: {}", sys_error())));
    }
    socklen_t len = sizeof addr;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return fail(CliError::failure(sys_error()));
    }
    auto nonce = random_hex(16);
    if (!nonce) return fail(CliError::failure(nonce.error()));
    return LoopbackListener(std::move(fd), ntohs(addr.sin_port), "/callback/" + *nonce);
}

std::string LoopbackListener::return_address() const {
    return fmt::format("http://127.0.0.1:{}{}", port_, path_);
}

Result<CallbackTokens> LoopbackListener::wait_for_callback() {
    // One connection is served; the listener closes whatever happens.
    platform::Fd listener = std::move(fd_);
    platform::Fd conn;
    do {
        conn.reset(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    } while (!conn.valid() && errno == EINTR);
    if (!conn.valid()) {
        return fail(CliError::failure(fmt::format("callback accept failed: {}", sys_error())));
    }
    char buf[8192];
    ssize_t n;
    do {
        n = ::read(conn.get(), buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return fail(CliError::failure(fmt::format("callback read failed: {}", sys_error())));
    const CallbackQuery q =
        read_callback_request(std::string_view(buf, static_cast<std::size_t>(n)), path_);

    const char* message =
        q.error   ? "Login failed. You can close this tab and try again."
        : q.token ? "You're signed in to tavro. You can close this tab and return to the terminal."
                  : "Unexpected callback. You can close this tab.";
    send_all(conn.get(), callback_reply(message));
    conn.reset();
    listener.reset();

    if (q.error)
        return fail(
            CliError::auth(fmt::format("identity provider returned an error: {}", *q.error)));
    if (!q.token || !q.refresh || !q.account) {
        return fail(CliError::auth("login callback did not carry the expected tokens"));
    }
    return CallbackTokens{*q.token, *q.refresh, *q.account};
}

}  // namespace tavro
