#pragma once
// `secrets`: list the key names of an app's secrets, or set, unset and import values
// (secrets.cpp), and the reading and writing of the secret object (store.cpp). An app's
// secrets live in one secret object of the project named "app-{app}", whose data maps key
// to value; every change reads the whole map, changes it locally and writes it back.
#include <map>
#include <string>
#include <string_view>

#include "commands/command_line.h"
#include "core/expected.h"
#include "core/output.h"
#include "session/api.h"

namespace tavro::commands {

Result<void> run(const Cli& cli, const cmd::Secrets& c, Output& out);

// Ordered by the keys' bytes, as the JSON object sent to the API.
using SecretMap = std::map<std::string, std::string>;

// "app-{app}", the app name as resolved.
std::string secret_name_for(std::string_view app);

// The current values (revealed), or the empty map when the secret does not exist.
Result<SecretMap> current_secret_map(const session::Api& api, const std::string& project,
                                     const std::string& name);

// Writes the whole map: PATCH an existing secret, POST a new one, DELETE the secret
// when the map is empty (nothing is sent when it is empty and does not exist).
Result<void> write_secret(const session::Api& api, const std::string& project,
                          const std::string& name, const SecretMap& map);

}  // namespace tavro::commands
