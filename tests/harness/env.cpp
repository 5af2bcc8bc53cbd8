// Environment variables and the working directory, set for a scope.
#include "harness/env.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tavro::test {

namespace {
// Both the lower- and upper-case spellings are listed; clear_proxy_env and InProcessEnv both walk
// this list, so a name added here is cleared by each of them.
const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                       "ALL_PROXY",  "all_proxy",   "NO_PROXY",   "no_proxy"};
}  // namespace

void clear_proxy_env() {
    for (const char* v : kProxyVariables) ::unsetenv(v);
}

// Saves the value the variable has before this change; a variable absent at that moment is saved
// as nullopt, so the destructor unsets it instead of setting it to an empty string.
void ScopedEnv::remember(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

// The old value is remembered before setenv runs, so even when setenv fails and this throws, the
// destructor still puts the saved value back.
ScopedEnv& ScopedEnv::set(const std::string& name, const std::string& value) {
    remember(name);
    if (::setenv(name.c_str(), value.c_str(), 1) != 0)
        throw std::runtime_error("cannot set " + name);
    return *this;
}

ScopedEnv& ScopedEnv::unset(const std::string& name) {
    remember(name);
    if (::unsetenv(name.c_str()) != 0) throw std::runtime_error("cannot unset " + name);
    return *this;
}

ScopedEnv::~ScopedEnv() {
    // Newest first, so a variable changed twice gets its first value back.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) {
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            ::unsetenv(it->first.c_str());
        }
    }
}

// Each unset goes through remember, so when the object ends the caller's HOME, token, API base and
// proxy variables all come back as they were.
InProcessEnv::InProcessEnv(const std::string& home) {
    set("HOME", home);
    unset("TAVRO_API_TOKEN");
    unset("TAVRO_API");
    for (const char* v : kProxyVariables) unset(v);
}

// getcwd with a null buffer and size 0 allocates the path with malloc, hence the copy into
// previous_ and the free before chdir may throw.
ScopedCwd::ScopedCwd(const std::string& path) {
    char* here = ::getcwd(nullptr, 0);
    if (!here) throw std::runtime_error("getcwd failed");
    previous_ = here;
    std::free(here);
    if (::chdir(path.c_str()) != 0) throw std::runtime_error("cannot enter " + path);
}

// The result of chdir is discarded; if the old folder is gone by now, the working directory simply
// stays where it is.
ScopedCwd::~ScopedCwd() {
    (void)!::chdir(previous_.c_str());
}

}  // namespace tavro::test
