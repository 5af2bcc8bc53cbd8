// Test tokens and the wall clock.
#include "harness/jwt.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace tavro::test {

std::string make_jwt_payload(const Json& payload) {
    return b64url(R"({"alg":"none","typ":"JWT"})") + "." + b64url(dump_compact(payload)) + ".c2ln";
}

std::string make_jwt(std::int64_t exp) {
    return make_jwt_payload(Json{{"exp", exp}, {"sub", "test-user"}});
}

std::int64_t unix_now() {
    // Not time(): it reads a coarse clock that can lag the program's by a second.
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

void align_to_second() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto frac = since - std::chrono::duration_cast<std::chrono::seconds>(since);
    if (frac > std::chrono::milliseconds(500))
        std::this_thread::sleep_for(std::chrono::seconds(1) - frac);
}

}  // namespace tavro::test
