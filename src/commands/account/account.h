#pragma once
// The pieces of `login` shared by its two flows and by `whoami`.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "core/expected.h"
#include "core/json.h"
#include "core/output.h"

namespace tavro {

// True when SSH_CONNECTION or SSH_TTY is present (an empty value counts).
bool is_remote_session();

// The common end of both login flows: look up the label, save the login, report.
Status finish_login(Output& out, const std::string& api_base, const std::string& token,
                    const std::string& refresh, const std::string& account);

// The display label of an account from the body of "/v1/me"; the account id when the
// body names none.
std::string account_label(const Json& me, const std::string& account);

// The time source of the pairing wait. Production uses the monotonic clock and real
// sleeps; tests hand in a virtual clock.
struct PairingClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::seconds)> sleep;
    static PairingClock real();
};

// Device pairing against `api_base` (without trailing "/").
Status cmd_login_pairing(Output& out, const std::string& api_base, const OptText& email, const PairingClock& clock);

}  // namespace tavro
