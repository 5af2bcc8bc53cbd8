/*
 * Asks the system resolver for stream addresses of either family; a resolver error or an empty
 * list gives false, and the list is freed before returning.
 */
#include "platform/host_lookup.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace tavro::platform {

bool host_resolves(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    bool any = found != nullptr;
    freeaddrinfo(found);
    return any;
}

}  // namespace tavro::platform
