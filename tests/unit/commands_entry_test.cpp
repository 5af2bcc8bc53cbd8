// Which program names select the credential-helper mode instead of the command line.
#include <gtest/gtest.h>

#include "commands/entry.h"

namespace tavro::commands {
namespace {

// The last path component, ignoring a trailing separator and with its final extension removed,
// must equal "docker-credential-tavro" exactly. Case matters, only one extension is removed, and a
// leading dot makes the whole name a stem that does not match.
TEST(EntryStem, OnlyTheExactHelperStemSelectsHelperMode) {
    const std::pair<const char*, bool> cases[] = {
        {"docker-credential-tavro", true},
        {"docker-credential-tavro.exe", true},
        {"/usr/local/bin/docker-credential-tavro", true},
        {"./bin/docker-credential-tavro.exe", true},
        {"bin/docker-credential-tavro/", true},
        {"docker-credential-tavro.", true},
        {"Docker-Credential-Tavro", false},
        {"docker-credential-TAVRO.exe", false},
        {"docker-credential-tavro.old.exe", false},
        {".docker-credential-tavro", false},
        {"tavro", false},
        {"/usr/bin/tavro", false},
        {"docker-credential-tavro/tavro", false},
        {"..", false},
        {"", false},
    };
    for (auto [path, expected] : cases) EXPECT_EQ(invoked_as_cred_helper(path), expected) << path;
}

}  // namespace
}  // namespace tavro::commands
