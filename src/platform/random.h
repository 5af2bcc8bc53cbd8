#pragma once
// Random bytes from the system's generator, for values nobody may guess.
#include <cstddef>
#include <string>

#include "core/expected.h"
#include "platform/sys_error.h"

namespace tavro::platform {

// `count` bytes from the system's cryptographic generator, waiting until it is seeded.
Expected<std::string, SysError> random_bytes(std::size_t count);

}  // namespace tavro::platform
