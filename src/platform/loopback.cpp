/*
 * Serves connections on the IPv4 loopback address: listen_on_loopback binds port 0 so the system
 * picks a free port, which bound_port reads back for the caller to announce. accept_connection and
 * send_all retry any call a signal interrupts.
 */
#include "platform/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace tavro::platform {

Expected<Fd, SysError> listen_on_loopback(int backlog) {
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return Unexpected(last_sys_error());
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd.get(), backlog) != 0) {
        return Unexpected(last_sys_error());
    }
    return fd;
}

Expected<int, SysError> bound_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return Unexpected(last_sys_error());
    }
    return static_cast<int>(ntohs(addr.sin_port));
}

Expected<Fd, SysError> accept_connection(int listener) {
    for (;;) {
        Fd conn(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (conn.valid()) return conn;
        if (errno != EINTR) return Unexpected(last_sys_error());
    }
}

Expected<void, SysError> send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Unexpected(last_sys_error());
        // A send that moves nothing would loop forever here, so it is reported as a broken pipe.
        if (n == 0) return Unexpected(sys_error(EPIPE));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace tavro::platform
