#pragma once
// The loopback listener that receives the browser's return from the sign-in page.
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "platform/fd.h"

namespace tavro::commands {

struct CallbackTokens {
    std::string token;
    std::string refresh;
    std::string account;
};

// A listening socket on 127.0.0.1 (close-on-exec) and the one path it accepts tokens on.
class LoopbackListener {
  public:
    // Binds 127.0.0.1 with a port the system picks.
    static Result<LoopbackListener> bind();
    LoopbackListener(LoopbackListener&& other) noexcept = default;
    LoopbackListener& operator=(LoopbackListener&&) = delete;

    int port() const { return port_; }
    // "/callback/{32 hex digits}": a fresh random 128-bit nonce per login.
    const std::string& path() const { return path_; }
    // "http://127.0.0.1:{port}{path}".
    std::string return_address() const;

    // Serves exactly one connection and closes the listener. Tokens count only from a
    // request on path(); any other request gets the "Unexpected callback" page.
    Result<CallbackTokens> wait_for_callback();

  private:
    LoopbackListener(platform::Fd fd, int port, std::string path)
        : fd_(std::move(fd)), port_(port), path_(std::move(path)) {}
    platform::Fd fd_;
    int port_ = 0;
    std::string path_;
};

// The values a callback request carries: those of the query of a request line whose
// target is `path` followed by "?"; none for any other request. The request is read as
// text (invalid UTF-8 as U+FFFD); keys other than these four are ignored, and a repeated
// key keeps its last value.
struct CallbackQuery {
    std::optional<std::string> token, refresh, account, error;
};
CallbackQuery read_callback_request(std::string_view request, std::string_view path);

// One decoded query value: "+" is a blank, "%XX" a byte; invalid UTF-8 becomes U+FFFD.
std::string urldecode(std::string_view text);
// The complete HTTP response sent to the browser with `message` in its page.
std::string callback_reply(std::string_view message);

}  // namespace tavro::commands
