#pragma once
// TCP on the loopback address: the listener that a browser comes back to, its one
// connection, and the reply sent on it.
#include <string_view>

#include "core/expected.h"
#include "platform/fd.h"
#include "platform/sys_error.h"

namespace tavro::platform {

// A socket listening on 127.0.0.1, on a port the system picks, with room for `backlog`
// waiting connections. Close-on-exec, like every socket made here.
Expected<Fd, SysError> listen_on_loopback(int backlog);

// The port the socket `fd` is bound to.
Expected<int, SysError> bound_port(int fd);

// The next connection on the listening socket `listener`, waiting for one.
Expected<Fd, SysError> accept_connection(int listener);

// Sends all of `bytes` on the connected socket `fd`. A peer that has gone is an error
// (EPIPE), never a signal that ends the process.
Expected<void, SysError> send_all(int fd, std::string_view bytes);

}  // namespace tavro::platform
