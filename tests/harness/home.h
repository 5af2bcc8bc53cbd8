#pragma once
// The files the program keeps under HOME, as it writes them.
#include <string>

#include "session/credentials.h"

namespace tavro::test {

// $HOME/.config/tavro/credentials.json, exactly as the program writes it (mode 0600).
std::string credentials_path(const std::string& home);
std::string credentials_text(const session::Credentials& c);
void write_credentials(const std::string& home, const session::Credentials& c);
// $HOME/.config/tavro/context.json as {"project": project}.
std::string context_path(const std::string& home);
void write_context(const std::string& home, const std::string& project);

}  // namespace tavro::test
