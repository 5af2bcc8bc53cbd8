#pragma once
#include <string_view>

namespace tavro::commands {

// True when the program path's file stem is exactly "docker-credential-tavro".
bool invoked_as_cred_helper(std::string_view program_path);

// The whole life of the process; returns the exit code.
int run_main(int argc, char** argv);

}  // namespace tavro::commands
