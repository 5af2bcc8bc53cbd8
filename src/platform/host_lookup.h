#pragma once
// Name resolution through the operating system's resolver.
#include <string>

namespace tavro::platform {

// True when the resolver returns at least one address (IPv4 or IPv6) for host and port.
bool host_resolves(const std::string& host, const std::string& port);

}  // namespace tavro::platform
