#pragma once
// Help pages and usage lines, rendered from the command table.
#include <string>
#include <vector>

#include "cli/grammar.h"

namespace tavro::cli {

// The chosen commands, root first.
using Path = std::vector<const Command*>;

// The full help page of the last command of `path`, ending with a line end. The long
// form uses a command's long description where it has one. `bin` names the program.
std::string render_help(const std::string& bin, const Path& path, bool long_form);

// "tavro logs [OPTIONS] [COMMAND]": the usage of the last command of `path`.
std::string render_usage(const std::string& bin, const Path& path);

// How an argument is named in messages: "--port <PORT>", "--follow", "<NAME>", "[COMMAND]...".
std::string arg_display(const Arg& arg);

}  // namespace tavro::cli
