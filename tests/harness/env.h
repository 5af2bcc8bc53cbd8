#pragma once
// The process environment of tests that run the program's code in-process: set for the
// life of an object, restored afterwards.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavro::test {

// Unsets the proxy variables libcurl honours (http_proxy, https_proxy, ALL_PROXY, NO_PROXY
// and their other spellings) for the rest of the process, so that requests to 127.0.0.1 go
// straight there.
void clear_proxy_env();

// Variables set or unset for its life; the destructor restores what was there before.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ScopedEnv& set(const std::string& name, const std::string& value);
    ScopedEnv& unset(const std::string& name);

  private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The environment of the program's code run in the test process: HOME is `home`, and
// neither a service key (TAVRO_API_TOKEN), an API base (TAVRO_API) nor a proxy comes from
// the caller's environment.
class InProcessEnv : public ScopedEnv {
  public:
    explicit InProcessEnv(const std::string& home);
};

// The working directory changed for its life and restored by the destructor.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& path);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    std::string previous_;
};

}  // namespace tavro::test
