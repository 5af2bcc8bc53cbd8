#pragma once
#include <cstdint>

namespace tavro {

// Process exit codes; the slug is the "code" of a JSON error envelope.
enum class Exit : std::int32_t {
    Ok = 0,
    Failure = 1,
    Usage = 2,
    Auth = 3,
    NotFound = 4,
    Conflict = 5,
    DeployFailed = 6,
    Timeout = 7,
    Network = 8,
    Budget = 9,
};

const char* slug(Exit code);

inline int exit_value(Exit code) {
    return static_cast<int>(code);
}

}  // namespace tavro
